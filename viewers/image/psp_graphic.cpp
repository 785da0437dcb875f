/*
 * Reads block-structured pictures and draws the first layer it accepts as a raster into the
 * bitmap; later layers are not merged in. ReadImageProperties checks the signature, stores the
 * version and takes size, depth and compression from the attributes block. LoadFromStream then
 * sets up the colour manager and bitmap and walks the blocks that follow, taking a palette where
 * there is one and handing the layer block to ReadLayers. Blocks nest as layers, then channels,
 * and each level is read against the end of the one around it. The stored version decides header
 * sizes and field layout throughout, so it must be set before any block is read.
 */
#include "viewers/image/psp_graphic.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "viewers/image/byte_order.hpp"
#include "viewers/image/deflate_decoder.hpp"
#include "viewers/image/graphic_errors.hpp"
#include "viewers/image/run_length_decoders.hpp"

namespace quarno {

namespace {

using picture_bytes::Le;

constexpr char kSignature[] = "Paint Shop Pro Image File";
enum : std::uint16_t { kAttributesBlock = 0, kPaletteBlock = 2, kLayerStartBlock = 3, kLayerBlock = 4, kChannelBlock = 5 };

std::uint32_t Read32(TStream& s) {
  std::uint8_t b[4];
  s.ReadBuffer(b, 4);
  return Le(b, 4);
}

std::uint16_t Read16(TStream& s) {
  std::uint8_t b[2];
  s.ReadBuffer(b, 2);
  return static_cast<std::uint16_t>(Le(b, 2));
}

}  // namespace

// Of the 36 bytes read, the 25 signature characters (without the terminating zero) and the major
// version at offset 32 are tested; versions below 3 are refused here as in ReadImageProperties.
bool TPSPGraphic::CanLoad(TStream& Stream) {
  return Probe(Stream, 36, [&] {
    std::array<std::uint8_t, 36> h;
    Stream.ReadBuffer(h.data(), 36);
    return std::memcmp(h.data(), kSignature, 25) == 0 && Le(&h[32], 2) >= 3;
  });
}

// Returns false at the end of the enclosing block or when the marker byte is wrong, which ends the
// caller's loop. On success the stream stands on the block's first content byte.
bool TPSPGraphic::ReadBlockHeader(TStream& Stream, BlockHeader& header, std::int64_t limit) {
  // Version 3 headers hold one more 32-bit field before the length, so the length is taken from
  // the last four bytes: offset 10 of 14, or offset 6 of 10.
  const std::int64_t header_size = properties_.Version == 3 ? 14 : 10;
  if (limit - Stream.Position() < header_size) return false;
  std::uint8_t b[14];
  Stream.ReadBuffer(b, header_size);
  if (b[0] != 0x7E) return false;
  header.Id = static_cast<std::uint16_t>(Le(b + 4, 2));
  header.Length = Le(b + header_size - 4, 4);
  // The length counts from after the header, and the end is cut to the enclosing limit, so a child
  // cannot reach past its parent. End is never before the current position, so loops that jump to
  // it move forward even when the length is 0.
  header.End = std::min(Stream.Position() + header.Length, limit);
  return true;
}

bool TPSPGraphic::ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) {
  TImageLibGraphic::ReadImageProperties(Stream, ImageIndex);
  std::array<std::uint8_t, 36> h;
  Stream.ReadBuffer(h.data(), 36);
  auto& p = properties_;
  const std::uint32_t major = Le(&h[32], 2);
  if (std::memcmp(h.data(), kSignature, 25) != 0 || major < 3) return false;
  // Stored before the first ReadBlockHeader call, which picks the header size from it.
  p.Version = major;
  BlockHeader block;
  if (!ReadBlockHeader(Stream, block, Stream.Size()) || block.Id != kAttributesBlock) return false;
  if (major > 3) Stream.Seek(4, soFromCurrent);
  std::array<std::uint8_t, 42> a;
  Stream.ReadBuffer(a.data(), 42);
  // The stream is left after the attributes block, whatever its length, ready for the next block
  // header.
  Stream.SetPosition(block.End);
  const auto width = static_cast<std::int32_t>(Le(&a[0], 4)), height = static_cast<std::int32_t>(Le(&a[4], 4));
  if (width <= 0 || height <= 0) return false;
  double resolution;
  std::uint64_t bits = 0;
  // The resolution is a little-endian double; building it from the highest byte, a[15], down to
  // a[8] gives the right bits on any host byte order.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | a[8 + i];
  std::memcpy(&resolution, &bits, 8);
  const std::uint32_t compression = Le(&a[17], 2), depth = Le(&a[19], 2);
  const bool grey = a[27] != 0;
  if (depth == 24) {
    p.BitsPerSample = 8, p.SamplesPerPixel = 3, p.ColorScheme = csRGB;
  } else {
    // Capped, not cut to the low byte: a depth of 256 would otherwise become 0. Depths other than
    // 1, 4 and 8 get through here and are refused in LoadFromStream.
    p.BitsPerSample = static_cast<std::uint8_t>(std::min<std::uint32_t>(depth, 255));
    p.SamplesPerPixel = 1;
    p.ColorScheme = grey ? csGray : csIndexed;
  }
  p.BitsPerPixel = static_cast<std::uint8_t>(std::min(p.BitsPerSample * p.SamplesPerPixel, 255));
  p.Width = static_cast<std::uint32_t>(width);
  p.Height = static_cast<std::uint32_t>(height);
  p.Compression = compression == 0 ? cmNone : compression == 1 ? cmRunLength : compression == 2 ? cmDeflate
                  : compression == 3 ? cmJPEG : cmUnknown;
  // Unit 2 is per centimetre, so 100 becomes 254 per inch.
  p.XResolution = static_cast<float>(resolution) * (a[16] == 2 ? 2.54f : 1.0f);
  p.YResolution = p.XResolution;
  return true;
}

// Answers true once a layer has been drawn, and false when none up to `end` qualifies, so that the
// caller goes on with the next block. `row_size` is the bytes of one row of a single channel.
bool TPSPGraphic::ReadLayers(TStream& Stream, std::int64_t end, std::uint32_t row_size) {
  const auto& p = properties_;
  BlockHeader layer;
  while (ReadBlockHeader(Stream, layer, end)) {
    if (layer.Id != kLayerBlock) {
      Stream.SetPosition(layer.End);
      continue;
    }
    StartProgress(gesLoadingData);
    std::array<std::uint8_t, 115> info;
    std::uint16_t channel_count = 0;
    if (p.Version >= 4) {
      const std::int64_t chunk_start = Stream.Position();
      const std::uint32_t chunk_length = Read32(Stream);
      // The name has a 16-bit length of its own from version 4 on; version 3 reserves a fixed 256
      // bytes.
      Stream.Seek(Read16(Stream), soFromCurrent);
      Stream.ReadBuffer(info.data(), 115);
      Read16(Stream);  // bitmap count
      channel_count = Read16(Stream);
      // Skips what a longer chunk holds beyond the fields read, but never steps back when the
      // stated length is too small.
      Stream.SetPosition(std::max(Stream.Position(), chunk_start + chunk_length));
    } else {
      Stream.Seek(256, soFromCurrent);
      Stream.ReadBuffer(info.data(), 115);
      Read16(Stream);
      channel_count = Read16(Stream);
    }
    EndProgress();
    if (info[0] >= 2) {
      Stream.SetPosition(layer.End);
      continue;
    }
    // A raster layer: its channels, each sized by the picture's rows and
    // zero-filled, whatever lengths the file names.
    const bool rgb = p.ColorScheme == csRGB;
    // A fourth channel in an RGB picture is taken as alpha; its samples come from plane 0, the
    // composite one.
    const bool alpha = rgb && channel_count > 3;
    const std::size_t plane = std::size_t{row_size} * p.Height;
    std::array<std::vector<std::uint8_t>, 4> planes;  // composite, red, green, blue
    BlockHeader channel;
    while (ReadBlockHeader(Stream, channel, layer.End)) {
      if (channel.Id != kChannelBlock) {
        Stream.SetPosition(channel.End);
        continue;
      }
      const std::int64_t chunk_start = Stream.Position();
      const std::uint32_t chunk_size = p.Version > 3 ? Read32(Stream) : 0;
      const std::uint32_t packed_length = Read32(Stream);
      Read32(Stream);  // the uncompressed length: the rows decide
      Read16(Stream);
      const std::uint16_t type = Read16(Stream);
      if (p.Version > 3) Stream.SetPosition(std::max(Stream.Position(), chunk_start + chunk_size));
      if (type > 3) {
        Stream.SetPosition(channel.End);
        continue;
      }
      auto& target = planes[type];
      // Sized and cleared before decoding, so rows the data does not reach stay zero. A second
      // channel of the same type replaces the first.
      target.assign(plane, 0);
      const std::int64_t available = std::max<std::int64_t>(channel.End - Stream.Position(), 0);
      // The buffer is sized by what the channel block still holds, so a huge stated length cannot
      // cause a huge allocation.
      std::vector<std::uint8_t> packed(static_cast<std::size_t>(std::min<std::int64_t>(packed_length, available)));
      Stream.ReadBuffer(packed.data(), static_cast<std::int64_t>(packed.size()));
      std::span<const std::uint8_t> source(packed);
      std::span<std::uint8_t> out(target);
      const auto in_size = static_cast<std::int32_t>(std::min<std::size_t>(packed.size(), 0x7FFFFFFF));
      const auto out_size = static_cast<std::int32_t>(std::min<std::size_t>(plane, 0x7FFFFFFF));
      switch (p.Compression) {
        case cmNone: std::copy_n(packed.begin(), std::min(packed.size(), plane), target.begin()); break;
        case cmRunLength: TPSPRLEDecoder().Decode(source, out, in_size, out_size); break;
        case cmDeflate: {
          TLZ77Decoder inflater(4, false);
          inflater.DecodeInit();
          inflater.Decode(source, out, in_size, out_size);
          inflater.DecodeEnd();
          break;
        }
        default: break;
      }
      // Goes to the block's end however much the decoder used, so the next header is read from the
      // right place.
      Stream.SetPosition(channel.End);
    }
    // LoadFromStream prepared three samples per pixel, as the channel count is known only here.
    // The colour manager and the bitmap must both change to four before the first row is
    // converted.
    if (alpha) {
      color_manager_.SetSourceColorScheme(csRGBA);
      color_manager_.SetTargetColorScheme(csBGRA);
      color_manager_.SetSourceSamplesPerPixel(4);
      color_manager_.SetTargetSamplesPerPixel(4);
      has_alpha_ = true;
      bitmap_.SetPixelFormat(pf32bit, ShortName());
    }
    // The row pointers below index into the planes, so a channel the layer lacks needs a zero
    // plane too.
    for (auto& plane_data : planes)
      if (plane_data.empty()) plane_data.assign(plane, 0);
    StartProgress(gesTransfering);
    for (std::uint32_t y = 0; y < p.Height; ++y) {
      const std::size_t at = std::size_t{y} * row_size;
      if (rgb) {
        // Source order is red, green, blue, alpha; the span leaves off the last pointer when there
        // is no alpha.
        const void* rows[] = {&planes[1][at], &planes[2][at], &planes[3][at], &planes[0][at]};
        color_manager_.ConvertPixelRow(std::span<const void* const>(rows, alpha ? 4 : 3), bitmap_.ScanLine(y), p.Width);
      } else {
        const void* rows[] = {&planes[0][at]};
        color_manager_.ConvertPixelRow(rows, bitmap_.ScanLine(y), p.Width);
      }
      RowProgress(y);
    }
    EndProgress();
    return true;
  }
  return false;
}

void TPSPGraphic::LoadFromStream(TStream& Stream) {
  BeginLoad(Stream);
  const auto& p = properties_;
  StartProgress(gesPreparing);
  // JPEG channels have no decoder: a clear message, not a blank picture.
  if (p.Compression == cmJPEG || p.Compression == cmUnknown)
    GraphicErrorEx(gesUnsupportedFeature, {gesCompressionScheme, ShortName()});
  // Bytes per row of one channel, rounded up to whole bytes: a width of 10 takes 2, 5 or 10 bytes
  // at 1, 4 or 8 bits. RGB pictures have 8 bits per sample, so they use the width as well.
  std::uint32_t row_size = 0;
  switch (p.BitsPerSample) {
    case 1: row_size = (p.Width + 7) / 8; break;
    case 4: row_size = (p.Width + 1) / 2; break;
    case 8: row_size = p.Width; break;
    default: GraphicErrorEx(gesInvalidColorFormat, {ShortName()});
  }
  // Each channel is a plane of the picture's size: refuse what the file
  // could not fill (deflate packs at most about 1032 to 1).
  const auto left_in_file = static_cast<std::uint64_t>(std::max<std::int64_t>(Stream.Size() - Stream.Position(), 0));
  // With 1000 bytes left the limit is 1032 x 1002 = 1,034,064 bytes: a plane of 1000 x 1000 bytes
  // passes, one of 1100 x 1000 is refused. The product is taken in 64 bits so that it cannot wrap.
  if (std::uint64_t{row_size} * p.Height > std::min<std::uint64_t>(TBitmapData::kMaxBytes, 1032 * (left_in_file + 2)))
    GraphicErrorEx(gesInvalidImage, {ShortName()});
  color_manager_.SetSourceOptions(0);
  color_manager_.SetSourceBitsPerSample(p.BitsPerSample);
  color_manager_.SetTargetBitsPerSample(p.BitsPerSample);
  color_manager_.SetSourceSamplesPerPixel(p.SamplesPerPixel);
  color_manager_.SetTargetSamplesPerPixel(p.SamplesPerPixel);
  color_manager_.SetSourceColorScheme(p.ColorScheme);
  color_manager_.SetTargetColorScheme(p.ColorScheme == csRGB ? csBGR : p.ColorScheme);
  has_alpha_ = false;
  // Grey pictures get their palette now; indexed ones start with an empty one, filled when the
  // palette block is met.
  PrepareBitmap(p.Width, p.Height, p.ColorScheme == csGray ? color_manager_.BuildGrayPalette(false) : TPalette{});
  EndProgress();

  const std::int64_t end = Stream.Size();
  BlockHeader block;
  while (ReadBlockHeader(Stream, block, end)) {
    if (block.Id == kPaletteBlock) {
      if (p.Version > 3) Stream.Seek(4, soFromCurrent);
      // Capped at 256 entries of four bytes, so at most 1024 bytes are read; block.End below
      // passes over the rest.
      const std::uint32_t count = std::min<std::uint32_t>(Read32(Stream), 256);
      std::vector<std::uint8_t> entries(std::size_t{count} * 4);
      Stream.ReadBuffer(entries.data(), static_cast<std::int64_t>(entries.size()));
      const void* data[] = {entries.data()};
      bitmap_.SetPalette(color_manager_.BuildColorPalette(data, pfInterlaced8Quad, count, true));
    } else if (block.Id == kLayerStartBlock) {
      // The first drawn layer ends the load, so a palette takes effect only if its block comes
      // before that layer's.
      if (ReadLayers(Stream, block.End, row_size)) return;
    }
    Stream.SetPosition(block.End);
  }
}

}  // namespace quarno
