// The collapsible tool bar: sizes while collapsed, what is stored, clicks on
// the tab, and the tab's arrow.
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "controls/furniture/tool_bar.hpp"
#include "platform/gui/property_bridge.hpp"
#include "platform/gui/gui_environment.hpp"
#include "tests/controls/furniture/widget_fixture.hpp"
#include "tests/support/widget_pixels.hpp"

namespace quarno {
namespace {

// Each test starts from a fresh 400 x 200 window whose only aligned widget is a bar along the top,
// 26 pixels high and without edge borders. The heights and rectangles expected below rest on these
// numbers.
class ToolBarTest : public ::testing::Test {
 protected:
  ToolBarTest() {
    window_.resize(400, 200);
    layout_ = new TAlignLayout(&window_);
    bar_ = new TfxToolBar(&window_);
    bar_->SetEdgeBorders(0);
    bar_->SetBarHeight(26);
    layout_->AddWidget(bar_, alTop);
    layout_->Realign();
  }
  testing::AppGuard app_;
  ScopedGuiServices services_;
  QWidget window_;
  TAlignLayout* layout_;
  TfxToolBar* bar_;
};

TEST_F(ToolBarTest, CollapsesToTheTabAndBack) {
  // With automatic sizing off, the expanded height is the one given to SetBarHeight;
  // AutoSizeIsSavedWhileCollapsed covers the other mode.
  bar_->SetAutoSize(false);
  int maximized = 0, restored = 0;
  bar_->OnMaximize = [&](QObject*) { ++maximized; };
  bar_->OnRestore = [&](QObject*) { ++restored; };
  // Collapsing raises OnRestore and expanding raises OnMaximize, so each counter stands at 1 after
  // its own direction.
  bar_->SetMaximized(false);
  EXPECT_EQ(bar_->height(), 10);
  EXPECT_TRUE(IsRectEmpty(bar_->ClientRect())) << "nothing but the tab";
  EXPECT_EQ(bar_->TabRect(), Rect(0, 0, 62, 10));
  EXPECT_EQ(restored, 1);

  std::string text;
  ASSERT_TRUE(GetPropertyText(*bar_, "Height", text));
  EXPECT_EQ(text, "26") << "stored as the expanded bar";
  // While collapsed, a new height only replaces the remembered one: the bar stays 10 high here and
  // becomes 40 when it expands below.
  bar_->SetBarHeight(40);
  EXPECT_EQ(bar_->height(), 10) << "setting the height does not expand it";
  bar_->SetTabSizeMaximized(14);
  EXPECT_EQ(bar_->height(), 14);
  bar_->SetMaximized(true);
  EXPECT_EQ(bar_->height(), 40);
  EXPECT_EQ(maximized, 1);
  // The tab is now 14 wide and the indent takes 4 more, so the client area starts at 14 + 4 = 18.
  EXPECT_EQ(bar_->ClientRect(), Rect(18, 0, 400, 40)) << "tab + indent before the buttons";
}

TEST_F(ToolBarTest, AlignIsAPublishedProperty) {
  std::string text;
  ASSERT_TRUE(GetPropertyText(*bar_, "Align", text));
  EXPECT_EQ(text, "alTop");
  ASSERT_TRUE(SetPropertyText(*bar_, "Align", "alLeft"));
  EXPECT_FALSE(bar_->Horizontal());
  EXPECT_EQ(bar_->geometry().left(), 0);
  EXPECT_EQ(bar_->height(), 200) << "a left bar runs down the window";
  // An unknown enumeration name is refused with false.
  EXPECT_FALSE(SetPropertyText(*bar_, "Align", "alSideways"));
}

TEST_F(ToolBarTest, EdgeBordersAddToTheCollapsedThickness) {
  // Each horizontal edge adds 2 to the 10 pixels of the tab: 10 + 2 = 12 for the top alone, 14 for
  // top and bottom. A left edge adds nothing to the height of a top bar.
  struct Case {
    int edges;
    int height;
  } cases[] = {{0, 10}, {TfxToolBar::ebTop, 12}, {TfxToolBar::ebTop | TfxToolBar::ebBottom, 14},
               {TfxToolBar::ebLeft, 10}};
  for (const Case& c : cases) {
    // Expanding first makes every case collapse anew with its own borders.
    bar_->SetMaximized(true);
    bar_->SetEdgeBorders(c.edges);
    bar_->SetMaximized(false);
    EXPECT_EQ(bar_->height(), c.height) << c.edges;
  }
}

TEST_F(ToolBarTest, AutoSizeIsSavedWhileCollapsed) {
  bar_->AddControl(new QToolButton);
  bar_->SetAutoSize(true);
  const int fitted = bar_->height();
  bar_->SetMaximized(false);
  // The live setting is off while collapsed, but the property text must still say True; otherwise
  // a form saved in this state would lose automatic sizing.
  EXPECT_FALSE(bar_->AutoSize());
  std::string text;
  ASSERT_TRUE(GetPropertyText(*bar_, "AutoSize", text));
  EXPECT_EQ(text, "True");
  bar_->SetMaximized(true);
  EXPECT_TRUE(bar_->AutoSize());
  EXPECT_EQ(bar_->height(), fitted);
}

TEST_F(ToolBarTest, OnlyAPressAndReleaseOnTheTabToggles) {
  window_.show();
  // The expanded tab is a narrow strip at the left over the bar's full height, so x = 5 hits it
  // and x = 200 does not.
  const QPoint tab(5, 13), buttons(200, 13);
  QTest::mousePress(bar_, Qt::LeftButton, {}, tab);
  QTest::mouseRelease(bar_, Qt::LeftButton, {}, buttons);
  EXPECT_TRUE(bar_->Maximized()) << "released outside the tab";
  QTest::mousePress(bar_, Qt::LeftButton, {}, buttons);
  QTest::mouseRelease(bar_, Qt::LeftButton, {}, tab);
  EXPECT_TRUE(bar_->Maximized()) << "pressed outside the tab";
  QTest::mouseClick(bar_, Qt::LeftButton, {}, tab);
  EXPECT_FALSE(bar_->Maximized());
  // x = 30 lies outside the expanded tab but inside the collapsed one.
  QTest::mouseClick(bar_, Qt::LeftButton, {}, QPoint(30, 5));
  EXPECT_TRUE(bar_->Maximized()) << "the collapsed tab is 62 pixels long";
}

TEST_F(ToolBarTest, ExpandedTabDrawsItsArrowAndTexture) {
  const QImage picture = testing::Rendered(*bar_);
  // Tab (-1, 0)-(9, 25); arrow size (9 + 1 - 2) div 2 = 4 -> 3 lines, base 5,
  // first column at x = -1 + 2, from y = (25 - 5) div 2 = 10.
  const TColor arrow = 0x800000;
  // The arrow points right: column 1 covers rows 10 to 14, column 2 rows 11 to 13 and column 3 row
  // 12 alone. The three false entries lie just above, below and beyond it.
  struct Pixel {
    int x, y;
    bool is_arrow;
  } pixels[] = {{1, 10, true}, {1, 14, true}, {2, 11, true}, {2, 13, true}, {3, 12, true},
                {1, 9, false}, {1, 15, false}, {4, 12, false}};
  for (const Pixel& p : pixels) {
    EXPECT_EQ(testing::PixelOf(picture, p.x, p.y) == arrow, p.is_arrow) << p.x << "," << p.y;
  }
  EXPECT_EQ(testing::PixelOf(picture, 9, 5), ColorToRGB(clBtnShadow)) << "the tab's right edge";
}

}  // namespace
}  // namespace quarno
