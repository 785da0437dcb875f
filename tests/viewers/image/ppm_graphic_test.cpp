/*
 * Checks that portable map files built in memory load with the right pixels or fail with the exact
 * error text. Each test turns a string into bytes, hands them to a graphic through LoadMessage and
 * takes an empty message as success. The result is then read either as raw scan line bytes or
 * through the converted QImage. Each load gets a new graphic, so nothing carries over from one
 * case to the next.
 */
#include "viewers/image/ppm_graphic.hpp"

#include <gtest/gtest.h>

#include "tests/viewers/image/load_helpers.hpp"

namespace quarno {
namespace {

using test::Bytes;
using test::LoadMessage;

// The cases write their files as string literals, which end at the first zero byte, so sample data
// given this way must not contain one.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(PPMGraphic, HeadersInEveryLayoutGiveThePixels) {
  const struct {
    const char* name;
    std::string file;
    TPixelFormat format;
    Bytes first_row;  // bytes of the top scan line
  } cases[] = {
      {"numbers on the magic's line", "P6 2 1 255\n\x01\x02\x03\x04\x05\x06", pf24bit, {3, 2, 1, 6, 5, 4}},
      {"numbers on their own lines", "P6\n2\n1\n255\n\x01\x02\x03\x04\x05\x06", pf24bit, {3, 2, 1, 6, 5, 4}},
      {"two comment lines before the width", "P5\n# one\n# two\n2 1\n255\n\x07\x08", pf8bit, {7, 8}},
      {"comment inside the numbers", "P2 2 # width\n1 15\n3 15", pf8bit, {51, 255}},
      {"carriage returns", "P3\r\n1 1\r\n255\r\n10 20 30\r\n", pf24bit, {30, 20, 10}},
      {"text bitmap", "P1\n10 1\n1 0 1 0 0 0 0 0 1 1", pf1bit, {0xA0, 0xC0}},
      {"text bitmap without spaces", "P1\n10 1\n10100000\n11", pf1bit, {0xA0, 0xC0}},
      {"binary bitmap", "P4\n10 1\n\xA0\xC0", pf1bit, {0xA0, 0xC0}},
      // Samples are shares of the maximum value: 16-bit ones, text ones too.
      {"binary 16-bit", "P5 2 1 65535\n\x12\x34\xAB\xCD", pf8bit, {0x12, 0xAB}},
      {"text 16-bit", "P2 2 1 65535\n4660 43981", pf8bit, {0x12, 0xAB}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPPMGraphic g;
    // A failed load ends the whole test here, because the bitmap read below would mean nothing.
    ASSERT_EQ(LoadMessage(g, Text(c.file)), "");
    EXPECT_EQ(g.Bitmap().PixelFormat(), c.format);
    const std::uint8_t* row = g.Bitmap().ScanLine(0);
    // Only the expected bytes are compared, so padding at the end of the line does not matter.
    // Colour lies as blue, green, red: samples 1 2 3 come back as 3 2 1. With a maximum of 15, a
    // sample of 3 becomes 3 x 255 / 15 = 51.
    EXPECT_EQ(Bytes(row, row + c.first_row.size()), c.first_row);
  }
}

TEST(PPMGraphic, BitmapsShowOneAsBlackAndGreyMapsTheirValues) {
  TPPMGraphic bitmap;
  ASSERT_EQ(LoadMessage(bitmap, Text("P1 2 1 0 1")), "");
  EXPECT_EQ(bitmap.Bitmap().Palette()[0], (TPaletteEntry{255, 255, 255, 0}));
  EXPECT_EQ(bitmap.Bitmap().Palette()[1], (TPaletteEntry{0, 0, 0, 0}));
  // A small maximum is the full range: 15 of 15 is white, 7 of 15 mid-grey,
  // and a sample above the maximum counts as the maximum.
  TPPMGraphic grey;
  ASSERT_EQ(LoadMessage(grey, Text("P2 3 1 15 15 7 99")), "");
  // The mask drops the alpha byte. The middle pixel below is 7 x 255 / 15 = 119, which is 0x77 in
  // each channel.
  EXPECT_EQ(grey.ToQImage().pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(grey.ToQImage().pixel(1, 0) & 0xFFFFFF, 0x777777u);
  EXPECT_EQ(grey.ToQImage().pixel(2, 0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(PPMGraphic, DamagedFilesRaiseTheLibrarysMessages) {
  const std::string invalid = "Cannot load image. Invalid or unexpected PBM, PGM or PPM image format.";
  const std::string read_error = "Stream read error in PPM file.";
  const struct {
    const char* name;
    std::string file;
    std::string message;
  } cases[] = {
      {"not a portable map", "GIF89a", invalid},
      {"an arbitrary-map kind", "P7\nWIDTH 1\n", invalid},
      {"kind not a digit", "Px 1 1", "'x' is not a valid integer value"},
      {"empty", "", read_error},
      {"cut in the header", "P6 2", read_error},
      {"cut in the pixels", "P6 2 1 255\n\x01\x02\x03", read_error},
      {"cut in text pixels", "P3 1 1 255 1 2", read_error},
      {"width 0", "P5 0 1 255\n", invalid},
      {"65535 x 65535 passes the pixel cap", "P5 65535 65535 255\n", invalid},
      {"2^32 - 1 wide", "P4 4294967295 1\n", invalid},
      {"width past 2^32", "P4 99999999999999999999 1\n", invalid},
      {"maximum value 0", "P5 1 1 0\n\x01", invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPPMGraphic g;
    // The whole text is compared, so a file that fails for a different reason than the one listed
    // does not pass.
    EXPECT_EQ(LoadMessage(g, Text(c.file)), c.message);
  }
}

}  // namespace
}  // namespace quarno
