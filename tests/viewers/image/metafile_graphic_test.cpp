// Windows metafiles drawn by libwmf: sizes from the placeable frame, colours
// of filled shapes, and files it cannot play refused with the library's text.
#include "viewers/image/metafile_graphic.hpp"

#include <gtest/gtest.h>

#include "tests/viewers/image/load_helpers.hpp"

namespace quarno {
namespace {

using test::Bytes;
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

TEST(Metafile, WhatCannotBePlayedIsRefusedWithTheLibrarysText) {
  const std::string invalid = "Cannot load image. Invalid or unexpected WMF image format.";
  Bytes enhanced = {1, 0, 0, 0};
  enhanced.resize(88, 0);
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
      {"enhanced", enhanced, TMetafile::kCannotShowEnhanced},
      {"cut short", cut, invalid},
      {"larger than the drawing limit", huge, invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMetafile picture;
    EXPECT_EQ(LoadMessage(picture, c.bytes), c.message);
    EXPECT_TRUE(picture.Empty());
  }
}

}  // namespace
}  // namespace quarno
