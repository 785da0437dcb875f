// Portable maps: bitmaps, grey maps and pixel maps, as text (P1-P3) or
// binary (P4-P6), read through a small buffered character reader.
#pragma once

#include <array>
#include <vector>

#include "viewers/image/image_lib_graphic.hpp"

namespace quarno {

class TPPMGraphic : public TImageLibGraphic {
 public:
  using TImageLibGraphic::CanLoad;
  bool CanLoad(TStream& Stream) override;
  bool ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) override;
  void LoadFromStream(TStream& Stream) override;

 protected:
  const char* ShortName() const override { return "PBM, PGM or PPM"; }

 private:
  static constexpr std::size_t kBufferSize = 4096;
  // Raises "Stream read error in PPM file." when nothing is left.
  char GetChar();
  // count bytes into target; the same error when the file ends first.
  void ReadBlock(std::uint8_t* target, std::size_t count);
  char PeekChar();
  void FillBuffer();
  // The magic: "P" and the kind digit, or something else when it is not one.
  std::string ReadMagic();
  // Skips to the next digit (comments included) and reads a decimal number,
  // consuming the character that ends it. Values past 2^32 stay there.
  std::uint64_t ReadNumber();
  void SkipComment();
  bool ReadBit();
  std::uint8_t ReadSample(const std::vector<std::uint8_t>& levels, bool binary);
  void ReadHeader(int& kind, std::uint64_t& width, std::uint64_t& height, std::uint32_t& max_value);

  TStream* stream_ = nullptr;
  std::array<char, kBufferSize> buffer_{};
  std::size_t filled_ = 0;
  std::size_t index_ = kBufferSize;
};

}  // namespace quarno
