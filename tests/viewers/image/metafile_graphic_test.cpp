// Metafiles of both kinds: sizes from their frames, colours of filled shapes,
// and files that cannot be played refused with the library's text.
#include "viewers/image/metafile_graphic.hpp"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/device_bitmap_builder.hpp"
#include "tests/support/enhanced_metafile_builder.hpp"
#include "tests/support/windows_metafile_builder.hpp"
#include "tests/viewers/image/load_helpers.hpp"

namespace quarno {
namespace {

using test::Bytes;
using test::EnhancedMetafileBuilder;
using test::LoadMessage;
using MetafileBuilder = test::WindowsMetafileBuilder;

MetafileBuilder TwoHalves() {
  MetafileBuilder m(200, 100, 144);  // 200 / 144 inches wide: 100 x 50 at 72 dots per inch
  m.Window(0, 0, 200, 100).NoPen(0);
  return m;
}

TEST(Metafile, ShapesAreDrawnAtTheFramesSizeInTheirColours) {
  MetafileBuilder m = TwoHalves();
  m.Brush(0x0000FF, 1).Rectangle(0, 0, 100, 100);    // red left half
  m.Brush(0xFF0000, 2).Rectangle(100, 0, 200, 100);  // blue right half
  TMetafile picture;
  ASSERT_EQ(LoadMessage(picture, m.Build()), "");
  const QImage image = picture.ToQImage();
  EXPECT_EQ(image.width(), 100);
  EXPECT_EQ(image.height(), 50);
  EXPECT_EQ(image.pixel(20, 25) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.pixel(80, 25) & 0xFFFFFF, 0x0000FFu);
}

TEST(Metafile, EachShapeIsFilledWithTheBrushSelectedForIt) {
  MetafileBuilder m = TwoHalves();
  m.Brush(0x0000FF, 1).Rectangle(0, 0, 100, 100);  // red square on the left
  m.Brush(0xFF0000, 2).Ellipse(100, 0, 200, 100);   // blue disc on the right
  TMetafile picture;
  ASSERT_EQ(LoadMessage(picture, m.Build()), "");
  const QImage image = picture.ToQImage();
  EXPECT_EQ(image.pixel(20, 25) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.pixel(75, 25) & 0xFFFFFF, 0x0000FFu);  // the disc's centre
  EXPECT_EQ(image.pixel(99, 1) & 0xFFFFFF, 0xFFFFFFu);   // outside the disc
}

// A point of a drawn picture and the colour it must have there.
struct Probe {
  int x, y;
  QRgb colour;
};

// Each probe's colour in the picture, every channel within `slack` (near the
// edges of shapes, which are smoothed, a wide one). Probes are in pixels, or
// in units of which `per_side` span the picture's side.
void ExpectProbes(const QImage& image, const std::vector<Probe>& probes, int slack, int per_side = 0) {
  for (const Probe& p : probes) {
    const int x = per_side ? p.x * image.width() / per_side : p.x;
    const int y = per_side ? p.y * image.height() / per_side : p.y;
    const QRgb pixel = image.pixel(x, y);
    EXPECT_TRUE(std::abs(qRed(pixel) - qRed(p.colour)) <= slack &&
                std::abs(qGreen(pixel) - qGreen(p.colour)) <= slack &&
                std::abs(qBlue(pixel) - qBlue(p.colour)) <= slack)
        << "at " << p.x << "," << p.y << ": " << std::hex << (pixel & 0xFFFFFF);
  }
}

TEST(Metafile, LinesAndPartsOfEllipsesAreDrawnAsTheirRecordsSay) {
  constexpr QRgb kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000;
  // A 400-unit square at 144 units an inch: 200 x 200 pixels, a pixel for
  // two units. White under everything, then a black pen 8 units wide and a
  // red brush.
  auto canvas = [] {
    MetafileBuilder m(400, 400, 144);
    m.Window(0, 0, 400, 400).NoPen(0).Brush(0xFFFFFF, 1).Rectangle(0, 0, 400, 400);
    return m.Pen(0x000000, 8, 2).Brush(0x0000FF, 3);
  };
  // The circle of radius 160 about the middle, from its right end
  // counterclockwise to its top: the upper right quarter.
  const MetafileBuilder::Curve quarter{40, 40, 360, 360, {400, 200}, {200, 0}};
  const struct {
    const char* name;
    MetafileBuilder file;
    std::vector<Probe> probes;
  } cases[] = {
      {"a polyline is an open line",
       canvas().Polyline({{40, 40}, {360, 40}, {200, 360}}),
       {{100, 20, kBlack}, {100, 70, kWhite}, {60, 40, kWhite}}},
      {"an arc is only its curve",
       canvas().Arc(quarter),
       {{156, 44, kBlack}, {100, 100, kWhite}, {125, 75, kWhite}, {44, 156, kWhite}, {100, 180, kWhite}}},
      {"a pie is its wedge",
       canvas().Pie(quarter),
       {{156, 44, kBlack}, {125, 75, kRed}, {150, 50, kRed}, {75, 125, kWhite}, {44, 156, kWhite}}},
      {"a chord is the segment its chord cuts off",
       canvas().Chord(quarter),
       {{156, 44, kBlack}, {150, 50, kRed}, {125, 75, kWhite}, {75, 125, kWhite}, {44, 156, kWhite}}},
      {"an arc whose ends meet is the whole ellipse",
       canvas().Arc({40, 40, 360, 360, {400, 200}, {400, 200}}),
       {{156, 44, kBlack}, {44, 156, kBlack}, {100, 100, kWhite}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMetafile picture;
    ASSERT_EQ(LoadMessage(picture, c.file.Build()), "");
    const QImage image = picture.ToQImage();
    ASSERT_EQ(image.size(), QSize(200, 200));
    ExpectProbes(image, c.probes, 63);
  }
}

TEST(Metafile, WhatCannotBePlayedIsRefusedWithTheLibrarysText) {
  const std::string invalid = "Cannot load image. Invalid or unexpected WMF image format.";
  // The largest-record field of the header says 3 GB: the records say
  // otherwise, and are what is believed.
  Bytes lying_header = TwoHalves().Brush(0x00FF00, 1).Rectangle(0, 0, 10, 10).Build();
  lying_header[22 + 12] = 0x08;
  lying_header[22 + 15] = 0x61;
  // A record that claims more words than the file holds.
  Bytes overrun = TwoHalves().Build();
  overrun[22 + 18] = 0xFF;
  Bytes cut = TwoHalves().Brush(0x00FF00, 1).Rectangle(0, 0, 10, 10).Build();
  cut.resize(cut.size() / 2);
  Bytes huge = MetafileBuilder(30000, 30000, 1).Build();  // 30000 inches on each side
  // A bitmap of 8000 x 8000 pixels from two runs: the library would unpack
  // it whole.
  Bytes packed_claim = MetafileBuilder(100, 100, 72).StretchBitmap(8000, 8000, 4, 2, {0xFF, 0x12, 0, 1}).Build();
  const struct {
    const char* name;
    Bytes bytes;
    std::string message;
  } cases[] = {
      {"empty", {}, invalid},
      {"only a key", {0xD7, 0xCD, 0xC6, 0x9A}, invalid},
      {"text", Bytes(40, 'x'), invalid},
      {"a record past the end", overrun, invalid},
      {"cut short", cut, invalid},
      {"larger than the drawing limit", huge, invalid},
      {"a packed bitmap larger than its runs can fill", packed_claim,
       "Cannot load image. A bitmap in the WMF file claims 8000 x 8000 pixels but holds only 4 bytes."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMetafile picture;
    EXPECT_EQ(LoadMessage(picture, c.bytes), c.message);
    EXPECT_TRUE(picture.Empty());
  }
  // A packed bitmap whose runs could fill it is drawn.
  Bytes packed_bitmap = MetafileBuilder(100, 100, 72).StretchBitmap(4, 2, 8, 1, {4, 1, 0, 0, 4, 1, 0, 1}).Build();
  for (const Bytes& drawn : {lying_header, packed_bitmap}) {
    TMetafile picture;
    EXPECT_EQ(LoadMessage(picture, drawn), "");
    EXPECT_FALSE(picture.Empty());
  }
  // The square of 10 units is drawn where it lies in the frame.
  TMetafile picture;
  ASSERT_EQ(LoadMessage(picture, lying_header), "");
  EXPECT_EQ(picture.ToQImage().pixel(2, 2) & 0xFFFFFF, 0x00FF00u);
}

// What drawing programs write: the background mode left transparent, a
// letter's outline as a set of polygons with an empty one among them, shapes
// that keep away from the frame's edges. Each is drawn as its maker drew it.
TEST(Metafile, DrawingProgramsMetafilesAreDrawnAsTheirMakersDrewThem) {
  constexpr QRgb kWhite = 0xFFFFFF, kBrush = 0xDC3912;  // the brush, red 220 green 57 blue 18
  // A 400-unit square at 144 units an inch: 200 x 200 pixels, a pixel for
  // two units.
  auto canvas = [] {
    MetafileBuilder m(400, 400, 144);
    m.Window(0, 0, 400, 400).NoPen(0).Brush(0x1239DC, 1);
    return m;
  };
  const struct {
    const char* name;
    MetafileBuilder file;
    std::vector<Probe> probes;
  } cases[] = {
      {"a brush is its own colour whatever the background mode",
       canvas().BackgroundMode(1).Rectangle(0, 0, 400, 400),
       {{100, 100, kBrush}, {2, 2, kBrush}}},
      {"a set of polygons with an empty one is drawn",
       canvas().PolyPolygon({{{0, 0}, {400, 0}, {400, 400}, {0, 400}}, {}}),
       {{100, 100, kBrush}, {2, 197, kBrush}}},
      {"shapes away from the edges keep their margins",
       canvas().Rectangle(100, 100, 300, 300),

       {{100, 100, kBrush}, {60, 60, kBrush}, {40, 40, kWhite}, {160, 160, kWhite}, {10, 190, kWhite}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMetafile picture;
    const std::string message = LoadMessage(picture, c.file.Build());
    EXPECT_EQ(message, "");
    const QImage image = picture.ToQImage();
    EXPECT_EQ(image.size(), QSize(200, 200));
    if (!message.empty() || image.size() != QSize(200, 200)) continue;
    ExpectProbes(image, c.probes, 2);
  }
}

// Every record that carries a bitmap, with the words before it.
struct BitmapRecordKind {
  const char* name;
  std::uint16_t function;
  std::initializer_list<std::int32_t> words;
};
constexpr std::int32_t kCopy[] = {0x20, 0xCC};  // the raster operation "source copy"
const BitmapRecordKind kBitmapRecords[] = {
    {"stretched bitmap", 0x0F43, {kCopy[0], kCopy[1], 0, 2, 4, 0, 0, 100, 100, 0, 0}},
    {"stretched blit", 0x0B41, {kCopy[0], kCopy[1], 2, 4, 0, 0, 100, 100, 0, 0}},
    {"blit", 0x0940, {kCopy[0], kCopy[1], 0, 0, 100, 100, 0, 0}},
    {"bits to the device", 0x0D33, {0, 2, 0, 0, 0, 2, 4, 0, 0}},
    {"pattern brush", 0x0142, {5, 0}},
};

// A red picture of 4 x 2 pixels of 24 bits.
test::DeviceBitmap SmallBitmap() {
  test::DeviceBitmap b{.width = 4, .height = 2, .bits = 24};
  for (int x = 0; x < 8; ++x) test::PutLe(b.pixels, 0xFF0000, 3);  // blue, green, red
  return b;
}

MetafileBuilder WithBitmap(const BitmapRecordKind& kind, const Bytes& packed) {
  MetafileBuilder m(100, 100, 72);
  m.BitmapRecord(kind.function, kind.words, packed);
  // The brush is drawn by a rectangle once selected.
  if (kind.function == 0x0142) m.Record(0x012D, {0}).Rectangle(0, 0, 100, 100);
  return m;
}

// The library believes a bitmap's header: a header longer than its record
// was skipped byte by byte for seconds, a colour count of billions read as
// such. Each record with a bitmap whose header no program writes is refused,
// and one that claims more pixels than its bytes hold is refused saying so;
// the same bitmap well formed is drawn.
TEST(Metafile, BitmapsInRecordsAreCheckedBeforePlaying) {
  const std::string invalid = "Cannot load image. Invalid or unexpected WMF image format.";
  auto with = [](auto change) {
    test::DeviceBitmap b = SmallBitmap();
    change(b);
    return b.Packed();
  };
  Bytes long_header = with([](test::DeviceBitmap& b) { b.header_size = 0x7FFFFFFF; });
  const struct {
    const char* name;
    Bytes packed;
    std::string message;
  } cases[] = {
      {"a header longer than the record", long_header, invalid},
      {"a header of 39 bytes", with([](test::DeviceBitmap& b) { b.header_size = 39; }), invalid},
      {"more colours than eight bits give", with([](test::DeviceBitmap& b) { b.bits = 8, b.colours = 0x7FFFFFFF; }),
       invalid},
      {"a table of 256 colours with 8 bytes after the header", with([](test::DeviceBitmap& b) { b.bits = 8; }),
       invalid},
      {"a width of nothing", with([](test::DeviceBitmap& b) { b.width = 0; }), invalid},
      {"a width below nothing", with([](test::DeviceBitmap& b) { b.width = -4; }), invalid},
      {"a height of nothing", with([](test::DeviceBitmap& b) { b.height = 0; }), invalid},
      {"7 bits a pixel", with([](test::DeviceBitmap& b) { b.bits = 7; }), invalid},
      {"runs of 8 bits at 24 bits a pixel", with([](test::DeviceBitmap& b) { b.compression = 1; }), invalid},
      {"runs from the top", with([](test::DeviceBitmap& b) { b.bits = 8, b.compression = 1, b.height = -2, b.colours = 2, b.table_entries = 2; }),
       invalid},
      {"an unknown packing", with([](test::DeviceBitmap& b) { b.compression = 9; }), invalid},
      {"65536 x 65536 pixels", with([](test::DeviceBitmap& b) { b.width = b.height = 65536; }), invalid},
      {"16384 x 16384 pixels from 24 bytes", with([](test::DeviceBitmap& b) { b.width = b.height = 16384; }),
       "Cannot load image. A bitmap in the WMF file claims 16384 x 16384 pixels but holds only 24 bytes."},
      {"a row more than its bytes", with([](test::DeviceBitmap& b) { b.height = 3; }),
       "Cannot load image. A bitmap in the WMF file claims 4 x 3 pixels but holds only 24 bytes."},
  };
  for (const BitmapRecordKind& kind : kBitmapRecords) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
      TMetafile picture;
      EXPECT_EQ(LoadMessage(picture, WithBitmap(kind, c.packed).Build()), c.message);
      EXPECT_TRUE(picture.Empty());
    }
    SCOPED_TRACE(kind.name);
    TMetafile picture;
    ASSERT_EQ(LoadMessage(picture, WithBitmap(kind, SmallBitmap().Packed()).Build()), "");
    EXPECT_FALSE(picture.Empty());
  }
  // Drawn over the whole frame.
  TMetafile picture;
  ASSERT_EQ(LoadMessage(picture, WithBitmap(kBitmapRecords[0], SmallBitmap().Packed()).Build()), "");
  const QImage image = picture.ToQImage();
  EXPECT_EQ(image.pixel(50, 25) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.pixel(50, 75) & 0xFFFFFF, 0xFF0000u);
}

// The frame is drawn at 72 dots per inch, as a Windows metafile is, whatever
// the resolution of the device it was made on: a drawing made for a printer
// is not thousands of pixels a side.
TEST(EnhancedMetafile, ShapesAreDrawnAtTheFramesSizeInTheirBrushesColours) {
  EnhancedMetafileBuilder m(127, 254 / 4);  // 5 x 2.5 inches; 1270 x 635 pixels of the reference device
  m.NoPen();
  m.Brush(0x0000FF, 1).Rectangle(0, 0, 635, 635);     // red square on the left
  m.Brush(0xFF0000, 2).Ellipse(635, 0, 1270, 635);    // blue disc on the right
  TMetafile picture;
  ASSERT_EQ(LoadMessage(picture, m.Build()), "");
  const QImage image = picture.ToQImage();
  EXPECT_EQ(image.width(), 360);
  EXPECT_EQ(image.height(), 179);
  EXPECT_EQ(image.pixel(90, 90) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.pixel(270, 90) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image.pixel(357, 2) & 0xFFFFFF, 0xFFFFFFu);  // outside the disc
}

// The frame, not the shapes' bounds, is the picture: shapes that keep away
// from the frame's edges keep their margins, wherever the bounds sit.
TEST(EnhancedMetafile, ShapesAwayFromTheFramesEdgesKeepTheirMargins) {
  constexpr QRgb kWhite = 0xFFFFFF, kRed = 0xFF0000;
  // 127 x 127 mm: 360 x 360 pixels at 72 dots per inch, 1270 device pixels.
  const struct {
    const char* name;
    int left, top, right, bottom;  // the red square's, in device pixels
  } cases[] = {
      {"in the middle", 381, 381, 889, 889},  // from 108 to 252 pixels
      {"off to the lower right", 635, 889, 1143, 1143},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnhancedMetafileBuilder m(127, 127);
    m.NoPen().Brush(0x0000FF, 1).Rectangle(c.left, c.top, c.right, c.bottom);
    m.Bounds(c.left, c.top, c.right - 1, c.bottom - 1);
    TMetafile picture;
    ASSERT_EQ(LoadMessage(picture, m.Build()), "");
    const QImage image = picture.ToQImage();
    ASSERT_EQ(image.size(), QSize(360, 360));
    const double to_picture = 360.0 / 1270;
    const int left = static_cast<int>(c.left * to_picture), top = static_cast<int>(c.top * to_picture);
    const int right = static_cast<int>(c.right * to_picture), bottom = static_cast<int>(c.bottom * to_picture);
    // Inside the square by two pixels, outside it by two, and the corners.
    for (const auto& [x, y, colour] : std::initializer_list<std::tuple<int, int, QRgb>>{
             {left + 2, top + 2, kRed}, {right - 3, bottom - 3, kRed}, {(left + right) / 2, (top + bottom) / 2, kRed},
             {left - 3, top + 2, kWhite}, {left + 2, top - 3, kWhite}, {right + 2, bottom - 3, kWhite},
             {right - 3, bottom + 2, kWhite},
             {1, 1, kWhite}, {358, 1, kWhite}, {1, 358, kWhite}}) {
      EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, colour) << "at " << x << "," << y;
    }
  }
}

// Drawing programs stroke their lines as paths of records with pens of their
// own dashes: an open path stays open, a closed one closed, and the dashes
// are the pen's.
TEST(EnhancedMetafile, StrokedPathsAreOpenOrClosedAsTheirRecordsSayWithTheirPensDashes) {
  constexpr QRgb kWhite = 0xFFFFFF, kBlack = 0x000000, kGreen = 0x008000;
  // 100 x 100 millimetres, 1000 x 1000 units: 283 x 283 pixels.
  auto canvas = [] {
    EnhancedMetafileBuilder m(100, 100);
    return m;
  };
  const std::initializer_list<std::pair<int, int>> vee = {{100, 100}, {500, 900}, {900, 100}};
  const struct {
    const char* name;
    EnhancedMetafileBuilder file;
    std::vector<Probe> probes;
  } cases[] = {
      {"an open path has no segment back to its start",
       canvas().Pen(0x000000, 20, 1).StrokedPath(vee),
       {{300, 500, kBlack}, {500, 100, kWhite}, {700, 500, kBlack}}},
      {"a closed path keeps its closing segment",
       canvas().Pen(0x000000, 20, 1).StrokedPath(vee, true),
       {{300, 500, kBlack}, {500, 100, kBlack}}},
      // Dashes of 100 units and gaps of 100 from x = 100: dashes over 100 to
      // 200, 300 to 400 ..., gaps over 200 to 300 ...
      {"a pen's own dashes",
       canvas().Pen(0x008000, 20, 1, {100, 100}).StrokedPath({{100, 500}, {900, 500}}),
       {{150, 500, kGreen}, {250, 500, kWhite}, {350, 500, kGreen}, {450, 500, kWhite}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMetafile picture;
    ASSERT_EQ(LoadMessage(picture, c.file.Build()), "");
    const QImage image = picture.ToQImage();
    EXPECT_EQ(image.size(), QSize(283, 283));
    ExpectProbes(image, c.probes, 63, 1000);  // probes in units
  }
}

TEST(EnhancedMetafile, WhatCannotBeDrawnIsRefused) {
  const std::string invalid = "Cannot load image. Invalid or unexpected EMF image format.";
  Bytes header_only = EnhancedMetafileBuilder(10, 10).Build();
  header_only.resize(88);
  Bytes no_end = EnhancedMetafileBuilder(10, 10).Build();
  no_end.resize(no_end.size() - 20);
  Bytes overrun = EnhancedMetafileBuilder(10, 10).Rectangle(0, 0, 5, 5).Build();
  overrun[88 + 4] = 0xF0;  // the rectangle's size runs past the end
  Bytes odd = EnhancedMetafileBuilder(10, 10).Rectangle(0, 0, 5, 5).Build();
  odd[88 + 4] = 26;
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"only a header", header_only},
      {"no end record", no_end},
      {"a record past the end", overrun},
      {"a record of an odd size", odd},
      {"an empty frame", EnhancedMetafileBuilder(0, 10).Build()},
      {"a frame larger than the drawing limit", EnhancedMetafileBuilder(3000, 10).Build()},  // 8504 pixels wide
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMetafile picture;
    EXPECT_EQ(LoadMessage(picture, c.bytes), invalid);
    EXPECT_TRUE(picture.Empty());
  }
}

}  // namespace
}  // namespace quarno
