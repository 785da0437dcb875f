/*
 * Drives the hex editor widget with simulated keys, clicks and property calls, and checks its
 * caret, selection, data and painted pixels. At 16 bytes a line a row has 51 cells: 0 the offset,
 * 1 the marker, 2 to 33 the nibbles, 34 a spacer and 35 to 50 the characters. Byte b of a row
 * therefore has its high nibble in column 2 + 2b and its character in column 35 + b. The steps of
 * a test act on one editor and build on each other, so their order matters.
 */
#include "viewers/hex/hex_editor.hpp"

#include <unistd.h>

#include <filesystem>

#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/qt_test_app.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;

class HexEditor : public ::testing::Test {
 protected:
  // The fixed size settles how many rows are visible, and the white background lets tests compare
  // cells with clWhite whatever the default colour is.
  void SetUp() override {
    editor_.resize(700, 200);
    editor_.Colors().SetBackground(clWhite);
  }
  // Returns nothing because ASSERT_TRUE can only be used in a void function.
  void Load(const std::string& bytes) {
    const fs::path file = dir_ / "data.bin";
    testing::WriteFile(file.string(), bytes);
    ASSERT_TRUE(editor_.LoadFromFile(file.string()));
  }
  // The background of a cell, read inside its bottom-right corner where
  // neither text nor caret reaches.
  TColor CellBackground(int col, std::int64_t row, bool focused = false) {
    // Renders afresh on each call, so it reflects the editor's state at that moment. By default it
    // renders without focus, which leaves the caret out of the picture.
    const QImage image = editor_.RenderImage(focused);
    const TRect r = editor_.CellRect(col, row);
    const QRgb p = image.pixel(r.Right - 1, r.Bottom - 1);
    return RGB(qRed(p), qGreen(p), qBlue(p));
  }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&editor_, Qt::Key(key), mods); }
  // Reads the editor's own data, so edits show although the file on disk is not consulted.
  std::string Bytes() {
    std::string out;
    for (std::int64_t i = 0; i < editor_.DataSize(); ++i) out.push_back(static_cast<char>(editor_.Data().ReadByte(i)));
    return out;
  }

  testing::ScratchFolder scratch_{"hexeditor-"};
  fs::path dir_ = scratch_.Bare();
  // Declared last, so it is destroyed before the scratch folder its file came from.
  THexEditor editor_;
};

TEST_F(HexEditor, StartsEmptyWithOneRow) {
  EXPECT_EQ(editor_.FileName(), "Untitled");
  EXPECT_EQ(editor_.Layout().RowCount(), 1);
  EXPECT_EQ(editor_.Layout().OffsetText(0), "0x0:");
  // 1 offset + 1 marker + 32 nibbles + 1 spacer + 16 characters = 51.
  EXPECT_EQ(editor_.Layout().ColCount(), 51);
  EXPECT_EQ(editor_.RowHeight(), QFontMetrics(ToQFont(editor_.EditorFont())).boundingRect("yY").height() + 2);
  // Column 5 is the low nibble of byte 1; the second character width is the gap after its group.
  EXPECT_EQ(editor_.ColWidth(5), 2 * editor_.CharWidth());
  EXPECT_EQ(CellBackground(2, 0), clWhite);
}

TEST_F(HexEditor, PropertyErrorsLeaveTheControlAsItWas) {
  // With 40 bytes the last valid offset is 39, so 40 and -1 lie just outside on either side.
  Load(std::string(40, 'a'));
  const struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { editor_.SetBytesPerLine(0); }, "Invalid BytesPerLine argument"},
      {[&] { editor_.SetBytesPerLine(257); }, "Invalid BytesPerLine argument"},
      {[&] { editor_.SetMarker(10, 0); }, "SetMarker : Invalid marker index"},
      {[&] { editor_.SetMarker(-1, 0); }, "SetMarker : Invalid marker index"},
      {[&] { editor_.SetSelStart(40); }, "Invalid SelStart"},
      {[&] { editor_.SetSelStart(-1); }, "Invalid SelStart"},
      {[&] { editor_.SetSelEnd(40); }, "Invalid SelEnd"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      // Reached only when the call returns without throwing.
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const EHexEditorError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // The refused values 0 and 257 must not have replaced the 16, nor disturbed the column count
  // worked out from it.
  EXPECT_EQ(editor_.BytesPerLine(), 16);
  EXPECT_EQ(editor_.Layout().ColCount(), 51);
  editor_.SetBytesPerColumn(0);  // taken as one: every nibble pair ends a group
  EXPECT_EQ(editor_.ColWidth(3), 2 * editor_.CharWidth());
  EXPECT_NO_THROW(editor_.RenderImage(true));
}

TEST_F(HexEditor, BytesPerLineKeepsTheCaretOnItsByte) {
  Load(std::string(100, 'a'));
  editor_.SetSelStart(37);
  editor_.SetSelEnd(40);
  // Byte 37 moves from row 2 to row 37 / 8 = 4, and 100 bytes now need 13 rows, the last one half
  // full. The selection is kept as byte offsets, so it must not change.
  editor_.SetBytesPerLine(8);
  EXPECT_EQ(editor_.CaretPosition(), 37);
  EXPECT_EQ(editor_.Row(), 4);
  EXPECT_EQ(editor_.SelStart(), 37);
  EXPECT_EQ(editor_.SelEnd(), 40);
  EXPECT_EQ(editor_.Layout().RowCount(), 13);
}

TEST_F(HexEditor, NavigationKeys) {
  Load(std::string(40, 'a'));
  editor_.setFocus();
  const struct {
    int key;
    Qt::KeyboardModifiers mods;
    int col;
    std::int64_t row;
  } steps[] = {
      {Qt::Key_Right, Qt::NoModifier, 3, 0},        // the low nibble
      {Qt::Key_Right, Qt::NoModifier, 4, 0},        // the next byte
      {Qt::Key_Left, Qt::NoModifier, 3, 0},
      {Qt::Key_End, Qt::NoModifier, 33, 0},
      {Qt::Key_Right, Qt::NoModifier, 2, 1},        // crosses the line end
      {Qt::Key_Left, Qt::NoModifier, 33, 0},
      {Qt::Key_Down, Qt::NoModifier, 33, 1},
      {Qt::Key_Down, Qt::NoModifier, 17, 2},        // row 2 holds 8 bytes: the last one
      {Qt::Key_Right, Qt::NoModifier, 17, 2},       // stops at the last byte
      {Qt::Key_Home, Qt::ControlModifier, 2, 0},
      {Qt::Key_End, Qt::ControlModifier, 17, 2},
      {Qt::Key_Tab, Qt::NoModifier, 42, 2},         // to the twin in the character area
      {Qt::Key_Left, Qt::NoModifier, 41, 2},        // characters step by bytes
      {Qt::Key_T, Qt::ControlModifier, 14, 2},      // back to the hex area
      {Qt::Key_Left, Qt::NoModifier, 13, 2},
  };
  // Each step starts where the one before ended. In row 2 the last byte is number 7, so its low
  // nibble is column 2 + 14 + 1 = 17 and its twin is 35 + 7 = 42. Left then goes to byte 6 in
  // column 41, whose high nibble, reached by Ctrl+T, is 2 + 12 = 14.
  for (const auto& s : steps) {
    Key(s.key, s.mods);
    EXPECT_EQ(editor_.Col(), s.col) << "key " << s.key;
    EXPECT_EQ(editor_.Row(), s.row) << "key " << s.key;
  }
}

TEST_F(HexEditor, ShiftSelectsAndPlainKeysClear) {
  Load(std::string(40, 'a'));
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  // The caret goes through columns 3, 4 and 5: the first step stays inside byte 0, the other two
  // are in byte 1. Both ends of the selection are inclusive, hence 0 to 1 with a length of 2.
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(editor_.SelStart(), 0);
  EXPECT_EQ(editor_.SelEnd(), 1);
  EXPECT_EQ(editor_.SelLength(), 2);
  // Selected hex cells swap colours: the group colour behind.
  EXPECT_EQ(CellBackground(2, 0), clBlue);
  // Column 6 is the high nibble of byte 2, the first cell outside the selection.
  EXPECT_EQ(CellBackground(6, 0), clWhite);
  Key(Qt::Key_Right);
  EXPECT_EQ(editor_.SelLength(), 0);
}

TEST_F(HexEditor, TypingOverBytesMarksThemAndUndoRestores) {
  Load("ABCD");
  editor_.setFocus();
  // Each digit replaces one nibble: 0x41 becomes 0x71, then 0x7E, which is the character ~. The
  // caret is then on byte 1, where Tab and z carry on.
  QTest::keyClicks(&editor_, "7e");
  EXPECT_EQ(Bytes(), "~BCD");
  EXPECT_EQ(CellBackground(2, 0), editor_.Colors().ChangedBackground());
  Key(Qt::Key_Tab);
  QTest::keyClicks(&editor_, "z");
  EXPECT_EQ(Bytes(), "~zCD");
  EXPECT_EQ(editor_.Data().UndoDescription(), "Byte changed");
  // Three undos for two changed bytes, since each typed nibble is an edit of its own: z first,
  // then e, then 7.
  EXPECT_TRUE(editor_.Undo());
  EXPECT_TRUE(editor_.Undo());
  EXPECT_TRUE(editor_.Undo());
  EXPECT_EQ(Bytes(), "ABCD");
  EXPECT_EQ(editor_.Col(), 2);
  EXPECT_FALSE(editor_.Data().Modified());

  // Neither typed digits nor Ctrl+Delete may get through to the data in this state.
  editor_.SetReadOnlyView(true);
  QTest::keyClicks(&editor_, "ff");
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Bytes(), "ABCD");
}

TEST_F(HexEditor, InsertModeInsertsAndDeletes) {
  Load("ABCD");
  editor_.SetAllowInsertMode(true);
  Key(Qt::Key_Insert);
  EXPECT_TRUE(editor_.InsertMode());
  EXPECT_EQ(editor_.CaretStyle(), csLeftLine);
  Key(Qt::Key_Tab);
  Key(Qt::Key_Right);
  // Tab and Right put the caret before B, so x and y go in there and leave the caret still before
  // B. Backspace then takes the y behind it, and Delete the B in front.
  QTest::keyClicks(&editor_, "xy");
  EXPECT_EQ(Bytes(), "AxyBCD");
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Bytes(), "AxBCD");
  Key(Qt::Key_Delete);
  EXPECT_EQ(Bytes(), "AxCD");
  // No size change switches insert mode off and refuses size edits.
  editor_.SetNoSizeChange(true);
  EXPECT_FALSE(editor_.InsertMode());
  // With the size fixed this request is ignored without an error, so the getter must still say
  // false.
  editor_.SetAllowInsertMode(true);
  EXPECT_FALSE(editor_.AllowInsertMode());
}

TEST_F(HexEditor, MarkersFromKeysAndPainting) {
  Load(std::string(100, 'a'));
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
  // Two steps down from row 0, so marker 3 holds row 2: markers store rows, not byte offsets.
  EXPECT_EQ(editor_.Marker(3), 2);
  Key(Qt::Key_Down);
  Key(Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier);  // what Shift+2 reports
  EXPECT_EQ(editor_.Marker(2), 3);
  // Column 1 shows the marker; row 1 has none and keeps the plain background.
  EXPECT_EQ(CellBackground(1, 2), clMaroon);
  EXPECT_EQ(CellBackground(1, 1), clWhite);
  Key(Qt::Key_Home, Qt::ControlModifier);
  // The caret is sent home first, so that arriving at row 2 can only come from the jump to the
  // marker.
  Key(Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(editor_.Row(), 2);
  EXPECT_EQ(editor_.Col(), 2);
  EXPECT_EQ(editor_.Marker(4), 2) << "an unset marker reads as the current row";
  // 100 bytes fill just 7 rows, so row 50 does not exist when the key asks for it.
  editor_.SetMarker(5, 50);
  Key(Qt::Key_5, Qt::ControlModifier);
  EXPECT_EQ(editor_.Marker(5), 1) << "a marker past the rows moves to row 1";
}

TEST_F(HexEditor, MouseClicksAndDrags) {
  Load(std::string(40, 'a'));
  // Mouse events go to the viewport, so cell rectangles are used as viewport coordinates.
  auto centre = [&](int col, std::int64_t row) {
    const TRect r = editor_.CellRect(col, row);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  QTest::mouseClick(editor_.viewport(), Qt::LeftButton, Qt::NoModifier, centre(7, 1));
  EXPECT_EQ(editor_.Col(), 7);
  EXPECT_EQ(editor_.Row(), 1);
  QTest::mouseClick(editor_.viewport(), Qt::LeftButton, Qt::NoModifier, centre(34, 0));
  EXPECT_EQ(editor_.Col(), 33) << "the spacer belongs to the nibble before it";
  QTest::mousePress(editor_.viewport(), Qt::LeftButton, Qt::NoModifier, centre(36, 0));
  // A move has no button of its own; the left button appears only among those held down, which
  // marks it as a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(centre(40, 1)), QPointF(centre(40, 1)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(editor_.viewport(), &move);
  QTest::mouseRelease(editor_.viewport(), Qt::LeftButton, Qt::NoModifier, centre(40, 1));
  // Column 36 in row 0 is character 36 - 35 = 1, and column 40 in row 1 is 16 + 5 = 21.
  EXPECT_EQ(editor_.SelStart(), 1);
  EXPECT_EQ(editor_.SelEnd(), 21);
}

TEST_F(HexEditor, AFileThatCannotBeShownEmptiesTheView) {
  Load("some bytes");
  EXPECT_FALSE(editor_.LoadFromFile((dir_ / "missing").string()));
  EXPECT_EQ(editor_.DataSize(), 0);
  EXPECT_EQ(editor_.FileName(), "Untitled");
  EXPECT_NE(editor_.LastError().find("missing"), std::string::npos);
  // Even without data the layout keeps one row, as in a new editor.
  EXPECT_EQ(editor_.Layout().RowCount(), 1);
}

TEST_F(HexEditor, StateChangesReachTheOwnerAfterTheInput) {
  Load(std::string(40, 'a'));
  int fired = 0;
  editor_.OnStateChanged = [&](THexEditor&) { ++fired; };
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(fired, 0) << "posted, not called";
  // Delivers the posted notice at once, without running an event loop. Several may be waiting, so
  // the check asks for at least one.
  QCoreApplication::sendPostedEvents(&editor_);
  EXPECT_GE(fired, 1);
  fired = 0;
  editor_.Data().ClearJournal();
  EXPECT_EQ(fired, 1) << "clearing the journal tells the owner at once";
}

TEST_F(HexEditor, MoveCaretClampsOrRefuses) {
  Load(std::string(40, 'a'));
  const struct {
    std::int64_t offset;
    int origin;
    bool clamp;
    bool moved;
    std::int64_t position;
  } cases[] = {
      {10, 0, true, true, 10}, {5, 1, true, true, 15},   {-1, 2, true, true, 38}, {100, 1, true, true, 39},
      {-100, 0, true, true, 0}, {50, 0, false, false, 0}, {-1, 0, false, false, 0}, {0, 2, false, true, 39},
  };
  // The caret carries over from case to case: 5 from origin 1 starts at 10 and gives 15. Origin 0
  // counts from the start and 2 from the last byte, so -1 gives 38 and 0 gives 39. A refused move
  // leaves the caret where it was.
  for (const auto& c : cases) {
    EXPECT_EQ(editor_.MoveCaret(c.offset, c.origin, c.clamp), c.moved) << c.offset << " from " << c.origin;
    EXPECT_EQ(editor_.CaretPosition(), c.position) << c.offset << " from " << c.origin;
  }
}

TEST_F(HexEditor, CaretShapeFollowsTheStyleAndOnlyWithFocus) {
  Load(std::string(40, '\0'));  // zero bytes: "0" glyphs leave the cell corners blank
  editor_.SetCaretCell(4, 1);
  const TRect r = editor_.CellRect(4, 1);
  const int cw = editor_.CharWidth();
  const struct {
    TCaretStyle style;
    QPoint inside, outside;  // a pixel the caret covers, one it does not
  } cases[] = {
      {csFull, {r.Left + cw - 1, r.Top}, {r.Left, r.Bottom - 1}},
      {csLeftLine, {r.Left + 1, r.Top}, {r.Left + 3, r.Top}},
      {csBottomLine, {r.Left + cw - 1, r.Bottom - 3}, {r.Left + cw - 1, r.Top}},
  };
  for (const auto& c : cases) {
    editor_.SetCaretStyle(c.style);
    // The same pixel is compared with and without focus, so a difference there comes from the
    // caret and not from the cell's own painting.
    const QImage plain = editor_.RenderImage(false), focused = editor_.RenderImage(true);
    EXPECT_NE(focused.pixel(c.inside), plain.pixel(c.inside)) << c.style;
    EXPECT_EQ(focused.pixel(c.outside), plain.pixel(c.outside)) << c.style;
  }
  // Insert mode switches the style when the caret follows the mode.
  editor_.SetAllowInsertMode(true);
  // The loop left the bottom-line style set; each press of Insert must replace it with the style
  // of the mode entered.
  Key(Qt::Key_Insert);
  EXPECT_EQ(editor_.CaretStyle(), csLeftLine);
  Key(Qt::Key_Insert);
  EXPECT_EQ(editor_.CaretStyle(), csFull);
}

TEST_F(HexEditor, PageKeysMoveCaretAndTopRow) {
  Load(std::string(16 * 1000, 'a'));
  // One row less than is visible, so a page step keeps one row in common: with ten visible rows,
  // the first step goes to row 9.
  const int page = editor_.VisibleRowCount() - 1;
  Key(Qt::Key_PageDown);
  EXPECT_EQ(editor_.Row(), page);
  EXPECT_EQ(editor_.TopRow(), page);
  Key(Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(editor_.Row(), editor_.TopRow() + editor_.VisibleRowCount() - 1);
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(editor_.Row(), 999);
  // The last page is filled to its end: with ten visible rows the top row would be 990, and row
  // 999 the lowest.
  EXPECT_EQ(editor_.TopRow(), 1000 - editor_.VisibleRowCount());
}

}  // namespace
}  // namespace quarno
