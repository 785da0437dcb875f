// What a picture file's header says about its image, filled by each format's
// ReadImageProperties and read by its load.
#pragma once

#include <cstdint>
#include <vector>

#include "viewers/image/color_manager.hpp"

namespace quarno {

// Each value is a separate bit, so flags combine in one byte: tiled and big-endian together are 1
// | 2 = 3. Test them with &, not ==.
enum TImageFlag : std::uint8_t {
  ifTiled = 1, ifBigEndian = 2, ifMinIsWhite = 4, ifReversedBits = 8, ifUseGamma = 16
};

enum TImageCompression : std::uint8_t {
  cmUnknown, cmNone, cmRunLength, cmPackBits, cmLZW, cmFax3, cmFaxHuffman, cmFax4, cmFaxHuffmanWord,
  cmDeflate, cmJPEG, cmOldJPEG, cmThunderscan, cmNeXT, cmIT8ContinuousTone, cmIT8LineWork,
  cmIT8Monochrome, cmIT8BinaryLineArt, cmPixarFilm, cmPixarLog, cmKodakDCS, cmJBIG, cmPhotoCDHuffman
};

// The initializers matter: a record declared without braces, as in TImageLibGraphic, would
// otherwise start with indeterminate numbers.
struct TImageProperties {
  std::uint32_t Version = 0;
  std::uint8_t Flags = 0;  // TImageFlag bits
  // Widen to 64 bits before multiplying by Height: 70000 x 70000 is 4,900,000,000, past what 32
  // bits hold.
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  TColorScheme ColorScheme = csUnknown;
  std::uint8_t BitsPerSample = 0;
  std::uint8_t SamplesPerPixel = 0;
  // Holds at most 255; eight samples of 32 bits make 256, which would wrap to 0.
  std::uint8_t BitsPerPixel = 0;
  TImageCompression Compression = cmUnknown;
  // 0 means not set yet; the base ReadImageProperties puts 1.0 here.
  float FileGamma = 0;
  float XResolution = 0;
  float YResolution = 0;
  bool Interlaced = false;
  bool HasAlpha = false;
  std::uint32_t FirstIFD = 0;
  std::uint32_t PlanarConfig = 0;
  std::uint32_t CurrentRow = 0;
  std::uint32_t TileWidth = 0;
  std::uint32_t TileLength = 0;
  std::uint32_t BytesPerLine = 0;
  // The vectors own their elements, so assigning one record to another copies them and the two
  // stay independent.
  std::vector<std::uint32_t> RowsPerStrip;
  std::vector<std::uint8_t> YCbCrSubsampling;
  std::vector<std::uint8_t> JPEGTables;
  std::int32_t JPEGColorMode = 0;
  std::int32_t JPEGTablesMode = 0;
  std::int32_t CurrentStrip = 0;
  std::int32_t StripCount = 0;
  std::uint32_t Predictor = 0;
  bool Overview = false;
  std::uint8_t Rotation = 0;
  std::uint16_t ImageCount = 0;
  bool BottomUp = false;
  std::uint8_t Channels = 0;
  std::uint8_t FilterMode = 0;
};

}  // namespace quarno
