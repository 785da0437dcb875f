// The control's mouse: presses, selecting with autoscroll (timer ticked by
// hand), drags of the selection, double-clicks, gutter clicks, the wheel, the
// pointer's shape and the scroll hint.
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"
#include "tests/support/qt_test_app.hpp"
#include "viewers/text/code_edit.hpp"

namespace quarno {
namespace {

// Mouse and wheel events are built by hand and sent to the viewport of one editor, and the tests
// read the outcome from its model. Press, Drag and Release go through Send and together form a
// gesture, so their order matters: a press decides whether the editor selects, waits for a drag or
// handles a gutter click, and later events continue from that state. At turns text positions into
// pixels, which keeps the tests independent of the font's size.
class CodeEditMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    edit_.resize(300, 150);
    edit_.show();
    QStringList lines;
    // A hundred lines of over a hundred characters exceed the small window both ways, so it can
    // scroll down and sideways.
    for (int i = 1; i <= 100; ++i) lines.append(QString("line %1 ").arg(i) + QString(100, u'x'));
    edit_.Model().SetLines(lines);
  }
  TCodeEditorModel& M() { return edit_.Model(); }
  // The pixel in the middle of the cell left of the position.
  QPoint At(TTextPos pos) {
    const TPoint p = M().PosToPixels(pos.Column, pos.Line);
    return {p.X + 1, p.Y + M().RowHeight() / 2};
  }
  void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
            Qt::KeyboardModifiers modifiers = {}) {
    // Qt keeps the button that caused the event apart from the buttons held. A press names its
    // button in both, a release holds none, and a move during a drag has no causing button but the
    // left one held.
    QMouseEvent event(type, QPointF(p), QPointF(edit_.viewport()->mapToGlobal(p)), button, buttons, modifiers);
    QCoreApplication::sendEvent(edit_.viewport(), &event);
  }
  void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
    Send(QEvent::MouseButtonPress, p, b, b, m);
  }
  void Release(QPoint p, Qt::MouseButton b = Qt::LeftButton) { Send(QEvent::MouseButtonRelease, p, b, {}); }
  void Drag(QPoint p, Qt::KeyboardModifiers m = {}) { Send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, m); }
  void SelectOnLine2(int from, int to) {
    M().SetCaretPos({to, 2});
    M().SetSelAnchor({from, 2});
    M().SetSelEnd({to, 2});
  }
  ScopedGuiServices services_;
  TCodeEdit edit_;
};

TEST_F(CodeEditMouseTest, PressesPlaceTheCaretAndKeepOrDropTheSelection) {
  SelectOnLine2(3, 8);
  // A right click inside the selection keeps it, caret and all.
  Press(At({5, 2}), Qt::RightButton);
  Release(At({5, 2}), Qt::RightButton);
  EXPECT_EQ(M().SelectedText(), "ne 2 ");
  EXPECT_EQ(M().CaretPos(), (TTextPos{8, 2}));

  // A left press inside it waits for a drag; released in place it is a click.
  Press(At({5, 2}));
  EXPECT_TRUE(edit_.AwaitingDrag());
  EXPECT_TRUE(M().HasSelection());
  // Released one column further on without a move between, the click puts the caret at the release
  // point, not the press point.
  Release(At({6, 2}));
  EXPECT_FALSE(M().HasSelection());
  EXPECT_EQ(M().CaretPos(), (TTextPos{6, 2}));

  // Shift extends from the anchor; Alt picks column mode when asked to.
  Press(At({2, 3}), Qt::LeftButton, Qt::ShiftModifier);
  Release(At({2, 3}));
  EXPECT_EQ(M().SelAnchor(), (TTextPos{6, 2}));
  EXPECT_EQ(M().SelEnd(), (TTextPos{2, 3}));
  M().SetOptions(M().Options() | eoAltSetsColumnMode);
  Press(At({2, 4}), Qt::LeftButton, Qt::AltModifier);
  EXPECT_EQ(M().SelectionMode(), smColumn);
  Release(At({2, 4}));
  // A press without Alt goes back to normal mode although the option is still on.
  Press(At({2, 4}));
  EXPECT_EQ(M().SelectionMode(), smNormal);
  Release(At({2, 4}));
}

TEST_F(CodeEditMouseTest, MovingTheDragDistanceStartsATextDrag) {
  std::unique_ptr<QMimeData> dragged;
  edit_.RunDrag = [&](std::unique_ptr<QMimeData> data) { dragged = std::move(data); };
  SelectOnLine2(3, 8);
  Press(At({5, 2}));
  Drag(At({5, 2}) + QPoint(1, 0));  // not yet the drag distance
  EXPECT_FALSE(dragged);
  // Reaching the drag distance exactly is already enough.
  Drag(At({5, 2}) + QPoint(QApplication::startDragDistance(), 0));
  ASSERT_TRUE(dragged);
  EXPECT_EQ(dragged->text(), "ne 2 ");
  EXPECT_EQ(TCodeEdit::DragSource(dragged.get()), &edit_);
  EXPECT_FALSE(edit_.AwaitingDrag());
  // The drag has ended the waiting state, so this release outside the selection does not count as
  // a click that would clear it.
  Release(At({9, 2}));
  EXPECT_EQ(M().SelectedText(), "ne 2 ");  // the drag, not the release, decides
}

TEST_F(CodeEditMouseTest, HoldingTheButtonOutsideTheTextAutoscrolls) {
  const int w = M().CellWidth(), h = M().RowHeight();
  // The x where the last visible column ends; anything beyond it is outside the text.
  const int right = M().GutterPixels() + M().VisibleCols() * w;
  Press(At({3, 2}));
  Drag(At({6, 3}));
  EXPECT_EQ(M().SelEnd(), (TTextPos{6, 3}));
  EXPECT_FALSE(edit_.AutoScrolling());

  // Three columns right of the text: four columns a tick.
  Drag({right + 3 * w, At({1, 3}).y()});
  ASSERT_TRUE(edit_.AutoScrolling());
  const int left = M().LeftCol();
  edit_.AutoScrollTick();
  EXPECT_GE(M().LeftCol(), left + 4);
  // Each tick must carry the selection's end along with the caret while the anchor stays where the
  // button went down.
  EXPECT_EQ(M().SelEnd(), M().CaretPos());
  EXPECT_EQ(M().SelAnchor(), (TTextPos{3, 2}));

  // Below the text with Shift held: a whole window a tick.
  Drag({M().GutterPixels() + 20, M().VisibleRows() * h + 2}, Qt::ShiftModifier);
  const int top = M().TopRow();
  edit_.AutoScrollTick();
  EXPECT_EQ(M().TopRow(), top + M().VisibleRows());
  Release({M().GutterPixels() + 20, M().VisibleRows() * h + 2});
  EXPECT_FALSE(edit_.AutoScrolling());
  EXPECT_EQ(M().SelAnchor(), (TTextPos{3, 2}));
}

TEST_F(CodeEditMouseTest, GutterClicksReportTheLineAndTheMark) {
  // The clicks below use x = 1, which must lie within the gutter.
  ASSERT_GT(M().GutterPixels(), 4);
  M().PlaceBookmark(2, 1, 3);
  // The count tells a missing call from a repeated one, since line and mark keep their last values
  // when the handler does not run.
  struct Click {
    int line = 0;
    TCodeEditMark* mark = nullptr;
    int count = 0;
  } click;
  edit_.OnGutterClick = [&](int, int, int line, TCodeEditMark* mark) {
    click = {line, mark, click.count + 1};
  };
  Press({1, At({1, 3}).y()});
  Release({1, At({1, 3}).y()});
  EXPECT_EQ(click.count, 1);
  EXPECT_EQ(click.line, 3);
  EXPECT_EQ(click.mark, M().Bookmark(2));
  Press({1, At({1, 4}).y()});
  Release({1, At({1, 4}).y()});
  EXPECT_EQ(click.line, 4);
  EXPECT_EQ(click.mark, nullptr);
  // Pressed in the gutter, released over the text: no click.
  Press({1, At({1, 5}).y()});
  Release(At({3, 5}));
  EXPECT_EQ(click.count, 2);
  // Below the last line there is no line to report.
  M().SetLines({"one", "two"});
  Press({1, At({1, 4}).y()});
  Release({1, At({1, 4}).y()});
  EXPECT_EQ(click.count, 2);
}

TEST_F(CodeEditMouseTest, DoubleClickSelectsAWord) {
  M().SetLines({"alpha beta, gamma"});
  // Column 8 is the "e" of "beta"; the word stops before the comma.
  QTest::mouseDClick(edit_.viewport(), Qt::LeftButton, {}, At({8, 1}));
  EXPECT_EQ(M().SelectedText(), "beta");
  // In the gutter only the pointer's own handling runs.
  QTest::mouseDClick(edit_.viewport(), Qt::LeftButton, {}, {1, At({1, 1}).y()});
  EXPECT_NE(M().SelectedText(), "alpha");
}

TEST_F(CodeEditMouseTest, WheelScrollsByWholeNotchesAndCtrlByPages) {
  auto wheel = [&](int delta, Qt::KeyboardModifiers m = {}) {
    QWheelEvent event(QPointF(50, 50), QPointF(edit_.viewport()->mapToGlobal(QPoint(50, 50))), QPoint(),
                      QPoint(0, delta), Qt::NoButton, m, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(edit_.viewport(), &event);
  };
  // A notch never scrolls more than the visible rows, whatever the system setting.
  const int lines = std::min(QApplication::wheelScrollLines(), M().VisibleRows());
  wheel(-120);
  EXPECT_EQ(M().TopRow(), 1 + lines);
  // Qt counts 120 units to a notch. Half a notch moves nothing but is remembered, so the second
  // -60 completes it.
  wheel(-60);
  EXPECT_EQ(M().TopRow(), 1 + lines);
  wheel(-60);
  EXPECT_EQ(M().TopRow(), 1 + 2 * lines);
  wheel(-120, Qt::ControlModifier);
  EXPECT_EQ(M().TopRow(), 1 + 2 * lines + M().VisibleRows());
  M().SetOptions(M().Options() | eoHalfPageScroll);
  wheel(120, Qt::ControlModifier);
  // Half a page rounds down: with 9 visible rows it goes back 4.
  EXPECT_EQ(M().TopRow(), 1 + 2 * lines + M().VisibleRows() - M().VisibleRows() / 2);
}

TEST_F(CodeEditMouseTest, PointerShapeShowsWhereADragCanStart) {
  SelectOnLine2(3, 8);
  struct Case {
    QPoint at;
    Qt::CursorShape want;
  };
  // The selection covers columns 3 to 8, so column 5 can start a drag and shows the arrow, while
  // column 10 is plain text. The gutter has the arrow until its own cursor is set.
  const Case cases[] = {
      {{1, At({1, 2}).y()}, Qt::ArrowCursor},
      {At({5, 2}), Qt::ArrowCursor},
      {At({10, 2}), Qt::IBeamCursor},
  };
  for (const auto& c : cases) {
    Send(QEvent::MouseMove, c.at, Qt::NoButton, {});
    EXPECT_EQ(edit_.viewport()->cursor().shape(), c.want) << c.at.x();
  }
  M().Gutter().Cursor = crHandPoint;
  Send(QEvent::MouseMove, {1, At({1, 2}).y()}, Qt::NoButton, {});
  EXPECT_EQ(edit_.viewport()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(CodeEditMouseTest, ScrollBarPagesKeepALineWhenAsked) {
  for (const bool one_less : {false, true}) {
    // The option is set or cleared outright, so each pass is independent of the defaults.
    M().SetOptions(one_less ? M().Options() | eoScrollByOneLess : M().Options() & ~eoScrollByOneLess);
    M().SetTopRow(1);
    edit_.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(M().TopRow(), 1 + M().VisibleRows() - (one_less ? 1 : 0)) << one_less;
    edit_.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(M().TopRow(), 2 + M().VisibleRows() - (one_less ? 1 : 0)) << one_less;
  }
}

TEST_F(CodeEditMouseTest, ThumbDragShowsTheTopLine) {
  QScrollBar* bar = edit_.verticalScrollBar();
  // With the slider held down, a change of position counts as dragging the thumb, which is what
  // brings up the hint.
  bar->setSliderDown(true);
  bar->setSliderPosition(40);
  ASSERT_NE(TCodeEdit::ScrollHint(), nullptr);
  EXPECT_TRUE(TCodeEdit::ScrollHint()->isVisible());
  EXPECT_EQ(static_cast<QLabel*>(TCodeEdit::ScrollHint())->text(), QString("Top Line: %1").arg(M().TopRow()));
  EXPECT_EQ(M().TopRow(), 40);
  bar->setSliderDown(false);
  EXPECT_FALSE(TCodeEdit::ScrollHint()->isVisible());
}

}  // namespace
}  // namespace quarno
