// The caret's shape by mode and type, and where the window is told to put it.
#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/viewers/text/editor_fakes.hpp"
#include "viewers/text/editor_model.hpp"

namespace quarno {
namespace {

// For each caret type in the mode that uses it, the test checks the model's shape and then the
// pixel position passed to the view, which is the cell's corner plus the shape's offset. The view
// is declared before the model that points to it, so it outlives the model.
TEST(EditorCaret, ShapeFollowsTheModeAndItsType) {
  ScopedGuiServices services;
  testing::FakeEditView view;
  TCodeEditorModel model;
  model.SetTextDrawer(std::make_unique<testing::RecordingTextDrawer>(8, 16));
  model.SetView(&view);
  model.SetLines({"abcdef"});
  const int w = model.CellWidth(), h = model.RowHeight();
  struct Case {
    bool insert;
    TCodeEditCaretType type;
    TCodeCaretShape want;
  };
  // In a cell 8 wide and 16 high, the half block is 8 by 7, starting 7 down, and the horizontal
  // line is 2 high, starting 14 down.
  const Case cases[] = {
      {true, ctVerticalLine, {2, h - 2, {-1, 0}}},
      {true, ctHorizontalLine, {w, 2, {0, h - 2}}},
      {false, ctHalfBlock, {w, (h - 2) / 2, {0, (h - 2) / 2}}},
      {false, ctBlock, {w, h - 2, {0, 0}}},
  };
  for (const auto& c : cases) {
    model.SetInsertMode(c.insert);
    if (c.insert) {
      model.SetInsertCaret(c.type);
    } else {
      model.SetOverwriteCaret(c.type);
    }
    EXPECT_EQ(model.CaretShape(), c.want) << c.type;
    model.SetCaretPos({3, 1});
    model.PlaceSystemCaret();
    const TPoint cell = model.PosToPixels(3, 1);
    EXPECT_EQ(view.caret_x, cell.X + c.want.Offset.X) << c.type;
    EXPECT_EQ(view.caret_y, cell.Y - 1 + c.want.Offset.Y) << c.type;
    // Moves the caret away, so the next case has to place it anew.
    model.SetCaretPos({1, 1});
  }
  // The defaults: a line while inserting, a block while overwriting.
  TCodeEditorModel fresh;
  EXPECT_EQ(fresh.InsertCaret(), ctVerticalLine);
  EXPECT_EQ(fresh.OverwriteCaret(), ctBlock);
}

}  // namespace
}  // namespace quarno
