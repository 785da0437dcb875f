// Drag and drop on the control: the selection's text dropped into the same
// or another editor (delivered as the drop events Qt would send), and files
// dropped from the desktop.
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"
#include "tests/support/qt_test_app.hpp"
#include "viewers/text/code_edit.hpp"

namespace quarno {
namespace {

// Two live editors exchange a selection without a real system drag: StartDrag selects on the
// source and plays the mouse gesture, the RunDrag hook catches the resulting mime data in
// dragged_, and DropOn delivers that data as enter and drop events to the receiving viewport. The
// tests then compare both texts, the selection, the caret or the handler's arguments. StartDrag
// must run before dragged_ is used, and the fixture owns that data while the events only borrow
// it.
class CodeEditDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (TCodeEdit* e : {&source_, &target_}) {
      e->resize(300, 150);
      e->show();
    }
    source_.SetText("abcdef\nghij");
    target_.SetText("1234\n5678");
    // Taking the data here lets the gesture return at once, so the test chooses where and with
    // which modifiers it is dropped.
    source_.RunDrag = [this](std::unique_ptr<QMimeData> data) { dragged_ = std::move(data); };
  }
  static QString Joined(TCodeEdit& e) { return e.Lines().ToStringList().join(u'|'); }
  QPoint At(TCodeEdit& e, TTextPos pos) {
    // The point lies one pixel right of the position and half a row down, so it hits the intended
    // row and column.
    const TPoint p = e.Model().PosToPixels(pos.Column, pos.Line);
    return {p.X + 1, p.Y + e.Model().RowHeight() / 2};
  }
  // Selects on the source and drags the selection out of it.
  void StartDrag(TTextPos from, TTextPos to) {
    TCodeEditorModel& m = source_.Model();
    m.SetCaretPos(to);
    m.SetSelAnchor(from);
    m.SetSelEnd(to);
    // One cell past the start falls inside the selection, which a press needs to begin a drag: for
    // columns 2 to 4 the press is at column 3.
    const QPoint p = At(source_, from) + QPoint(m.CellWidth(), 0);
    QTest::mousePress(source_.viewport(), Qt::LeftButton, {}, p);
    // One pixel more than Qt's drag distance, so this single move is enough to start the drag.
    QTest::mouseMove(source_.viewport(), p + QPoint(0, QApplication::startDragDistance() + 1));
    QTest::mouseRelease(source_.viewport(), Qt::LeftButton, {}, p);
  }
  // What Qt sends while the drag passes over and drops on `into`.
  bool DropOn(TCodeEdit& into, QPoint p, Qt::KeyboardModifiers m, const QMimeData* data) {
    QDragEnterEvent enter(p, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, m);
    QCoreApplication::sendEvent(into.viewport(), &enter);
    // Qt sends no drop to a widget that refused the enter, so a refusal ends here.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(p), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, m);
    QCoreApplication::sendEvent(into.viewport(), &drop);
    return drop.isAccepted();
  }
  // Declared before the editors, so it is constructed first and destroyed after them.
  ScopedGuiServices services_;
  TCodeEdit source_;
  TCodeEdit target_;
  std::unique_ptr<QMimeData> dragged_;
};

TEST_F(CodeEditDropTest, TextMovesOrCopiesByTheModifiers) {
  struct Case {
    const char* name;
    bool same;
    Qt::KeyboardModifiers modifiers;
    TTextPos drop;
    bool want_accepted;
    QString want_source, want_target;
  };
  // The selection is "bc", columns 2 to 4. Moving it to column 6 of "abcdef" leaves "adef" and
  // shifts the drop point back by two to column 4, which gives "adebcf". Within one editor a plain
  // drop moves and Ctrl copies; between editors a plain drop copies and Shift moves.
  const Case cases[] = {
      {"move within", true, {}, {6, 1}, true, "adebcf|ghij", "1234|5678"},
      {"copy within with Ctrl", true, Qt::ControlModifier, {6, 1}, true, "abcdebcf|ghij", "1234|5678"},
      {"inside the selection", true, {}, {3, 1}, false, "abcdef|ghij", "1234|5678"},
      {"copy to another", false, {}, {2, 2}, true, "abcdef|ghij", "1234|5bc678"},
      {"move to another with Shift", false, Qt::ShiftModifier, {2, 2}, true, "adef|ghij", "1234|5bc678"},
  };
  for (const auto& c : cases) {
    // Earlier cases edited the texts, so both are put back before the next one.
    SetUp();
    StartDrag({2, 1}, {4, 1});
    ASSERT_TRUE(dragged_) << c.name;
    TCodeEdit& into = c.same ? source_ : target_;
    EXPECT_EQ(DropOn(into, At(into, c.drop), c.modifiers, dragged_.get()), c.want_accepted) << c.name;
    EXPECT_EQ(Joined(source_), c.want_source) << c.name;
    EXPECT_EQ(Joined(target_), c.want_target) << c.name;
    if (c.want_accepted) EXPECT_EQ(into.Model().SelectedText(), "bc") << c.name;
  }
}

TEST_F(CodeEditDropTest, ReadOnlyEditorsAndForeignDataRefuseTheDrop) {
  StartDrag({2, 1}, {4, 1});
  ASSERT_TRUE(dragged_);
  target_.SetReadOnly(true);
  EXPECT_FALSE(DropOn(target_, At(target_, {1, 1}), {}, dragged_.get()));
  // Writable again, so the next refusal can only come from the data.
  target_.SetReadOnly(false);
  QMimeData plain;
  plain.setText("from elsewhere");
  EXPECT_FALSE(DropOn(target_, At(target_, {1, 1}), {}, &plain));
  // Data that names an editor that no longer exists is no editor's.
  std::unique_ptr<QMimeData> stale;
  {
    TCodeEdit gone;
    gone.SetText("xyz");
    gone.RunDrag = [&](std::unique_ptr<QMimeData> data) { stale = std::move(data); };
    gone.Model().SelectAllText();
    gone.resize(300, 150);
    gone.show();
    // All of "xyz" is selected, so column 2 is inside the selection and the press can start a
    // drag.
    const QPoint p = At(gone, {2, 1});
    QTest::mousePress(gone.viewport(), Qt::LeftButton, {}, p);
    QTest::mouseMove(gone.viewport(), p + QPoint(0, QApplication::startDragDistance() + 1));
    QTest::mouseRelease(gone.viewport(), Qt::LeftButton, {}, p);
  }
  ASSERT_TRUE(stale);
  EXPECT_EQ(TCodeEdit::DragSource(stale.get()), nullptr);
  EXPECT_FALSE(DropOn(target_, At(target_, {1, 1}), {}, stale.get()));
  EXPECT_EQ(Joined(target_), "1234|5678");
}

TEST_F(CodeEditDropTest, TheCaretFollowsTheDragAndComesBackWhenItLeaves) {
  StartDrag({2, 1}, {4, 1});
  // A known place away from the drop point, to tell the restored caret from the one that follows
  // the drag.
  target_.Model().SetCaretPos({1, 1});
  const QPoint p = At(target_, {3, 2});
  QDragEnterEvent enter(p, Qt::CopyAction | Qt::MoveAction, dragged_.get(), Qt::LeftButton, {});
  QCoreApplication::sendEvent(target_.viewport(), &enter);
  EXPECT_EQ(target_.Model().CaretPos(), (TTextPos{3, 2}));
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(target_.viewport(), &leave);
  EXPECT_EQ(target_.Model().CaretPos(), (TTextPos{1, 1}));
}

TEST_F(CodeEditDropTest, DesktopFilesGoToTheHandlerOnlyWhenAccepted) {
  QStringList got;
  QPoint where;
  target_.OnDropFiles = [&](int x, int y, const QStringList& files) {
    got = files;
    where = {x, y};
  };
  QMimeData files;
  // The middle URL is no local file and must be missing from the list the handler gets.
  files.setUrls({QUrl::fromLocalFile("/tmp/a b.txt"), QUrl("https://example.invalid/x"),
                 QUrl::fromLocalFile("/tmp/c.txt")});
  EXPECT_FALSE(DropOn(target_, {40, 20}, {}, &files));  // not asked for
  EXPECT_TRUE(got.isEmpty());
  target_.Model().SetOptions(target_.Model().Options() | eoDropFiles);
  EXPECT_TRUE(DropOn(target_, {40, 20}, {}, &files));
  EXPECT_EQ(got, QStringList({"/tmp/a b.txt", "/tmp/c.txt"}));
  EXPECT_EQ(where, QPoint(40, 20));
  EXPECT_EQ(Joined(target_), "1234|5678");
}

}  // namespace
}  // namespace quarno
