/*
 * Builds small SGI pictures byte by byte in memory, loads them into TSGIGraphic and checks the
 * pixel format, the scan lines, the grey palette and the error texts. Header makes the fixed
 * 512-byte header, Packed puts row tables and run-length rows behind it, and each test runs a
 * table of cases through one loop around LoadMessage. An empty message stands for a load that
 * succeeded, so the bitmap is read only after that check.
 */
#include "viewers/image/sgi_graphic.hpp"

#include <gtest/gtest.h>

#include "tests/viewers/image/load_helpers.hpp"

namespace quarno {
namespace {

using test::Bytes;
using test::LoadMessage;
using test::PutBe;

// The fields fill 12 big-endian bytes and zeros pad the rest, because row tables or plain pixels
// start at byte 512. The dimension field stays 3 even for one channel, so grey and colour cases
// differ in the channel count.
Bytes Header(std::uint8_t storage, std::uint8_t bpc, std::uint16_t w, std::uint16_t h, std::uint16_t channels) {
  Bytes b;
  PutBe(b, 0x01DA, 2);
  b.push_back(storage), b.push_back(bpc);
  PutBe(b, 3, 2), PutBe(b, w, 2), PutBe(b, h, 2), PutBe(b, channels, 2);
  b.resize(512, 0);
  return b;
}

// Run-length rows, one per (channel, row) in channel-major order.
Bytes Packed(std::uint8_t bpc, std::uint16_t w, std::uint16_t h, std::uint16_t channels, const std::vector<Bytes>& rows) {
  Bytes b = Header(1, bpc, w, h, channels);
  // Each row takes 4 bytes in the offset table and 4 in the length table. Two rows put the data at
  // 512 + 16 = 528, and a first row of 4 bytes puts the second at 532.
  std::uint32_t offset = 512 + 8 * static_cast<std::uint32_t>(rows.size());
  for (const Bytes& r : rows) PutBe(b, offset, 4), offset += static_cast<std::uint32_t>(r.size());
  for (const Bytes& r : rows) PutBe(b, r.size(), 4);
  for (const Bytes& r : rows) test::Append(b, r);
  return b;
}

Bytes Line(const TSGIGraphic& g, std::uint32_t y, std::size_t n) {
  const std::uint8_t* p = g.Bitmap().ScanLine(y);
  return Bytes(p, p + n);
}

TEST(SGIGraphic, RowsComeFromTheBottomInEveryStorage) {
  Bytes plain16 = Header(0, 2, 3, 1, 1);
  test::Append(plain16, Bytes{0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF});
  // The top row is the second of each plane, 20, 40 and 60, which the bitmap holds blue first as
  // 60, 40, 20.
  Bytes plain_rgb = Header(0, 1, 1, 2, 3);
  test::Append(plain_rgb, Bytes{10, 20, 30, 40, 50, 60});  // red rows, green rows, blue rows
  const struct {
    const char* name;
    Bytes file;
    TPixelFormat format;
    Bytes top, bottom;
  } cases[] = {
      // The first stored row is the bottom one.
      {"run-length grey", Packed(1, 2, 2, 1, {{0x82, 255, 255, 0}, {0x02, 7, 0}}), pf8bit, {7, 7}, {255, 255}},
      // 2 bytes a sample: a run of two of 0xABCD, shown by its high byte.
      {"run-length 16-bit", Packed(2, 2, 1, 1, {{0x00, 0x02, 0xAB, 0xCD, 0, 0}}), pf8bit, {0xAB, 0xAB}, {0xAB, 0xAB}},
      {"plain 16-bit grey", plain16, pf8bit, {0x12, 0xAB, 0xFF}, {0x12, 0xAB, 0xFF}},
      {"plain RGB planes", plain_rgb, pf24bit, {60, 40, 20}, {50, 30, 10}},
      {"run-length RGBA", Packed(1, 1, 1, 4, {{0x01, 1, 0}, {0x01, 2, 0}, {0x01, 3, 0}, {0x01, 4, 0}}), pf32bit,
       {3, 2, 1, 4}, {3, 2, 1, 4}},
      {"grey with alpha shows grey", Packed(1, 1, 1, 2, {{0x01, 9, 0}, {0x01, 200, 0}}), pf8bit, {9}, {9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSGIGraphic g;
    ASSERT_EQ(LoadMessage(g, c.file), "");
    EXPECT_EQ(g.Bitmap().PixelFormat(), c.format);
    EXPECT_EQ(Line(g, 0, c.top.size()), c.top);
    EXPECT_EQ(Line(g, g.Height() - 1, c.bottom.size()), c.bottom);
    if (c.format == pf8bit) EXPECT_EQ(g.Bitmap().Palette()[200], (TPaletteEntry{200, 200, 200, 0}));
  }
}

TEST(SGIGraphic, DamagedFilesRaiseTheLibrarysMessagesOrLeaveRowsBlank) {
  const std::string invalid = "Cannot load image. Invalid or unexpected sgi, bw or rgb(a) image format.";
  Bytes bad_magic = Header(0, 1, 1, 1, 1);
  bad_magic[1] = 0xDB;
  // 100 rows of 3 channels need 300 * 8 = 2400 bytes of tables, but the file ends with its header.
  Bytes tables_past_end = Header(1, 1, 100, 100, 3);
  Bytes offsets_past_end = Packed(1, 2, 1, 1, {{0x02, 7, 0}});
  // This is the low byte of the offset: 520 (0x208) becomes 767 (0x2FF) in a file of 523 bytes.
  offsets_past_end[512 + 3] = 0xFF;  // row start far beyond the file
  Bytes long_length = Packed(1, 2, 1, 1, {{0x02, 7, 0}});
  // With one row the length table starts at 516, and its high byte turns the length 3 into
  // 0x7F000003.
  long_length[516] = 0x7F;  // row length 2^31-ish
  const struct {
    const char* name;
    Bytes file;
    std::string message;
  } cases[] = {
      {"wrong magic", bad_magic, invalid},
      {"3 bytes a channel", Header(0, 3, 1, 1, 1), invalid},
      {"no channels", Header(0, 1, 1, 1, 0), invalid},
      {"width 0", Header(0, 1, 0, 1, 1), invalid},
      {"tables past the file", tables_past_end, invalid},
      {"cut in the header", Bytes(300, 0), "Stream read error"},
      // A header alone may not declare a huge picture.
      {"8192 x 8192 from a header", Header(0, 1, 8192, 8192, 3),
       "Cannot load image. The sgi, bw or rgb(a) file claims 8192 x 8192 pixels but holds only "},
      // Rows that are not there stay blank.
      {"plain rows cut short", Header(0, 1, 50, 50, 3), ""},
      {"row start past the file", offsets_past_end, ""},
      {"row length past the file", long_length, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSGIGraphic g;
    const std::string message = LoadMessage(g, c.file);
    // Only the start is compared, since the size message goes on with an amount. An empty expected
    // text would match any message this way, hence the stricter check after it.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    if (c.message.empty()) EXPECT_EQ(message, "");
  }
}

}  // namespace
}  // namespace quarno
