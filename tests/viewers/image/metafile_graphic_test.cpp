// Metafiles of both kinds: sizes from their frames, colours of filled shapes,
// and files that cannot be played refused with the library's text.
#include "viewers/image/metafile_graphic.hpp"

#include <gtest/gtest.h>

#include "tests/support/enhanced_metafile_builder.hpp"
#include "tests/viewers/image/load_helpers.hpp"

namespace quarno {
namespace {

using test::Bytes;
using test::EnhancedMetafileBuilder;
using test::LoadMessage;
using test::PutLe;

// A metafile of records, behind a placeable header whose frame is width x
// height units at `inch` units per inch.
class MetafileBuilder {
 public:
  MetafileBuilder(int width, int height, int inch) : width_(width), height_(height), inch_(inch) {}

  MetafileBuilder& Record(std::uint16_t function, std::initializer_list<std::int32_t> words) {
    PutLe(records_, 3 + words.size(), 4);
    PutLe(records_, function, 2);
    for (std::int32_t w : words) PutLe(records_, static_cast<std::uint16_t>(w), 2);
    ++objects_;
    return *this;
  }
  // A solid brush of colour 0x00BBGGRR, selected at once (object `index`).
  MetafileBuilder& Brush(std::uint32_t color, int index) {
    Record(0x02FC, {0, static_cast<std::int32_t>(color & 0xFFFF), static_cast<std::int32_t>(color >> 16), 0});
    return Record(0x012D, {index});
  }
  MetafileBuilder& Rectangle(int left, int top, int right, int bottom) {
    return Record(0x041B, {bottom, right, top, left});
  }
  MetafileBuilder& Ellipse(int left, int top, int right, int bottom) {
    return Record(0x0418, {bottom, right, top, left});
  }

  Bytes Build() const {
    Bytes placeable;
    PutLe(placeable, 0x9AC6CDD7u, 4);
    PutLe(placeable, 0, 2);
    for (int v : {0, 0, width_, height_}) PutLe(placeable, static_cast<std::uint16_t>(v), 2);
    PutLe(placeable, static_cast<std::uint16_t>(inch_), 2);
    PutLe(placeable, 0, 4);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) sum ^= static_cast<std::uint16_t>(placeable[i] | placeable[i + 1] << 8);
    PutLe(placeable, sum, 2);
    Bytes body = records_;
    PutLe(body, 3, 4);  // end of file
    PutLe(body, 0, 2);
    Bytes header;
    PutLe(header, 1, 2);  // in memory
    PutLe(header, 9, 2);
    PutLe(header, 0x0300, 2);
    PutLe(header, (18 + body.size()) / 2, 4);
    PutLe(header, objects_, 2);
    PutLe(header, 8, 4);
    PutLe(header, 0, 2);
    Bytes file = placeable;
    test::Append(file, header);
    test::Append(file, body);
    return file;
  }

 private:
  int width_, height_, inch_;
  Bytes records_;
  int objects_ = 0;
};

MetafileBuilder TwoHalves() {
  MetafileBuilder m(200, 100, 144);  // 200 / 144 inches wide: 100 x 50 at 72 dots per inch
  m.Record(0x020B, {0, 0}).Record(0x020C, {100, 200});  // window origin and extent
  m.Record(0x02FA, {5, 0, 0, 0, 0});                    // a null pen: no outlines
  m.Record(0x012D, {0});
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMetafile picture;
    EXPECT_EQ(LoadMessage(picture, c.bytes), c.message);
    EXPECT_TRUE(picture.Empty());
  }
  TMetafile picture;
  EXPECT_EQ(LoadMessage(picture, lying_header), "");
  EXPECT_EQ(picture.ToQImage().pixel(50, 25) & 0xFFFFFF, 0x00FF00u);
}

TEST(EnhancedMetafile, ShapesAreDrawnAtTheFramesSizeInTheirBrushesColours) {
  EnhancedMetafileBuilder m(20, 10);  // 200 x 100 pixels of the reference device
  m.NoPen();
  m.Brush(0x0000FF, 1).Rectangle(0, 0, 100, 100);  // red square on the left
  m.Brush(0xFF0000, 2).Ellipse(100, 0, 200, 100);  // blue disc on the right
  TMetafile picture;
  ASSERT_EQ(LoadMessage(picture, m.Build()), "");
  const QImage image = picture.ToQImage();
  EXPECT_EQ(image.width(), 200);
  EXPECT_EQ(image.height(), 100);
  EXPECT_EQ(image.pixel(50, 50) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.pixel(150, 50) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image.pixel(198, 2) & 0xFFFFFF, 0xFFFFFFu);  // outside the disc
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
      {"a frame larger than the drawing limit", EnhancedMetafileBuilder(1000, 10).Build()},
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
