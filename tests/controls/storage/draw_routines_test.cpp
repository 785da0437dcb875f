#include "controls/storage/draw_routines.hpp"

#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"
#include "tests/support/qt_test_app.hpp"

namespace quarno {
namespace {

// A 4 x 2 strip of 8 x 8 cells, each filled with its own colour and a magenta
// (transparent) bottom-left pixel.
QImage Strip() {
  QImage strip(32, 16, QImage::Format_RGB32);
  for (int i = 0; i < 8; ++i) {
    const int x = (i % 4) * 8, y = (i / 4) * 8;
    for (int dy = 0; dy < 8; ++dy) {
      for (int dx = 0; dx < 8; ++dx) strip.setPixelColor(x + dx, y + dy, QColor(i * 30, 0, 0));
    }
    strip.setPixelColor(x, y + 7, QColor(255, 0, 255));
  }
  return strip;
}

TColor At(const QImage& image, int x, int y) { return FromQColor(image.pixelColor(x, y)); }

TEST(DrawRoutinesTest, CopyCellPicksTheCellByNumber) {
  const QImage strip = Strip();
  const QImage cell = CopyCell(strip, 4, 2, 6);
  ASSERT_EQ(cell.size(), QSize(8, 8));
  EXPECT_EQ(At(cell, 3, 3), RGB(180, 0, 0));
  EXPECT_EQ(TransparentColorOf(cell), clFuchsia);
  // Columns and rows below 1 count as 1, a negative index as 0.
  EXPECT_EQ(CopyCell(strip, 0, 0, -3).size(), QSize(32, 16));
  EXPECT_EQ(At(CopyCell(strip, 4, 2, -1), 3, 3), RGB(0, 0, 0));
  // A number past the last cell gives an empty cell, not foreign pixels.
  EXPECT_EQ(CopyCell(strip, 4, 2, 99).size(), QSize(8, 8));
}

TEST(DrawRoutinesTest, TransparentDrawingLeavesTheKeyColourOut) {
  ScopedGuiServices services;
  QImage target(20, 20, QImage::Format_RGB32);
  target.fill(Qt::white);
  QImage bitmap(4, 4, QImage::Format_RGB32);
  bitmap.fill(QColor(255, 0, 255));
  bitmap.setPixelColor(1, 1, Qt::blue);
  {
    TCanvas canvas(target);
    DrawTransparentBitmap(canvas, 2, 2, bitmap, clFuchsia);
    StretchTransparent(canvas, Rect(10, 10, 18, 18), bitmap, Rect(0, 0, 4, 4), clFuchsia);
  }
  EXPECT_EQ(At(target, 3, 3), clBlue);
  EXPECT_EQ(At(target, 2, 2), clWhite);
  EXPECT_EQ(At(target, 12, 12), clBlue);  // stretched twice: 12..13
  EXPECT_EQ(At(target, 13, 13), clBlue);
  EXPECT_EQ(At(target, 14, 14), clWhite);

  // Without a transparent colour black is drawn like any other.
  QImage dark(2, 2, QImage::Format_RGB32);
  dark.fill(Qt::black);
  {
    TCanvas canvas(target);
    DrawTransparentBitmap(canvas, 16, 2, dark, clNone);
  }
  EXPECT_EQ(At(target, 17, 3), clBlack);
}

TEST(DrawRoutinesTest, DisabledImageIsEmbossed) {
  ScopedGuiServices services;
  QImage target(10, 10, QImage::Format_RGB32);
  target.fill(ToQColor(clBtnFace));
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::green);  // the transparent colour
  image.setPixelColor(1, 1, Qt::black);
  {
    TCanvas canvas(target);
    DrawDisabledImage(canvas, 2, 2, image, clLime);
  }
  EXPECT_EQ(At(target, 3, 3), RGB(128, 128, 128));  // shadow in place
  EXPECT_EQ(At(target, 4, 4), clWhite);             // highlight one pixel down and right
  EXPECT_EQ(At(target, 2, 2), RGB(212, 208, 200));  // transparent: untouched
}

TEST(DrawRoutinesTest, SmallHelpers) {
  ScopedGuiServices services;
  EXPECT_EQ(PaletteColor(0x123456), 0x02123456);
  EXPECT_EQ(PaletteColorOf(clBtnFace), 0x02000000 | RGB(212, 208, 200));
  EXPECT_EQ(Max(3, -4), 3);
  EXPECT_EQ(RectWidth(Rect(5, 6, 15, 26)), 10);
  EXPECT_EQ(RectHeight(Rect(5, 6, 15, 26)), 20);
  InstallVxCursors();
  EXPECT_EQ(ScreenCursor(crVxHand).shape(), Qt::PointingHandCursor);
  EXPECT_EQ(ScreenCursor(crVxDrag).shape(), Qt::DragMoveCursor);
}

}  // namespace
}  // namespace quarno
