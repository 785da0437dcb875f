// The Huffman-coded detail rows of the large Photo-CD resolutions: each row
// of residuals is added to the planes that already hold the upsampled lower
// resolution.
#pragma once

#include <array>
#include <vector>

#include "platform/base/streams.hpp"
#include "viewers/image/decoder.hpp"

namespace quarno {

class TPCDDecoder : public TDecoder {
 public:
  // The stream stands at the Huffman tables.
  explicit TPCDDecoder(TStream& Stream) : stream_(Stream) {}
  // The planes the rows are added to: luminance, first and second chroma.
  // Chroma rows are row / 2 of their plane.
  void SetPlanes(std::span<std::uint8_t> Luma, std::span<std::uint8_t> Chroma1, std::span<std::uint8_t> Chroma2);
  // PackedSize: bytes a row (the planes' stride); UnpackedSize: the row
  // number that ends the data. Source and Target are not used: the rows go
  // to the planes, each kept inside its plane whatever the data say.
  void Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
              std::int32_t PackedSize, std::int32_t UnpackedSize) override;

 private:
  struct Entry {
    std::uint8_t Length;
    std::uint32_t Code;  // left-aligned in 32 bits
    std::uint32_t Mask;
    std::int8_t Delta;
  };
  bool Fill();
  void Skip(int bits);
  bool Synchronise();
  std::uint8_t NextByte();

  TStream& stream_;
  std::array<std::span<std::uint8_t>, 3> planes_;
  std::array<std::uint8_t, 2048> buffer_{};
  std::size_t buffer_pos_ = 0, buffer_fill_ = 0;
  bool exhausted_ = false;
  std::uint32_t window_ = 0;
  int bits_ = 0;  // valid bits at the window's top
};

}  // namespace quarno
