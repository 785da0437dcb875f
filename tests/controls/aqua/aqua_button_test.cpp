/*
 * Paints the gel button into an image and compares single pixels with worked-out colours, then
 * feeds it mouse events and checks its state, capture and clicks. The fixture's button has no
 * parent and a grey background, which makes each expected shade computable from grey 200 or blue
 * 217. Paint reflects the current state, so the tests press, move or disable first and paint
 * afterwards. The last tests cover where the background comes from and how properties pass as text
 * through the bridge.
 */
#include "controls/aqua/aqua_button.hpp"

#include <QFontInfo>
#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"
#include "platform/gui/property_bridge.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/mouse_events.hpp"
#include "tests/support/widget_pixels.hpp"

namespace quarno {
namespace {

using testing::PixelOf;

// A darker shade takes a rounded share off each channel: 6 % of 200 is 12, giving 188, and 60 % is
// 120, giving 80.
constexpr TColor kGrey = RGB(200, 200, 200);
// A lighter shade adds a share of the distance to 255. At 60 % a channel of 0 becomes 153, and 217
// gains 23 (22.8 rounded) to become 240.
constexpr TColor kBlue = RGB(0, 0, 217);  // $FF0000 darkened 15 %

class AquaButtonTest : public ::testing::Test {
 protected:
  AquaButtonTest() {
    // No parent: the background is BackgroundError.
    button.SetBackgroundError(kGrey);
  }
  ScopedGuiServices services;
  TQyAqua button;
};

struct Sample {
  int x, y;
  TColor color;
  const char* what;
};

// Takes the image by reference, so one painting serves the whole list, and uses EXPECT so that a
// wrong layer does not hide the results for the others.
void ExpectPixels(const QImage& image, std::initializer_list<Sample> samples) {
  for (const Sample& s : samples) {
    EXPECT_EQ(PixelOf(image, s.x, s.y), s.color) << s.what << " at " << s.x << "," << s.y;
  }
}

// Most samples lie in column 37, the middle of the 75 pixel width, away from the rounded corners.
// Reading down it crosses the layers, so a layer that is shifted or missing changes at least one
// sample.
TEST_F(AquaButtonTest, GelButtonLayersAtSamplePixels) {
  EXPECT_EQ(button.size(), QSize(75, 25));
  ExpectPixels(button.Paint(), {
      {0, 0, kGrey, "background outside the corners"},
      // Along the straight top and bottom edges, where each layer shows.
      {37, 24, RGB(188, 188, 188), "step 1: bg darker 6 %"},
      {37, 23, RGB(110, 110, 110), "step 2: bg darker 45 %"},
      {37, 22, RGB(80, 80, 80), "step 3: bg darker 60 %"},
      {37, 0, RGB(0, 0, 87), "step 4: b darker 60 %"},
      {37, 1, RGB(0, 0, 152), "step 5: b darker 30 %"},
      {37, 2, RGB(0, 0, 184), "step 6: b darker 15 %"},
      {37, 21, RGB(0, 0, 184), "step 6 below step 7"},
      {37, 3, RGB(115, 115, 234), "step 10 outline: b lighter 45 %"},
      {37, 5, RGB(153, 153, 240), "step 10 fill: b lighter 60 %"},
      {37, 7, RGB(76, 76, 228), "step 9: b lighter 30 %, a row below step 10"},
      {37, 8, RGB(38, 38, 223), "step 8: b lighter 15 %, ends at t + 2"},
      {37, 9, kBlue, "step 7: b between the two glosses"},
      {37, 10, kBlue, "step 7"},
      {37, 11, RGB(38, 38, 223), "step 11: b lighter 15 %, from h div 2"},
      {37, 12, RGB(76, 76, 228), "step 12: b lighter 30 %"},
      {37, 13, RGB(115, 115, 234), "step 13: b lighter 45 %"},
      {37, 16, RGB(153, 153, 240), "step 14: b lighter 60 %"},
      {37, 19, RGB(115, 115, 234), "step 13: b lighter 45 %"},
  });
}

// Pressing shifts the gloss down by two rows while the body stays. Row 3, where the outline began,
// falls back to plain blue, and the outline is now found at row 5.
TEST_F(AquaButtonTest, PressedOffsetMovesOnlyTheGloss) {
  testing::Press(button, QPoint(37, 12));
  // Asserted first, since the samples below mean nothing if the press was not taken.
  ASSERT_EQ(button.State(), TQyAqua::kPressed);
  ExpectPixels(button.Paint(), {
      {37, 0, RGB(0, 0, 87), "body does not move"},
      {37, 3, RGB(0, 0, 217), "step 7 shows where step 10 began"},
      {37, 5, RGB(115, 115, 234), "step 10 outline, two pixels lower"},
      {37, 6, RGB(115, 115, 234), "step 10 is two rows high now"},
      {37, 12, kBlue, "step 11 starts two rows lower"},
      {37, 13, RGB(38, 38, 223), "step 11"},
  });
}

// One button goes through the looks in turn, so the order matters: the shape is set back to
// bsButton before small corners are tried, and the hot state is left before disabling.
TEST_F(AquaButtonTest, OrbSmallCornersHotAndDisabledLooks) {
  button.SetButtonShape(TQyAqua::bsOrb);
  ExpectPixels(button.Paint(), {
      {0, 0, kGrey, "outside the ellipses"},
      {37, 24, RGB(170, 170, 170), "step 1 of the orb: bg darker 15 %"},
      {37, 5, RGB(153, 153, 240), "step 10 ellipse"},
  });
  button.SetButtonShape(TQyAqua::bsButton);
  button.SetSmallCorners(true);
  ExpectPixels(button.Paint(), {
      {4, 15, RGB(76, 76, 228), "small corners: step 12 starts at x 4"},
      {74, 12, RGB(188, 188, 188), "corner of 8: straight right edge of step 1"},
      {74, 24, kGrey, "corner of 8 leaves the corner pixel out"},
  });
  testing::Move(button, QPoint(37, 12));
  ASSERT_EQ(button.State(), TQyAqua::kHot);
  // Lightened twice: blue 217 first becomes (153, 153, 240), then the step 10 fill lightens that
  // by 60 % again, 153 + 61 = 214 and 240 + 9 = 249.
  ExpectPixels(button.Paint(), {{37, 5, RGB(214, 214, 249), "hot: b lighter 60 % first"}});
  testing::Leave(button);
  button.SetEnabled(false);
  // With grey 200 as the base, 60 % of the remaining 55 is 33, which gives 233.
  ExpectPixels(button.Paint(), {{37, 5, RGB(233, 233, 233), "disabled: b is bg"}});
}

// Each channel of the scheme is shaded on its own: 163 - 98 = 65, 249 - 149 = 100, 210 - 126 = 84.
TEST_F(AquaButtonTest, SchemeReplacesTheButtonColour) {
  button.SetCustomColor(aqua::ccPepermint);  // 163, 249, 210
  ExpectPixels(button.Paint(), {{37, 0, RGB(65, 100, 84), "b darker 60 %"}});
}

// The table is one continuous gesture, each row starting from the state the previous one left.
// State 1 is kPressed and 3 is kHot; while captured, dragging out shows 0 but keeps the capture,
// so coming back presses again.
TEST_F(AquaButtonTest, MouseStatesAndClickWhereverReleased) {
  int clicks = 0;
  button.OnClick = [&](QObject* sender) {
    EXPECT_EQ(sender, &button);
    ++clicks;
  };
  struct Step {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; the button is passed
    // in.
    void (*act)(QWidget&);
    int state;
    bool captured;
  } steps[] = {
      {"hover inside", [](QWidget& w) { testing::Move(w, {37, 12}); }, 3, false},
      {"hover in the corner", [](QWidget& w) { testing::Move(w, {1, 1}); }, 0, false},
      {"press outside the region", [](QWidget& w) { testing::Press(w, {1, 1}); }, 0, false},
      {"press inside", [](QWidget& w) { testing::Press(w, {37, 12}); }, 1, true},
      {"drag out", [](QWidget& w) { testing::Move(w, {37, 0}); }, 0, true},
      {"drag back", [](QWidget& w) { testing::Move(w, {37, 2}); }, 1, true},
      {"drag out again", [](QWidget& w) { testing::Move(w, {200, 40}); }, 0, true},
      {"release outside", [](QWidget& w) { testing::Release(w, {200, 40}); }, 0, false},
  };
  for (const Step& s : steps) {
    s.act(button);
    EXPECT_EQ(button.State(), s.state) << s.what;
    EXPECT_EQ(button.Captured(), s.captured) << s.what;
  }
  // One click from the whole table: the press in the corner gave none, and the release at (200,
  // 40) counts although it is outside the button.
  EXPECT_EQ(clicks, 1);

  testing::Press(button, {37, 12});
  testing::Leave(button);
  EXPECT_EQ(button.State(), 0);
  testing::Release(button, {37, 12});
  EXPECT_EQ(clicks, 1) << "leaving the control ends the capture";

  button.SetEnabled(false);
  testing::Move(button, {37, 12});
  testing::Press(button, {37, 12});
  testing::Release(button, {37, 12});
  EXPECT_EQ(button.State(), 0);
  EXPECT_EQ(clicks, 1);
}

// The parent's window colour wins over BackgroundError, which is used only when the sampler
// returns false.
TEST_F(AquaButtonTest, BackgroundFromTheParentOrBackgroundError) {
  QWidget parent;
  QPalette palette = parent.palette();
  palette.setColor(QPalette::Window, QColor(100, 150, 50));
  parent.setPalette(palette);
  TQyAqua child(&parent);
  child.SetBackgroundError(kGrey);
  EXPECT_EQ(PixelOf(child.Paint(), 0, 0), RGB(100, 150, 50));
  const AquaBackgroundSampler previous =
      SetAquaBackgroundSampler([](const QWidget&, TColor&) { return false; });
  EXPECT_EQ(PixelOf(child.Paint(), 0, 0), kGrey);
  // The sampler is shared by the buttons and not held by one of them, so it has to be put back for
  // later tests.
  SetAquaBackgroundSampler(previous);
}

// Each value is set as text and must read back as the same text, so names, booleans and numbers
// have one stored form.
TEST_F(AquaButtonTest, PublishedPropertiesThroughTheBridge) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {{"ButtonShape", "bsOrb"}, {"CustomColor", "ccRose"}, {"SmallCorners", "True"},
               {"Caption", "Extract"},   {"ButtonColor", "255"},    {"Enabled", "False"},
               {"ImageIndex", "3"},      {"CaptionMouseOver", "True"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SetPropertyText(button, c.name, c.text)) << c.name;
    std::string text;
    ASSERT_TRUE(GetPropertyText(button, c.name, text)) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
  EXPECT_FALSE(SetPropertyText(button, "CustomColor", "ccPlaid"));
  // A refused name leaves the last good value, ccRose from the table, in place.
  EXPECT_EQ(button.CustomColor(), aqua::ccRose);
  bool saw_font = WithPropertyObject(button, "Font", [](QObject& font) {
    EXPECT_TRUE(SetPropertyText(font, "Size", "12"));
  });
  EXPECT_TRUE(saw_font);
  EXPECT_EQ(button.Font().pointSize(), 12);
  // Setting the size changes only the size; the weight the font already had survives.
  EXPECT_TRUE(button.Font().bold());
  // A design font name is kept and drawn with the family that stands in for it.
  WithPropertyObject(button, "Font", [](QObject& font) {
    EXPECT_TRUE(SetPropertyText(font, "Name", "Tahoma"));
  });
  EXPECT_EQ(button.Font().family(), "Tahoma");
  EXPECT_EQ(QFontInfo(button.Font()).family(), QString::fromStdString(SubstituteFontName("Tahoma")));
}

}  // namespace
}  // namespace quarno
