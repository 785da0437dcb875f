#include "viewers/image/sgi_graphic.hpp"

#include <array>

#include "viewers/image/byte_order.hpp"
#include "viewers/image/graphic_errors.hpp"
#include "viewers/image/run_length_decoders.hpp"

namespace quarno {

namespace {

using picture_bytes::Be16;

struct SGIHeader {
  std::uint16_t Magic;
  std::uint8_t Storage, BytesPerChannel;
  std::uint16_t Dimension, Width, Height;
  std::uint8_t Channels;
};

SGIHeader ReadHeader(TStream& stream) {
  std::array<std::uint8_t, 512> b;
  stream.ReadBuffer(b.data(), 512);
  return {Be16(&b[0]), b[2], b[3], Be16(&b[4]), Be16(&b[6]), Be16(&b[8]), b[11]};
}

std::vector<std::uint32_t> ReadTable(TStream& stream, std::size_t count) {
  std::vector<std::uint8_t> raw(count * 4);
  stream.ReadBuffer(raw.data(), static_cast<std::int64_t>(raw.size()));
  std::vector<std::uint32_t> table(count);
  for (std::size_t i = 0; i < count; ++i)
    table[i] = (std::uint32_t{raw[4 * i]} << 24) | (std::uint32_t{raw[4 * i + 1]} << 16) |
               (std::uint32_t{raw[4 * i + 2]} << 8) | raw[4 * i + 3];
  return table;
}

}  // namespace

bool TSGIGraphic::CanLoad(TStream& Stream) {
  return Probe(Stream, 512, [&] {
    const SGIHeader h = ReadHeader(Stream);
    return h.Magic == 0x01DA && (h.BytesPerChannel == 1 || h.BytesPerChannel == 2) && h.Dimension >= 1 &&
           h.Dimension <= 3;
  });
}

bool TSGIGraphic::ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) {
  TImageLibGraphic::ReadImageProperties(Stream, ImageIndex);
  const SGIHeader h = ReadHeader(Stream);
  if (h.Magic != 0x01DA) return false;
  auto& p = properties_;
  p.Flags = ifBigEndian;
  p.BitsPerSample = static_cast<std::uint8_t>(h.BytesPerChannel * 8);
  p.Width = h.Width;
  p.Height = h.Height;
  p.SamplesPerPixel = h.Channels;
  p.ColorScheme = h.Channels == 3 ? csRGB : h.Channels == 4 ? csRGBA : csIndexed;
  p.BitsPerPixel = static_cast<std::uint8_t>(p.BitsPerSample * p.SamplesPerPixel);
  p.Compression = h.Storage == 1 ? cmRunLength : cmNone;
  return true;
}

void TSGIGraphic::LoadFromStream(TStream& Stream) {
  BeginLoad(Stream);
  Stream.SetPosition(base_position_);
  StartProgress(gesPreparing);
  const SGIHeader h = ReadHeader(Stream);
  const auto& p = properties_;
  if ((h.BytesPerChannel != 1 && h.BytesPerChannel != 2) || h.Channels == 0 || p.Width == 0 || p.Height == 0)
    GraphicErrorEx(gesInvalidImage, {ShortName()});
  // Four channels show with alpha, three as colour; one or two as grey from
  // the first (the second being its alpha).
  const std::uint8_t shown = h.Channels >= 4 ? 4 : h.Channels == 3 ? 3 : 1;
  const bool packed = p.Compression == cmRunLength;
  std::vector<std::uint32_t> starts, lengths;
  const std::size_t entries = std::size_t{p.Height} * h.Channels;
  if (!packed) {
    // Rows lie at fixed places and a cut file shows the rows it lacks blank; but a
    // large image whose file holds under an eighth of its rows is refused, so that a
    // few bytes cannot make a bitmap of gigabytes.
    RequireEighth(p.Width, p.Height, std::uint64_t{shown} * p.Height * p.Width * h.BytesPerChannel,
                  Stream.Size() - (base_position_ + 512));
  }
  if (packed) {
    // Two tables of this many words must fit in the file, and the runs after
    // them fill the rows: a run gives at most 127 samples of one or two bytes
    // from two or four.
    if (entries * 8 > static_cast<std::uint64_t>(Stream.Size() - Stream.Position()))
      GraphicErrorEx(gesInvalidImage, {ShortName()});
    RequireFillable(std::uint64_t{shown} * p.Height * p.Width * h.BytesPerChannel,
                    Stream.Size() - Stream.Position() - static_cast<std::int64_t>(entries * 8), 64);
    starts = ReadTable(Stream, entries);
    lengths = ReadTable(Stream, entries);
  }
  color_manager_.SetSourceOptions(cfSwapBytes);  // samples most significant byte first
  color_manager_.SetSourceBitsPerSample(p.BitsPerSample);
  color_manager_.SetTargetBitsPerSample(8);
  color_manager_.SetSourceSamplesPerPixel(shown);
  color_manager_.SetTargetSamplesPerPixel(shown);
  color_manager_.SetSourceColorScheme(shown == 3 ? csRGB : shown == 4 ? csRGBA : csGray);
  color_manager_.SetTargetColorScheme(shown == 3 ? csBGR : shown == 4 ? csBGRA : csGray);
  has_alpha_ = properties_.HasAlpha = shown == 4;
  PrepareBitmap(p.Width, p.Height, shown == 1 ? color_manager_.BuildGrayPalette(false) : TPalette{});
  EndProgress();
  StartProgress(gesTransfering);

  const std::size_t row_size = std::size_t{p.Width} * h.BytesPerChannel;
  const std::int64_t file_end = Stream.Size();
  std::vector<std::vector<std::uint8_t>> rows(shown, std::vector<std::uint8_t>(row_size));
  std::vector<std::uint8_t> packed_row;
  TSGIRLEDecoder decoder(static_cast<std::uint8_t>(p.BitsPerSample));
  auto read_row = [&](std::uint32_t y, unsigned c, std::vector<std::uint8_t>& row) {
    std::fill(row.begin(), row.end(), 0);
    const std::size_t index = std::size_t{c} * p.Height + y;
    if (packed) {
      const std::int64_t at = base_position_ + starts[index];
      // Short files leave the rest blank; a length never sizes past the file.
      const std::int64_t length = std::clamp<std::int64_t>(lengths[index], 0, std::max<std::int64_t>(file_end - at, 0));
      packed_row.resize(static_cast<std::size_t>(length));
      Stream.SetPosition(at);
      const std::int64_t got = Stream.Read(packed_row.data(), length);
      std::span<const std::uint8_t> source(packed_row.data(), static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
      std::span<std::uint8_t> target(row);
      decoder.Decode(source, target, static_cast<std::int32_t>(source.size()), static_cast<std::int32_t>(p.Width));
    } else {
      Stream.SetPosition(base_position_ + 512 + static_cast<std::int64_t>(index * row_size));
      Stream.Read(row.data(), static_cast<std::int64_t>(row_size));
    }
  };
  std::vector<const void*> planes(shown);
  for (std::uint32_t y = 0; y < p.Height; ++y) {
    for (unsigned c = 0; c < shown; ++c) {
      read_row(y, c, rows[c]);
      planes[c] = rows[c].data();
    }
    color_manager_.ConvertPixelRow(planes, bitmap_.ScanLine(p.Height - 1 - y), p.Width);
    RowProgress(y);
  }
  EndProgress();
}

}  // namespace quarno
