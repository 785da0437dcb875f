// Bookmarks: placing, toggling, moving with their lines, and a placing handler
// that hands back a mark the editor already holds.
#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/viewers/text/editor_fakes.hpp"
#include "viewers/text/editor_model.hpp"

namespace quarno {
namespace {

// Gives each test a model with twelve lines of text and a fake view. The model receives the
// address of view_, so it is declared after it and thus destroyed first.
class MarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_.SetTextDrawer(std::make_unique<testing::RecordingTextDrawer>());
    model_.SetView(&view_);
    QStringList lines;
    for (int i = 1; i <= 12; ++i) lines.append(QString("line %1").arg(i));
    model_.SetLines(lines);
  }
  // Returns 0 for a bookmark that is not set; lines count from 1, so 0 cannot be mistaken for a
  // position.
  int LineOf(int number) const {
    const TCodeEditMark* m = model_.Bookmark(number);
    return m ? m->Line() : 0;
  }
  ScopedGuiServices services_;
  testing::FakeEditView view_;
  TCodeEditorModel model_;
};

TEST_F(MarksTest, OneBookmarkPerLineAndTheKeysToggleAndMove) {
  model_.PlaceBookmark(3, 1, 5);
  model_.PlaceBookmark(4, 1, 5);
  EXPECT_EQ(LineOf(3), 0);
  EXPECT_EQ(LineOf(4), 5);
  model_.PlaceBookmark(10, 1, 5);
  model_.PlaceBookmark(1, 1, 99);
  EXPECT_EQ(model_.Marks().Count(), 1);

  model_.SetCaretPos({2, 7});
  // The bookmark number is added to the base command, and the mark goes to the caret's line.
  model_.ProcessCommand(ecSetMarker0 + 2);
  EXPECT_EQ(LineOf(2), 7);
  model_.ProcessCommand(ecSetMarker0 + 2);
  EXPECT_EQ(LineOf(2), 0);  // same line: removed
  model_.ProcessCommand(ecSetMarker0 + 2);
  model_.SetCaretPos({1, 9});
  model_.ProcessCommand(ecSetMarker0 + 2);
  EXPECT_EQ(LineOf(2), 9);  // another line: moved
  model_.SetCaretPos({1, 1});
  model_.ProcessCommand(ecGotoMarker0 + 2);
  EXPECT_EQ(model_.CaretPos(), (TTextPos{1, 9}));

  // With the keys disabled the command is ignored.
  model_.BookMarkOptions().SetEnableKeys(false);
  model_.ProcessCommand(ecSetMarker0 + 5);
  EXPECT_EQ(LineOf(5), 0);
}

TEST_F(MarksTest, MarksFollowDeletedAndInsertedLines) {
  for (auto [number, line] : {std::pair{0, 4}, {1, 5}, {2, 6}, {3, 9}}) model_.PlaceBookmark(number, 1, line);
  model_.MarksLinesDeleted(4, 2);
  EXPECT_EQ(LineOf(0), 4);
  EXPECT_EQ(LineOf(1), 4);
  EXPECT_EQ(LineOf(2), 4);
  EXPECT_EQ(LineOf(3), 7);
  // A mark on the insertion line itself moves too: 7 becomes 9.
  model_.MarksLinesInserted(7, 2);
  EXPECT_EQ(LineOf(3), 9);

  // Editing moves them too: a line break above bookmark 3 pushes it down.
  model_.SetCaretPos({1, 2});
  model_.ProcessCommand(ecLineBreak);
  EXPECT_EQ(LineOf(3), 10);
  model_.ProcessCommand(ecDeleteLine);
  EXPECT_EQ(LineOf(3), 9);

  model_.SetLines({"short"});
  model_.JumpToBookmark(3);  // its line is gone: nothing happens
  EXPECT_EQ(model_.CaretPos().Line, 1);
}

// The handler gets the proposed mark by reference and may swap it for another or set it to null.
// The model must then store what came back, without destroying a mark it already owns under that
// number.
TEST_F(MarksTest, HandlerThatReturnsTheMarkAlreadyStoredKeepsIt) {
  model_.PlaceBookmark(6, 1, 3);
  TCodeEditMark* existing = model_.Bookmark(6);
  model_.OnPlaceBookmark = [&](TCodeEditMark*& mark) { mark = existing; };
  model_.PlaceBookmark(6, 1, 8);
  ASSERT_EQ(model_.Bookmark(6), existing);
  EXPECT_TRUE(model_.Marks().Contains(existing));
  EXPECT_EQ(existing->Line(), 3);  // still usable: it was not freed
  EXPECT_EQ(model_.Marks().Count(), 1);

  int cleared = 0;
  model_.OnPlaceBookmark = [](TCodeEditMark*& mark) { mark = nullptr; };
  model_.OnClearBookmark = [&](TCodeEditMark*&) { ++cleared; };
  model_.PlaceBookmark(7, 1, 4);  // refused by the handler
  EXPECT_EQ(model_.Bookmark(7), nullptr);
  // The count of 1 covers both calls: the refused placement did not report a clearing, the removal
  // did.
  model_.RemoveBookmark(6);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(model_.Marks().Count(), 0);
}

}  // namespace
}  // namespace quarno
