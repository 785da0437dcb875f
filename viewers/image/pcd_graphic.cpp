/*
 * Recognises a Photo-CD pack, reads its properties and draws its 768 by 512 picture.
 * LoadFromStream reads the luminance and the quarter-size chroma planes, doubles the chroma to
 * full size, converts each row to BGR and turns it if the header says so. The sector positions
 * depend on the Overview flag and the turning on Rotation, so the properties must be read before
 * the pixels.
 */
#include "viewers/image/pcd_graphic.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "viewers/image/graphic_errors.hpp"
#include "viewers/image/sample_helpers.hpp"

namespace quarno {

namespace {

constexpr std::int64_t kSector = 2048;
constexpr std::uint32_t kWidth = 768, kHeight = 512;

}  // namespace

bool TPCDGraphic::CanLoad(TStream& Stream) {
  return Probe(Stream, 3 * kSector, [&] {
    // Reaches just past the second signature: three bytes at offset 2048.
    std::vector<std::uint8_t> b(2051);
    Stream.ReadBuffer(b.data(), 2051);
    return std::memcmp(b.data(), "PCD_OPA", 7) == 0 || std::memcmp(b.data() + 2048, "PCD", 3) == 0;
  });
}

bool TPCDGraphic::ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) {
  TImageLibGraphic::ReadImageProperties(Stream, ImageIndex);
  // Three sectors take in the rotation byte at offset 3586.
  std::vector<std::uint8_t> b(3 * kSector);
  Stream.ReadBuffer(b.data(), static_cast<std::int64_t>(b.size()));
  auto& p = properties_;
  p.Overview = std::memcmp(b.data(), "PCD_OPA", 7) == 0;
  if (!p.Overview && std::memcmp(b.data() + 2048, "PCD", 3) != 0) return false;
  p.Rotation = b[3586] & 3;
  // Each level doubles both sides: level 2 gives 768 by 512, level 5 gives 6144 by 4096. Higher
  // indexes are held at 5, and an overview pack stays at 192 by 128.
  const std::uint32_t level = p.Overview ? 0 : std::min<std::uint32_t>(ImageIndex, 5);
  p.Width = 192u << level;
  p.Height = 128u << level;
  // Odd rotations are quarter turns, so the sides change places.
  if (p.Rotation & 1) std::swap(p.Width, p.Height);
  p.ColorScheme = csPhotoYCC;
  p.BitsPerSample = 8;
  p.SamplesPerPixel = 3;
  p.BitsPerPixel = 24;
  p.Compression = level < 3 ? cmNone : cmPhotoCDHuffman;
  // High byte first: bytes 1 and 2 make 258.
  p.ImageCount = static_cast<std::uint16_t>((b[10] << 8) | b[11]);
  return true;
}

void TPCDGraphic::LoadFromStream(TStream& Stream) {
  // A header that is not a Photo-CD pack says so, not an empty picture.
  BeginLoad(Stream, 2);
  Stream.SetPosition(base_position_);
  StartProgress(gesPreparing);
  const std::size_t plane = std::size_t{kWidth} * kHeight;
  // Chroma has half the width and half the height, 98304 bytes against 393216 for luminance. The
  // planes start as zeros, which is what a short file leaves in them.
  std::vector<std::uint8_t> luma(plane), chroma1(plane / 4), chroma2(plane / 4);
  Stream.SetPosition(base_position_ + (properties_.Overview ? 5 : 96) * kSector);

  color_manager_.SetSourceColorScheme(csPhotoYCC);
  color_manager_.SetSourceBitsPerSample(8);
  color_manager_.SetSourceSamplesPerPixel(3);
  color_manager_.SetTargetColorScheme(csBGR);
  color_manager_.SetTargetBitsPerSample(8);
  color_manager_.SetTargetSamplesPerPixel(3);
  const float coefficients[] = {0.2125f, 0.7154f, 0.0721f};
  color_manager_.SetYCbCrParameters(coefficients, 2, 2);
  const bool turned = properties_.Rotation & 1;
  bitmap_.SetPixelFormat(pf24bit, ShortName());
  // Uses the fixed picture size, as the loops below do, and not the size held in the properties.
  bitmap_.SetSize(turned ? kHeight : kWidth, turned ? kWidth : kHeight, ShortName());
  EndProgress();

  StartProgress(gesLoadingData);
  // Groups of two luminance rows and one row of each chroma; a group cut by
  // the end of the file leaves the rest as it was (zero).
  for (std::uint32_t group = 0; group < kHeight / 2; ++group) {
    // A chroma row is 384 bytes, so group 3 starts at 3 * 768 / 2 = 1152 in its plane. A group
    // takes 2304 bytes from the stream.
    std::uint8_t* rows[] = {&luma[2 * group * kWidth], &luma[(2 * group + 1) * kWidth],
                            &chroma1[group * kWidth / 2], &chroma2[group * kWidth / 2]};
    const std::int64_t sizes[] = {kWidth, kWidth, kWidth / 2, kWidth / 2};
    for (int i = 0; i < 4; ++i) Stream.Read(rows[i], sizes[i]);
  }
  EndProgress();
  StartProgress(gesUpsampling);
  // Afterwards all three planes share one row offset, i * kWidth.
  const std::vector<std::uint8_t> full1 = DoublePlane(chroma1, kWidth / 2, kHeight / 2);
  const std::vector<std::uint8_t> full2 = DoublePlane(chroma2, kWidth / 2, kHeight / 2);
  EndProgress();

  StartProgress(gesTransfering);
  std::vector<std::uint8_t> row(std::size_t{kWidth} * 3);
  for (std::uint32_t i = 0; i < kHeight; ++i) {
    const void* planes[] = {&luma[i * kWidth], &full1[i * kWidth], &full2[i * kWidth]};
    if (!turned) {
      // Rotation 2 is shown as stored.
      color_manager_.ConvertPixelRow(planes, bitmap_.ScanLine(i), kWidth);
    } else {
      // A turned row becomes a column of the bitmap, so it is converted aside and then copied
      // pixel by pixel.
      color_manager_.ConvertPixelRow(planes, row.data(), kWidth);
      for (std::uint32_t j = 0; j < kWidth; ++j) {
        // Rotation 1: pixel j of row i to column i of row width-1-j;
        // rotation 3: to column height-1-i of row j.
        const std::uint32_t y = properties_.Rotation == 1 ? kWidth - 1 - j : j;
        const std::uint32_t x = properties_.Rotation == 1 ? i : kHeight - 1 - i;
        std::memcpy(bitmap_.ScanLine(y) + 3 * x, &row[3 * j], 3);
      }
    }
    RowProgress(i);
  }
  EndProgress();
}

}  // namespace quarno
