// The splitter on an align layout: the grip collapses and restores its pane,
// a drag is no click, dragging down to MinSize collapses, and bad settings.
#include <memory>

#include <QTest>
#include <gtest/gtest.h>

#include "controls/furniture/splitter.hpp"
#include "platform/gui/gui_environment.hpp"
#include "tests/controls/furniture/widget_fixture.hpp"

namespace quarno {
namespace {

// Puts a left pane, a splitter and a client pane in a 500 x 300 window and drives the splitter
// with simulated mouse input. The splitter resizes the pane beside it, the layout then moves the
// splitter and the client, and the tests read the resulting geometry, state flags and event
// counts. Mouse positions are relative to the splitter, so they shift on screen whenever it moves.
class SplitterTest : public ::testing::Test {
 protected:
  SplitterTest() {
    window_.resize(500, 300);
    layout_ = new TAlignLayout(&window_);
    left_ = new QWidget(&window_);
    left_->resize(150, 10);
    splitter_ = new TfxSplitter(&window_);
    // A collapsed pane keeps this one pixel, which is the width the collapse tests expect.
    splitter_->SetMinSize(1);
    client_ = new QWidget(&window_);
    // The order matters: the splitter is added right after the left pane with the same alignment,
    // and that pane becomes its sized control.
    layout_->AddWidget(left_, alLeft);
    layout_->AddWidget(splitter_, alLeft);
    layout_->AddWidget(client_, alClient);
    layout_->Realign();
  }
  // Computed afresh on each call, because the button's rectangle depends on the style, width and
  // size in force.
  QPoint Grip() const { return ToQRect(splitter_->ButtonRect()).center(); }

  testing::AppGuard app_;
  ScopedGuiServices services_;
  // Declared after the application and the services, so the window and the child widgets it owns
  // are destroyed before them.
  QWidget window_;
  TAlignLayout* layout_;
  QWidget* left_;
  TfxSplitter* splitter_;
  QWidget* client_;
};

TEST_F(SplitterTest, LayoutPlacesPanesByAlignment) {
  EXPECT_EQ(left_->geometry(), QRect(0, 0, 150, 300));
  EXPECT_EQ(splitter_->geometry(), QRect(150, 0, 10, 300));
  EXPECT_EQ(client_->geometry(), QRect(160, 0, 340, 300));
  EXPECT_EQ(splitter_->SizedControl(), left_);
  // A 100-pixel grip centred along the splitter, one pixel in across.
  EXPECT_EQ(splitter_->ButtonRect(), Rect(1, 100, 9, 200));
}

TEST_F(SplitterTest, GripClickCollapsesAndRestores) {
  int maximized = 0, restored = 0;
  splitter_->OnMaximize = [&](QObject*) { ++maximized; };
  splitter_->OnRestore = [&](QObject*) { ++restored; };
  QTest::mouseClick(splitter_, Qt::LeftButton, {}, Grip());
  EXPECT_TRUE(splitter_->Maximized());
  EXPECT_EQ(left_->width(), 1) << "collapsed to MinSize";
  // The pane's 1 pixel plus the splitter's 10 put the client at 11.
  EXPECT_EQ(client_->geometry().left(), 11);
  QTest::mouseClick(splitter_, Qt::LeftButton, {}, Grip());
  EXPECT_FALSE(splitter_->Maximized());
  EXPECT_EQ(left_->width(), 150);
  EXPECT_EQ(maximized, 1);
  EXPECT_EQ(restored, 1);
}

TEST_F(SplitterTest, WindowStyleButtonsMinimiseMaximiseAndClose) {
  splitter_->SetButtonStyle(TfxSplitter::bsWindows);
  // A vertical splitter lists close, maximise, minimise from its top, each a
  // square of its thickness less a pixel all round.
  EXPECT_EQ(splitter_->ButtonRect(), Rect(1, 1, 9, 29));
  // The 28-pixel strip is three 8-pixel squares with 2 pixels between them, so their centres lie
  // 10 apart.
  const QPoint close(5, 5), maximise(5, 15), minimise(5, 25);
  int closed = 0, minimised = 0, restored = 0;
  splitter_->OnClose = [&](QObject*) { ++closed; };
  splitter_->OnMinimize = [&](QObject*) { ++minimised; };
  splitter_->OnRestore = [&](QObject*) { ++restored; };
  struct Step {
    QPoint at;
    bool minimized, maximized;
    int width;
  } steps[] = {
      {minimise, true, false, 1},         // a left pane minimises to MinSize
      {minimise, false, false, 150},      // and comes back
      {maximise, false, true, 150 + 339}, // maximising takes all the client can give
      {minimise, true, false, 1},         // minimising a maximised pane keeps the old size
      {maximise, false, true, 489},
      {maximise, false, false, 150},
  };
  // The steps build on each other. Maximising leaves the client one pixel: 500 - 10 - 489 = 1.
  // Going from maximised to minimised must not store 489 as the old size, which the last step
  // proves by returning to 150.
  for (const Step& s : steps) {
    QTest::mouseClick(splitter_, Qt::LeftButton, {}, s.at);
    EXPECT_EQ(splitter_->Minimized(), s.minimized) << s.at.y();
    EXPECT_EQ(splitter_->Maximized(), s.maximized) << s.at.y();
    EXPECT_EQ(left_->width(), s.width) << s.at.y();
  }
  QTest::mouseClick(splitter_, Qt::LeftButton, {}, close);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(left_->width(), 150) << "closing is the window's business";
  EXPECT_EQ(minimised, 2);
  // Steps two and six return to the normal size; switching straight between the two states is not
  // a restore.
  EXPECT_EQ(restored, 2);
}

TEST_F(SplitterTest, PressOnTheGripThenDragIsADrag) {
  struct Case {
    int dx;
    bool collapsed;
    int width;
  } cases[] = {{5, true, 1}, {6, false, 156}, {40, false, 190}, {-200, true, 1}};
  // Up to 5 pixels of movement still count as a click, which collapses the pane; 6 pixels make a
  // drag, giving 150 + 6 = 156. Dragging by -200 stops at MinSize and collapses.
  for (const Case& c : cases) {
    splitter_->SetMaximized(false);
    left_->resize(150, left_->height());
    layout_->Realign();
    // Sets the remembered width back as well, so that a pass does not inherit it from the drag
    // before.
    splitter_->SetRestorePos(150);
    const QPoint from = Grip();
    QTest::mousePress(splitter_, Qt::LeftButton, {}, from);
    QTest::mouseMove(splitter_, from + QPoint(c.dx, 0));
    // After the pane moved, the release lands where the mouse is on screen.
    QTest::mouseRelease(splitter_, Qt::LeftButton, {}, from + QPoint(c.dx, 0) - QPoint(splitter_->x() - 150, 0));
    EXPECT_EQ(splitter_->Maximized(), c.collapsed) << c.dx;
    EXPECT_EQ(left_->width(), c.width) << c.dx;
  }
}

TEST_F(SplitterTest, DragDownToMinSizeCollapsesOnce) {
  splitter_->SetMinSize(20);
  int maximized = 0;
  splitter_->OnMaximize = [&](QObject*) { ++maximized; };
  // The grip starts at y = 100, so a press at y = 20 can begin a drag but never a grip click.
  const QPoint off_grip(5, 20);
  QTest::mousePress(splitter_, Qt::LeftButton, {}, off_grip);
  // This asks for a width of 50, still above MinSize; the next move asks for less than 20 and
  // triggers the collapse. The release must not report it again.
  QTest::mouseMove(splitter_, off_grip + QPoint(-100, 0));
  QTest::mouseMove(splitter_, off_grip + QPoint(-145, 0));
  QTest::mouseRelease(splitter_, Qt::LeftButton, {}, QPoint(5, 20));
  EXPECT_TRUE(splitter_->Maximized());
  EXPECT_EQ(left_->width(), 20);
  EXPECT_EQ(maximized, 1);
}

TEST_F(SplitterTest, ButtonWidthLimitsAndNoSizedControl) {
  struct Case {
    TfxSplitter::TfxButtonWidthType type;
    int set, want;
  } cases[] = {{TfxSplitter::btwPercentage, 150, 100}, {TfxSplitter::btwPixels, -5, 0},
               {TfxSplitter::btwPixels, 150, 150}, {TfxSplitter::btwPercentage, 50, 50}};
  // The last case has to stay last: its 50 percent is what the rectangle below is computed from,
  // 150 of 300 pixels with 75 left on either side.
  for (const Case& c : cases) {
    splitter_->SetButtonWidthType(c.type);
    splitter_->SetButtonWidth(c.set);
    EXPECT_EQ(splitter_->ButtonWidth(), c.want) << c.set;
  }
  EXPECT_EQ(splitter_->ButtonRect(), Rect(1, 75, 9, 225)) << "50% of 300";
  splitter_->SetButtonWidth(0);
  EXPECT_TRUE(IsRectEmpty(splitter_->ButtonRect()));

  for (TAlign align : {alNone, alClient}) {
    TfxSplitter loose(&window_);
    layout_->AddWidget(&loose, align);
    EXPECT_EQ(loose.SizedControl(), nullptr);
    loose.SetMaximized(true);
    EXPECT_FALSE(loose.Maximized()) << "the button does nothing";
    // The loose splitter dies at the end of each pass, so it leaves the layout first.
    layout_->removeWidget(&loose);
  }
}

}  // namespace
}  // namespace quarno
