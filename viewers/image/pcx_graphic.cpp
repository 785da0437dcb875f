/*
 * Reads PCX pictures into a bitmap. ReadImageProperties turns the 128-byte header into
 * properties_, and LoadFromStream relies on those values while reading the header again for plane
 * count, row length and palette. The whole picture is unpacked into one buffer first and then
 * written to the bitmap row by row. Bit planes and 2-bit pixels are packed into nibbles by hand;
 * the other layouts go through color_manager_, which has to be set up before the pixel format is
 * asked for.
 */
#include "viewers/image/pcx_graphic.hpp"

#include <array>
#include <vector>

#include "viewers/image/byte_order.hpp"
#include "viewers/image/graphic_errors.hpp"
#include "viewers/image/run_length_decoders.hpp"

namespace quarno {

namespace {

using picture_bytes::Le16;

// Holds the decoded values, not the file's layout: byte 64 is left out and the struct may be
// padded, so it must not be read straight from the stream.
struct PCXHeader {
  std::uint8_t Manufacturer, Version, Encoding, BitsPerPixel;
  std::uint16_t XMin, YMin, XMax, YMax, XRes, YRes;
  std::array<std::uint8_t, 48> Palette;
  std::uint8_t Planes;
  std::uint16_t BytesPerLine, PaletteType;
};

// Takes all 128 bytes at once, which leaves the stream at the first byte of pixel data.
PCXHeader ReadHeader(TStream& stream) {
  std::array<std::uint8_t, 128> b;
  stream.ReadBuffer(b.data(), 128);
  // The values must stand in the order of the fields; the empty braces hold the place of Palette,
  // copied in below.
  PCXHeader h{b[0], b[1], b[2], b[3], Le16(&b[4]), Le16(&b[6]), Le16(&b[8]), Le16(&b[10]), Le16(&b[12]),
              Le16(&b[14]), {}, b[65], Le16(&b[66]), Le16(&b[68])};
  std::copy(b.begin() + 16, b.begin() + 64, h.Palette.begin());
  return h;
}

TPalette HeaderPalette(const PCXHeader& h) {
  TPalette palette(16);
  for (int i = 0; i < 16; ++i) palette[i] = {h.Palette[3 * i], h.Palette[3 * i + 1], h.Palette[3 * i + 2], 0};
  return palette;
}

// Spreads the greys evenly from 0 to 255: with 16 entries the step is 17, so entry 1 is 17 and
// entry 15 is 255. It needs at least two entries, since one would divide by zero.
TPalette GreyPalette(int entries) {
  TPalette palette(entries);
  for (int i = 0; i < entries; ++i) {
    const auto v = static_cast<std::uint8_t>(i * 255 / (entries - 1));
    palette[i] = {v, v, v, 0};
  }
  return palette;
}

}  // namespace

// LoadFromStream uses these colours for 4-bit pictures of version 3 in place of the palette in the
// header.
TPalette SystemPalette16() {
  return {{0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
          {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0}, {128, 128, 128, 0},
          {192, 192, 192, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
          {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0}};
}

bool TPCXGraphic::CanLoad(TStream& Stream) {
  return Probe(Stream, 128, [&] {
    const PCXHeader h = ReadHeader(Stream);
    return (h.Manufacturer == 10 || h.Manufacturer == 12) &&
           (h.Version == 0 || h.Version == 2 || h.Version == 3 || h.Version == 5) && h.Encoding <= 1;
  });
}

bool TPCXGraphic::ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) {
  TImageLibGraphic::ReadImageProperties(Stream, ImageIndex);
  const PCXHeader h = ReadHeader(Stream);
  if (h.Manufacturer != 10 && h.Manufacturer != 0xCD) return false;
  // A window whose end lies before its start is damage, not a huge picture.
  if (h.XMax < h.XMin || h.YMax < h.YMin) return false;
  auto& p = properties_;
  // Both ends belong to the window, so 0 to 639 is 640 pixels. The sum is done in 32 bits because
  // 0 to 65535 gives 65536, which 16 bits cannot hold.
  p.Width = std::uint32_t{h.XMax} - h.XMin + 1;
  p.Height = std::uint32_t{h.YMax} - h.YMin + 1;
  p.SamplesPerPixel = h.Planes;
  p.BitsPerSample = h.BitsPerPixel;
  p.BitsPerPixel = static_cast<std::uint8_t>(h.BitsPerPixel * h.Planes);
  // Four planes of 1 bit make 4 bits and stay indexed; three planes of 8 bits make 24 and count as
  // RGB.
  p.ColorScheme = p.BitsPerPixel > 8 ? csRGB : csIndexed;
  p.Compression = h.Encoding == 1 ? cmRunLength : cmNone;
  p.XResolution = h.XRes;
  p.YResolution = h.YRes;
  return true;
}

void TPCXGraphic::LoadFromStream(TStream& Stream) {
  // A header that fails is a damaged file: say so rather than show nothing.
  BeginLoad(Stream);
  Stream.SetPosition(base_position_);
  StartProgress(gesPreparing);
  const PCXHeader h = ReadHeader(Stream);
  // Counts what follows the header; the palette block at the end is taken off below if there is
  // one.
  std::int64_t data_size = Stream.Size() - Stream.Position();
  const auto& p = properties_;
  const unsigned bits = h.BitsPerPixel, planes = h.Planes;
  // Planes of single bits (2 to 4 of them) make one nibble a pixel.
  const bool bit_planes = bits == 1 && planes >= 2 && planes <= 4;
  const bool rgb = bits == 8 && planes == 3;
  const bool single = planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
  // Refuses every other layout, such as 4 bits in three planes, because the row loops below handle
  // just these three cases.
  if (!bit_planes && !rgb && !single) GraphicErrorEx(gesInvalidColorFormat, {"PCX"});
  // Each plane row must hold the row's pixels, or rows would be read from
  // past the data.
  const std::uint64_t needed = (std::uint64_t{p.Width} * bits + 7) / 8;
  if (h.BytesPerLine < needed) GraphicErrorEx(gesInvalidImage, {ShortName()});

  color_manager_.SetSourceColorScheme(p.ColorScheme);
  color_manager_.SetSourceBitsPerSample(p.BitsPerSample);
  color_manager_.SetSourceSamplesPerPixel(rgb ? 3 : 1);
  color_manager_.SetTargetColorScheme(rgb ? csBGR : csIndexed);
  color_manager_.SetTargetBitsPerSample(bits == 2 ? 4 : p.BitsPerSample);
  color_manager_.SetTargetSamplesPerPixel(rgb ? 3 : 1);
  // Bit planes and 2-bit pixels both end up as nibbles, so their format is fixed here instead of
  // following from the stored sample size.
  const TPixelFormat format = (bit_planes || bits == 2) ? pf4bit : color_manager_.PixelFormatFor(1);

  TPalette palette;
  if (format == pf1bit) {
    palette = GreyPalette(2);
  } else if (format == pf4bit) {
    // The version is tested before the palette type, so a version 3 file gets the system colours
    // even if it is marked as grey.
    if (h.Version == 3) palette = SystemPalette16();
    else if (h.PaletteType == 2) palette = GreyPalette(16);
    else palette = HeaderPalette(h);
  } else if (format == pf8bit) {
    // The 256-colour block: a byte 12 and 768 bytes at the file's end.
    bool found = false;
    // The block is looked for at the end of the stream, and the position is put back afterwards
    // because the pixel data are read from there.
    if (data_size >= 769) {
      const std::int64_t here = Stream.Position();
      Stream.SetPosition(Stream.Size() - 769);
      std::array<std::uint8_t, 769> block;
      Stream.ReadBuffer(block.data(), 769);
      Stream.SetPosition(here);
      if (block[0] == 12) {
        found = true;
        // Keeps the palette bytes from being unpacked as pixels.
        data_size -= 769;
        const void* planes_data[] = {block.data() + 1};
        palette = color_manager_.BuildColorPalette(planes_data, pfInterlaced8Triple, 256, false);
      }
    }
    if (!found && h.PaletteType == 2) palette = GreyPalette(256);
  }
  // The planes of one row lie one after another, each BytesPerLine long, padding included.
  const std::size_t line_size = std::size_t{planes} * h.BytesPerLine;
  // Needs 64 bits: 4 planes of 65535 bytes over 65536 rows come to about 17 thousand million
  // bytes. The limits are checked before anything of this size is allocated.
  const std::uint64_t total = std::uint64_t{line_size} * p.Height;
  if (total > TBitmapData::kMaxBytes) GraphicErrorEx(gesInvalidImage, {ShortName()});
  // A packed pair gives at most 63 bytes.
  if (p.Compression == cmRunLength) RequireFillable(total, data_size, 32);
  else RequireEighth(p.Width, p.Height, total, data_size);
  bitmap_.SetPixelFormat(format, ShortName());
  bitmap_.SetSize(p.Width, p.Height, ShortName());
  bitmap_.SetPalette(palette);

  // Starts as zeros, so rows that a short file does not reach come out as zero samples.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(total));
  if (p.Compression == cmRunLength) {
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(data_size));
    const std::int64_t got = Stream.Read(packed.data(), data_size);
    std::span<const std::uint8_t> source(packed.data(), static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    std::span<std::uint8_t> target(data);
    TPCXRLEDecoder decoder;
    decoder.DecodeInit();
    // The picture is unpacked in one go, not row by row, so a run may cross the end of a plane or
    // a row. The lengths are passed as 32-bit numbers, hence the cap.
    decoder.Decode(source, target, static_cast<std::int32_t>(source.size()),
                   static_cast<std::int32_t>(std::min<std::uint64_t>(total, 0x7FFFFFFF)));
    decoder.DecodeEnd();
  } else {
    Stream.Read(data.data(), static_cast<std::int64_t>(std::min<std::uint64_t>(total, data_size)));
  }
  EndProgress();
  StartProgress(gesTransfering);
  const std::size_t plane_row = h.BytesPerLine;
  for (std::uint32_t y = 0; y < p.Height; ++y) {
    const std::uint8_t* row = data.data() + std::size_t{y} * line_size;
    std::uint8_t* line = bitmap_.ScanLine(y);
    if (bit_planes) {
      for (std::uint32_t x = 0; x < p.Width; ++x) {
        unsigned nibble = 0;
        // Goes from the last plane down so that plane k lands in bit k: bits set in planes 0 and 2
        // give index 5.
        for (unsigned k = planes; k-- > 0;)
          nibble = (nibble << 1) | ((row[k * plane_row + x / 8] >> (7 - x % 8)) & 1);
        // The even pixel takes the high nibble. Both halves are merged with OR, so the line has to
        // be zero beforehand.
        line[x / 2] |= static_cast<std::uint8_t>(x % 2 ? nibble : nibble << 4);
      }
    } else if (bits == 2) {
      // Indexes keep their values when widened to a nibble.
      for (std::uint32_t x = 0; x < p.Width; ++x) {
        // The first pixel sits in the top two bits: pixel 5 is in byte 1, shifted right by 4.
        const unsigned index = (row[x / 4] >> (6 - 2 * (x % 4))) & 3;
        line[x / 2] |= static_cast<std::uint8_t>(x % 2 ? index : index << 4);
      }
    } else if (rgb) {
      // Hands over one pointer for each colour plane; the conversion interleaves them in the
      // bitmap's blue, green, red order.
      const void* sources[] = {row, row + plane_row, row + 2 * plane_row};
      color_manager_.ConvertPixelRow(sources, line, p.Width);
    } else {
      const void* sources[] = {row};
      color_manager_.ConvertPixelRow(sources, line, p.Width);
    }
    RowProgress(y);
  }
  EndProgress();
}

}  // namespace quarno
