// The pointer's work on the model, without a window: hit tests against the
// selection, word selection, gutter marks, autoscroll steps and text drops.
#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/viewers/text/editor_fakes.hpp"
#include "tests/viewers/text/sample_highlighter.hpp"
#include "viewers/text/editor_model.hpp"

namespace quarno {
namespace {

// Checks the model calls that stand behind mouse work, giving them text positions or pixels
// directly instead of mouse events. The fixture holds two models, each with its own drawer but
// both on the same view, so that text can be dropped within one editor or from one into the other.
// Tests set a selection with Select, make the pointer call and read back anchor, end, caret and
// lines. Expected pixel positions in the autoscroll test are worked out from the sizes the model
// reports, so they follow its gutter and cell.
class EditorPointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (TCodeEditorModel* m : {&model_, &other_}) {
      m->SetTextDrawer(std::make_unique<testing::RecordingTextDrawer>());
      m->SetView(&view_);
    }
  }
  static void Select(TCodeEditorModel& m, TTextPos anchor, TTextPos end) {
    // Leaves the caret at the end of the selection, as after a real drag, with the selection set
    // last so that it stands as given.
    m.SetCaretPos(end);
    m.SetSelAnchor(anchor);
    m.SetSelEnd(end);
  }
  ScopedGuiServices services_;
  testing::FakeEditView view_{400, 160};  // 8 x 16 cells: 10 rows
  TCodeEditorModel model_;
  TCodeEditorModel other_;
};

TEST_F(EditorPointerTest, InSelectionFollowsTheSelectionMode) {
  model_.SetLines({"abcdefgh", "abcdefgh", "abcdefgh"});
  struct Case {
    TCodeSelectionMode mode;
    TTextPos pos;
    bool want;
  };
  const Case cases[] = {
      {smNormal, {3, 1}, true},  {smNormal, {2, 1}, false}, {smNormal, {1, 2}, true},
      {smNormal, {4, 3}, false}, {smNormal, {3, 3}, true},  {smLine, {1, 1}, true},
      {smLine, {40, 3}, true},   {smColumn, {3, 2}, true},  {smColumn, {4, 2}, false},
      {smColumn, {2, 2}, false}, {smNormal, {1, 4}, false},
  };
  for (const auto& c : cases) {
    model_.SetSelectionMode(c.mode);
    Select(model_, {3, 1}, {4, 3});
    EXPECT_EQ(model_.IsInSelection(c.pos), c.want) << int(c.mode) << " " << c.pos.Column << "," << c.pos.Line;
  }
  // Both ends now meet at the caret, and an empty selection contains no position, not even its
  // own.
  model_.SetSelAnchor(model_.CaretPos());
  EXPECT_FALSE(model_.IsInSelection(model_.CaretPos()));
}

TEST_F(EditorPointerTest, DoubleClickSelectsTheWordUnderIt) {
  testing::TCodeSampleHighlighter highlighter;
  struct Case {
    bool highlighted;
    QString line;
    int column;
    TTextPos want_anchor, want_end;
  };
  // Without a highlighter a word also ends where the script changes. In the Japanese line the
  // hiragana fill columns 3 to 6, the katakana 7 to 10 and the kanji 11 and 12, so a click in
  // column 8 selects from 7 up to but without 11. A click on a comma gives an empty selection
  // there.
  const Case cases[] = {
      // With a highlighter a blank right after a word still takes that word.
      {true, "begin foo_1 end", 8, {7, 1}, {12, 1}},
      {true, "begin foo_1 end", 12, {7, 1}, {12, 1}},
      {true, "begin foo_1 end", 1, {1, 1}, {6, 1}},
      {false, "one, two", 6, {6, 1}, {9, 1}},
      {false, "one, two", 4, {4, 1}, {4, 1}},  // a comma is no word
      {false, "x ひらがなカタカナ漢字", 4, {3, 1}, {7, 1}},
      {false, "x ひらがなカタカナ漢字", 8, {7, 1}, {11, 1}},
      {false, "x ひらがなカタカナ漢字", 12, {11, 1}, {13, 1}},
  };
  for (const auto& c : cases) {
    model_.SetHighlighter(c.highlighted ? &highlighter : nullptr);
    model_.SetLines({c.line});
    model_.SelectWordAt({c.column, 1});
    EXPECT_EQ(model_.SelAnchor(), c.want_anchor) << c.line.toStdString() << " @" << c.column;
    EXPECT_EQ(model_.SelEnd(), c.want_end) << c.line.toStdString() << " @" << c.column;
    EXPECT_EQ(model_.CaretPos(), c.want_end) << c.line.toStdString() << " @" << c.column;
  }
  // The highlighter is local to this test, while the model belongs to the fixture and outlives it,
  // so the model has to let go of it before the function returns.
  model_.SetHighlighter(nullptr);
  model_.SetLines({"one"});
  model_.SelectWordAt({30, 1});  // past the text only the caret moves
  EXPECT_EQ(model_.CaretPos(), (TTextPos{30, 1}));
  EXPECT_FALSE(model_.HasSelection());
}

TEST_F(EditorPointerTest, GutterClickFindsTheMarkUnderThePointer) {
  model_.SetLines({"a", "b", "c"});
  // Each mark on a line gets 12 pixels: the first answers for x from 0 to 11, the second from 12
  // to 23, and from 24 on there is none.
  model_.BookMarkOptions().SetXoffset(12);
  model_.PlaceBookmark(1, 1, 2);
  auto second = std::make_unique<TCodeEditMark>(&model_);
  // The list takes ownership below, so the plain pointer is kept for the comparisons.
  TCodeEditMark* extra = second.get();
  extra->SetLine(2);
  model_.Marks().Add(std::move(second));
  EXPECT_EQ(model_.MarkAtGutterX(2, 0), model_.Bookmark(1));
  EXPECT_EQ(model_.MarkAtGutterX(2, 11), model_.Bookmark(1));
  EXPECT_EQ(model_.MarkAtGutterX(2, 12), extra);
  EXPECT_EQ(model_.MarkAtGutterX(2, 24), nullptr);
  EXPECT_EQ(model_.MarkAtGutterX(1, 0), nullptr);
}

TEST_F(EditorPointerTest, AutoscrollStepsByTheDistanceBeyondTheTextArea) {
  const int w = model_.CellWidth(), h = model_.RowHeight();
  const int right = model_.GutterPixels() + model_.VisibleCols() * w;
  const int bottom = model_.VisibleRows() * h;
  struct Case {
    int x, y;
    TPoint want;
  };
  // The step is the number of whole cells beyond the edge plus one: 3 cells past the right edge
  // give 4, a single pixel gives 1, and the edge itself gives 0. Left and up work the same way
  // with a minus sign.
  const Case cases[] = {
      {right + 3 * w, 10, {4, 0}},     {right, 10, {0, 0}},
      {right + 1, 10, {1, 0}},         {model_.GutterPixels() - 1, 10, {-1, 0}},
      {model_.GutterPixels() - 2 * w, 10, {-3, 0}},
      {right - 1, bottom + 2 * h, {0, 3}}, {right - 1, -1, {0, -1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(model_.AutoScrollDeltas(c.x, c.y), c.want) << c.x << "," << c.y;
  }

  QStringList lines;
  // Longer and wider than the view, so that there is room to scroll both ways.
  for (int i = 0; i < 100; ++i) lines.append(QString(200, u'x'));
  model_.SetLines(lines);
  Select(model_, {1, 1}, {1, 1});
  model_.AutoScrollStep({4, 0}, {5, 3}, false);
  EXPECT_GE(model_.LeftCol(), 5);  // and the caret at the new edge stays in view
  EXPECT_EQ(model_.CaretPos(), (TTextPos{5 + model_.VisibleCols(), 3}));
  EXPECT_EQ(model_.SelAnchor(), (TTextPos{1, 1}));
  EXPECT_EQ(model_.SelEnd(), model_.CaretPos());
  // Shift held below the text: every tick is a whole window.
  model_.AutoScrollStep({0, 1}, {7, 3}, true);
  EXPECT_EQ(model_.TopRow(), 1 + model_.VisibleRows());
  EXPECT_EQ(model_.CaretPos(), (TTextPos{7, 2 * model_.VisibleRows()}));
  model_.AutoScrollStep({0, -1}, {7, 3}, false);
  // Without Shift the window moves up by one row, from 11 to 10, and the caret goes to that top
  // row. The anchor stays at {1, 1} through all three steps.
  EXPECT_EQ(model_.CaretPos(), (TTextPos{7, model_.VisibleRows()}));
  EXPECT_EQ(model_.SelAnchor(), (TTextPos{1, 1}));
}

TEST_F(EditorPointerTest, DroppedTextMovesOrCopiesAsOneUndoStep) {
  struct Case {
    const char* name;
    bool same;
    TTextPos anchor, end, drop;
    bool move;
    QStringList want_target, want_source;
    TTextPos want_anchor, want_end;
  };
  const QStringList source = {"abcdef", "ghij"};
  const QStringList target = {"1234", "5678"};
  const Case cases[] = {
      {"move right on the line", true, {2, 1}, {4, 1}, {6, 1}, true, {"adebcf", "ghij"}, {}, {4, 1}, {6, 1}},
      {"move left", true, {4, 1}, {6, 1}, {1, 1}, true, {"deabcf", "ghij"}, {}, {1, 1}, {3, 1}},
      {"move to a later line", true, {5, 1}, {2, 2}, {4, 2}, true, {"abcdhief", "gj"}, {}, {7, 1}, {2, 2}},
      {"copy", true, {2, 1}, {4, 1}, {1, 2}, false, {"abcdef", "bcghij"}, {}, {1, 2}, {3, 2}},
      {"inside does nothing", true, {2, 1}, {5, 1}, {3, 1}, true, {"abcdef", "ghij"}, {}, {2, 1}, {5, 1}},
      {"past the line end pads", true, {1, 2}, {3, 2}, {8, 1}, false, {"abcdef gh", "ghij"}, {}, {8, 1}, {10, 1}},
      {"copy from another", false, {2, 1}, {3, 2}, {3, 1}, false, {"12bcdef", "gh34", "5678"}, source, {3, 1}, {3, 2}},
      {"move from another", false, {2, 1}, {4, 1}, {1, 2}, true, {"1234", "bc5678"}, {"adef", "ghij"}, {1, 2}, {3, 2}},
  };
  for (const auto& c : cases) {
    TCodeEditorModel& into = c.same ? model_ : other_;
    model_.SetLines(source);
    other_.SetLines(target);
    // Both lists start empty, so that one undo in each editor has to be enough and nothing older
    // can hide a second step.
    model_.ForgetUndo();
    other_.ForgetUndo();
    Select(model_, c.anchor, c.end);
    into.DropText(model_, c.drop, c.move);
    EXPECT_EQ(into.Lines().ToStringList(), c.want_target) << c.name;
    // In a drop within one editor the source is the target, already compared above.
    if (!c.same) EXPECT_EQ(model_.Lines().ToStringList(), c.want_source) << c.name;
    EXPECT_EQ(into.SelAnchor(), c.want_anchor) << c.name;
    EXPECT_EQ(into.SelEnd(), c.want_end) << c.name;
    EXPECT_EQ(into.CaretPos(), c.want_end) << c.name;
    // One undo in each editor gives its text back; redo does the drop again.
    into.ProcessCommand(ecUndo);
    EXPECT_EQ(into.Lines().ToStringList(), c.same ? source : target) << c.name;
    // A move between editors is one step in each of them: undo in the target takes the text out,
    // and the source needs its own undo to get it back.
    if (!c.same) {
      model_.ProcessCommand(ecUndo);
      EXPECT_EQ(model_.Lines().ToStringList(), source) << c.name;
    }
    EXPECT_FALSE(into.UndoList().CanUndo()) << c.name;
    into.ProcessCommand(ecRedo);
    EXPECT_EQ(into.Lines().ToStringList(), c.want_target) << c.name;
  }
  model_.SetLines(source);
  other_.SetLines(target);
  Select(model_, {1, 1}, {3, 1});
  other_.SetReadOnly(true);
  // The refusal has to come before anything is cut: although this is a move, the source keeps its
  // text too.
  EXPECT_FALSE(other_.DropText(model_, {1, 1}, true));
  EXPECT_EQ(other_.Lines().ToStringList(), target);
  EXPECT_EQ(model_.Lines().ToStringList(), source);
}

}  // namespace
}  // namespace quarno
