// Thunderscan 4-bit data of TIFF pictures: runs, 2- and 3-bit deltas and raw
// pixels, two pixels a byte, high nibble first.
#pragma once

#include "viewers/image/decoder.hpp"

namespace quarno {

class TThunderDecoder : public TDecoder {
 public:
  // Width: pixels a row; a row takes (Width + 1) / 2 bytes.
  explicit TThunderDecoder(std::uint32_t Width) : Width(Width) {}
  // PackedSize counts input bytes, UnpackedSize output bytes.
  void Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
              std::int32_t PackedSize, std::int32_t UnpackedSize) override;
  std::uint32_t Width;
};

}  // namespace quarno
