/*
 * Checks the check box and the radio button by painted pixels, by mouse, keyboard and focus
 * events, and by property text. The widgets are never shown: events are sent to them directly and
 * Paint returns an image at once. Focus matters to both controls, since it lights the check box
 * and lets the space bar work, while a radio button is checked by receiving it. Radio buttons also
 * act on their siblings, so those tests follow several buttons under one parent.
 */
#include <QFocusEvent>
#include <gtest/gtest.h>

#include "controls/aqua/aqua_check_box.hpp"
#include "controls/aqua/aqua_radio_button.hpp"
#include "platform/gui/gui_environment.hpp"
#include "platform/gui/property_bridge.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/mouse_events.hpp"
#include "tests/support/widget_pixels.hpp"

namespace quarno {
namespace {

using testing::PixelOf;

// Sends the event straight to the widget, which handles it before the call returns. No active
// window is needed, and Qt's own idea of the focus widget does not change, so a FocusOut must be
// sent by hand as well.
void Focus(QWidget& w, QEvent::Type type, Qt::FocusReason reason = Qt::TabFocusReason) {
  QFocusEvent event(type, reason);
  QApplication::sendEvent(&w, &event);
}

class AquaCheckTest : public ::testing::Test {
 protected:
  ScopedGuiServices services;
};

// Width follows a resize but height does not: asking for 120 by 30 gives 120 by 17. A radio button
// starts outside the tab order because it starts unchecked.
TEST_F(AquaCheckTest, SizeDefaultsAndFixedHeight) {
  TQyAquaCheckBox box;
  TQyAquaRadioButton radio;
  EXPECT_EQ(box.size(), QSize(97, 17));
  EXPECT_EQ(box.Caption(), "AquaCheckBox");
  EXPECT_EQ(radio.Caption(), "AquaRadioButton");
  EXPECT_EQ(box.CustomColor(), aqua::ccPaleBlue);
  EXPECT_TRUE(box.TabStop());
  EXPECT_FALSE(radio.TabStop());
  box.resize(120, 30);
  EXPECT_EQ(box.size(), QSize(120, 17));
}

TEST_F(AquaCheckTest, SquareTickAndDotAtSamplePixels) {
  TQyAquaCheckBox box;
  box.SetBackgroundError(RGB(200, 200, 200));
  // Without a caption no text is drawn, so the pixel at x = 30 can be expected to be plain
  // background.
  box.SetCaption("");
  const QImage unchecked = box.Paint();
  // Pale blue base: the square's top edge is b darker 60 % along x = 8.
  EXPECT_EQ(PixelOf(unchecked, 8, 0), Shade(RGB(114, 156, 252), kDarker60));
  EXPECT_EQ(PixelOf(unchecked, 8, 16), Shade(RGB(200, 200, 200), kDarker6));
  EXPECT_EQ(PixelOf(unchecked, 30, 8), RGB(200, 200, 200));
  // This pixel lies on the tick's path, so it has to be other than black now for the black after
  // checking to mean anything.
  EXPECT_NE(PixelOf(unchecked, 6, 8), clBlack);

  box.SetChecked(true);
  const QImage checked = box.Paint();
  struct {
    int x, y;
  } tick[] = {{6, 8}, {14, 3}, {16, 0}};  // (16, 0): past the rounded corner
  for (auto p : tick) EXPECT_EQ(PixelOf(checked, p.x, p.y), clBlack) << p.x << "," << p.y;
  EXPECT_EQ(PixelOf(checked, 30, 8), RGB(200, 200, 200));
  EXPECT_NE(PixelOf(checked, 3, 12), clBlack);

  // Focus lights the square as the pointer does: b lighter 60 % first.
  Focus(box, QEvent::FocusIn);
  // The hot colour is the base here, and the edge is then darkened from it, so both shades apply
  // one after the other.
  EXPECT_EQ(PixelOf(box.Paint(), 8, 0),
            Shade(AquaBaseColor(0xFF0000, aqua::ccPaleBlue, true), kDarker60));
  box.SetEnabled(false);
  EXPECT_EQ(PixelOf(box.Paint(), 8, 0), Shade(RGB(200, 200, 200), kDarker60))
      << "disabled: drawn in background shades";

  const std::vector<TPoint> points = TQyAquaCheckBox::TickPoints(17);
  // For a size of 17 the tick's long arm ends at x = 19 and above y = 0, beyond the square, which
  // is why (16, 0) is black in the checked image.
  const std::vector<TPoint> expected = {{8, 12}, {19, -2}, {19, -4}, {8, 8}, {4, 4}, {4, 6}};
  ASSERT_EQ(points.size(), expected.size());
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i].X, expected[i].X);
    EXPECT_EQ(points[i].Y, expected[i].Y);
  }

  TQyAquaRadioButton radio;
  radio.SetCaption("");
  radio.SetChecked(true);
  const QImage dot = radio.Paint();
  EXPECT_EQ(PixelOf(dot, 8, 8), clBlack);
  EXPECT_EQ(PixelOf(dot, 5, 8), clBlack);
  EXPECT_NE(PixelOf(dot, 11, 8), clBlack);
  EXPECT_NE(PixelOf(dot, 8, 3), clBlack);
}

// The steps share one box and depend on each other: the mouse press gives it the focus that the
// space bar needs afterwards.
TEST_F(AquaCheckTest, CheckBoxMouseClicksAndSpaceToggles) {
  TQyAquaCheckBox box;
  int clicks = 0;
  box.OnClick = [&](QObject*) { ++clicks; };
  testing::Press(box, {8, 8});
  EXPECT_EQ(box.State(), TQyAquaCheckBox::kPressed);
  EXPECT_TRUE(box.Focused());
  testing::Release(box, {8, 8});
  EXPECT_TRUE(box.Checked());
  EXPECT_EQ(clicks, 1);

  testing::Key(box, QEvent::KeyPress, Qt::Key_Space, " ");
  // The space bar works in two halves: pressing captures, and only the release toggles and lets
  // go.
  EXPECT_TRUE(box.Captured());
  testing::Key(box, QEvent::KeyRelease, Qt::Key_Space, " ");
  EXPECT_FALSE(box.Checked());
  EXPECT_FALSE(box.Captured());
  EXPECT_EQ(clicks, 1) << "the space bar fires no click";

  testing::Key(box, QEvent::KeyPress, Qt::Key_Space, " ", Qt::ShiftModifier);
  testing::Key(box, QEvent::KeyRelease, Qt::Key_Space, " ", Qt::ShiftModifier);
  EXPECT_FALSE(box.Checked()) << "shift+space is not a toggle";

  Focus(box, QEvent::FocusOut);
  EXPECT_FALSE(box.Focused());
  // The box is unchecked and without focus here, so a toggle would show as checked.
  testing::TypeKey(box, Qt::Key_Space, " ");
  EXPECT_FALSE(box.Checked()) << "space only toggles a focused box";

  box.SetEnabled(false);
  testing::Press(box, {8, 8});
  EXPECT_EQ(box.State(), 0);
  testing::Release(box, {8, 8});
  EXPECT_FALSE(box.Checked());
  EXPECT_EQ(clicks, 1);
}

// Checking one button unchecks the others under the same parent and moves the tab stop to it; the
// button on other_panel is not touched.
TEST_F(AquaCheckTest, RadioButtonsAreExclusivePerParent) {
  QWidget panel, other_panel;
  TQyAquaRadioButton a(&panel), b(&panel), c(&panel), elsewhere(&other_panel);
  elsewhere.SetChecked(true);
  a.SetChecked(true);
  b.SetChecked(true);
  EXPECT_FALSE(a.Checked());
  EXPECT_TRUE(b.Checked());
  EXPECT_TRUE(b.TabStop());
  EXPECT_FALSE(a.TabStop());
  EXPECT_TRUE(elsewhere.Checked());

  int clicks = 0;
  c.OnClick = [&](QObject*) { ++clicks; };
  testing::Click(c, {8, 8});
  EXPECT_TRUE(c.Checked());
  EXPECT_FALSE(b.Checked());
  EXPECT_EQ(clicks, 1);

  // c is checked at this point, so the focus event has to check a and uncheck c at the same time.
  Focus(a, QEvent::FocusIn);
  EXPECT_TRUE(a.Checked()) << "tabbing into a radio button checks it";
  EXPECT_FALSE(c.Checked());
  EXPECT_TRUE(a.Focused());

  a.SetEnabled(false);
  Focus(a, QEvent::FocusOut);
  Focus(b, QEvent::FocusIn);
  b.SetEnabled(false);
  Focus(b, QEvent::FocusOut);
  // b has to be unchecked before the last focus event, or a state left from the earlier one could
  // pass for a new check.
  b.SetChecked(false);
  Focus(b, QEvent::FocusIn);
  EXPECT_FALSE(b.Checked()) << "a disabled radio button is not checked by the focus";
}

TEST_F(AquaCheckTest, StoredPropertiesRoundTrip) {
  TQyAquaCheckBox box;
  ASSERT_TRUE(SetPropertyText(box, "Checked", "True"));
  EXPECT_TRUE(box.Checked());
  std::string text;
  ASSERT_TRUE(GetPropertyText(box, "CustomColor", text));
  EXPECT_EQ(text, "ccPaleBlue");
  // Text that is not a boolean is refused, and the box keeps the True set above.
  EXPECT_FALSE(SetPropertyText(box, "Checked", "Ja"));
  EXPECT_TRUE(box.Checked());
}

}  // namespace
}  // namespace quarno
