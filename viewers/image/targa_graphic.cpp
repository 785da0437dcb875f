/*
 * Reads and writes Targa pictures. Loading turns the 18-byte header into properties, steps over
 * the ID field, then reads or skips the colour map; only then is the start of the pixels known, so
 * these steps must keep the file's order. Rows go straight into the bitmap, except grey with
 * alpha, which passes through a buffer of byte pairs. Saving works from a copy of the bitmap and
 * writes the header, the map for 8-bit pictures and then the rows from the top down.
 */
#include "viewers/image/targa_graphic.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "viewers/image/byte_order.hpp"
#include "viewers/image/graphic_errors.hpp"
#include "viewers/image/run_length_decoders.hpp"
#include "viewers/image/sample_widening.hpp"

namespace quarno {

namespace {

using picture_bytes::Le16;

// Holds just the header fields used here; the index of the first map entry and the picture's
// origin on the screen are left out.
struct TargaHeader {
  std::uint8_t IDLength = 0;
  std::uint8_t ColorMapType = 0;
  std::uint8_t ImageType = 0;
  std::uint16_t ColorMapLength = 0;
  std::uint8_t ColorMapEntrySize = 0;
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  std::uint8_t PixelSize = 0;
  std::uint8_t Descriptor = 0;
};

// Low byte first, as Targa stores its words: 256 becomes the bytes 0 and 1.
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Leaves the stream right behind the 18 bytes, where the ID field starts; LoadFromStream counts on
// that when it seeks over the field.
TargaHeader ReadHeader(TStream& stream) {
  std::array<std::uint8_t, 18> b;
  stream.ReadBuffer(b.data(), 18);
  return {b[0], b[1], b[2], Le16(&b[5]), b[7], Le16(&b[12]), Le16(&b[14]), b[16], b[17]};
}

bool IsTargaDepth(unsigned bits) { return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// Palette of 15/16-bit map entries: 5-5-5 words, red in the high bits.
TPalette WordPalette(const std::vector<std::uint8_t>& map, std::uint32_t count) {
  TPalette palette(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // WidenToByte drops the bits above the lowest five, so the shifted words need no masks. The
    // word 0x7C00 gives red 31, widened to 255, with green and blue 0; the top bit plays no part.
    const unsigned w = Le16(&map[2 * i]);
    palette[i] = {WidenToByte(w >> 10, 5), WidenToByte(w >> 5, 5), WidenToByte(w, 5), 0};
  }
  return palette;
}

// Grey and alpha byte pairs as blue, green, red and alpha.
void SpreadGreyAlpha(const std::uint8_t* pairs, std::uint8_t* bgra, std::uint32_t width) {
  // The output is twice as long as the input, so the two must not share memory: the first pixel
  // written would cover the second pair before it is read.
  for (std::uint32_t x = 0; x < width; ++x, pairs += 2, bgra += 4) {
    bgra[0] = bgra[1] = bgra[2] = pairs[0];
    bgra[3] = pairs[1];
  }
}

}  // namespace

bool TTargaGraphic::CanLoad(TStream& Stream) {
  return Probe(Stream, 18, [&] {
    const TargaHeader h = ReadHeader(Stream);
    // Files without a colour map commonly store 0 as the entry size.
    const bool entry_ok = h.ColorMapEntrySize == 15 || h.ColorMapEntrySize == 16 || h.ColorMapEntrySize == 24 ||
                          h.ColorMapEntrySize == 32 || (h.ColorMapType == 0 && h.ColorMapEntrySize == 0);
    // Types 9 to 11 are types 1 to 3 with 8 added to mark run-length coding.
    return (h.ImageType <= 3 || (h.ImageType >= 9 && h.ImageType <= 11)) && h.ColorMapType < 2 && entry_ok &&
           IsTargaDepth(h.PixelSize);
  });
}

// Works from the header alone and refuses nothing. A pixel size outside the switch sets no colour
// scheme or sample count here; LoadFromStream turns such a file down afterwards.
bool TTargaGraphic::ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) {
  TImageLibGraphic::ReadImageProperties(Stream, ImageIndex);
  const TargaHeader h = ReadHeader(Stream);
  auto& p = properties_;
  p.Width = h.Width;
  p.Height = h.Height;
  p.BitsPerSample = 8;
  switch (h.PixelSize) {
    case 8:
      p.SamplesPerPixel = 1;
      p.ColorScheme = (h.ImageType == 3 || h.ImageType == 11) ? csGray : csIndexed;
      break;
    case 16:
      // Grey pictures of two bytes a pixel are grey then alpha.
      if (h.ImageType == 3 || h.ImageType == 11) {
        p.ColorScheme = csGrayAlpha;
        p.SamplesPerPixel = 2;
        break;
      }
      // Colour in two bytes is read as 5-5-5 whether the header says 15 or 16, so both report 15
      // bits per pixel.
      [[fallthrough]];
    case 15:
      p.ColorScheme = csRGB;
      p.BitsPerSample = 5;
      p.SamplesPerPixel = 3;
      break;
    case 24:
      p.ColorScheme = csRGB;
      p.SamplesPerPixel = 3;
      break;
    case 32:
      p.ColorScheme = csRGBA;
      p.SamplesPerPixel = 4;
      break;
    default: break;
  }
  p.BitsPerPixel = static_cast<std::uint8_t>(p.SamplesPerPixel * p.BitsPerSample);
  p.Compression = (h.ImageType >= 9 && h.ImageType <= 11) ? cmRunLength : cmNone;
  return true;
}

// The header is read twice: first by ReadImageProperties, then again for the fields the properties
// do not keep, such as the ID length, the map sizes and the row order. The second read also puts
// the stream where the rest of the loading starts from.
void TTargaGraphic::LoadFromStream(TStream& Stream) {
  bitmap_.Clear();
  base_position_ = Stream.Position();
  ReadImageProperties(Stream, 0);
  Stream.SetPosition(base_position_);
  StartProgress(gesPreparing);
  const TargaHeader h = ReadHeader(Stream);
  // Bit 5 set means that the first stored row is the top one; clear, the bottom one.
  const bool top_down = h.Descriptor & 0x20;
  const bool plain = h.ImageType >= 1 && h.ImageType <= 3;
  const bool packed = h.ImageType >= 9 && h.ImageType <= 11;
  // An image type without pixels we can read, or a pixel size the header
  // cannot mean, is a damaged file rather than a blank picture.
  if ((!plain && !packed) || !IsTargaDepth(h.PixelSize) || h.Width == 0 || h.Height == 0)
    GraphicErrorEx(gesInvalidImage, {ShortName()});
  Stream.Seek(h.IDLength, soFromCurrent);

  const auto& p = properties_;
  const bool grey_alpha = p.ColorScheme == csGrayAlpha;
  color_manager_.SetSourceSamplesPerPixel(p.SamplesPerPixel);
  color_manager_.SetTargetSamplesPerPixel(grey_alpha ? 4 : p.SamplesPerPixel);
  color_manager_.SetSourceColorScheme(p.ColorScheme);
  color_manager_.SetTargetColorScheme(grey_alpha ? csBGRA : csBGR);
  color_manager_.SetSourceBitsPerSample(p.BitsPerSample);
  color_manager_.SetTargetBitsPerSample(p.BitsPerSample);
  color_manager_.SetSourceOptions(0);

  TPalette palette;
  const bool grey = h.ImageType == 3 || h.ImageType == 11;
  if (grey_alpha) {
    // Grey pixels do not use a map, but its bytes lie before them and must be passed over. Entries
    // take whole bytes: 15 bits make (15 + 7) / 8 = 2.
    if (h.ColorMapType == 1) Stream.Seek(std::int64_t{h.ColorMapLength} * ((h.ColorMapEntrySize + 7) / 8), soFromCurrent);
  } else if (grey) {
    palette = color_manager_.BuildGrayPalette(false);
    if (h.ColorMapType == 1) Stream.Seek(std::int64_t{h.ColorMapLength} * ((h.ColorMapEntrySize + 7) / 8), soFromCurrent);
  } else if (h.ColorMapType == 1) {
    const std::uint32_t entry_bytes = (h.ColorMapEntrySize + 7u) / 8u;
    std::vector<std::uint8_t> map(std::size_t{h.ColorMapLength} * entry_bytes);
    Stream.ReadBuffer(map.data(), static_cast<std::int64_t>(map.size()));
    // Entry sizes the format does not define give no palette; the map is
    // still passed over so the pixels are found.
    if (h.ColorMapEntrySize == 24 || h.ColorMapEntrySize == 32) {
      const void* planes[] = {map.data()};
      palette = color_manager_.BuildColorPalette(planes, h.ColorMapEntrySize == 24 ? pfInterlaced8Triple : pfInterlaced8Quad,
                                                 h.ColorMapLength, true);
    } else if (h.ColorMapEntrySize == 15 || h.ColorMapEntrySize == 16) {
      palette = WordPalette(map, h.ColorMapLength);
    }
  }
  properties_.HasAlpha = p.ColorScheme == csRGBA || grey_alpha;
  has_alpha_ = properties_.HasAlpha;
  // Whole bytes per pixel: a 15-bit pixel still takes two.
  const std::size_t pixel_bytes = (h.PixelSize + 7u) / 8u;
  const std::size_t row_size = pixel_bytes * h.Width;
  const std::uint64_t pixels = std::uint64_t{h.Width} * h.Height;
  // A packet of a count and one pixel repeats it at most 128 times. A plain
  // body is read whole: its last byte is read first, so a body the file
  // lacks fails as its rows would, before the picture is made (sizes past the
  // bitmap's caps are its to refuse).
  const std::int64_t body = Stream.Position();
  if (packed) {
    // A run packet costs 1 + pixel_bytes and gives up to 128 pixels, so the count byte is reckoned
    // into the demand. For 1280 pixels of 24 bits this asks for 1280 * 4 = 5120 at 128 a byte,
    // which is 40 bytes or ten packets.
    RequireFillable(pixels * (1 + pixel_bytes), Stream.Size() - body, 128);
  } else if (pixels <= TBitmapData::kMaxPixels) {
    std::uint8_t last;
    Stream.SetPosition(body + static_cast<std::int64_t>(pixels * pixel_bytes) - 1);
    Stream.ReadBuffer(&last, 1);
    Stream.SetPosition(body);
  }
  PrepareBitmap(p.Width, p.Height, palette);
  EndProgress();
  StartProgress(gesTransfering);
  // Turns the number of a stored row into its row in the bitmap: of 100 rows stored bottom up, row
  // 0 goes to 99 and row 99 to 0.
  auto target_row = [&](std::uint32_t i) { return top_down ? i : p.Height - 1 - i; };
  // Grey and alpha pairs are read into a row of their own, then spread to
  // the bitmap's four bytes a pixel.
  std::vector<std::uint8_t> pairs(grey_alpha ? row_size : 0);
  // With grey and alpha the same pairs buffer is handed out for each row, so finish_row must
  // spread it into the bitmap before the next row is read.
  auto row_buffer = [&](std::uint32_t i) { return grey_alpha ? pairs.data() : bitmap_.ScanLine(target_row(i)); };
  auto finish_row = [&](std::uint32_t i) {
    if (grey_alpha) SpreadGreyAlpha(pairs.data(), bitmap_.ScanLine(target_row(i)), p.Width);
    RowProgress(i);
  };
  if (plain) {
    for (std::uint32_t i = 0; i < p.Height; ++i) {
      Stream.ReadBuffer(row_buffer(i), static_cast<std::int64_t>(row_size));
      finish_row(i);
    }
  } else {
    TTargaRLEDecoder decoder(h.PixelSize);
    decoder.DecodeInit();
    // Holds the longest coding of a row. With a packet for each pixel, 8-bit pixels take 2 * Width
    // bytes, exactly twice the plain row; wider pixels stay below that.
    std::vector<std::uint8_t> buffer(2 * row_size);
    for (std::uint32_t i = 0; i < p.Height; ++i) {
      const std::int64_t got = Stream.Read(buffer.data(), static_cast<std::int64_t>(buffer.size()));
      std::span<const std::uint8_t> source(buffer.data(), static_cast<std::size_t>(got));
      std::span<std::uint8_t> target(row_buffer(i), row_size);
      decoder.Decode(source, target, static_cast<std::int32_t>(got), static_cast<std::int32_t>(h.Width));
      const auto consumed = static_cast<std::int64_t>(got) - static_cast<std::int64_t>(source.size());
      // The read goes past the row's packets, so the stream is moved back to the first byte the
      // decoder left in source. With 600 bytes read and 150 consumed the seek is -450.
      Stream.Seek(consumed - got, soFromCurrent);
      finish_row(i);
    }
    decoder.DecodeEnd();
  }
  EndProgress();
}

void TTargaGraphic::SaveToStream(TStream& Stream) { SaveToStream(Stream, true); }

// The pixels are taken from a copy, which is replaced when it has to be widened, so bitmap_ keeps
// its own pixel format and palette.
void TTargaGraphic::SaveToStream(TStream& Stream, bool Compressed) {
  progress_rect_ = Rect(0, 0, static_cast<int>(bitmap_.Width()), 1);
  Progress(psStarting, 0, false, progress_rect_, gesPreparing);
  // Pictures below a byte a pixel are widened to one.
  TBitmapData source = bitmap_;
  if (source.PixelFormat() == pf1bit || source.PixelFormat() == pf4bit) {
    const int bits = BitsPerPixel(source.PixelFormat());
    TBitmapData wide;
    wide.SetPixelFormat(pf8bit, ShortName());
    wide.SetSize(source.Width(), source.Height(), ShortName());
    wide.SetPalette(source.Palette());
    for (std::uint32_t y = 0; y < source.Height(); ++y) {
      const std::uint8_t* in = source.ScanLine(y);
      std::uint8_t* out = wide.ScanLine(y);
      for (std::uint32_t x = 0; x < source.Width(); ++x) {
        const std::size_t bit = std::size_t{x} * bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, pixel 3 starts at bit 12: byte
        // 1, shifted by 8 - 4 - 4 = 0, the low nibble. At 1 bit, pixel 3 is shifted by 8 - 1 - 3 =
        // 4.
        out[x] = static_cast<std::uint8_t>((in[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1));
      }
    }
    source = std::move(wide);
  }
  // Formats the switch does not list are written with four bytes a pixel.
  std::uint32_t pixel_bytes = 4;
  switch (source.PixelFormat()) {
    case pf8bit: pixel_bytes = 1; break;
    case pf15bit:
    case pf16bit: pixel_bytes = 2; break;
    case pf24bit: pixel_bytes = 3; break;
    default: break;
  }
  // An empty bitmap writes nothing, not even a header, but the progress begun above still has to
  // be ended.
  if (source.Empty()) {
    EndProgress();
    return;
  }
  std::array<std::uint8_t, 18> header{};
  header[1] = pixel_bytes == 1 ? 1 : 0;
  // Type 1 is colour-mapped and type 2 true colour; with 8 added they become 9 and 10, their
  // run-length coded forms.
  header[2] = static_cast<std::uint8_t>((pixel_bytes == 1 ? 1 : 2) + (Compressed ? 8 : 0));
  // These two fields describe the map written below for 8-bit pictures: 256 entries of 24 bits.
  // For the rest, byte 1 is 0 and no map follows.
  Put16(&header[5], 256);
  header[7] = 24;
  Put16(&header[12], source.Width());
  Put16(&header[14], source.Height());
  header[16] = static_cast<std::uint8_t>(pixel_bytes * 8);
  // Bit 5 says top row first, which must agree with the order of the row loop below.
  header[17] = 0x20;
  Stream.WriteBuffer(header.data(), 18);
  if (pixel_bytes == 1) {
    // The header promises 256 entries, so a shorter palette is filled up with black.
    std::array<std::uint8_t, 768> map{};
    const TPalette& palette = source.Palette();
    for (std::size_t i = 0; i < 256 && i < palette.size(); ++i) {
      map[3 * i] = palette[i].Blue;
      map[3 * i + 1] = palette[i].Green;
      map[3 * i + 2] = palette[i].Red;
    }
    Stream.WriteBuffer(map.data(), 768);
  }
  const std::size_t row_size = std::size_t{source.Width()} * pixel_bytes;
  EndProgress();
  Progress(psStarting, 0, false, progress_rect_, gesTransfering);
  TTargaRLEDecoder encoder(static_cast<std::int32_t>(pixel_bytes * 8));
  // Each row is encoded on its own, so no packet crosses into the next row and the buffer need
  // only hold the longest coding of one.
  std::vector<std::uint8_t> buffer(std::max<std::uint64_t>(2 * row_size, encoder.MaxEncodedSize(source.Width())));
  for (std::uint32_t y = 0; y < source.Height(); ++y) {
    const std::span<const std::uint8_t> row(source.ScanLine(y), row_size);
    if (Compressed) {
      std::uint32_t stored = 0;
      encoder.Encode(row, buffer, source.Width(), stored);
      Stream.WriteBuffer(buffer.data(), stored);
    } else {
      Stream.WriteBuffer(row.data(), static_cast<std::int64_t>(row_size));
    }
    progress_rect_ = Rect(0, static_cast<int>(y), static_cast<int>(source.Width()), static_cast<int>(y) + 1);
    Progress(psRunning, 0, false, progress_rect_, "");
  }
  EndProgress();
}

}  // namespace quarno
