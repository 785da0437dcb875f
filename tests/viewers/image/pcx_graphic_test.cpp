/*
 * Builds PCX files byte by byte in memory, loads them into a TPCXGraphic and compares the
 * resulting palette, pixel format, size and scan lines, or the error text, with expected values. A
 * file is a 128-byte header made from a Header, then the body a test supplies, which may end in a
 * 256-colour palette block. The tests pass it through LoadMessage, where an empty string means the
 * load succeeded, so that is asserted before the bitmap is looked at.
 */
#include "viewers/image/pcx_graphic.hpp"

#include <gtest/gtest.h>

#include "tests/viewers/image/load_helpers.hpp"

namespace quarno {
namespace {

using test::Bytes;
using test::LoadMessage;
using test::PutLe;

// The defaults describe a loadable file, two pixels by one at 8 bits, unpacked, so a case names
// only what it changes. The window is inclusive: xmin 0 and xmax 1 make a width of 2.
struct Header {
  std::uint8_t manufacturer = 10, version = 5, encoding = 0, bits = 8;
  std::uint16_t xmin = 0, ymin = 0, xmax = 1, ymax = 0;
  std::uint8_t planes = 1;
  std::uint16_t bytes_per_line = 2, palette_type = 1;
};

// Header palette entry i is (i, 2i, 3i).
Bytes PCX(const Header& h, const Bytes& body) {
  Bytes b{h.manufacturer, h.version, h.encoding, h.bits};
  // These twelve bytes fill offsets 4 to 15, so the palette that follows starts at 16. The order
  // of the pushes is the file layout.
  for (std::uint16_t v : {h.xmin, h.ymin, h.xmax, h.ymax, std::uint16_t{72}, std::uint16_t{72}}) PutLe(b, v, 2);
  for (int i = 0; i < 16; ++i)
    b.push_back(static_cast<std::uint8_t>(i)), b.push_back(static_cast<std::uint8_t>(2 * i)),
        b.push_back(static_cast<std::uint8_t>(3 * i));
  // The 48 palette bytes end at offset 63; a zero byte follows, which puts the plane count at 65.
  b.push_back(0), b.push_back(h.planes);
  PutLe(b, h.bytes_per_line, 2), PutLe(b, h.palette_type, 2);
  b.resize(128, 0);
  test::Append(b, body);
  return b;
}

// Marker and 768 colour bytes, 769 in all. Entry i is (255 - i, 9, 9), so entry 1 is (254, 9, 9)
// and can't be mistaken for a header or grey colour.
Bytes PaletteBlock(std::uint8_t marker) {
  Bytes b{marker};
  for (int i = 0; i < 256; ++i) b.push_back(static_cast<std::uint8_t>(255 - i)), b.push_back(9), b.push_back(9);
  return b;
}

TEST(PCXGraphic, PalettesByDepthAndPaletteType) {
  Bytes ega = {0x80, 0, 0, 0};  // 4 planes, pixel 0 has only plane 0 set
  Bytes with_block = {1, 2};
  test::Append(with_block, PaletteBlock(12));
  Bytes without_block = {1, 2};
  // Same length as the accepted block, so only the marker byte decides between the two cases.
  test::Append(without_block, PaletteBlock(11));
  const struct {
    const char* name;
    Header header;
    Bytes body;
    TPaletteEntry entry1;
    std::size_t entries;
  } cases[] = {
      {"EGA planes, header palette", {.bits = 1, .xmax = 7, .planes = 4, .bytes_per_line = 1}, ega, {1, 2, 3, 0}, 16},
      {"EGA planes, grey palette type", {.bits = 1, .xmax = 7, .planes = 4, .bytes_per_line = 1, .palette_type = 2},
       ega, {17, 17, 17, 0}, 16},
      {"version 3 takes the system colours", {.version = 3, .bits = 1, .xmax = 7, .planes = 4, .bytes_per_line = 1},
       ega, {128, 0, 0, 0}, 16},
      {"256 colours from the block", {}, with_block, {254, 9, 9, 0}, 256},
      {"no block, no palette", {}, without_block, {0, 0, 0, 0}, 256},
      {"no block, grey palette type", {.palette_type = 2}, without_block, {1, 1, 1, 0}, 256},
      // Shorter than header and block: the pixels are still there.
      {"8-bit file under 897 bytes", {}, {1, 2}, {0, 0, 0, 0}, 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPCXGraphic g;
    ASSERT_EQ(LoadMessage(g, PCX(c.header, c.body)), "");
    ASSERT_EQ(g.Bitmap().Palette().size(), c.entries);
    EXPECT_EQ(g.Bitmap().Palette()[1], c.entry1);
    // Pixel 0 has index 1 in every case: in a 16-colour bitmap it sits in the high nibble, giving
    // 0x10, otherwise it is a whole byte.
    EXPECT_EQ(g.Bitmap().ScanLine(0)[0], c.entries == 16 ? 0x10 : 1);
  }
}

// Bit planes combine into nibbles, plane 0 the lowest bit, however many
// planes there are.
TEST(PCXGraphic, BitPlanesCombineIntoIndexes) {
  const struct {
    std::uint8_t planes;
    Bytes body;
    std::uint8_t first_byte;
  } cases[] = {
      {2, {0xC0, 0x40}, 0x13},        // pixel 0: plane 0 -> 1; pixel 1: planes 0 and 1 -> 3
      {3, {0x80, 0x00, 0x80}, 0x50},  // pixel 0: planes 0 and 2 -> 5
      {4, {0x00, 0x00, 0x00, 0xC0}, 0x88},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.planes));
    TPCXGraphic g;
    ASSERT_EQ(LoadMessage(g, PCX({.bits = 1, .xmax = 7, .planes = c.planes, .bytes_per_line = 1}, c.body)), "");
    // Two and three planes also end up as 4-bit pixels.
    EXPECT_EQ(g.Bitmap().PixelFormat(), pf4bit);
    EXPECT_EQ(g.Bitmap().ScanLine(0)[0], c.first_byte);
  }
}

TEST(PCXGraphic, HeaderWindowGivesTheSizeAndRunsCrossRows) {
  TPCXGraphic g;
  // Xmin 10, Xmax 19: ten pixels. One run of 20 fills both rows.
  ASSERT_EQ(LoadMessage(g, PCX({.encoding = 1, .xmin = 10, .ymin = 5, .xmax = 19, .ymax = 6, .bytes_per_line = 10,
                                .palette_type = 2},
                               {0xD4, 7})),
            "");
  EXPECT_EQ(g.Width(), 10u);
  EXPECT_EQ(g.Height(), 2u);
  // This is the twentieth and last byte of the run: 0xD4 is 0xC0 plus a count of 20.
  EXPECT_EQ(g.Bitmap().ScanLine(1)[9], 7);
}

TEST(PCXGraphic, DamagedFilesRaiseTheLibrarysMessages) {
  const std::string invalid = "Cannot load image. Invalid or unexpected PCX or SCR image format.";
  const std::string colour = "Invalid color format in PCX file.";
  const Bytes whole = PCX({}, {1, 2});
  const struct {
    const char* name;
    Bytes bytes;
    std::string message;
  } cases[] = {
      {"wrong manufacturer", PCX({.manufacturer = 7}, {1, 2}), invalid},
      {"Xmax below Xmin", PCX({.xmin = 5, .xmax = 4}, {1, 2}), invalid},
      {"Ymax below Ymin", PCX({.ymin = 5, .ymax = 4}, {1, 2}), invalid},
      {"bytes per line below the row", PCX({.xmax = 9, .bytes_per_line = 2}, {1, 2}), invalid},
      {"bytes per line 0", PCX({.bytes_per_line = 0}, {}), invalid},
      {"two planes of 8 bits", PCX({.planes = 2}, {1, 2, 3, 4}), colour},
      {"no planes", PCX({.planes = 0}, {}), colour},
      {"65535 x 65535 passes the pixel cap", PCX({.xmax = 65535, .ymax = 65535, .bytes_per_line = 65535}, {}), invalid},
      {"cut in the header", Bytes(whole.begin(), whole.begin() + 100), "Stream read error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPCXGraphic g;
    const std::string message = LoadMessage(g, c.bytes);
    // Only the beginning is compared, so a message may carry further detail. An expected text must
    // not be empty, as an empty prefix matches anything.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
  }
  // Data cut short leave the rest blank.
  TPCXGraphic g;
  // The run 0xC2, 5 yields two of the sixteen pixels, and the load still reports no error.
  EXPECT_EQ(LoadMessage(g, PCX({.encoding = 1, .xmax = 3, .ymax = 3, .bytes_per_line = 4}, {0xC2, 5})), "");
}

}  // namespace
}  // namespace quarno
