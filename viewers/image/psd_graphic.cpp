#include "viewers/image/psd_graphic.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "viewers/image/byte_order.hpp"
#include "viewers/image/graphic_errors.hpp"
#include "viewers/image/run_length_decoders.hpp"

namespace quarno {

namespace {

using picture_bytes::Be;

std::uint32_t ReadBe32(TStream& stream) {
  std::uint8_t b[4];
  stream.ReadBuffer(b, 4);
  return Be(b, 4);
}

struct PSDHeader {
  char Signature[4];
  std::uint16_t Version, Channels;
  std::uint32_t Height, Width;
  std::uint16_t Depth, Mode;
};

PSDHeader ReadHeader(TStream& stream) {
  std::array<std::uint8_t, 26> b;
  stream.ReadBuffer(b.data(), 26);
  PSDHeader h{};
  std::memcpy(h.Signature, b.data(), 4);
  h.Version = static_cast<std::uint16_t>(Be(&b[4], 2));
  h.Channels = static_cast<std::uint16_t>(Be(&b[12], 2));
  h.Height = Be(&b[14], 4);
  h.Width = Be(&b[18], 4);
  h.Depth = static_cast<std::uint16_t>(Be(&b[22], 2));
  h.Mode = static_cast<std::uint16_t>(Be(&b[24], 2));
  return h;
}

void SkipSection(TStream& stream) { stream.Seek(ReadBe32(stream), soFromCurrent); }

// Passes over the layer section and answers whether its layer count is
// negative: the mark that the merged image's first extra channel is its
// transparency. Paint programs matte the colours under it on white; some
// writers store them as they are.
bool MergedTransparencyMarked(TStream& stream) {
  const std::uint32_t length = ReadBe32(stream);
  const std::int64_t end = stream.Position() + length;
  bool marked = false;
  if (length >= 6) {
    const std::uint32_t info_length = ReadBe32(stream);
    std::uint8_t count[2];
    if (info_length >= 2) {
      stream.ReadBuffer(count, 2);
      marked = count[0] & 0x80;
    }
  }
  stream.SetPosition(end);
  return marked;
}

// Takes the white back out of colours matted on it, as they were before:
// colour = (shown - white x (1 - alpha)) / alpha, for blue, green and red of
// each pixel in between clear and opaque.
void UnmatteFromWhite(std::uint8_t* bgra, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; ++x, bgra += 4) {
    const int alpha = bgra[3];
    if (alpha == 0 || alpha == 255) continue;
    for (int c = 0; c < 3; ++c) {
      const int v = ((bgra[c] - 255 + alpha) * 255 * 2 + alpha) / (2 * alpha);
      bgra[c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
  }
}

// Whether every colour could be one matted on white: matting lifts each
// colour to at least the white let through, 255 - alpha (one below for
// rounding). Writers that mark the merged alpha but store the colours as
// they are (ImageMagick among them) leave darker colours under partial
// alpha, which unmatting would wipe to black.
bool CouldBeMattedOnWhite(const TBitmapData& bitmap) {
  for (std::uint32_t y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* bgra = bitmap.ScanLine(y);
    for (std::uint32_t x = 0; x < bitmap.Width(); ++x, bgra += 4)
      for (int c = 0; c < 3; ++c)
        if (bgra[c] + 1 < 255 - bgra[3]) return false;
  }
  return true;
}

}  // namespace

bool TPSDGraphic::CanLoad(TStream& Stream) {
  return Probe(Stream, 26, [&] {
    const PSDHeader h = ReadHeader(Stream);
    return std::equal(h.Signature, h.Signature + 4, "8BPS", [](char a, char b) { return (a | 0x20) == (b | 0x20); }) &&
           h.Version == 1;
  });
}

bool TPSDGraphic::ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) {
  TImageLibGraphic::ReadImageProperties(Stream, ImageIndex);
  const PSDHeader h = ReadHeader(Stream);
  if (std::memcmp(h.Signature, "8BPS", 4) != 0) return false;
  auto& p = properties_;
  p.Flags = ifBigEndian;
  p.BitsPerSample = static_cast<std::uint8_t>(std::min<std::uint16_t>(h.Depth, 255));
  p.Channels = static_cast<std::uint8_t>(std::min<std::uint16_t>(h.Channels, 255));
  p.SamplesPerPixel = static_cast<std::uint8_t>(std::min<std::uint16_t>(h.Channels, 4));
  switch (h.Mode) {
    case 0: p.ColorScheme = csGray, p.Flags |= ifMinIsWhite; break;
    case 1:
    case 8: p.ColorScheme = csGray; break;
    case 2: p.ColorScheme = csIndexed; break;
    case 3:
    case 7: p.ColorScheme = h.Channels == 3 ? csRGB : csRGBA; break;
    case 4: p.ColorScheme = csCMYK; break;
    case 9: p.ColorScheme = csCIELab; break;
    default: p.ColorScheme = csUnknown; break;
  }
  p.BitsPerPixel = static_cast<std::uint8_t>(std::min(p.BitsPerSample * p.SamplesPerPixel, 255));
  p.Width = h.Width;
  p.Height = h.Height;
  for (int i = 0; i < 3; ++i) SkipSection(Stream);
  std::uint8_t c[2];
  Stream.ReadBuffer(c, 2);
  p.Compression = Be(c, 2) == 1 ? cmPackBits : cmNone;
  return true;
}

void TPSDGraphic::LoadFromStream(TStream& Stream) {
  BeginLoad(Stream);
  Stream.SetPosition(base_position_);
  StartProgress(gesPreparing);
  const PSDHeader h = ReadHeader(Stream);
  auto& p = properties_;
  // Modes we cannot show are a clear message, not a blank picture.
  if (p.ColorScheme == csUnknown || p.Width == 0 || p.Height == 0) GraphicErrorEx(gesInvalidImage, {ShortName()});
  const unsigned depth = h.Depth;
  if (!(depth == 1 || depth == 8 || depth == 16) || h.Channels == 0 || (depth == 1 && p.ColorScheme != csGray))
    GraphicErrorEx(gesInvalidColorFormat, {"PSD"});
  // Colour modes with fewer channels than they need show grey from the
  // first channel; CMYK needs its four.
  TColorScheme scheme = p.ColorScheme;
  std::uint8_t samples = 1;
  switch (scheme) {
    case csRGB: case csRGBA: case csCIELab:
      if (h.Channels < 3) scheme = csGray;
      else samples = scheme == csRGBA ? 4 : 3;
      break;
    case csCMYK:
      if (h.Channels < 4) GraphicErrorEx(gesInvalidColorFormat, {"PSD"});
      samples = 4;
      break;
    default: break;
  }
  // Grey with a second channel in the merged image is grey with alpha: drawn
  // as colour and alpha whose three colours are the one grey plane, so it is
  // converted, and unmatted, as RGB with alpha is.
  const bool grey_alpha = scheme == csGray && p.ColorScheme == csGray && h.Channels >= 2 && depth != 1;
  if (grey_alpha) scheme = csRGBA, samples = 4;
  color_manager_.SetSourceOptions(cfSwapBytes);
  color_manager_.SetSourceBitsPerSample(static_cast<std::uint8_t>(depth));
  color_manager_.SetTargetBitsPerSample(depth == 16 ? 8 : static_cast<std::uint8_t>(depth));
  color_manager_.SetSourceSamplesPerPixel(samples);
  color_manager_.SetTargetSamplesPerPixel(scheme == csCMYK || scheme == csCIELab ? 3 : samples);
  color_manager_.SetSourceColorScheme(scheme);
  TColorScheme target = scheme;
  if (scheme == csRGB || scheme == csCMYK || scheme == csCIELab) target = csBGR;
  if (scheme == csRGBA) target = csBGRA;
  color_manager_.SetTargetColorScheme(target);
  if (scheme == csCIELab) color_manager_.SetSourceOptions(cfSwapBytes | cfLabScaled | cfLabOffset);
  has_alpha_ = target == csBGRA;

  TPalette palette;
  const std::uint32_t mode_length = ReadBe32(Stream);
  if (scheme == csIndexed) {
    if (mode_length > static_cast<std::uint64_t>(Stream.Size() - Stream.Position())) GraphicErrorEx(gesInvalidImage, {ShortName()});
    std::vector<std::uint8_t> data(mode_length);
    Stream.ReadBuffer(data.data(), mode_length);
    const std::uint32_t n = mode_length / 3;
    const void* planes[] = {data.data(), data.data() + n, data.data() + 2 * n};
    palette = color_manager_.BuildColorPalette(planes, pfPlane8Triple, n, false);
  } else {
    Stream.Seek(mode_length, soFromCurrent);
    if (scheme == csGray) palette = color_manager_.BuildGrayPalette(p.Flags & ifMinIsWhite);
  }
  SkipSection(Stream);
  const bool matted = MergedTransparencyMarked(Stream) && scheme == csRGBA;
  Stream.Seek(2, soFromCurrent);

  const std::uint32_t channels = scheme == csGray || scheme == csIndexed ? 1 : grey_alpha ? 2 : samples;
  const std::uint64_t row_bytes = (std::uint64_t{p.Width} * depth + 7) / 8;
  // The channels used, plane after plane; PackBits counts name the packed
  // bytes of each row, whatever the depth.
  const std::uint64_t plane_size = row_bytes * p.Height;
  // PackBits packs at most 128 bytes into two: a picture far larger than
  // that from what is left of the file is damage, not a picture to allocate.
  if (plane_size * channels > TBitmapData::kMaxBytes) GraphicErrorEx(gesInvalidImage, {ShortName()});
  const std::uint64_t counts_size = std::uint64_t{p.Height} * h.Channels;
  const bool packed = p.Compression == cmPackBits;
  const std::int64_t table = packed ? static_cast<std::int64_t>(counts_size * 2) : 0;
  RequireFillable(plane_size * channels, Stream.Size() - Stream.Position() - table + 2, 64);
  PrepareBitmap(p.Width, p.Height, palette);
  std::vector<std::uint32_t> counts;
  if (packed) {
    // The table must fit in the file before it is sized.
    if (counts_size * 2 > static_cast<std::uint64_t>(Stream.Size() - Stream.Position()))
      GraphicErrorEx(gesInvalidImage, {ShortName()});
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(counts_size * 2));
    Stream.ReadBuffer(raw.data(), static_cast<std::int64_t>(raw.size()));
    counts.resize(static_cast<std::size_t>(counts_size));
    for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = Be(&raw[2 * i], 2);
  }
  EndProgress();
  StartProgress(channels == 1 ? gesTransfering : gesLoadingData);
  std::vector<std::uint8_t> planes(static_cast<std::size_t>(plane_size * channels));
  if (packed) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < std::size_t{channels} * p.Height; ++i) total += counts[i];
    const std::int64_t left = Stream.Size() - Stream.Position();
    std::vector<std::uint8_t> data(static_cast<std::size_t>(std::min<std::uint64_t>(total, std::max<std::int64_t>(left, 0))));
    Stream.ReadBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    TPackbitsRLEDecoder decoder;
    std::size_t at = 0;
    for (std::size_t i = 0; i < std::size_t{channels} * p.Height; ++i) {
      const std::size_t n = std::min<std::size_t>(counts[i], data.size() - at);
      std::span<const std::uint8_t> source(data.data() + at, n);
      std::span<std::uint8_t> target(planes.data() + i * row_bytes, static_cast<std::size_t>(row_bytes));
      decoder.Decode(source, target, static_cast<std::int32_t>(n), static_cast<std::int32_t>(row_bytes));
      at += n;
    }
  } else {
    const std::int64_t left = Stream.Size() - Stream.Position();
    Stream.ReadBuffer(planes.data(), std::min<std::int64_t>(static_cast<std::int64_t>(planes.size()), left));
  }
  if (scheme == csCMYK)
    for (auto& b : planes) b = static_cast<std::uint8_t>(~b);
  if (channels > 1) {
    EndProgress();
    StartProgress(gesTransfering);
  }
  // The plane each converted sample comes from: grey three times, then alpha.
  std::vector<std::uint32_t> plane_of(samples);
  for (std::uint32_t c = 0; c < samples; ++c) plane_of[c] = grey_alpha ? (c == 3 ? 1 : 0) : c;
  std::vector<const void*> rows(channels == 1 ? 1 : samples);
  for (std::uint32_t y = 0; y < p.Height; ++y) {
    for (std::uint32_t c = 0; c < rows.size(); ++c) rows[c] = planes.data() + plane_of[c] * plane_size + y * row_bytes;
    color_manager_.ConvertPixelRow(rows, bitmap_.ScanLine(y), p.Width);
    RowProgress(y);
  }
  if (matted && CouldBeMattedOnWhite(bitmap_))
    for (std::uint32_t y = 0; y < p.Height; ++y) UnmatteFromWhite(bitmap_.ScanLine(y), p.Width);
  EndProgress();
}

}  // namespace quarno
