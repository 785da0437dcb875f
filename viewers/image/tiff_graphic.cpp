/*
 * Loads TIFF pictures stored in strips, and the TIFF preview inside a binary EPS file.
 * ReadImageProperties sorts one directory into entries_ and fills properties_ from it.
 * LoadFromStream looks up further tags, checks the layout, makes decoder and bitmap, then takes
 * each strip through ReadStrip and its rows through UndoPredictor and the colour conversion.
 * Number follows the byte-order flag in properties_, so the flag must be set before a field is
 * read. Longer field values are fetched through stream_ when asked for, so the stream must still
 * be open then.
 */
#include "viewers/image/tiff_graphic.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "viewers/image/ccitt_decoders.hpp"
#include "viewers/image/compression_bounds.hpp"
#include "viewers/image/graphic_errors.hpp"
#include "viewers/image/run_length_decoders.hpp"
#include "viewers/image/sample_helpers.hpp"
#include "viewers/image/thunder_decoder.hpp"
#include "viewers/image/tiff_jpeg_decoder.hpp"
#include "viewers/image/whole_deflate_decoder.hpp"

namespace quarno {

namespace {

constexpr const char* gesSampleCount = "Sample count per pixel does not correspond to the given color scheme.";

enum Tag : std::uint16_t {
  kWidth = 256, kLength = 257, kBitsPerSample = 258, kCompression = 259, kPhotometric = 262, kFillOrder = 266,
  kStripOffsets = 273, kSamplesPerPixel = 277, kRowsPerStrip = 278, kStripByteCounts = 279, kXResolution = 282,
  kYResolution = 283, kPlanarConfig = 284, kT4Options = 292, kResolutionUnit = 296, kPredictor = 317,
  kColorMap = 320, kTileWidth = 322, kTileLength = 323, kExtraSamples = 338, kJPEGTables = 347,
  kYCbCrCoefficients = 529, kYCbCrSubsampling = 530
};

// Bytes taken by one value of a TIFF field type. The 0 for an unknown type makes RawBytes return
// nothing, so that callers fall back on their defaults.
int TypeSize(std::uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

// Naming a compression does not mean it can be decoded: LZW gets its name here, yet MakeDecoder
// refuses it.
TImageCompression MapCompression(std::uint32_t v) {
  switch (v) {
    case 1: return cmNone;
    case 2: return cmFaxHuffman;
    case 3: return cmFax3;
    case 4: return cmFax4;
    case 5: return cmLZW;
    case 6: return cmOldJPEG;
    case 7: return cmJPEG;
    case 8: case 32946: return cmDeflate;
    case 32766: return cmNeXT;
    case 32771: return cmFaxHuffmanWord;
    case 32773: return cmPackBits;
    case 32809: return cmThunderscan;
    case 32895: return cmIT8ContinuousTone;
    case 32896: return cmIT8LineWork;
    case 32897: return cmIT8Monochrome;
    case 32898: return cmIT8BinaryLineArt;
    case 32908: return cmPixarFilm;
    case 32909: return cmPixarLog;
    case 32947: return cmKodakDCS;
    case 34661: return cmJBIG;
    default: return cmUnknown;
  }
}

// Adds every byte to the one kSamples before it, left to right.
template <std::size_t kSamples>
void AddAlong(std::span<std::uint8_t> row) {
  // A row of one pixel or less has nothing to add. With two samples a pixel, 10, 20, 1, 2, 255, 0
  // becomes 10, 20, 11, 22, 10, 22; the sums wrap at 256, which is how differences below zero come
  // back right.
  if (row.size() <= kSamples) return;
  std::uint8_t sum[kSamples];
  for (std::size_t k = 0; k < kSamples; ++k) sum[k] = row[k];
  std::uint8_t* p = row.data() + kSamples;
  std::size_t left = row.size() - kSamples;
  for (; left >= kSamples; left -= kSamples, p += kSamples)
    for (std::size_t k = 0; k < kSamples; ++k) p[k] = sum[k] = static_cast<std::uint8_t>(sum[k] + p[k]);
  // A pixel cut off by the row's end still gets the samples it has summed.
  for (std::size_t k = 0; k < left; ++k) p[k] = static_cast<std::uint8_t>(sum[k] + p[k]);
}

// Bytes of the file the strips cover, each byte once however many strips
// name it: strips that share their bytes decode nothing more from them. A
// strip without a byte count runs to the end of the file.
std::int64_t CoveredBytes(const std::vector<std::uint32_t>& offsets, const std::vector<std::uint32_t>& counts,
                          std::int64_t base, std::int64_t file_end) {
  std::vector<std::pair<std::int64_t, std::int64_t>> spans;
  for (std::size_t s = 0; s < offsets.size(); ++s) {
    // Both ends are held to the end of the file, so a strip that starts beyond it becomes an empty
    // span and is dropped.
    const std::int64_t start = std::min(base + offsets[s], file_end);
    const std::int64_t end = s < counts.size() ? std::min(start + counts[s], file_end) : file_end;
    if (end > start) spans.emplace_back(start, end);
  }
  std::sort(spans.begin(), spans.end());
  std::int64_t covered = 0, reached = 0;
  for (const auto& [start, end] : spans) {
    // Since the spans are sorted by start, reached is all that is needed to find an overlap. Spans
    // 8-100, 50-120 and 60-90 add 92, then 20, then nothing: 112 bytes.
    if (end <= reached) continue;
    covered += end - std::max(start, reached);
    reached = end;
  }
  return covered;
}

// The most bytes of rows one byte of a strip gives back, by its compression;
// 0 for compressions without a decoder here.
std::uint64_t MostPerByte(const TImageProperties& p) {
  namespace bounds = compression_bounds;
  // Needs a case for each compression MakeDecoder accepts, as LoadFromStream measures the
  // picture's claimed size against this figure.
  switch (p.Compression) {
    case cmNone: return 1;
    case cmPackBits: return bounds::kPackBitsBytes;
    case cmDeflate: return bounds::kDeflateBytes;
    case cmFax3: case cmFaxHuffman: case cmFaxHuffmanWord: return bounds::FaxBytes(p.Width);
    case cmJPEG: return bounds::JpegBytes(p.SamplesPerPixel);
    case cmThunderscan: return bounds::kThunderscanBytes;
    default: return 0;
  }
}

// Grey samples stored multiplied by their alpha, divided by it again in
// place: samples of 8 or 16 bits (words in the file's byte order), step
// bytes from one pixel's samples to the next's.
void UnpremultiplyGrey(std::uint8_t* grey, const std::uint8_t* alpha, std::size_t step, std::uint32_t count,
                       bool wide, bool big) {
  auto get = [&](const std::uint8_t* q) -> unsigned {
    return !wide ? q[0] : big ? (q[0] << 8) | q[1] : q[0] | (q[1] << 8);
  };
  const std::uint64_t top = wide ? 65535 : 255;
  for (std::uint32_t i = 0; i < count; ++i, grey += step, alpha += step) {
    const unsigned a = get(alpha);
    // Adding half the alpha rounds to the nearest value: grey 50 at alpha 100 gives (50 * 255 +
    // 50) / 100 = 128. Grey larger than its alpha would pass the top and is held there. Alpha 0
    // gives 0 and must be kept from the division.
    const auto v = static_cast<unsigned>(a == 0 ? 0 : std::min<std::uint64_t>(top, (get(grey) * top + a / 2) / a));
    if (!wide) {
      grey[0] = static_cast<std::uint8_t>(v);
    } else {
      grey[big ? 0 : 1] = static_cast<std::uint8_t>(v >> 8);
      grey[big ? 1 : 0] = static_cast<std::uint8_t>(v);
    }
  }
}

bool IsFaxOrJpeg(TImageCompression c) {
  switch (c) {
    case cmFax3: case cmFax4: case cmFaxHuffman: case cmFaxHuffmanWord: case cmJPEG: case cmOldJPEG: return true;
    default: return false;
  }
}

}  // namespace

// Puts 1 to 4 bytes together in the byte order the flag in properties_ names: 01 02 is 0x0102 in a
// big-endian file and 0x0201 otherwise. A size above 4 would shift by 32 bits or more, so callers
// cap it.
std::uint32_t TTIFFGraphic::Number(const std::uint8_t* p, int size) const {
  const bool big = properties_.Flags & ifBigEndian;
  std::uint32_t v = 0;
  for (int i = 0; i < size; ++i) v |= std::uint32_t{p[big ? i : size - 1 - i]} << (8 * (size - 1 - i));
  return v;
}

bool TTIFFGraphic::CanLoad(TStream& Stream) {
  const std::int64_t start = Stream.Position();
  bool ok = false;
  const std::int64_t left = Stream.Size() - start;
  if (left > 8) {
    std::uint8_t b[8];
    Stream.ReadBuffer(b, 8);
    const bool ii = b[0] == 'I' && b[1] == 'I', mm = b[0] == 'M' && b[1] == 'M';
    // Number takes the byte order from properties_, so the flag is borrowed for this test and then
    // put back; a probe must not alter the properties of a picture already loaded.
    const std::uint8_t saved = properties_.Flags;
    properties_.Flags = mm ? ifBigEndian : 0;
    ok = (ii || mm) && Number(b + 2, 2) == 42 && Number(b + 4, 4) < left;
    properties_.Flags = saved;
  }
  Stream.SetPosition(start);
  return ok;
}

// Replaces entries_ with the directory at this position: a two-byte count, then 12 bytes an entry
// for tag, type, count and a four-byte field. That field holds either the values themselves or an
// offset to them; RawBytes decides which.
void TTIFFGraphic::ReadDirectory(std::int64_t position) {
  stream_->SetPosition(position);
  std::uint8_t b[2];
  stream_->ReadBuffer(b, 2);
  const std::uint32_t count = Number(b, 2);
  std::vector<std::uint8_t> raw(std::size_t{count} * 12);
  stream_->ReadBuffer(raw.data(), static_cast<std::int64_t>(raw.size()));
  entries_.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* e = raw.data() + 12 * i;
    entries_[i] = {static_cast<std::uint16_t>(Number(e, 2)), static_cast<std::uint16_t>(Number(e + 2, 2)),
                   Number(e + 4, 4), {e[8], e[9], e[10], e[11]}};
  }
  // Values in the field stay as stored and are read per their type.
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.Tag < b.Tag; });
}

// Relies on entries_ being sorted by tag, as ReadDirectory leaves it. When a tag occurs twice, the
// stable sort and the lower bound together give the one that came first in the file. The pointer
// is good until the next ReadDirectory.
const TTIFFGraphic::Entry* TTIFFGraphic::Find(std::uint16_t tag) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), tag,
                             [](const Entry& e, std::uint16_t t) { return e.Tag < t; });
  return it != entries_.end() && it->Tag == tag ? &*it : nullptr;
}

// Gives the field's bytes as stored, or nothing for an unknown type, a count of 0 or data that
// runs past the end of the stream. Values of up to 4 bytes lie in the entry itself: two words fit,
// while three take 6 bytes and are fetched from an offset counted from base_position_.
std::vector<std::uint8_t> TTIFFGraphic::RawBytes(const Entry& e) const {
  const int size = TypeSize(e.Type);
  const std::uint64_t total = std::uint64_t{e.Count} * size;
  if (size == 0 || total == 0) return {};
  if (total <= 4) return std::vector<std::uint8_t>(e.Value, e.Value + total);
  // An offset and count from the file: only what the file holds.
  const std::int64_t at = base_position_ + Number(e.Value, 4);
  if (total > static_cast<std::uint64_t>(std::max<std::int64_t>(stream_->Size() - at, 0))) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(total));
  // The position is put back afterwards, so a tag can be looked up without disturbing a caller
  // that is reading on from the same stream.
  const std::int64_t here = stream_->Position();
  stream_->SetPosition(at);
  stream_->ReadBuffer(bytes.data(), static_cast<std::int64_t>(total));
  stream_->SetPosition(here);
  return bytes;
}

// Gives a field's values as whole numbers, or an empty list when RawBytes has nothing. Types of
// eight bytes yield their first four only, which for a rational is the numerator; fields with
// fractions go through FloatValues instead.
std::vector<std::uint32_t> TTIFFGraphic::Values(std::uint16_t tag) const {
  const Entry* e = Find(tag);
  if (!e) return {};
  const int size = TypeSize(e->Type);
  const std::vector<std::uint8_t> bytes = RawBytes(*e);
  std::vector<std::uint32_t> values;
  values.reserve(bytes.size() / std::max(size, 1));
  // The test of size matters: an unknown type has size 0 and no bytes, so i + 0 <= 0 would hold
  // for ever.
  for (std::size_t i = 0; size && i + size <= bytes.size(); i += size)
    values.push_back(Number(bytes.data() + i, std::min(size, 4)));
  return values;
}

// The fallback stands in for a missing tag and equally for one whose type is unknown or whose data
// lies outside the file.
std::uint32_t TTIFFGraphic::Value(std::uint16_t tag, std::uint32_t fallback) const {
  const std::vector<std::uint32_t> v = Values(tag);
  return v.empty() ? fallback : v[0];
}

std::vector<float> TTIFFGraphic::FloatValues(std::uint16_t tag) const {
  const Entry* e = Find(tag);
  if (!e) return {};
  const std::vector<std::uint8_t> bytes = RawBytes(*e);
  std::vector<float> values;
  const int size = TypeSize(e->Type);
  for (std::size_t i = 0; size && i + size <= bytes.size(); i += size) {
    const std::uint8_t* p = bytes.data() + i;
    switch (e->Type) {
      case 5:
      case 10: {
        const std::uint32_t n = Number(p, 4), d = Number(p + 4, 4);
        // A zero denominator gives no value; the caller's default stands.
        if (d == 0) return {};
        values.push_back(e->Type == 5 ? static_cast<float>(n) / static_cast<float>(d)
                                      : static_cast<float>(static_cast<std::int32_t>(n)) /
                                            static_cast<float>(static_cast<std::int32_t>(d)));
        break;
      }
      case 11: {
        // The bytes are first put in order as an integer and then copied bit for bit, since a cast
        // would convert the number instead of reinterpreting it.
        const std::uint32_t bits = Number(p, 4);
        float f;
        std::memcpy(&f, &bits, 4);
        values.push_back(f);
        break;
      }
      case 12: {
        const std::uint64_t bits = (std::uint64_t{Number(p, 4)} << 32) | Number(p + 4, 4);
        const bool big = properties_.Flags & ifBigEndian;
        // Number orders the bytes within each half, but a little-endian file stores the low half
        // first, so there the halves change places.
        const std::uint64_t v = big ? bits : (bits >> 32) | (bits << 32);
        double d;
        std::memcpy(&d, &v, 8);
        values.push_back(static_cast<float>(d));
        break;
      }
      default: values.push_back(static_cast<float>(Number(p, std::min(size, 4))));
    }
  }
  return values;
}

float TTIFFGraphic::FloatValue(std::uint16_t tag, float fallback) const {
  const std::vector<float> v = FloatValues(tag);
  return v.empty() ? fallback : v[0];
}

// Returns false for a wrong version, an ImageIndex past the last directory, or a width or height
// that is missing or 0. On success entries_ holds the chosen directory, ready for the tags that
// LoadFromStream looks up later.
bool TTIFFGraphic::ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) {
  TImageLibGraphic::ReadImageProperties(Stream, ImageIndex);
  stream_ = &Stream;
  premultiplied_ = false;
  auto& p = properties_;
  Stream.SetPosition(base_position_);
  std::uint8_t b[8];
  Stream.ReadBuffer(b, 8);
  // Must come before the first call of Number, which reads this flag.
  if (b[0] == 'M' && b[1] == 'M') p.Flags |= ifBigEndian;
  p.Version = Number(b + 2, 2);
  p.FirstIFD = Number(b + 4, 4);
  if (p.Version != 42) return false;
  std::int64_t directory = base_position_ + p.FirstIFD;
  // Behind its entries each directory stores the offset of the next, with 0 ending the chain, so
  // index 2 follows two links. Counting down also ends the walk when the offsets form a loop.
  for (; ImageIndex > 0; --ImageIndex) {
    Stream.SetPosition(directory);
    std::uint8_t c[4];
    Stream.ReadBuffer(c, 2);
    Stream.Seek(std::int64_t{Number(c, 2)} * 12, soFromCurrent);
    Stream.ReadBuffer(c, 4);
    const std::uint32_t next = Number(c, 4);
    if (next == 0) return false;
    directory = base_position_ + next;
  }
  ReadDirectory(directory);

  p.Width = Value(kWidth, 0);
  p.Height = Value(kLength, 0);
  if (p.Width == 0 || p.Height == 0) return false;
  // Limited before the cast to a byte: 264 would otherwise turn into 8 and pass for a depth that
  // can be shown.
  p.BitsPerSample = static_cast<std::uint8_t>(std::min<std::uint32_t>(Value(kBitsPerSample, 1), 255));
  p.Compression = Find(kCompression) ? MapCompression(Value(kCompression, 0)) : cmUnknown;
  p.SamplesPerPixel = static_cast<std::uint8_t>(std::min<std::uint32_t>(Value(kSamplesPerPixel, 1), 255));
  switch (Value(kPhotometric, 0)) {
    // White at zero, which is also assumed when the tag is missing. The pixels are not inverted;
    // the flag goes to BuildGrayPalette.
    case 0: p.ColorScheme = csGray, p.Flags |= ifMinIsWhite; break;
    case 1: p.ColorScheme = csGray; break;
    // A fourth sample makes the scheme RGBA whether or not the extra samples tag describes it.
    case 2: p.ColorScheme = p.SamplesPerPixel < 4 ? csRGB : csRGBA; break;
    case 3: p.ColorScheme = csIndexed; break;
    case 5: p.ColorScheme = csCMYK; break;
    case 6: p.ColorScheme = csYCbCr; break;
    case 8: p.ColorScheme = csCIELab; break;
    default: p.ColorScheme = csUnknown; break;
  }
  if (Value(kFillOrder, 1) == 2) p.Flags |= ifReversedBits;
  p.RowsPerStrip = Values(kRowsPerStrip);
  // A missing tag and a value of all ones both mean one strip for the whole picture. RowsOfStrip
  // needs the list to have at least one entry.
  if (p.RowsPerStrip.empty() || p.RowsPerStrip[0] == 0xFFFFFFFFu) p.RowsPerStrip = {p.Height};
  p.XResolution = FloatValue(kXResolution, 0);
  p.YResolution = FloatValue(kYResolution, 0);
  // Unit 3 is the centimetre: 100 dots per centimetre become 254 per inch.
  if (Value(kResolutionUnit, 2) == 3) p.XResolution *= 2.54f, p.YResolution *= 2.54f;
  p.PlanarConfig = Value(kPlanarConfig, 0);
  p.Predictor = Value(kPredictor, 0);
  p.TileWidth = Value(kTileWidth, 0);
  p.TileLength = Value(kTileLength, 0);
  if (p.TileWidth > 0 && p.TileLength > 0) p.Flags |= ifTiled;
  if (const auto extra = Values(kExtraSamples); !extra.empty()) {
    p.HasAlpha = std::all_of(extra.begin(), extra.end(), [](std::uint32_t v) { return v <= 2; });
    // An extra sample of kind 1 is alpha already multiplied into the colour; LoadFromStream
    // divides it out again.
    premultiplied_ = extra[0] == 1;
  }
  p.BitsPerPixel = static_cast<std::uint8_t>(std::min<std::uint32_t>(std::uint32_t{p.BitsPerSample} * p.SamplesPerPixel, 255));
  if (p.ColorScheme == csYCbCr) {
    const auto sub = Values(kYCbCrSubsampling);
    // Two by two is what the TIFF standard assumes when the tag is missing.
    p.YCbCrSubsampling = {static_cast<std::uint8_t>(sub.size() > 0 ? sub[0] : 2),
                          static_cast<std::uint8_t>(sub.size() > 1 ? sub[1] : 2)};
  }
  return true;
}

// Restores a row in place, from left to right, because each sample is stored as its difference
// from the restored one spp samples earlier. It must run once for each row, after decoding and
// before anything reads the values. Depths other than 8 and 16 bits are left as they are.
void TTIFFGraphic::UndoPredictor(std::span<std::uint8_t> row, std::size_t spp) const {
  // Horizontal differencing works on samples: bytes for 8 bits, words (in
  // the file's byte order) for 16.
  if (properties_.BitsPerSample == 8) {
    // Running sums held in registers: adding the byte just stored would
    // wait on that store for every sample.
    switch (spp) {
      case 1: case 3: case 4: UndoHorizontalDifferencing(row, static_cast<int>(spp)); break;
      case 2: AddAlong<2>(row); break;
      default:
        for (std::size_t i = spp; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - spp]);
    }
  } else if (properties_.BitsPerSample == 16) {
    const bool big = properties_.Flags & ifBigEndian;
    auto get = [&](std::size_t k) {
      return big ? (row[2 * k] << 8) | row[2 * k + 1] : row[2 * k] | (row[2 * k + 1] << 8);
    };
    // Begins at the second pixel, the first being stored whole. The words 0x00FF and 0x0001 become
    // 0x00FF and 0x0100; the carry into the high byte is why the bytes cannot be summed
    // separately.
    for (std::size_t k = spp; 2 * k + 1 < row.size(); ++k) {
      const unsigned v = (get(k) + get(k - spp)) & 0xFFFF;
      row[2 * k] = static_cast<std::uint8_t>(big ? v >> 8 : v);
      row[2 * k + 1] = static_cast<std::uint8_t>(big ? v : v >> 8);
    }
  }
}

// Null stands for plain strips, which ReadStrip copies without a decoder. A scheme that cannot be
// decoded breaks out of the switch to the error at the end, so null never means failure.
std::unique_ptr<TDecoder> TTIFFGraphic::MakeDecoder(std::uint32_t bytes_per_row, std::uint32_t t4_options) {
  const auto& p = properties_;
  const bool reversed = p.Flags & ifReversedBits;
  switch (p.Compression) {
    case cmNone: return nullptr;
    case cmPackBits: return std::make_unique<TPackbitsRLEDecoder>();
    case cmFax3:
      // Two-dimensional rows cannot be decoded: say so rather than show
      // them as one-dimensional noise.
      if (t4_options & 1) break;
      return std::make_unique<TCCITTFax3Decoder>(t4_options, reversed, false, p.Width);
    case cmFaxHuffman: return std::make_unique<TCCITTMHDecoder>(t4_options, reversed, false, p.Width);
    case cmFaxHuffmanWord: return std::make_unique<TCCITTMHDecoder>(t4_options, reversed, true, p.Width);
    case cmDeflate: return std::make_unique<TWholeDeflateDecoder>();
    case cmJPEG: {
      auto jpeg = std::make_unique<TTIFFJPEGDecoder>(properties_);
      jpeg->RowSize = bytes_per_row;
      return jpeg;
    }
    case cmThunderscan: return std::make_unique<TThunderDecoder>(p.Width);
    default: break;
  }
  GraphicErrorEx(gesUnsupportedFeature, {gesCompressionScheme, ShortName()});
}

std::uint32_t TTIFFGraphic::RowsOfStrip(std::size_t s) const {
  const auto& p = properties_;
  // Strips beyond the list take its last entry, so the usual single value serves them all. The
  // last strip is not shortened: at 100 rows in strips of 64, strip 1 also counts 64, and the row
  // loop stops at the picture's height.
  const std::uint32_t listed = p.RowsPerStrip[std::min(s, p.RowsPerStrip.size() - 1)];
  // Never 0, never past the picture.
  return listed == 0 ? p.Height : std::min(listed, p.Height);
}

// Reads one strip of one plane into a buffer the caller has already sized; the buffer's size is
// also the most the decoder is asked to give. packed_ is a member so that its memory can serve the
// next strip again.
void TTIFFGraphic::ReadStrip(TStream& Stream, TDecoder* decoder, std::uint32_t offset, std::uint32_t count,
                             bool reverse_bits, std::vector<std::uint8_t>& strip) {
  const std::int64_t file_end = Stream.Size();
  const std::int64_t at = base_position_ + offset;
  const std::int64_t available = std::max<std::int64_t>(file_end - at, 0);
  Stream.SetPosition(std::min(at, file_end));
  if (decoder) {
    // The byte count comes from the file, so it is cut to what the stream still holds before
    // packed_ is sized by it.
    const std::int64_t size = std::min<std::int64_t>(count, available);
    packed_.resize(static_cast<std::size_t>(size));
    const std::int64_t got = Stream.Read(packed_.data(), size);
    packed_.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    if (reverse_bits) ReverseBits(packed_);
    std::span<const std::uint8_t> source_bytes(packed_);
    std::span<std::uint8_t> target_bytes(strip);
    decoder->Decode(source_bytes, target_bytes,
                    static_cast<std::int32_t>(std::min<std::uint64_t>(source_bytes.size(), 0x7FFFFFFF)),
                    static_cast<std::int32_t>(std::min<std::uint64_t>(strip.size(), 0x7FFFFFFF)));
  } else {
    // For a plain strip the size follows from its rows, so count is not used here.
    const std::int64_t got =
        Stream.Read(strip.data(), std::min<std::int64_t>(static_cast<std::int64_t>(strip.size()), available));
    if (reverse_bits) ReverseBits(std::span(strip).first(static_cast<std::size_t>(std::max<std::int64_t>(got, 0))));
  }
}

// The checks of the tags and of the strips' bytes come before the bitmap is sized, so a small file
// that claims a huge picture is refused before memory is made for it. After that, strips are read
// and rows converted from the top down.
void TTIFFGraphic::LoadFromStream(TStream& Stream) {
  stream_ = &Stream;
  BeginLoad(Stream);
  auto& p = properties_;
  // Tiles are not read: a clear message, not an empty picture.
  if (p.Flags & ifTiled) GraphicErrorEx(gesUnsupportedFeature, {"Tiled images are", ShortName()});
  progress_rect_ = Rect(0, 0, static_cast<int>(p.Width), 1);
  Progress(psStarting, 0, false, progress_rect_, gesPreparing);

  std::vector<std::uint32_t> offsets = Values(kStripOffsets), counts = Values(kStripByteCounts);

  TColorScheme source = (p.Compression == cmJPEG || p.Compression == cmOldJPEG) &&
                                (p.ColorScheme == csRGB || p.ColorScheme == csYCbCr)
                            ? csBGR
                            : p.ColorScheme;
  // The samples a scheme needs; fewer cannot be shown.
  unsigned needed = 1;
  switch (p.ColorScheme) {
    case csRGB: case csYCbCr: case csCIELab: needed = 3; break;
    case csRGBA: case csCMYK: needed = 4; break;
    case csUnknown: GraphicErrorEx(gesInvalidColorFormat, {ShortName()});
    default: break;
  }
  if (p.SamplesPerPixel < needed) GraphicError(gesSampleCount);
  if ((p.ColorScheme == csGray || p.ColorScheme == csIndexed) && p.SamplesPerPixel != 1) {
    // Grey with its alpha shows grey; anything else has samples too many.
    if (p.ColorScheme != csGray || p.SamplesPerPixel != 2) GraphicError(gesSampleCount);
    source = csGrayAlpha;
  }
  TColorScheme target;
  switch (source) {
    case csIndexed: target = csIndexed; break;
    case csRGB: case csCMY: case csCMYK: case csCIELab: case csYCbCr: case csBGR: target = csBGR; break;
    case csRGBA: target = csBGRA; break;
    // The grey value becomes an index into the grey palette built below; the alpha has no place in
    // such a bitmap.
    case csGrayAlpha: target = csIndexed; break;
    default: target = source; break;
  }
  const std::uint8_t bits = p.BitsPerSample;
  if (!(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16)) GraphicErrorEx(gesInvalidColorFormat, {ShortName()});
  if (bits < 8 && p.SamplesPerPixel != 1) GraphicErrorEx(gesInvalidColorFormat, {ShortName()});
  color_manager_.SetSourceOptions((p.Flags & ifBigEndian) ? cfSwapBytes : 0);
  color_manager_.SetTargetOptions(0);
  color_manager_.SetSourceBitsPerSample(bits);
  // Two-bit samples widen to a nibble: the bitmap has no 2-bit rows.
  color_manager_.SetTargetBitsPerSample(bits == 16 ? 8 : bits == 2 ? 4 : bits);
  color_manager_.SetSourceColorScheme(source);
  color_manager_.SetTargetColorScheme(target);
  const std::uint8_t shown_samples = source == csGrayAlpha ? 1 : static_cast<std::uint8_t>(std::min<unsigned>(p.SamplesPerPixel, target == csBGRA ? 4 : 3));
  color_manager_.SetSourceSamplesPerPixel(shown_samples);
  color_manager_.SetTargetSamplesPerPixel(shown_samples);
  // Added to the options already set, so that the byte order chosen above survives.
  if (p.ColorScheme == csCIELab) color_manager_.SetSourceOptions(color_manager_.SourceOptions() | cfLabScaled);
  // JPEG is left out because its colour strips were declared blue, green, red above and need no
  // YCbCr conversion. Missing, too few or zero-led coefficients are replaced by the customary
  // ones.
  if (p.ColorScheme == csYCbCr && p.Compression != cmJPEG) {
    std::vector<float> coefficients = FloatValues(kYCbCrCoefficients);
    if (coefficients.size() < 3 || coefficients[0] == 0) coefficients = {0.299f, 0.587f, 0.114f};
    color_manager_.SetYCbCrParameters(coefficients, p.YCbCrSubsampling[0], p.YCbCrSubsampling[1]);
  }
  has_alpha_ = target == csBGRA;

  TPalette palette;
  if (target == csIndexed && p.ColorScheme == csIndexed) {
    if (const Entry* e = Find(kColorMap)) {
      std::vector<std::uint8_t> map = RawBytes(*e);
      // The map holds all reds, then all greens, then all blues, in 16-bit words. A full map of
      // 768 words gives n = 256, and the planes start at bytes 0, 512 and 1024. Other lengths are
      // cut to three equal parts of at most 256.
      const std::size_t words = std::min<std::size_t>(map.size() / 2, 768);
      const std::size_t n = words / 3;
      const void* planes[] = {map.data(), map.data() + 2 * n, map.data() + 4 * n};
      palette = color_manager_.BuildColorPalette(planes, pfPlane16Triple, static_cast<std::uint32_t>(n), false);
    }
  } else if (target == csIndexed || target == csGray) {
    palette = color_manager_.BuildGrayPalette(p.Flags & ifMinIsWhite);
  }
  // Rows are padded to whole bytes: ten 1-bit pixels take (10 + 7) / 8 = 2. The sum is done in 64
  // bits because a width near the 32-bit limit would overflow once multiplied.
  const std::uint64_t bytes_per_row = (std::uint64_t{bits} * p.SamplesPerPixel * p.Width + 7) / 8;
  // Samples kept in planes of their own: each plane's rows hold one sample
  // a pixel, and as many planes are read as the colours need.
  const bool separate = p.PlanarConfig == 2 && p.SamplesPerPixel > 1;
  if (separate && (p.Compression == cmJPEG || p.Compression == cmOldJPEG))
    GraphicErrorEx(gesUnsupportedFeature, {"JPEG strips in separate colour planes are", ShortName()});
  if (separate && p.ColorScheme == csYCbCr && (p.YCbCrSubsampling[0] != 1 || p.YCbCrSubsampling[1] != 1))
    GraphicErrorEx(gesUnsupportedFeature, {"Subsampled colour planes are", ShortName()});
  const std::uint64_t row_bytes = separate ? (std::uint64_t{bits} * p.Width + 7) / 8 : bytes_per_row;
  // Grey with alpha needs just one sample to be shown, but its second plane is read as well, since
  // the alpha may have to be divided out of the grey.
  const std::size_t planes_used = !separate ? 1 : source == csGrayAlpha ? 2 : needed;
  if (p.Compression == cmJPEG) {
    if (const Entry* e = Find(kJPEGTables)) p.JPEGTables = RawBytes(*e);
  }
  // The decoder first: a compression without one is said before anything
  // of the picture's size is made.
  std::unique_ptr<TDecoder> decoder = MakeDecoder(static_cast<std::uint32_t>(bytes_per_row), Value(kT4Options, 0));
  // Strips: as many as both arrays name; plain strips may leave out their
  // byte counts.
  if (counts.empty() && !decoder) counts.assign(offsets.size(), 0xFFFFFFFFu);
  const std::size_t strips = std::min(offsets.size(), counts.size());
  if (strips == 0) GraphicErrorEx(gesInvalidImage, {ShortName()});
  // The rows must be able to come from the strips' bytes, each giving at
  // most what its compression can: a large plain or PackBits picture must
  // hold an eighth of its rows (less shows blank), a compressed one all.
  offsets.resize(strips), counts.resize(strips);
  const std::int64_t present = CoveredBytes(offsets, counts, base_position_, Stream.Size());
  const std::uint64_t rows_bytes = bytes_per_row * p.Height;
  if (p.Compression == cmNone || p.Compression == cmPackBits) {
    RequireEighth(p.Width, p.Height, rows_bytes, present, MostPerByte(p));
  } else {
    RequireFillable(rows_bytes, present, MostPerByte(p));
  }
  bitmap_.SetPixelFormat(source == csGrayAlpha ? pf8bit : color_manager_.PixelFormatFor(1), ShortName());
  bitmap_.SetSize(p.Width, p.Height, ShortName());
  bitmap_.SetPalette(palette);

  // Value 2 is horizontal differencing. For uncompressed strips the tag is ignored.
  const bool predictor = p.Compression != cmNone && p.Predictor == 2;
  // Bytes kept with their bits in reverse order are turned round before
  // any decoding; the fax decoders turn their own, and JPEG strips are
  // never stored turned.
  const bool reverse_bits = (p.Flags & ifReversedBits) && !IsFaxOrJpeg(p.Compression);
  if (decoder) decoder->DecodeInit();
  EndProgress();
  Progress(psStarting, 0, false, progress_rect_, gesTransfering);

  // Colour stored multiplied by its alpha (associated alpha) is shown as
  // the colour itself, which the bitmap's alpha then weighs; grey, which
  // keeps no alpha in the bitmap, is divided before conversion.
  const bool unpremultiply = has_alpha_ && premultiplied_;
  const bool unpremultiply_grey = source == csGrayAlpha && premultiplied_;
  const std::size_t sample_bytes = bits == 16 ? 2 : 1;
  p.CurrentRow = 0;
  // Separate planes: all strips of the first sample, then all of the
  // second, and so on; strip s of each plane holds the same rows.
  const std::size_t strips_per_plane =
      separate ? static_cast<std::size_t>((std::uint64_t{p.Height} + RowsOfStrip(0) - 1) / RowsOfStrip(0)) : strips;
  std::vector<std::vector<std::uint8_t>> strip(planes_used);
  std::vector<const void*> row_planes(planes_used);
  for (std::size_t s = 0; s < strips_per_plane && p.CurrentRow < p.Height; ++s) {
    p.CurrentStrip = static_cast<std::int32_t>(s);
    const std::uint64_t strip_size = RowsOfStrip(s) * row_bytes;
    // Tested before the buffers are made, as a single strip can claim all the rows of the picture,
    // once for each plane in use.
    if (strip_size * planes_used > 2 * TBitmapData::kMaxBytes) GraphicErrorEx(gesInvalidImage, {ShortName()});
    for (std::size_t k = 0; k < planes_used; ++k) {
      // Cleared for each strip, so that rows the file or decoder does not supply show blank
      // instead of repeating the strip before.
      strip[k].assign(static_cast<std::size_t>(strip_size), 0);
      // A plane the file names no strip for stays blank.
      const std::size_t index = k * strips_per_plane + s;
      // With 100 rows in strips of 40 a plane has (100 + 39) / 40 = 3 strips, so the first strip
      // of the second plane is entry 3.
      if (index < strips) ReadStrip(Stream, decoder.get(), offsets[index], counts[index], reverse_bits, strip[k]);
    }
    for (std::uint64_t pos = 0; p.CurrentRow < p.Height && pos + row_bytes <= strip_size; pos += row_bytes) {
      for (std::size_t k = 0; k < planes_used; ++k) {
        std::span<std::uint8_t> row(strip[k].data() + pos, static_cast<std::size_t>(row_bytes));
        if (predictor) UndoPredictor(row, separate ? 1 : p.SamplesPerPixel);
        row_planes[k] = row.data();
      }
      if (unpremultiply_grey) {
        std::uint8_t* grey = strip[0].data() + pos;
        // Interleaved alpha lies one sample behind its grey, and pixels are two samples apart: 2
        // and 4 bytes at 16 bits. In separate planes both advance by one sample.
        const std::uint8_t* alpha = separate ? strip[1].data() + pos : grey + sample_bytes;
        UnpremultiplyGrey(grey, alpha, separate ? sample_bytes : 2 * sample_bytes, p.Width, sample_bytes == 2,
                          p.Flags & ifBigEndian);
      }
      color_manager_.ConvertPixelRow(row_planes, bitmap_.ScanLine(p.CurrentRow), p.Width);
      if (unpremultiply)
        UnpremultiplyAlpha({bitmap_.ScanLine(p.CurrentRow), std::size_t{p.Width} * 4});
      ++p.CurrentRow;
      // The counter has already moved on, so the row just finished is one less.
      RowProgress(p.CurrentRow - 1);
    }
  }
  EndProgress();
  if (decoder) decoder->DecodeEnd();
}

bool TEPSGraphic::CanLoad(TStream& Stream) {
  const std::int64_t start = Stream.Position();
  bool ok = false;
  if (Stream.Size() - start > 30) {
    std::uint8_t b[30];
    Stream.ReadBuffer(b, 30);
    auto le32 = [&](int at) {
      return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
             (std::uint32_t{b[at + 3]} << 24);
    };
    // The signature of a binary EPS file, then the offset and the length of its TIFF preview. A
    // file without a preview is turned down, because the PostScript itself is not drawn here.
    ok = le32(0) == 0xC6D3D0C5u && le32(20) > start + 30 && le32(24) > 0;
  }
  Stream.SetPosition(start);
  return ok;
}

// Expects the stream at the start of the EPS header and moves it to the TIFF header, where the
// inherited loader takes over.
void TEPSGraphic::LoadFromStream(TStream& Stream) {
  std::uint8_t b[30];
  Stream.ReadBuffer(b, 30);
  const std::uint32_t magic = b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24);
  if (magic != 0xC6D3D0C5u) GraphicErrorEx(gesInvalidImage, {"EPS"});
  const std::uint32_t tiff = b[20] | (b[21] << 8) | (b[22] << 16) | (std::uint32_t{b[23]} << 24);
  // An offset inside the header itself would read the header as TIFF.
  if (tiff < 30) GraphicErrorEx(gesInvalidImage, {ShortName()});
  // The offset counts from the start of the EPS header, of which 30 bytes are already read: a
  // preview at 1000 needs a seek of 970.
  Stream.Seek(std::int64_t{tiff} - 30, soFromCurrent);
  TTIFFGraphic::LoadFromStream(Stream);
}

}  // namespace quarno
