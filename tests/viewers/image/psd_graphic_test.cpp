/*
 * Builds small Photoshop files in memory and checks the colours they load to, or the error they
 * raise. PSD writes a complete file from the values given, without checking that they agree, so
 * the same builder serves the good and the damaged cases. LoadMessage runs the loader and gives
 * back its error text, empty on success. Pixels are read through the QImage conversion, so that
 * step is tested along with the decoding.
 */
#include "viewers/image/psd_graphic.hpp"

#include <gtest/gtest.h>

#include "tests/viewers/image/load_helpers.hpp"

namespace quarno {
namespace {

using test::Bytes;
using test::LoadMessage;
using test::PutBe;

// A w x h picture: header, empty sections (colour mode data as given), the
// compression word and the data.
Bytes PSD(std::uint16_t channels, std::uint32_t w, std::uint32_t h, std::uint16_t depth, std::uint16_t mode,
          std::uint16_t compression, const Bytes& data, const Bytes& mode_data = {}) {
  // Numbers are big endian. The header comes to 26 bytes, which puts the length of the colour mode
  // data at byte 26; a case below relies on that offset.
  Bytes b;
  test::Append(b, std::string("8BPS"));
  PutBe(b, 1, 2);
  // Signature and version take 6 bytes; growing to 12 leaves six zeros before the channel count.
  b.resize(12, 0);
  // Height goes into the file before width, although the parameters name the width first.
  PutBe(b, channels, 2), PutBe(b, h, 4), PutBe(b, w, 4), PutBe(b, depth, 2), PutBe(b, mode, 2);
  PutBe(b, mode_data.size(), 4);
  test::Append(b, mode_data);
  PutBe(b, 0, 4), PutBe(b, 0, 4);
  PutBe(b, compression, 2);
  test::Append(b, data);
  return b;
}

QRgb Pixel(const TPSDGraphic& g, int x, int y) { return g.ToQImage().pixel(x, y); }

TEST(PSDGraphic, ModesAndChannelsShowAsExpected) {
  // 16-bit PackBits: two rows of one channel, each one literal packet of
  // two bytes; the table's counts are packed bytes, read once.
  Bytes wide16;
  // Each row packs to three bytes: 0x01 announces two literal bytes, then the sample follows. The
  // rows hold 0xFFFF and 0x8000.
  PutBe(wide16, 3, 2), PutBe(wide16, 3, 2);
  test::Append(wide16, Bytes{0x01, 0xFF, 0xFF, 0x01, 0x80, 0x00});
  Bytes indexed_map(768, 0);
  // The map is stored as 256 reds, then 256 greens, then 256 blues, so entry 1 is spread over
  // bytes 1, 257 and 513.
  indexed_map[1] = 200, indexed_map[256 + 1] = 100, indexed_map[512 + 1] = 50;
  const struct {
    const char* name;
    Bytes file;
    QRgb top_left;
  } cases[] = {
      {"RGB raw, planes", PSD(3, 1, 1, 8, 3, 0, {10, 20, 30}), qRgb(10, 20, 30)},
      // Stored 255 in every CMYK plane is no ink: white.
      {"CMYK inverted", PSD(4, 1, 1, 8, 4, 0, {255, 255, 255, 255}), qRgb(255, 255, 255)},
      {"5 channels: RGBA from the first four", PSD(5, 1, 1, 8, 3, 0, {10, 20, 30, 255, 99}), qRgba(10, 20, 30, 255)},
      {"RGB with one channel shows grey", PSD(1, 1, 1, 8, 3, 0, {77}), qRgb(77, 77, 77)},
      {"RGB with two channels shows grey", PSD(2, 1, 1, 8, 3, 0, {66, 9}), qRgb(66, 66, 66)},
      {"duotone as grey", PSD(1, 1, 1, 8, 8, 0, {40}, Bytes(20, 7)), qRgb(40, 40, 40)},
      {"bitmap: 0 is white", PSD(1, 1, 1, 1, 0, 0, {0x00}), qRgb(255, 255, 255)},
      {"indexed", PSD(1, 1, 1, 8, 2, 0, {1}, indexed_map), qRgb(200, 100, 50)},
      {"16-bit grey PackBits", PSD(1, 1, 2, 16, 1, 1, wide16), qRgb(255, 255, 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPSDGraphic g;
    ASSERT_EQ(LoadMessage(g, c.file), "");
    // Alpha is part of this comparison; qRgb sets it to 255, so pictures without an alpha plane
    // must come out opaque.
    EXPECT_EQ(Pixel(g, 0, 0), c.top_left);
  }
  TPSDGraphic g;
  ASSERT_EQ(LoadMessage(g, PSD(1, 1, 2, 16, 1, 1, wide16)), "");
  // 0x8000 is scaled, not cut to its high byte: 32768 x 255 / 65535 = 127.5 gives 127, where the
  // high byte alone would be 128.
  EXPECT_EQ(Pixel(g, 0, 1), qRgb(127, 127, 127)) << "the second row comes from its own packet";
}

TEST(PSDGraphic, DamagedFilesRaiseTheLibrarysMessages) {
  const std::string invalid = "Cannot load image. Invalid or unexpected PSD or PDD image format.";
  const std::string colour = "Invalid color format in PSD file.";
  const struct {
    const char* name;
    Bytes file;
    std::string message;
  } cases[] = {
      {"wrong signature", [] { Bytes b = PSD(3, 1, 1, 8, 3, 0, {1, 2, 3}); b[0] = 'X'; return b; }(), invalid},
      {"mode 5", PSD(3, 1, 1, 8, 5, 0, {1, 2, 3}), invalid},
      {"mode 6", PSD(3, 1, 1, 8, 6, 0, {1, 2, 3}), invalid},
      {"depth 32", PSD(3, 1, 1, 32, 3, 0, {1, 2, 3}), colour},
      {"CMYK with three channels", PSD(3, 1, 1, 8, 4, 0, {1, 2, 3}), colour},
      {"no channels", PSD(0, 1, 1, 8, 1, 0, {}), colour},
      {"no rows", PSD(1, 1, 0, 8, 1, 0, {}), invalid},
      {"2^31 wide", PSD(3, 0x80000000u, 1, 8, 3, 0, {}), invalid},
      {"count table past the file", PSD(3, 100, 60000, 8, 3, 1, {}),
       "Cannot load image. The PSD or PDD file claims 100 x 60000 pixels but holds only "},
      {"indexed map past the file", [] {
         Bytes b = PSD(1, 1, 1, 8, 2, 0, {1}, Bytes(768, 0));
         // The length 768 is stored as 00 00 03 00. Changing its third byte makes it 0x7F00, or
         // 32512, while the whole file is 809 bytes long.
         b[26 + 2] = 0x7F;  // a colour mode length in the gigabytes
         return b;
       }(), "Stream read error"},
      {"cut in the header", Bytes{'8', 'B', 'P', 'S', 0, 1}, "Stream read error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPSDGraphic g;
    const std::string message = LoadMessage(g, c.file);
    // Only the start is compared, since some messages go on with details such as the number of
    // bytes the file holds.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    EXPECT_FALSE(message.empty());
  }
  // Packed data cut short leave the rest blank.
  Bytes cut;
  // Three planes of one row each claim 40 packed bytes, but only two bytes follow: a run of 257 -
  // 0xFB = 6 nines. The load must still end without a message.
  PutBe(cut, 40, 2), PutBe(cut, 40, 2), PutBe(cut, 40, 2);
  cut.push_back(0xFB), cut.push_back(9);
  TPSDGraphic g;
  EXPECT_EQ(LoadMessage(g, PSD(3, 20, 1, 8, 3, 1, cut)), "");
}

}  // namespace
}  // namespace quarno
