// The control driven by real key and mouse events, headless.
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"
#include "tests/support/qt_test_app.hpp"
#include "viewers/text/code_edit.hpp"

namespace quarno {
namespace {

// Key, mouse and scroll bar input goes through the real widget, and the results are read back from
// its lines and model. The fixture shows and focuses a small editor with past-end-of-line
// scrolling switched off; each test then fills it and acts on it in sequence, later steps building
// on the caret and selection left by earlier ones.
class CodeEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    edit_.resize(300, 120);
    edit_.show();
    edit_.setFocus();
    edit_.Model().SetOptions(kDefaultEditorOptions & ~eoScrollPastEol);
  }
  QStringList Lines() { return edit_.Lines().ToStringList(); }
  ScopedGuiServices services_;
  TCodeEdit edit_;
};

TEST_F(CodeEditTest, KeysTypeMoveSelectAndUndo) {
  QTest::keyClicks(edit_.viewport(), "hello");
  QTest::keyClick(edit_.viewport(), Qt::Key_Return);
  QTest::keyClicks(edit_.viewport(), "world");
  EXPECT_EQ(Lines(), QStringList({"hello", "world"}));
  // The caret stands after "world", so Shift+Home selects back to the start of that line only.
  QTest::keyClick(edit_.viewport(), Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(edit_.Model().SelectedText(), "world");
  QTest::keyClick(edit_.viewport(), Qt::Key_Delete);
  EXPECT_EQ(Lines(), QStringList({"hello", ""}));
  // One undo brings back the whole deleted selection.
  QTest::keyClick(edit_.viewport(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Lines(), QStringList({"hello", "world"}));
  QTest::keyClick(edit_.viewport(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);  // no such stroke
  EXPECT_EQ(Lines(), QStringList({"hello", "world"}));
}

TEST_F(CodeEditTest, ReadOnlyViewerStillMovesAndSelects) {
  edit_.SetText("one\ntwo\nthree");
  edit_.SetReadOnly(true);
  QTest::keyClicks(edit_.viewport(), "xyz");
  QTest::keyClick(edit_.viewport(), Qt::Key_Down);
  QTest::keyClick(edit_.viewport(), Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(Lines(), QStringList({"one", "two", "three"}));
  EXPECT_EQ(edit_.Model().SelectedText(), "two");
}

TEST_F(CodeEditTest, MouseClickPlacesTheCaretAndShiftClickSelects) {
  edit_.SetText("abcdef\nghijkl");
  TCodeEditorModel& m = edit_.Model();
  // Two cells past the gutter is the left edge of column 3.
  const QPoint third = QPoint(m.GutterPixels() + 2 + m.CellWidth() * 2, m.RowHeight() / 2);
  QTest::mouseClick(edit_.viewport(), Qt::LeftButton, {}, third);
  EXPECT_EQ(m.CaretPos(), (TTextPos{3, 1}));
  QTest::mouseClick(edit_.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    third + QPoint(m.CellWidth() * 2, m.RowHeight()));
  EXPECT_EQ(m.SelectedText(), "cdef\r\nghij");
}

TEST_F(CodeEditTest, ScrollBarsFollowTheTopLine) {
  QStringList lines;
  for (int i = 0; i < 200; ++i) lines.append(QString::number(i));
  edit_.Model().SetLines(lines);
  QTest::keyClick(edit_.viewport(), Qt::Key_PageDown);
  EXPECT_EQ(edit_.verticalScrollBar()->value(), edit_.Model().TopRow());
  // The other direction: moving the bar must scroll the text.
  edit_.verticalScrollBar()->setValue(50);
  EXPECT_EQ(edit_.Model().TopRow(), 50);
}

}  // namespace
}  // namespace quarno
