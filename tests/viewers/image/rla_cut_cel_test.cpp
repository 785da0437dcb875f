// RLA, CUT and Autodesk cell loaders on hand-built files.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.hpp"
#include "tests/viewers/image/load_helpers.hpp"
#include "viewers/image/autodesk_graphic.hpp"
#include "viewers/image/cut_graphic.hpp"
#include "viewers/image/rla_graphic.hpp"

namespace quarno {
namespace {

using test::Bytes;
using test::LoadMessage;
using test::PutBe;
using test::PutLe;

// Both ends belong to the window, so the default of all zeros is one pixel and 0 to 99 is 100
// rows.
struct Window {
  std::int16_t left = 0, right = 0, bottom = 0, top = 0;
};

// One grey-level RGB pixel a row: each channel a run of the row's number.
Bytes RLA(Window w, const std::string& type = "rgb", const std::string& gamma = "1.0", std::int16_t matte = 0) {
  Bytes b(740, 0);
  // Writes a signed 16-bit number, high byte first, over the zeros already there. The texts copied
  // in below need no terminator for the same reason.
  auto put16 = [&](std::size_t at, std::int16_t v) { b[at] = static_cast<std::uint8_t>(v >> 8), b[at + 1] = static_cast<std::uint8_t>(v); };
  put16(8, w.left), put16(10, w.right), put16(12, w.bottom), put16(14, w.top);
  put16(20, 3), put16(22, matte), put16(26, -2), put16(658, 8);
  std::copy(gamma.begin(), gamma.end(), b.begin() + 28);
  std::copy(type.begin(), type.end(), b.begin() + 580);
  // Bottom and top may come in either order, but a right edge left of the left edge gives a width
  // of zero or less. Such a window, or one over 300 rows, yields the bare header.
  const int height = std::abs(w.bottom - w.top) + 1, width = w.right - w.left + 1;
  if (width <= 0 || height > 300) return b;
  Bytes rows;
  for (int y = 0; y < height; ++y) {
    // Offsets count from the start of the file: header, then a table of 4 bytes a row, then the
    // rows packed so far. For 100 rows of three channels the first is 740 + 400 = 1140 and the
    // next 1152, as each channel takes 4 bytes.
    PutBe(b, 740 + 4 * height + rows.size(), 4);
    for (int c = 0; c < 3 + matte; ++c) {
      PutBe(rows, 2, 2);
      // A count byte of n repeats the next byte n + 1 times, so a width of 2 is stored as 1.
      // Widths above 128 would not work here, because larger count bytes introduce literals.
      rows.push_back(static_cast<std::uint8_t>(width - 1)), rows.push_back(static_cast<std::uint8_t>(y));
    }
  }
  test::Append(b, rows);
  return b;
}

TEST(RLAGraphic, WindowGammaAndRowOrder) {
  TRLAGraphic g;
  // Active window bottom 0, top 99: 100 rows, the first stored at the bottom.
  ASSERT_EQ(LoadMessage(g, RLA({0, 1, 0, 99})), "");
  EXPECT_EQ(g.Height(), 100u);
  EXPECT_EQ(g.Width(), 2u);
  // Each row is filled with its number in file order, so the colour tells where a row landed: row
  // 0 at the bottom of the image, row 99 at the top.
  EXPECT_EQ(g.ToQImage().pixel(1, 99), qRgb(0, 0, 0));
  EXPECT_EQ(g.ToQImage().pixel(1, 0), qRgb(99, 99, 99));
  EXPECT_FALSE(g.HasAlpha());

  const struct {
    const char* text;
    float gamma;
  } gammas[] = {{"2.2", 2.2f}, {"abc", 1.0f}, {"", 1.0f}};
  for (const auto& c : gammas) {
    SCOPED_TRACE(c.text);
    TRLAGraphic r;
    ASSERT_EQ(LoadMessage(r, RLA({0, 0, 0, 0}, "rgb", c.text)), "");
    // Text that is not a number must leave the gamma at 1.0 and not fail the load.
    EXPECT_FLOAT_EQ(r.ImageProperties().FileGamma, c.gamma);
  }
  TRLAGraphic with_matte;
  // This case also covers channel names in capitals. The matte count of 1 adds a fourth channel
  // record to each row.
  ASSERT_EQ(LoadMessage(with_matte, RLA({0, 0, 0, 1}, "RGB", "1.0", 1)), "");
  EXPECT_TRUE(with_matte.HasAlpha());
}

// The gamma text names the display the samples were made for; a file made
// for the common 2.2 shows as stored, one made for 4.4 darker (131 stored:
// 255 x (131/255)^(4.4/2.2) = 67).
TEST(RLAGraphic, GammaCorrectsFromTheFilesDisplayToOursOnce) {
  const struct {
    const char* text;
    int shown;
  } cases[] = {{"2.2", 131}, {"1.0", 131}, {"4.4", 67}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TRLAGraphic g;
    // The window has 132 rows, and the last one stored, filled with 131, becomes the top row read
    // below.
    ASSERT_EQ(LoadMessage(g, RLA({0, 0, 0, 131}, "rgb", c.text)), "");
    EXPECT_EQ(g.ToQImage().pixel(0, 0), qRgb(c.shown, c.shown, c.shown));
  }
}

TEST(RLAGraphic, DamagedFilesRaiseTheMessage) {
  const std::string invalid = "Cannot load image. Invalid or unexpected RLA image format.";
  Bytes cut = RLA({0, 3, 0, 3});
  // The last channel record is 4 bytes, a 2-byte length and 2 of data, so losing 3 leaves half of
  // its length.
  cut.resize(cut.size() - 3);
  const struct {
    const char* name;
    Bytes file;
    std::string message;
  } cases[] = {
      {"right left of left", RLA({5, 2, 0, 0}), invalid},
      {"xyz channels", RLA({0, 0, 0, 0}, "xyz"), invalid},
      {"unknown channels", RLA({0, 0, 0, 0}, "cmy"), "Invalid color format in RLA file."},
      {"offset table past the file", [] { Bytes b = RLA({0, 0, 0, 0}); b.resize(740); test::PutBe(b, 0, 2); return b; }(),
       invalid},
      {"cut in a row", cut, "Stream read error"},
      {"cut in the header", Bytes(100, 0), "Stream read error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRLAGraphic g;
    const std::string message = LoadMessage(g, c.file);
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    EXPECT_FALSE(message.empty());
  }
}

TEST(CUTGraphic, PaletteFromTheFileBesideItOrGrey) {
  const testing::ScratchFolder scratch("cut-");
  const std::filesystem::path dir = scratch.Bare();
  Bytes cut;
  PutLe(cut, 2, 2), PutLe(cut, 1, 2), PutLe(cut, 0, 2);
  PutLe(cut, 5, 2);
  test::Append(cut, Bytes{0x82, 15, 0});  // a run of two of index 15, end of row
  auto write = [](const std::filesystem::path& path, const Bytes& b) {
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before a loader opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  // The picture is loaded once before the palette file exists and once after. The order matters:
  // the first load has to fall back to grey, where index 15 is the level 15.
  write(dir / "picture.cut", cut);
  TCUTGraphic grey;
  grey.LoadFromFile((dir / "picture.cut").string());
  EXPECT_EQ(grey.Bitmap().Palette()[15], (TPaletteEntry{15, 15, 15, 0}));

  Bytes pal(40, 0);
  pal[12] = 15;  // highest index: 16 entries
  // An entry is three 16-bit numbers for red, green and blue. Red rises by 10 with each index, so
  // entry 15 is 150, 1, 2, which cannot be mistaken for the grey fallback.
  for (int i = 0; i < 16; ++i) PutLe(pal, 10 * i, 2), PutLe(pal, 1, 2), PutLe(pal, 2, 2);
  write(dir / "picture.pal", pal);
  TCUTGraphic coloured;
  coloured.LoadFromFile((dir / "picture.cut").string());
  EXPECT_EQ(coloured.Bitmap().Palette()[15], (TPaletteEntry{150, 1, 2, 0}));
  EXPECT_EQ(coloured.ToQImage().pixel(1, 0), qRgb(150, 1, 2));

  // A width of 0 with a height of 1 must be refused. This load comes from memory, so there is no
  // file name to find a palette by.
  TCUTGraphic empty;
  EXPECT_EQ(LoadMessage(empty, Bytes{0, 0, 1, 0, 0, 0}), "Cannot load image. Invalid or unexpected CUT image format.");
}

TEST(AutodeskGraphic, PaletteWidensAndShortFilesLeaveRowsBlank) {
  // Builds a 2 x 2 cell: a 32-byte header, 256 palette entries and the given number of pixels
  // valued 1, 2, 3 and so on. The header claims 4 pixels whatever is passed, which is how the
  // short file is made.
  auto cel = [](std::uint16_t magic, std::size_t pixels) {
    Bytes b;
    PutLe(b, magic, 2), PutLe(b, 2, 2), PutLe(b, 2, 2), PutLe(b, 0, 4);
    b.push_back(8), b.push_back(0);
    PutLe(b, 4, 4);
    b.resize(32, 0);
    for (int i = 0; i < 256; ++i) b.push_back(63), b.push_back(static_cast<std::uint8_t>(i % 64)), b.push_back(0);
    for (std::size_t i = 0; i < pixels; ++i) b.push_back(static_cast<std::uint8_t>(i + 1));
    return b;
  };
  TAutodeskGraphic g;
  ASSERT_EQ(LoadMessage(g, cel(0x9119, 4)), "");
  // Palette parts are 6-bit values and are multiplied by 4: 63 becomes 252 and 1 becomes 4.
  EXPECT_EQ(g.Bitmap().Palette()[1], (TPaletteEntry{252, 4, 0, 0}));
  EXPECT_EQ(g.Bitmap().ScanLine(1)[1], 4);
  TAutodeskGraphic short_file;
  ASSERT_EQ(LoadMessage(short_file, cel(0x9119, 1)), "");
  // Only the first pixel is in the file; the missing ones read as 0 and the load still succeeds.
  EXPECT_EQ(short_file.Bitmap().ScanLine(1)[1], 0);
  TAutodeskGraphic wrong;
  EXPECT_EQ(LoadMessage(wrong, cel(0x1234, 4)), "Cannot load image. Invalid or unexpected Autodesk image format.");
  TAutodeskGraphic no_palette;
  Bytes cut = cel(0x9119, 0);
  // The palette ends at byte 32 + 768 = 800, so this cut falls inside it. Unlike missing pixels, a
  // missing palette is an error.
  cut.resize(100);
  EXPECT_EQ(LoadMessage(no_palette, cut).substr(0, 17), "Stream read error");
}

}  // namespace
}  // namespace quarno
