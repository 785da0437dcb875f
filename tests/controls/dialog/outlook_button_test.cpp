/*
 * Checks a picture button: its border and background under the pointer, its pressed and down
 * states, its size presets, its menu and its hit test on the picture. The fixture gives it an 8 x
 * 8 picture in a 30 x 30 face, so the picture covers 11 to 18 both ways at rest and 12 to 19 when
 * pressed. Mouse events drive the state and Paint returns the image to inspect. Borders are
 * compared with what the canvas draws for the same edge, not with fixed colours.
 */
#include "controls/dialog/outlook_button.hpp"

#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"
#include "platform/gui/property_bridge.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/mouse_events.hpp"
#include "tests/support/widget_pixels.hpp"

namespace quarno {
namespace {

using testing::PixelOf;

// An 8 x 8 red picture whose bottom-left pixel (its transparent colour) is white.
QImage RedSquare() {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::red);
  image.setPixelColor(0, 7, Qt::white);
  return image;
}

// What the canvas draws for an edge round a w x h rectangle, at one pixel.
TColor EdgePixel(unsigned edge, int w, int h, int x, int y) {
  QImage image(w, h, QImage::Format_RGB32);
  // Magenta marks the pixels that the edge leaves alone, so they do not pass for a border colour.
  image.fill(Qt::magenta);
  {
    // The canvas lives in its own block so that it is finished with the image before the pixel is
    // read.
    TCanvas canvas(image);
    TRect r = Rect(0, 0, w, h);
    canvas.DrawEdge(r, edge, BF_RECT);
  }
  return PixelOf(image, x, y);
}

class OutlookButtonTest : public ::testing::Test {
 protected:
  OutlookButtonTest() {
    button.SetStyle(TOutlookBtn::btnsOutlook);
    button.SetColor(RGB(0xCF, 0xCF, 0xFF));
    button.SetBitmap(RedSquare());
  }
  ScopedGuiServices services;
  TOutlookBtn button;
};

TEST_F(OutlookButtonTest, OutlookStyleShowsItsBorderOnlyUnderThePointer) {
  EXPECT_EQ(button.size(), QSize(30, 30));
  QImage image = button.Paint();
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "no border, no background";
  EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);
  // The centred picture starts at (30 - 8) / 2 = 11.
  EXPECT_EQ(image.pixelColor(11, 11), QColor(Qt::red));

  testing::Enter(button, {15, 15});
  image = button.Paint();
  EXPECT_EQ(PixelOf(image, 5, 5), RGB(0xCF, 0xCF, 0xFF));
  EXPECT_EQ(PixelOf(image, 0, 0), EdgePixel(BDR_RAISEDOUTER, 30, 30, 0, 0));
  EXPECT_EQ(PixelOf(image, 29, 29), EdgePixel(BDR_RAISEDOUTER, 30, 30, 29, 29));

  testing::Press(button, {15, 15});
  ASSERT_TRUE(button.Pressed());
  image = button.Paint();
  // Hovering draws a raised outer edge, and pressing replaces it with a sunken inner one.
  EXPECT_EQ(PixelOf(image, 0, 0), EdgePixel(BDR_SUNKENINNER, 30, 30, 0, 0));
  EXPECT_NE(PixelOf(image, 11, 11), clRed) << "the picture moved one pixel";
  EXPECT_EQ(PixelOf(image, 19, 19), clRed);
  // The picture's bottom left pixel now lies at 12, 19; it is transparent, so the button colour
  // shows through.
  EXPECT_EQ(PixelOf(image, 12, 19), RGB(0xCF, 0xCF, 0xFF)) << "transparent corner";
}

TEST_F(OutlookButtonTest, DownKeepsThePressedLookAsItIs) {
  int clicks = 0;
  button.OnClick = [&](QObject*) { ++clicks; };
  // While Down is set, mouse presses leave Pressed alone but the click is still reported.
  // SetDownButton changes Pressed directly, and a later click does not undo it.
  button.SetDown(true);
  testing::Press(button, {15, 15});
  EXPECT_FALSE(button.Pressed());
  testing::Release(button, {15, 15});
  EXPECT_FALSE(button.Pressed());
  EXPECT_EQ(clicks, 1);
  button.SetDownButton(true);
  EXPECT_TRUE(button.Pressed());
  testing::Click(button, {15, 15});
  EXPECT_TRUE(button.Pressed());
}

TEST_F(OutlookButtonTest, FormatStylePresets) {
  struct Case {
    TOutlookBtn::FStyle format;
    QSize size;
    TOutlookBtn::BStyle style;
    bool down, down_arrow;
    TColor color;
  } cases[] = {
      {TOutlookBtn::fsDialog, {86, 67}, TOutlookBtn::btnsOutlook, true, false, clGray},
      {TOutlookBtn::fsItem, {78, 64}, TOutlookBtn::btnsOutlook, false, false, clGray},
      {TOutlookBtn::fsTitle, {30, 21}, TOutlookBtn::btnsOutlook, false, true, clGray},
      {TOutlookBtn::fsItemGroup, {30, 22}, TOutlookBtn::btnsCorel, false, false, clBtnFace},
  };
  for (const Case& c : cases) {
    TOutlookBtn preset;
    // Checked is set first because a preset has to clear it; on a fresh button the last check
    // would prove nothing.
    preset.SetChecked(true);
    preset.SetFormatStyle(c.format);
    EXPECT_EQ(preset.size(), c.size) << c.format;
    EXPECT_EQ(preset.Style(), c.style) << c.format;
    EXPECT_EQ(preset.Down(), c.down) << c.format;
    EXPECT_EQ(preset.DownArrow(), c.down_arrow) << c.format;
    EXPECT_EQ(preset.Color(), c.color) << c.format;
    EXPECT_FALSE(preset.Checked()) << c.format;
  }
}

TEST_F(OutlookButtonTest, DropdownMenuOpensInsteadOfTheClick) {
  QMenu menu;
  menu.addAction("My Documents");
  int clicks = 0;
  button.OnClick = [&](QObject*) { ++clicks; };
  button.SetDropdownMenu(&menu);
  testing::Click(button, {15, 15});
  // The menu is already visible when the click returns, so opening it does not block, and OnClick
  // is not called.
  EXPECT_TRUE(menu.isVisible());
  EXPECT_EQ(clicks, 0);
  // Hidden again, so that the last check can only see a menu opened by the second press.
  menu.hide();
  testing::Press(button, {15, 15});
  testing::Release(button, {60, 60});
  EXPECT_FALSE(menu.isVisible()) << "a release outside is no click";
}

TEST_F(OutlookButtonTest, CorelStyleHoversOnlyOverThePicture) {
  button.SetStyle(TOutlookBtn::btnsCorel);
  testing::Move(button, {3, 3});
  EXPECT_FALSE(button.Hovering());
  // This point is pixel 2, 2 of the picture, which is red. The first point lies outside the
  // picture, and the third falls on its pixel 0, 7, which is transparent and does not count.
  testing::Move(button, {13, 13});
  EXPECT_TRUE(button.Hovering());
  testing::Move(button, {11, 18});  // the picture's transparent corner
  EXPECT_FALSE(button.Hovering());
  // Setting the preset by name applies it at once, size included.
  ASSERT_TRUE(SetPropertyText(button, "FormatStyle", "fsDialog"));
  EXPECT_EQ(button.size(), QSize(86, 67));
  EXPECT_FALSE(SetPropertyText(button, "Style", "btnsRound"));
}

}  // namespace
}  // namespace quarno
