// Shared font records, variants made once, the distance array's growth, the
// nesting of drawing, and cells of at least one pixel.
#include <QImage>
#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"
#include "tests/support/qt_test_app.hpp"
#include "viewers/text/text_drawer.hpp"

namespace quarno {
namespace {

// Builds the font that the drawer tests share; some pass their own size. The tests then look at
// the drawer from outside: the reference count and creation counter of its font records, the
// length of its distance array, its drawing state, its cell size, and the pixels it leaves in an
// image. Each installs its GUI services first, so these outlive the drawers declared after them.
TFont EditorFont(int size = 10) {
  TFont font;
  font.Name = "Courier New";
  font.Size = size;
  return font;
}

TEST(TextDrawer, EqualFontsShareOneRecordAndVariantsAreMadeOnce) {
  ScopedGuiServices fixed;
  const TFont font = EditorFont(11);
  // Held by pointer so it can be released before the second drawer, to see the count fall from 2
  // to 1.
  auto first = std::make_unique<TheTextDrawer>(fsBold, &font);
  TheTextDrawer second(fsBold, &font);
  TheFontsInfo* info = first->FontStock().FontsInfo();
  EXPECT_EQ(info, second.FontStock().FontsInfo());
  EXPECT_EQ(info->ref_count, 2);
  for (TFontStyles s : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) second.SetStyle(s);
  // The first pass may create variants; the second asks for the same styles and must leave this
  // counter unchanged.
  const int made = TheFontStock::FontsCreated();
  for (TFontStyles s : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) second.SetStyle(s);
  EXPECT_EQ(TheFontStock::FontsCreated(), made);
  first.reset();
  EXPECT_EQ(info->ref_count, 1);
  // The record must stay usable for the remaining drawer after the other user is gone.
  second.SetStyle(fsItalic);
  EXPECT_TRUE(info->font_data[fsItalic].font);
}

TEST(TextDrawer, DistanceArrayGrowsInStepsOf64) {
  ScopedGuiServices fixed;
  const TFont font = EditorFont();
  EXPECT_EQ([&] {
    TheTextDrawer fresh(0, &font);
    fresh.ExtTextOut(0, 0, true, {0, 0, 10, 10}, "x");
    return fresh.DistanceArrayLength();
  }(), 64);
  TheTextDrawer drawer(0, &font);
  // One drawer takes all three lengths. Exactly 64 characters already need 128 entries, 100 still
  // fit in them, and 130 need 192.
  const std::pair<int, int> steps[] = {{64, 128}, {100, 128}, {130, 192}};
  for (auto [length, entries] : steps) {
    drawer.ExtTextOut(0, 0, true, {0, 0, 10, 10}, QString(length, u'x'));
    EXPECT_EQ(drawer.DistanceArrayLength(), entries) << length;
  }
  drawer.SetBaseStyle(fsBold);  // the cell may change: the array goes
  EXPECT_EQ(drawer.DistanceArrayLength(), 0);
}

TEST(TextDrawer, DrawingNestsOnOnePainterOnly) {
  ScopedGuiServices fixed;
  const TFont font = EditorFont();
  TheTextDrawer drawer(0, &font);
  QImage image(40, 20, QImage::Format_RGB32);
  QImage other(40, 20, QImage::Format_RGB32);
  QPainter painter(&image), other_painter(&other);
  drawer.BeginDrawing(&painter);
  drawer.BeginDrawing(&painter);
  // The refused call must not disturb the nesting: two EndDrawing calls are still needed
  // afterwards.
  EXPECT_THROW(drawer.BeginDrawing(&other_painter), EheTextDrawerException);
  drawer.EndDrawing();
  EXPECT_TRUE(drawer.Drawing());
  drawer.EndDrawing();
  EXPECT_FALSE(drawer.Drawing());
  EXPECT_THROW(drawer.EndDrawing(), EheTextDrawerException);
  EXPECT_THROW(TheTextDrawer(0, nullptr), EheTextDrawerException);
}

TEST(TextDrawer, CellIsAtLeastOnePixelWithoutMeasurableFonts) {
  // Every measurement is zero, which would give an empty cell without the lower limit.
  ScopedGuiServices none(GuiServices{.text = std::make_shared<FixedTextMeasurer>(0, 0, 0)});
  const TFont font = EditorFont(13);
  TheTextDrawer drawer(fsBold, &font);
  EXPECT_EQ(drawer.GetCharWidth(), 1);
  EXPECT_EQ(drawer.GetCharHeight(), 1);
}

TEST(TextDrawer, OpaqueTextFillsItsClipWithTheBackground) {
  ScopedGuiServices fixed;
  const TFont font = EditorFont();
  TheTextDrawer drawer(0, &font);
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The inner scope ends the painter before the pixels are read.
    QPainter painter(&image);
    drawer.BeginDrawing(&painter);
    drawer.SetBackColor(clBlue);
    // Blanks leave only the background visible. The clip's right edge is exclusive, so columns 5
    // to 14 turn blue while 4 and 15 stay white.
    drawer.ExtTextOut(0, 0, true, {5, 0, 15, 10}, "  ");
    drawer.EndDrawing();
  }
  EXPECT_EQ(image.pixelColor(4, 5), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(14, 9), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(15, 5), QColor(Qt::white));
}

}  // namespace
}  // namespace quarno
