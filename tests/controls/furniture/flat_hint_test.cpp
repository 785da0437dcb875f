// The flat hint window: where it opens, how it wraps, how it paints, and the
// component that puts it in place of tooltips.
#include <QCoreApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "controls/furniture/flat_hint.hpp"
#include "platform/gui/gui_environment.hpp"
#include "tests/controls/furniture/widget_fixture.hpp"
#include "tests/support/widget_pixels.hpp"

namespace quarno {
namespace {

using testing::PixelOf;

// Checks the hint window and its component by plain arithmetic, since the fixture installs fixed
// screen and text metrics. Asking a window for its rectangle also settles the arrow's corner, and
// painting then follows that corner. Limits and colours come from the living hint component, or
// from defaults when there is none. The last test sends events by hand and runs no event loop.
class FlatHintTest : public ::testing::Test {
 protected:
  testing::AppGuard app_;
  ScopedGuiServices services_;  // 1024 x 768, 6-pixel characters, 13-pixel lines
};

TEST_F(FlatHintTest, OpensDiagonallyAwayFromThePointer) {
  TFlatHintWindow window;
  const std::string text = "Open archive";  // 72 x 13 -> 94 x 19
  struct Case {
    QPoint pointer;
    QRect rect;
    TFlatHintWindow::TArrowType arrow;
  } cases[] = {
      {{100, 100}, {112, 112, 94, 19}, TFlatHintWindow::atTopLeft},
      {{900, 100}, {801, 105, 94, 19}, TFlatHintWindow::atTopRight},
      {{100, 700}, {105, 676, 94, 19}, TFlatHintWindow::atBottomLeft},
      {{900, 700}, {801, 676, 94, 19}, TFlatHintWindow::atBottomRight},
  };
  // Lack of room is not what turns the hint: opened rightwards at (900, 100) it would end at 900 +
  // 12 + 94 = 1006, still inside 1024. It opens leftwards all the same and ends 5 pixels short of
  // the pointer: 900 - 5 - 94 = 801.
  for (const Case& c : cases) {
    EXPECT_EQ(window.HintRect(text, c.pointer), c.rect) << c.pointer.x() << "," << c.pointer.y();
    EXPECT_EQ(window.ArrowType(), c.arrow);
  }
}

TEST_F(FlatHintTest, LongHintsWrapAtTheMaximumWidth) {
  TFlatHintWindow window;
  EXPECT_EQ(TFlatHintWindow::CurrentLook().MaxHintWidth, 200) << "no flat hint: the default width";
  // The limit covers the margins too: 200 - 22 leaves 178 pixels, or 29 characters. These 54
  // characters break into 26 and 27, because taking one more word on the first line would need 30
  // * 6 = 180.
  const QSize wrapped = window.HintSize("Adds the selected files to the archive you opened last");
  EXPECT_LE(wrapped.width(), 200);
  EXPECT_EQ(wrapped.height(), 2 * 13 + 6) << "two lines of at most 178 pixels";
  const QSize word = window.HintSize(std::string(40, 'x'));
  EXPECT_EQ(word.width(), 240 + 22) << "a single longer word is not cut";

  TFlatHint hint;
  // A limit of 22 is all margin and leaves no pixel for text, so it counts as unusable just like
  // zero and negative values.
  for (int unusable : {0, -5, 22}) {
    hint.SetMaxHintWidth(unusable);
    EXPECT_EQ(TFlatHintWindow::CurrentLook().MaxHintWidth, 200) << unusable;
  }
  hint.SetMaxHintWidth(100);
  EXPECT_EQ(TFlatHintWindow::CurrentLook().MaxHintWidth, 100);
}

TEST_F(FlatHintTest, StripAndArrowFaceThePointer) {
  TFlatHint hint;
  hint.SetColorArrowBackground(clYellow);
  hint.SetColorBackground(clWhite);
  hint.SetColorBorder(clBlack);
  hint.SetColorArrow(clRed);
  TFlatHintWindow window;
  const QRect r = window.HintRect("Test", QPoint(900, 700));
  QImage image(r.size(), QImage::Format_RGB32);
  window.PaintTo(image);
  const int w = image.width(), h = image.height();
  EXPECT_EQ(PixelOf(image, 0, 0), clBlack) << "frame";
  EXPECT_EQ(PixelOf(image, w - 8, 2), clYellow) << "strip on the right";
  EXPECT_EQ(PixelOf(image, 8, 2), clWhite) << "text area on the left";
  EXPECT_EQ(PixelOf(image, w - 4, h - 4), clRed) << "arrow tip at the bottom-right corner";

  // Called for its side effect: it moves the arrow to the top-left corner before the next PaintTo.
  window.HintRect("Test", QPoint(100, 100));
  QImage left(window.HintSize("Test"), QImage::Format_RGB32);
  window.PaintTo(left);
  EXPECT_EQ(PixelOf(left, 8, left.height() - 3), clYellow) << "strip on the left";
  EXPECT_EQ(PixelOf(left, 3, 3), clRed) << "arrow tip at the top-left corner";
}

TEST_F(FlatHintTest, TakesOverTheProgramsTooltips) {
  TFlatHint hint;
  QWidget window;
  QWidget first(&window), second(&window);
  first.setToolTip("Open");
  second.setToolTip("Save");
  std::string shown;
  hint.OnShowHint = [&](std::string& text, bool&, QWidget*) { shown = text; };

  QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
  EXPECT_TRUE(hint.eventFilter(&first, &tip)) << "the platform's tooltip is swallowed";

  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(&first, &enter);
  EXPECT_TRUE(hint.HintPending());
  EXPECT_EQ(hint.PendingPause(), TFlatHint::kHintPause);
  // Shows the hint directly instead of waiting out the pause, so no timer has to fire.
  hint.ShowHintFor(&first, QPoint(10, 10));
  EXPECT_EQ(shown, "Open");
  ASSERT_NE(hint.Window(), nullptr);
  EXPECT_TRUE(hint.Window()->isVisible());
  QCoreApplication::sendEvent(&second, &enter);
  EXPECT_EQ(hint.PendingPause(), TFlatHint::kHintShortPause) << "moving on from a hint";
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // One press must both cancel the hint pending for the second widget and hide the one shown for
  // the first.
  QCoreApplication::sendEvent(&second, &press);
  EXPECT_FALSE(hint.HintPending());
  EXPECT_FALSE(hint.Window()->isVisible());
}

}  // namespace
}  // namespace quarno
