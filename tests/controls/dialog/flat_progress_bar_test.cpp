/*
 * Checks the arithmetic and the painting of a progress bar made of separate blocks or, when
 * smooth, of one solid strip. The static functions turn a length and a per cent position into
 * block counts, and the widget tests confirm that resizing and painting follow the same numbers. A
 * block takes 9 pixels with its gap, and 3 more pixels go to the ends, so 147 pixels hold (147 -
 * 3) / 9 = 16 blocks. Painted results are read back pixel by pixel.
 */
#include "controls/dialog/flat_progress_bar.hpp"

#include <gtest/gtest.h>

#include "platform/gui/property_bridge.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/widget_pixels.hpp"

namespace quarno {
namespace {

using testing::PixelOf;
using testing::Rendered;

TEST(FlatProgressBar, BlockCountsAndFilledBlocks) {
  struct Case {
    int length, position, blocks, filled;
  } cases[] = {
      {147, 0, 16, 0},    {147, 50, 16, 8},  {147, 100, 16, 16}, {147, 3, 16, 0},
      {147, 25, 16, 4},   {147, 250, 16, 16}, {147, -5, 16, 0},
      // 40 % of 5 blocks is exactly 2; 10 % of 5 is a half, which goes to 0.
      {48, 40, 5, 2},     {48, 10, 5, 0},    {48, 30, 5, 2},
      // More blocks than per cents: the old per-block share was 0 there.
      {912, 50, 101, 50}, {912, 100, 101, 101}, {1803, 1, 200, 2},
  };
  // Positions outside 0 to 100 count as the nearer bound, and halves round to the even number: 30
  // % of 5 is 1.5 and gives 2, while 50 % of 101 is 50.5 and gives 50.
  for (const Case& c : cases) {
    EXPECT_EQ(TFlatProgressBar::BlockCount(c.length), c.blocks) << c.length;
    EXPECT_EQ(TFlatProgressBar::FilledBlocks(c.length, c.position), c.filled)
        << c.length << " at " << c.position;
  }
}

TEST(FlatProgressBar, LengthSnapsToWholeBlocks) {
  EXPECT_EQ(TFlatProgressBar::SnappedLength(147), 147);
  // 100 pixels hold ten whole blocks, so the length becomes 10 * 9 + 3 = 93. A length too short
  // for one block still gets one: 9 + 3 = 12.
  EXPECT_EQ(TFlatProgressBar::SnappedLength(100), 93);
  EXPECT_EQ(TFlatProgressBar::SnappedLength(5), 12);

  TFlatProgressBar bar;
  // Qt sends the resize event at once only to a visible widget, so the bar is shown before it is
  // resized.
  bar.show();
  EXPECT_EQ(bar.size(), QSize(147, 16));
  bar.resize(100, 16);
  EXPECT_EQ(bar.width(), 93);
  bar.SetOrientation(TFlatProgressBar::pbVertical);
  // Turning the bar swaps its width and height, and the snapped length of 93 is kept.
  EXPECT_EQ(bar.size(), QSize(16, 93));
  // A smooth bar has no blocks to fit, so the length of 100 stays.
  bar.SetSmooth(true);
  bar.resize(16, 100);
  EXPECT_EQ(bar.height(), 100);
}

TEST(FlatProgressBar, PaintsBorderBlocksAndSmoothBar) {
  TFlatProgressBar bar;
  bar.SetColor(clWhite);
  bar.SetPosition(50);
  bar.show();
  QImage image = Rendered(bar);
  EXPECT_EQ(PixelOf(image, 0, 0), 0x8396A0);
  EXPECT_EQ(PixelOf(image, 146, 15), 0x8396A0);
  EXPECT_EQ(PixelOf(image, 1, 5), clWhite);
  // Block 1 at 2..9, gap at 10, block 8 ends at 2 + 7*9 + 7 = 72.
  EXPECT_EQ(PixelOf(image, 2, 2), 0x996633);
  EXPECT_EQ(PixelOf(image, 9, 13), 0x996633);
  EXPECT_EQ(PixelOf(image, 10, 5), clWhite);
  EXPECT_EQ(PixelOf(image, 72, 5), 0x996633);
  // Block 9 would start at 2 + 8 * 9 = 74; at half of 16 blocks it is still empty.
  EXPECT_EQ(PixelOf(image, 74, 5), clWhite);
  EXPECT_EQ(PixelOf(image, 5, 14), clWhite);

  bar.SetSmooth(true);
  bar.SetPosition(100);
  image = Rendered(bar);
  // Column 10 was a gap between blocks above and is now filled.
  EXPECT_EQ(PixelOf(image, 10, 5), 0x996633);
  EXPECT_EQ(PixelOf(image, 146, 5), 0x996633);

  bar.SetOrientation(TFlatProgressBar::pbVertical);
  bar.SetPosition(50);
  image = Rendered(bar);
  // Vertical: filled from the bottom up to 147 - 2 - 143 / 2 = 74.
  EXPECT_EQ(PixelOf(image, 5, 144), 0x996633);
  EXPECT_EQ(PixelOf(image, 5, 74), 0x996633);
  EXPECT_EQ(PixelOf(image, 5, 73), clWhite);
}

TEST(FlatProgressBar, AdvancedColoursDeriveTheBorderFromTheColour) {
  TFlatProgressBar bar;
  bar.SetColor(RGB(255, 0, 0));
  bar.SetUseAdvColors(true);
  EXPECT_TRUE(bar.ParentColor());
  // UseAdvColors has switched ParentColor on, so it is switched off and the red set again to give
  // the border a known base.
  bar.SetParentColor(false);
  bar.SetColor(RGB(255, 0, 0));
  bar.SetAdvColorBorder(50);
  bar.SetAdvColorBorder(40);  // L 120 + 10 - 40 = 90
  // At full saturation L 90 of 240 gives a top channel of 2 * 90 / 240 = 0.75, and 0.75 * 255 is
  // 191.
  EXPECT_EQ(bar.ColorBorder(), RGB(191, 0, 0));
  bar.SetAdvColorBorder(0);  // no change of the border
  EXPECT_EQ(bar.ColorBorder(), RGB(191, 0, 0));
}

TEST(FlatProgressBar, PropertiesGoThroughTheBridge) {
  TFlatProgressBar bar;
  EXPECT_TRUE(SetPropertyText(bar, "Orientation", "pbVertical"));
  EXPECT_EQ(bar.Orientation(), TFlatProgressBar::pbVertical);
  EXPECT_TRUE(SetPropertyText(bar, "Position", "40"));
  std::string text;
  ASSERT_TRUE(GetPropertyText(bar, "Position", text));
  EXPECT_EQ(text, "40");
  // A stored value that does not parse leaves the property as it was.
  EXPECT_FALSE(SetPropertyText(bar, "Orientation", "pbDiagonal"));
  EXPECT_FALSE(SetPropertyText(bar, "Smooth", "maybe"));
  EXPECT_EQ(bar.Orientation(), TFlatProgressBar::pbVertical);
}

}  // namespace
}  // namespace quarno
