// 16-bit bitmaps and those behind the short headers with masks, built byte
// by byte and loaded as a .bmp file is.
#include "viewers/image/mask_packed_bitmap.hpp"

#include <array>

#include <gtest/gtest.h>

#include "tests/viewers/image/load_helpers.hpp"

namespace quarno {
namespace {

using test::Bytes;
using test::LoadMessage;
using test::PutLe;

struct Layout {
  std::uint32_t header = 40, compression = 0;
  std::int32_t width = 2, height = 1;
  std::uint16_t bits = 16;
  // In the header past 40 bytes, or after a 40-byte one; a zero ends them.
  std::array<std::uint32_t, 4> masks{};
};

// The file: headers, masks, then the rows as given (padding included).
Bytes Bitmap(const Layout& l, const Bytes& rows) {
  Bytes info;
  PutLe(info, l.header, 4), PutLe(info, static_cast<std::uint32_t>(l.width), 4);
  PutLe(info, static_cast<std::uint32_t>(l.height), 4), PutLe(info, 1, 2), PutLe(info, l.bits, 2);
  PutLe(info, l.compression, 4);
  info.resize(40, 0);
  for (const std::uint32_t m : l.masks)
    if (m != 0) PutLe(info, m, 4);
  if (l.header > 40) info.resize(l.header, 0);
  Bytes b{'B', 'M'};
  PutLe(b, 14 + info.size() + rows.size(), 4), PutLe(b, 0, 4), PutLe(b, 14 + info.size(), 4);
  test::Append(b, info);
  test::Append(b, rows);
  return b;
}

// The bitmap's first two pixels as blue, green, red, alpha bytes.
Bytes FirstPixels(const TBitmap& g) {
  const std::uint8_t* p = g.Bitmap().ScanLine(0);
  return Bytes(p, p + 8);
}

TEST(MaskPackedBitmap, SamplesWidenToFullRangeByTheirMasks) {
  const struct {
    const char* name;
    Layout layout;
    Bytes rows;
    Bytes first_pixels;
    bool alpha;
  } cases[] = {
      // 0x7FFF is white in five bits a colour; 0x7C00 pure red.
      {"plain 16 bits", {}, {0xFF, 0x7F, 0x00, 0x7C}, {255, 255, 255, 255, 0, 0, 255, 255}, false},
      {"5-6-5 masks after a 40-byte header", {.compression = 3, .masks = {0xF800, 0x07E0, 0x001F}},
       {0xFF, 0xFF, 0x20, 0x00}, {255, 255, 255, 255, 0, 4, 0, 255}, false},
      // The 56-byte header holds the masks and alpha's.
      {"1-5-5-5 in the 56-byte header", {.header = 56, .compression = 3, .masks = {0x7C00, 0x03E0, 0x001F, 0x8000}},
       {0xFF, 0xFF, 0xFF, 0x7F}, {255, 255, 255, 255, 255, 255, 255, 0}, true},
      {"8-8-8-8 in the 56-byte header",
       {.header = 56, .compression = 3, .bits = 32, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
       {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, true},
      // An alpha mask over zeros only: the writer filled no alpha.
      {"alpha mask with no alpha", {.header = 56, .compression = 3, .masks = {0x7C00, 0x03E0, 0x001F, 0x8000}},
       {0x1F, 0x00, 0x1F, 0x00}, {255, 0, 0, 255, 255, 0, 0, 255}, false},
      // Negative height: the first row stored is the top.
      {"top-down", {.height = -2}, {0x1F, 0, 0, 0, 0, 0, 0, 0}, {255, 0, 0, 255, 0, 0, 0, 255}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap g;
    ASSERT_EQ(LoadMessage(g, Bitmap(c.layout, c.rows)), "");
    EXPECT_EQ(FirstPixels(g), c.first_pixels);
    EXPECT_EQ(g.HasAlpha(), c.alpha);
  }
}

TEST(MaskPackedBitmap, DamagedFilesRaiseTheMessage) {
  const std::string invalid = "Cannot load image. Invalid or unexpected BMP image format.";
  const struct {
    const char* name;
    Bytes bytes;
    std::string message;
  } cases[] = {
      {"rows cut short", Bitmap({.height = 2}, {1, 2, 3, 4}),
       "Cannot load image. The BMP file claims 2 x 2 pixels but holds only 4 bytes for them."},
      {"masks past the end", Bitmap({.compression = 3}, {}), invalid},
      {"width 0", Bitmap({.width = 0}, {}), invalid},
      {"height 0", Bitmap({.height = 0}, {}), invalid},
      {"past the pixel cap", Bitmap({.width = 0x7FFFFFFF, .height = 0x7FFFFFFF}, {}), invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap g;
    EXPECT_EQ(LoadMessage(g, c.bytes), c.message);
  }
}

}  // namespace
}  // namespace quarno
