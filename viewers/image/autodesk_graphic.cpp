/*
 * Reads a picture made of a 32-byte header, a 768-byte palette and one byte per pixel, top row
 * first. CanLoad tests the header, ReadImageProperties takes the size from it, and LoadFromStream
 * uses that size to fill bitmap_.
 */
#include "viewers/image/autodesk_graphic.hpp"

#include <array>

#include "viewers/image/byte_order.hpp"
#include "viewers/image/graphic_errors.hpp"

namespace quarno {

namespace {

using picture_bytes::Le16;

}  // namespace

bool TAutodeskGraphic::CanLoad(TStream& Stream) {
  return Probe(Stream, 32, [&] {
    std::array<std::uint8_t, 32> h;
    Stream.ReadBuffer(h.data(), 32);
    return Le16(&h[0]) == 0x9119 && h[10] == 8 && h[11] == 0;
  });
}

bool TAutodeskGraphic::ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) {
  TImageLibGraphic::ReadImageProperties(Stream, ImageIndex);
  std::array<std::uint8_t, 32> h;
  Stream.ReadBuffer(h.data(), 2);
  // The magic is checked after two bytes, so a foreign stream is turned down before the other 30
  // are read.
  if (Le16(&h[0]) != 0x9119) return false;
  Stream.ReadBuffer(h.data() + 2, 30);
  auto& p = properties_;
  p.ColorScheme = csIndexed;
  p.Width = Le16(&h[2]);
  p.Height = Le16(&h[4]);
  p.BitsPerSample = 8;
  p.SamplesPerPixel = 1;
  p.BitsPerPixel = 8;
  p.Compression = cmNone;
  return true;
}

void TAutodeskGraphic::LoadFromStream(TStream& Stream) {
  BeginLoad(Stream);
  Stream.SetPosition(base_position_ + 32);
  StartProgress(gesTransfering);
  std::array<std::uint8_t, 768> map;
  Stream.ReadBuffer(map.data(), 768);
  TPalette palette(256);
  for (int i = 0; i < 256; ++i)
    palette[i] = {static_cast<std::uint8_t>(map[3 * i] << 2), static_cast<std::uint8_t>(map[3 * i + 1] << 2),
                  static_cast<std::uint8_t>(map[3 * i + 2] << 2), 0};
  // Rows read as far as the file goes; the rest stays blank.
  RequireEighth(properties_.Width, properties_.Height, std::uint64_t{properties_.Width} * properties_.Height,
                Stream.Size() - Stream.Position());
  // The order matters: SetSize needs the format for its row length, and SetPalette drops the
  // colours unless an indexed format is set.
  bitmap_.SetPixelFormat(pf8bit, ShortName());
  bitmap_.SetSize(properties_.Width, properties_.Height, ShortName());
  bitmap_.SetPalette(palette);
  for (std::uint32_t y = 0; y < properties_.Height; ++y) {
    // Reads only Width bytes, as the file's rows carry no padding while those of the bitmap may.
    Stream.Read(bitmap_.ScanLine(y), properties_.Width);
    RowProgress(y);
  }
  EndProgress();
}

}  // namespace quarno
