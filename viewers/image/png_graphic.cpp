/*
 * Reads PNG pictures chunk by chunk. ReadChunkHeader fetches a chunk's length and type, after
 * which either ReadChunkData or SkipChunk must consume its data and check sum before the next
 * header is read. LoadFromStream gathers palette, gamma, background and transparency until the
 * first image data, then LoadImageData inflates, unfilters and converts the rows, with ReadRow
 * moving on to further image chunks as it needs them. The current chunk, the decoder and the
 * unread input are members shared by these methods. A single transparent colour is noted in a
 * separate mask, which ToQImage applies.
 */
#include "viewers/image/png_graphic.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "platform/base/strings.hpp"
#include "viewers/image/byte_order.hpp"
#include "viewers/image/compression_bounds.hpp"
#include "viewers/image/graphic_errors.hpp"

namespace quarno {

namespace {

using picture_bytes::Be16;
using picture_bytes::Be32;

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// The %s in these messages is filled with ShortName(); the last message has none and is raised
// through GraphicError.
constexpr std::string_view gesPNGPalette = "Cannot load image. Palette in %s file is invalid.";
constexpr std::string_view gesPNGCRC = "Cannot load image. CRC error found in %s file.";
constexpr std::string_view gesPNGExtraData = "Cannot load image. Extra compressed data found in %s file.";
constexpr std::string_view gesPNGCompression = "Cannot load image. Compression error found in %s file.";
constexpr const char* gesPNGCritical = "Cannot load PNG image. Unexpected but critical chunk detected.";

// Picks whichever of left (a), above (b) and above left (c) is nearest to a + b - c. Ties go to a,
// then b, and that order must stay or rows decode differently. With 10, 20 and 15 the estimate is
// 15, the distances are 5, 5 and 0, and c is taken.
std::uint8_t PaethPredictor(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Undoes one row's filter against the prior row; both without the filter
// byte. A filter number above 4 leaves the row as stored.
void Unfilter(std::uint8_t filter, std::span<std::uint8_t> row, std::span<const std::uint8_t> prior,
              std::size_t bpp) {
  const std::size_t n = row.size();
  switch (filter) {
    case 1:
      // The first pixel has no left neighbour, so its bytes stay as stored. Going upwards matters:
      // each byte adds one that has already been restored.
      for (std::size_t i = bpp; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
      break;
    case 2:
      for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
      break;
    case 3:
      for (std::size_t i = 0; i < n; ++i) {
        const unsigned left = i >= bpp ? row[i - bpp] : 0;
        // The sum is taken at full width before halving, since two bytes can add up to 510; the
        // result is then cut to 8 bits.
        row[i] = static_cast<std::uint8_t>(row[i] + ((left + prior[i]) >> 1));
      }
      break;
    case 4:
      for (std::size_t i = 0; i < n; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0, up_left = i >= bpp ? prior[i - bpp] : 0;
        row[i] = static_cast<std::uint8_t>(row[i] + PaethPredictor(left, prior[i], up_left));
      }
      break;
    default: break;
  }
}

// One interlace pass: where its first pixel lies, how far apart its pixels are, and which columns
// of every eight it covers.
struct Pass {
  std::uint32_t row, column, row_step, column_step;
  std::uint8_t mask;
};
// The top bit of a mask stands for column 0, so 0x22 marks columns 2 and 6, in step with a start
// of 2 and a step of 4. Masks and steps must be changed together.
constexpr Pass kAdam7[7] = {{0, 0, 8, 8, 0x80}, {0, 4, 8, 8, 0x08}, {4, 0, 8, 4, 0x88}, {0, 2, 4, 4, 0x22},
                            {2, 0, 4, 2, 0xAA}, {0, 1, 2, 2, 0x55}, {1, 0, 2, 1, 0xFF}};

// Bytes the picture's rows take before they are inflated, a filter byte
// each, pass by pass when interlaced.
std::uint64_t FilteredBytes(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour_type,
                            bool interlaced) {
  const std::uint64_t samples = colour_type == 2 ? 3 : colour_type == 4 ? 2 : colour_type == 6 ? 4 : 1;
  // Rounds each row up to whole bytes and adds the filter byte; a row without pixels takes no
  // bytes at all, not even that one.
  auto rows = [&](std::uint64_t w, std::uint64_t h) { return w == 0 ? 0 : h * ((w * depth * samples + 7) / 8 + 1); };
  if (!interlaced) return rows(width, height);
  std::uint64_t total = 0;
  for (const Pass& a : kAdam7) {
    if (width <= a.column || height <= a.row) continue;
    // Rounds up the number of pixels and rows in a pass. An 8 x 8 grey picture of 8 bits gives 2 +
    // 2 + 3 + 6 + 10 + 20 + 36 = 79 bytes over the passes: 64 samples and 15 filter bytes.
    total += rows((std::uint64_t{width} - a.column + a.column_step - 1) / a.column_step,
                  (std::uint64_t{height} - a.row + a.row_step - 1) / a.row_step);
  }
  return total;
}

}  // namespace

bool TPNGGraphic::CanLoad(TStream& Stream) {
  return Probe(Stream, 8, [&] {
    std::uint8_t b[8];
    Stream.ReadBuffer(b, 8);
    return std::memcmp(b, kSignature, 8) == 0;
  });
}

// Leaves the stream at the first byte of the chunk's data, with chunk_length_ and chunk_type_
// describing it.
void TPNGGraphic::ReadChunkHeader() {
  std::uint8_t b[8];
  stream_->ReadBuffer(b, 8);
  chunk_length_ = Be32(b);
  std::memcpy(chunk_type_.data(), b + 4, 4);
  // The length is the file's word: at most 2^31 - 1 and what the file holds.
  const std::int64_t left = stream_->Size() - stream_->Position();
  if (chunk_length_ > 0x7FFFFFFFu || chunk_length_ > left) GraphicErrorEx(gesInvalidImage, {ShortName()});
}

// Replaces the contents of chunk_, so anything still needed from the chunk before must have been
// used by now.
void TPNGGraphic::ReadChunkData() {
  chunk_.resize(chunk_length_);
  stream_->ReadBuffer(chunk_.data(), chunk_length_);
  std::uint8_t b[4];
  stream_->ReadBuffer(b, 4);
  // The check sum covers the type and the data but not the length.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk_type_.data()), 4);
  crc = crc32(crc, chunk_.data(), static_cast<uInt>(chunk_.size()));
  if (crc != Be32(b)) GraphicErrorEx(gesPNGCRC, {ShortName()});
}

// Jumps over the data and the 4-byte check sum, which is not verified for skipped chunks.
void TPNGGraphic::SkipChunk() { stream_->Seek(std::int64_t{chunk_length_} + 4, soFromCurrent); }

// Bit 0x20 is the case bit of a letter, so names match in either case. Whether a chunk is critical
// hangs on that same bit and is tested separately in LoadFromStream.
bool TPNGGraphic::IsChunk(const char* type) const {
  for (int i = 0; i < 4; ++i)
    if ((chunk_type_[i] | 0x20) != (type[i] | 0x20)) return false;
  return true;
}

// Reads 13 bytes of chunk_ without checking its size; ReadImageProperties makes sure of that
// length.
TPNGGraphic::Header TPNGGraphic::ParseHeader() const {
  const std::uint8_t* d = chunk_.data();
  return {Be32(d), Be32(d + 4), d[8], d[9], d[10], d[11], d[12]};
}

bool TPNGGraphic::ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) {
  TImageLibGraphic::ReadImageProperties(Stream, ImageIndex);
  stream_ = &Stream;
  std::uint8_t signature[8];
  if (Stream.Read(signature, 8) != 8 || std::memcmp(signature, kSignature, 8) != 0) return false;
  ReadChunkHeader();
  if (!IsChunk("IHDR") || chunk_length_ != 13) return false;
  ReadChunkData();
  const Header h = ParseHeader();
  // PNG sizes are limited to 2^31 - 1, and an empty picture is not allowed.
  if (h.Width == 0 || h.Height == 0 || h.Width > 0x7FFFFFFFu || h.Height > 0x7FFFFFFFu) return false;
  auto& p = properties_;
  p.Flags = ifBigEndian;
  p.Width = h.Width;
  p.Height = h.Height;
  // An unknown method does not fail here; LoadFromStream refuses it.
  p.Compression = h.Compression == 0 ? cmDeflate : cmUnknown;
  p.BitsPerSample = h.BitDepth;
  p.SamplesPerPixel = 1;
  switch (h.ColorType) {
    case 0: p.ColorScheme = csGray; break;
    case 2: p.ColorScheme = csRGB, p.SamplesPerPixel = 3; break;
    case 3: p.ColorScheme = csIndexed; break;
    case 4: p.ColorScheme = csGrayAlpha; break;
    case 6: p.ColorScheme = csRGBA, p.SamplesPerPixel = 4; break;
    default: p.ColorScheme = csUnknown; break;
  }
  p.BitsPerPixel = static_cast<std::uint8_t>(p.SamplesPerPixel * h.BitDepth);
  p.FilterMode = h.Filter;
  p.Interlaced = h.Interlace != 0;
  p.HasAlpha = p.ColorScheme == csGrayAlpha || p.ColorScheme == csRGBA;
  // Walks the chunks by their headers until the first usable gamma or the end chunk, so a file
  // without gamma is followed all the way through.
  for (ReadChunkHeader(); !IsChunk("IEND"); ReadChunkHeader()) {
    if (IsChunk("gAMA") && chunk_length_ >= 4) {
      ReadChunkData();
      // Gamma is stored as a whole number of hundred-thousandths: 45455 means 0.45455.
      p.FileGamma = static_cast<float>(Be32(chunk_.data())) / 100000.0f;
      break;
    }
    SkipChunk();
  }
  return true;
}

// Sets up color_manager_, the bitmap format and, for grey pictures, the palette. The result is the
// distance in bytes that the filters look back, at least 1: 16-bit RGB gives 6, and 1-bit grey
// gives 1.
std::uint32_t TPNGGraphic::SetupColors(const Header& h) {
  const unsigned depth = h.BitDepth;
  // Each colour type permits its own sample depths; anything else raises.
  auto allowed = [&](std::initializer_list<unsigned> depths) {
    if (std::find(depths.begin(), depths.end(), depth) == depths.end())
      GraphicErrorEx(gesInvalidColorFormat, {ShortName()});
  };
  // Source and target have the same number of samples; what changes is their order and depth.
  // Depth 2 is widened to 4, and 16 is cut to 8.
  auto set = [&](TColorScheme from, TColorScheme to, std::uint8_t samples, unsigned target_bits) {
    color_manager_.SetSourceColorScheme(from);
    color_manager_.SetTargetColorScheme(to);
    color_manager_.SetSourceSamplesPerPixel(samples);
    color_manager_.SetTargetSamplesPerPixel(samples);
    color_manager_.SetSourceBitsPerSample(static_cast<std::uint8_t>(depth));
    color_manager_.SetTargetBitsPerSample(static_cast<std::uint8_t>(target_bits));
  };
  std::uint32_t bytes = 1;
  switch (h.ColorType) {
    case 0:
      allowed({1, 2, 4, 8, 16});
      set(csGray, csGray, 1, depth == 2 ? 4 : depth == 16 ? 8 : depth);
      format_ = color_manager_.PixelFormatFor(1);
      palette_ = color_manager_.BuildGrayPalette(false);
      bytes = (depth + 7) / 8;
      break;
    case 2:
      allowed({8, 16});
      set(csRGB, csBGR, 3, 8);
      format_ = pf24bit;
      bytes = depth * 3 / 8;
      break;
    case 3:
      allowed({1, 2, 4, 8});
      set(csIndexed, csIndexed, 1, depth == 2 ? 4 : depth);
      format_ = color_manager_.PixelFormatFor(1);
      break;
    case 4:
      allowed({8, 16});
      set(csGrayAlpha, csIndexed, 1, 8);
      // The target is 8-bit grey indexes, so the alpha sample has no place in the bitmap. It still
      // counts in the byte distance, because the filters work on the stored bytes.
      format_ = pf8bit;
      palette_ = color_manager_.BuildGrayPalette(false);
      bytes = depth * 2 / 8;
      break;
    case 6:
      allowed({8, 16});
      set(csRGBA, csBGRA, 4, 8);
      format_ = pf32bit;
      bytes = depth * 4 / 8;
      break;
    default: GraphicErrorEx(gesInvalidColorFormat, {ShortName()});
  }
  // Tells LoadImageData that the palette chunk has already caused this setup.
  colors_set_ = true;
  return std::max<std::uint32_t>(bytes, 1);
}

// Fills the row with inflated bytes, filter byte included. A row may span several chunks, and a
// chunk may hold many rows, so input left over in pending_ is kept for the next call.
void TPNGGraphic::ReadRow(std::span<std::uint8_t> row) {
  std::span<std::uint8_t> target = row;
  while (!target.empty()) {
    if (pending_.empty()) {
      // The current chunk's data are used up; a chunk other than image data
      // means the data ended early: the row stays as far as it got.
      if (!IsChunk("IDAT")) return;
      // Reached when pending_ is empty, which is what allows chunk_ to be overwritten.
      ReadChunkHeader();
      if (!IsChunk("IDAT")) return;
      ReadChunkData();
      pending_ = chunk_;
      continue;
    }
    decoder_->Decode(pending_, target, static_cast<std::int32_t>(pending_.size()),
                     static_cast<std::int32_t>(target.size()));
    if (decoder_->Status() == Z_STREAM_END) {
      // The end of the compressed stream has to fall together with the end of a row and of the
      // chunk's data; leftover input or an unfilled row raises.
      if (!pending_.empty() || !target.empty()) GraphicErrorEx(gesPNGExtraData, {ShortName()});
      return;
    }
    if (decoder_->Status() < 0) GraphicErrorEx(gesPNGCompression, {ShortName()});
  }
}

// Expects the first image chunk in pending_ and the decoder started. On return the header of the
// first chunk after the image data has been read, so the caller must not read another one before
// looking at it.
void TPNGGraphic::LoadImageData(const Header& h) {
  StartProgress(gesTransfering);
  if (!colors_set_) pixel_bytes_ = SetupColors(h);
  bitmap_.SetPixelFormat(format_, ShortName());
  bitmap_.SetSize(h.Width, h.Height, ShortName());
  bitmap_.SetPalette(palette_);
  properties_.HasAlpha = h.ColorType == 4 || h.ColorType == 6;
  // Set for RGBA alone, as grey with alpha is stored in an 8-bit bitmap.
  has_alpha_ = h.ColorType == 6;

  // The background shows where rows are missing.
  const std::size_t bpp_bitmap = static_cast<std::size_t>(BitsPerPixel(format_));
  for (std::uint32_t y = 0; y < h.Height; ++y) {
    std::uint8_t* line = bitmap_.ScanLine(y);
    if (bpp_bitmap >= 24) {
      for (std::uint32_t x = 0; x < h.Width; ++x) {
        std::uint8_t* px = line + x * (bpp_bitmap / 8);
        // The colour is kept with red in the lowest byte, while the bitmap wants blue first, hence
        // the reversed shifts.
        px[0] = static_cast<std::uint8_t>(background_ >> 16), px[1] = static_cast<std::uint8_t>(background_ >> 8),
        px[2] = static_cast<std::uint8_t>(background_);
        if (bpp_bitmap == 32) px[3] = 0xFF;
      }
    } else if (bpp_bitmap == 8) {
      std::memset(line, static_cast<int>(background_index_ & 0xFF), h.Width);
    }
  }

  // pixel_bytes_ counts bytes, so it is halved for 16-bit samples to get the number of samples in
  // a pixel.
  const std::uint32_t samples = h.BitDepth == 16 ? pixel_bytes_ / 2 : pixel_bytes_;
  // Rounding before multiplying is correct because depths below 8 come with a single sample. Ten
  // 1-bit pixels take 2 bytes plus the filter byte, 3 in all; ten 8-bit RGB pixels take 31.
  auto row_size = [&](std::uint64_t pixels) { return (pixels * h.BitDepth + 7) / 8 * samples + 1; };
  // Both buffers have the size of a full row, which no interlace pass exceeds. The zeros in prior
  // serve as the row above the first one.
  std::vector<std::uint8_t> current(row_size(h.Width)), prior(current.size());
  // Handles one stored row: read, unfilter, convert, mark transparent pixels. The order matters,
  // as the key colour is compared with restored samples.
  auto convert = [&](std::uint32_t y, std::size_t size, std::uint8_t mask, std::uint32_t column,
                     std::uint32_t step) {
    ReadRow(std::span<std::uint8_t>(current.data(), size));
    Unfilter(current[0], std::span<std::uint8_t>(current.data() + 1, size - 1),
             std::span<const std::uint8_t>(prior.data() + 1, size - 1), pixel_bytes_);
    const void* source[] = {current.data() + 1};
    color_manager_.ConvertPixelRow(source, bitmap_.ScanLine(y), h.Width, mask);
    if (transparent_key_)
      MarkTransparent(h, std::span<const std::uint8_t>(current.data() + 1, size - 1), y, column, step);
    // The restored row becomes the prior row of the next call; swapping saves a copy.
    std::swap(current, prior);
  };
  if (transparent_key_) transparent_.assign(std::size_t{h.Width} * h.Height, false);
  if (h.Interlace == 0) {
    for (std::uint32_t y = 0; y < h.Height; ++y) {
      convert(y, current.size(), 0xFF, 0, 1);
      RowProgress(y);
    }
  } else {
    for (int pass = 0; pass < 7; ++pass) {
      const Pass& a = kAdam7[pass];
      // A pass without columns has no bytes in the data, so reading a row for it would put all
      // later passes out of step. A pass without rows simply never enters its loop.
      if (h.Width <= a.column) continue;
      // A width of 10 in the pass that starts at column 2 with step 4 gives (10 + 3 - 2) / 4 = 2
      // pixels, columns 2 and 6.
      const std::size_t size = row_size((std::uint64_t{h.Width} + a.column_step - 1 - a.column) / a.column_step);
      // Every pass is filtered as a picture of its own, so its first row must see zeros above it.
      std::fill(prior.begin(), prior.end(), 0);
      for (std::uint32_t y = a.row; y < h.Height; y += a.row_step) {
        convert(y, size, a.mask, a.column, a.column_step);
        // Progress is reported in the last pass, when the rows are complete.
        if (pass == 6) RowProgress(y);
      }
    }
  }
  // The rest of the image data is read and dropped; the chunk after it is
  // the next one the caller sees.
  while (IsChunk("IDAT")) {
    ReadChunkHeader();
    if (IsChunk("IDAT")) ReadChunkData();
  }
  EndProgress();
}

// Adds up the lengths of the image chunks that follow one another, starting from the one whose
// header has just been read. Chunks of 8192 and 100 bytes give 8292. The stream position is
// restored, so the caller can go on to read that first chunk.
std::uint64_t TPNGGraphic::ImageDataBytes() {
  const std::int64_t start = stream_->Position(), size = stream_->Size();
  std::uint64_t total = 0;
  std::uint32_t length = chunk_length_;
  for (std::int64_t at = start;;) {
    total += length;
    // The next chunk's header, past this one's data and check sum.
    at += std::int64_t{length} + 4;
    if (size - at < 8) break;
    stream_->SetPosition(at);
    std::uint8_t b[8];
    stream_->ReadBuffer(b, 8);
    // Named as IsChunk names them, in either case.
    bool image_data = true;
    for (int i = 0; i < 4; ++i) image_data = image_data && (b[4 + i] | 0x20) == "idat"[i];
    // Stops at the first other chunk, just as ReadRow does, since image data after it are not
    // used.
    if (!image_data) break;
    at += 8;
    // Cut to what the file still holds, so a false length cannot raise the total beyond the real
    // data.
    length = static_cast<std::uint32_t>(std::min<std::uint64_t>(Be32(b), static_cast<std::uint64_t>(size - at)));
  }
  stream_->SetPosition(start);
  return total;
}

// Expects an unfiltered row without its filter byte. The column and step turn the position in a
// pass into a picture column: with column 1 and step 2, the third pixel is column 5.
void TPNGGraphic::MarkTransparent(const Header& h, std::span<const std::uint8_t> row, std::uint32_t y,
                                  std::uint32_t column, std::uint32_t step) {
  const std::array<std::uint16_t, 3>& key = *transparent_key_;
  const unsigned depth = h.BitDepth;
  const unsigned samples = h.ColorType == 2 ? 3 : 1;
  // The index-th sample of the row, as stored.
  auto sample = [&](std::size_t index) -> std::uint32_t {
    if (depth == 16) return std::uint32_t{row[2 * index]} << 8 | row[2 * index + 1];
    if (depth == 8) return row[index];
    const std::size_t bit = index * depth;
    // Samples are packed from the top bit down. At depth 2, sample 5 starts at bit 10, so byte 1
    // is shifted right by 4 and masked with 3.
    return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
  };
  // May count the padding bits of the last byte too: ten 1-bit pixels fill two bytes and give 16.
  // The width test in the loop ends before those.
  const std::size_t pixels = row.size() * 8 / (depth * samples);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint64_t x = column + std::uint64_t{step} * i;
    if (x >= h.Width) break;
    bool match = true;
    // All samples of the pixel have to equal the key. The key is not reduced to the picture's
    // depth, so a value above 255 matches nothing in an 8-bit picture.
    for (unsigned s = 0; s < samples && match; ++s) match = sample(i * samples + s) == key[s];
    if (match) transparent_[std::size_t{y} * h.Width + x] = true;
  }
}

QImage TPNGGraphic::ToQImage() const {
  QImage image = TImageLibGraphic::ToQImage();
  if (transparent_.empty() || image.isNull()) return image;
  const std::size_t width = static_cast<std::size_t>(image.width());
  // The mask is laid out by width and height, so it is applied just when the image has that same
  // number of pixels.
  if (transparent_.size() != width * static_cast<std::size_t>(image.height())) return image;
  // The picture needs an alpha byte in each pixel before the mask can clear it.
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (std::size_t x = 0; x < width; ++x)
      if (transparent_[y * width + x]) line[x] &= 0x00FFFFFFu;
  }
  return image;
}

void TPNGGraphic::LoadFromStream(TStream& Stream) {
  stream_ = &Stream;
  // An earlier load that raised may have left its decoder behind. This and the resets below let
  // the same object load again.
  decoder_.reset();
  BeginLoad(Stream);
  // Goes back to just after the 8-byte signature, so the header chunk is read once more.
  Stream.SetPosition(base_position_ + 8);
  StartProgress(gesPreparing);
  palette_.clear();
  transparency_.fill(255);
  transparent_key_.reset();
  transparent_.clear();
  background_ = 0xFFFFFF;
  background_index_ = 0;
  colors_set_ = false;
  pending_ = {};

  ReadChunkHeader();
  ReadChunkData();
  const Header h = ParseHeader();
  color_manager_.SetSourceOptions(cfSwapBytes);  // 16-bit samples, most significant byte first
  color_manager_.SetTargetOptions(0);
  if (properties_.Compression != cmDeflate)
    GraphicErrorEx(gesUnsupportedFeature, {gesCompressionScheme, ShortName()});
  decoder_ = std::make_unique<TLZ77Decoder>(Z_PARTIAL_FLUSH, false);
  decoder_->DecodeInit();

  auto scaled = [&](std::uint16_t v) -> std::uint8_t {
    // Scales 16 bits to 8, so 65535 becomes 255 and 32768 becomes 127. Smaller depths pass
    // unchanged.
    if (h.BitDepth == 16) return static_cast<std::uint8_t>(v * 255u / 65535u);
    return static_cast<std::uint8_t>(v);
  };
  bool image_read = false;
  ReadChunkHeader();
  // At the top of each round a chunk header has been read but not its data. Every branch must use
  // up the data and the check sum, or the next header is read from the wrong place.
  while (!IsChunk("IEND")) {
    if (IsChunk("IDAT")) {
      if (!image_read) {
        // Closes the preparing stage before LoadImageData opens its own.
        EndProgress();
        // Inflating packs at most 1032 bytes into one: rows the image data
        // could never fill are refused before the bitmap is made.
        RequireFillable(FilteredBytes(h.Width, h.Height, h.BitDepth, h.ColorType, h.Interlace != 0),
                        static_cast<std::int64_t>(ImageDataBytes()), compression_bounds::kDeflateBytes);
        ReadChunkData();
        pending_ = chunk_;
        LoadImageData(h);
        image_read = true;
        continue;  // LoadImageData leaves the next chunk's header read
      }
      // Image data that turn up again after another chunk are passed over.
      SkipChunk();
    } else if (IsChunk("PLTE")) {
      if (chunk_length_ % 3 != 0) GraphicErrorEx(gesPNGPalette, {ShortName()});
      ReadChunkData();
      // Other colour types may carry a palette as well; it is read and checked but not used.
      if (h.ColorType == 3) {
        // The setup has to come first, as the palette is built by the color_manager_ it
        // configures.
        pixel_bytes_ = SetupColors(h);
        const void* data[] = {chunk_.data()};
        palette_ = color_manager_.BuildColorPalette(data, pfInterlaced8Triple, chunk_length_ / 3, false);
      }
    } else if (IsChunk("gAMA")) {
      ReadChunkData();
      if (chunk_length_ >= 4) {
        color_manager_.SetGamma(static_cast<float>(Be32(chunk_.data())) / 100000.0f, 2.2f);
        // Adds the gamma flag to the options already set instead of replacing them.
        color_manager_.SetTargetOptions(color_manager_.TargetOptions() | cfGamma);
        properties_.Flags |= ifUseGamma;
      }
    } else if (IsChunk("bKGD")) {
      ReadChunkData();
      if ((h.ColorType == 0 || h.ColorType == 4) && chunk_length_ >= 2) {
        const std::uint16_t v = Be16(chunk_.data());
        background_index_ = h.BitDepth == 2 ? v * 15u / 3u : scaled(v);
      } else if ((h.ColorType == 2 || h.ColorType == 6) && chunk_length_ >= 6) {
        // Packs red into the lowest byte, then green and blue, the order in which LoadImageData
        // takes them apart.
        background_ = scaled(Be16(chunk_.data())) | (scaled(Be16(chunk_.data() + 2)) << 8) |
                      (std::uint32_t{scaled(Be16(chunk_.data() + 4))} << 16);
      } else if (h.ColorType == 3 && chunk_length_ >= 1) {
        background_index_ = chunk_[0];
      }
    } else if (IsChunk("tRNS")) {
      ReadChunkData();
      // Kept for indexed pictures; not applied to their pixels.
      if (h.ColorType == 3)
        std::copy_n(chunk_.begin(), std::min<std::size_t>(chunk_.size(), 256), transparency_.begin());
      // Grey and RGB pictures name one colour, compared with the samples as
      // they are stored (before gamma, at their own depth).
      if (h.ColorType == 0 && chunk_length_ >= 2) {
        const std::uint16_t grey = Be16(chunk_.data());
        transparent_key_ = std::array<std::uint16_t, 3>{grey, grey, grey};
      } else if (h.ColorType == 2 && chunk_length_ >= 6) {
        transparent_key_ = std::array<std::uint16_t, 3>{Be16(chunk_.data()), Be16(chunk_.data() + 2),
                                                        Be16(chunk_.data() + 4)};
      }
    } else {
      // A capital first letter marks a chunk that a PNG reader must understand, so an unknown one
      // stops the load. Lower case means it can be skipped.
      if (!(chunk_type_[0] & 0x20)) GraphicError(gesPNGCritical);
      SkipChunk();
    }
    ReadChunkHeader();
  }
  // A file without image data is damaged, not an empty picture.
  if (!image_read) GraphicErrorEx(gesInvalidImage, {ShortName()});
  decoder_->DecodeEnd();
  decoder_.reset();
  EndProgress();
}

}  // namespace quarno
