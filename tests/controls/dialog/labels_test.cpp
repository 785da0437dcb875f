/*
 * Checks two label controls: how the first turns its properties into text drawing flags, sizes
 * itself and fills its background, and how the second changes colour under the pointer and opens
 * its link. Sizes are exact because the fixture's services measure text with fixed character and
 * line sizes. The link tests replace the shared opener with one that records the URL, so a click
 * is observed without starting a browser.
 */
#include <gtest/gtest.h>

#include "controls/dialog/enhanced_label.hpp"
#include "controls/dialog/hyper_label.hpp"
#include "platform/gui/canvas.hpp"
#include "platform/gui/gui_environment.hpp"
#include "platform/gui/property_bridge.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/mouse_events.hpp"

namespace quarno {
namespace {

class LabelsTest : public ::testing::Test {
 protected:
  ScopedGuiServices services;  // 6-pixel characters, 13-pixel lines
};

TEST_F(LabelsTest, DrawTextFlagsFollowTheProperties) {
  struct Case {
    // The five inputs are independent; flags is the exact combination expected, so an extra flag
    // fails a case just as a missing one does.
    TLabel95::TEllipsesStyle ellipses;
    TLabel95::TVerticalAlignment vertical;
    TCustomLabel::TAlignment alignment;
    bool word_wrap, accel;
    unsigned flags;
  } cases[] = {
      {TLabel95::esNone, TLabel95::vaTop, TCustomLabel::taLeftJustify, false, true,
       DT_EXPANDTABS},
      {TLabel95::esEnd, TLabel95::vaTop, TCustomLabel::taRightJustify, false, false,
       DT_EXPANDTABS | DT_RIGHT | DT_NOPREFIX | DT_END_ELLIPSIS},
      {TLabel95::esPath, TLabel95::vaBottom, TCustomLabel::taCenter, false, true,
       DT_EXPANDTABS | DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_PATH_ELLIPSIS},
      // Centred vertically, a word-wrapping label still draws one line.
      {TLabel95::esNone, TLabel95::vaCenter, TCustomLabel::taLeftJustify, true, true,
       DT_EXPANDTABS | DT_WORDBREAK | DT_VCENTER | DT_SINGLELINE},
  };
  for (const Case& c : cases) {
    TLabel95 label;
    // A new label per case keeps the AutoSize check honest: an ellipsis style in one case cannot
    // affect the next.
    label.SetShowEllipses(c.ellipses);
    label.SetVerticalAlignment(c.vertical);
    label.SetAlignment(c.alignment);
    label.SetWordWrap(c.word_wrap);
    label.SetShowAccelChar(c.accel);
    EXPECT_EQ(label.DrawTextFlags(), c.flags);
    // An ellipsis needs a fixed width: it switches AutoSize off.
    EXPECT_EQ(label.AutoSize(), c.ellipses == TLabel95::esNone);
  }
}

TEST_F(LabelsTest, AutoSizeKeepsOneLineForAnEmptyCaption) {
  TLabel95 label;
  label.SetCaption("Archive:");
  // Eight characters of 6 pixels make 48, on a single line of 13.
  EXPECT_EQ(label.size(), QSize(8 * 6, 13));
  label.SetCaption("");
  EXPECT_EQ(label.size(), QSize(6, 13));
  label.SetCaption("&");
  EXPECT_EQ(label.size(), QSize(6, 13)) << "a lone accelerator mark shows nothing";
}

TEST_F(LabelsTest, BackgroundUnlessTransparent) {
  TLabel95 label;
  // With AutoSize off, the size given next stands and the pixel read at 39, 12 is the bottom right
  // corner.
  label.SetAutoSize(false);
  label.resize(40, 13);
  label.SetColor(RGB(1, 2, 3));
  EXPECT_EQ(label.Paint().pixelColor(39, 12), QColor(1, 2, 3));
  label.SetTransparent(true);
  // Alpha 0 shows that the background was left unpainted, not painted in some matching colour.
  EXPECT_EQ(label.Paint().pixelColor(39, 12).alpha(), 0);
}

// Swaps the opener for a recorder while a test runs and gives the label a caption and a URL. The
// recorder captures this fixture, so the destructor has to put the previous opener back; otherwise
// a later click would call into a destroyed object.
class HyperLabelTest : public LabelsTest {
 protected:
  HyperLabelTest() {
    previous_ = SetHyperLinkOpener([this](const std::string& url) {
      opened.push_back(url);
      // The recorder reports success, as an opener does that has handled the link.
      return true;
    });
    label.SetCaption("quarno.example");
    label.SetURL("https://quarno.example/");
  }
  ~HyperLabelTest() override { SetHyperLinkOpener(previous_); }

  std::vector<std::string> opened;
  THyperLabel label;

 private:
  HyperLinkOpener previous_;
};

TEST_F(HyperLabelTest, ColoursFollowThePointerAndAClickOpens) {
  EXPECT_EQ(label.FontColor(), clNavy);
  EXPECT_TRUE(label.font().underline());
  testing::Enter(label, {3, 3});
  EXPECT_EQ(label.FontColor(), clBlue);
  testing::Press(label, {3, 3});
  EXPECT_EQ(label.FontColor(), clRed);
  // The link opens on the release, not on the press, and the colour returns to the hover colour
  // because the pointer is still inside.
  testing::Release(label, {3, 3});
  EXPECT_EQ(label.FontColor(), clBlue);
  EXPECT_EQ(opened, std::vector<std::string>{"https://quarno.example/"});
  testing::Leave(label);
  EXPECT_EQ(label.FontColor(), clNavy);
}

TEST_F(HyperLabelTest, ReleaseOutsideOrWithoutUrlOpensNothing) {
  testing::Enter(label, {3, 3});
  testing::Press(label, {3, 3});
  // Leaving with the button held cancels the click: the release arrives far outside, nothing opens
  // and the resting colour is back.
  testing::Leave(label);
  testing::Release(label, {300, 40});
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(label.FontColor(), clNavy);

  label.SetURL("");
  testing::Enter(label, {3, 3});
  testing::Click(label, {3, 3});
  EXPECT_EQ(label.FontColor(), clBlue);
  // The list was empty before this click as well, so a single call of the opener would show here.
  EXPECT_TRUE(opened.empty());

  std::string text;
  ASSERT_TRUE(SetPropertyText(label, "URL", "mailto:team@quarno.example"));
  ASSERT_TRUE(GetPropertyText(label, "HyperColour", text));
  // The bridge gives a colour as its decimal number, not as a name.
  EXPECT_EQ(text, std::to_string(clBlue));
}

}  // namespace
}  // namespace quarno
