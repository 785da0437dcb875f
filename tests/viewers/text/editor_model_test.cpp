// The editor model without a window: commands on text, caret and selection,
// undo and redo over random command sequences, clamping and scrolling.
#include <random>

#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/viewers/text/editor_fakes.hpp"
#include "viewers/text/editor_model.hpp"

namespace quarno {
namespace {

using testing::FakeClipboard;
using testing::FakeEditView;
using testing::RecordingTextDrawer;

class EditorModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_.SetTextDrawer(std::make_unique<RecordingTextDrawer>());
    model_.SetView(&view_);
    model_.SetClipboard(&clipboard_);
  }
  void Load(const QStringList& lines, TTextPos caret, TTextPos anchor, TTextPos end) {
    // The text has to come first, because a caret line is clamped to the line count at the time of
    // the call: {1, 2} would not survive a store of one line.
    model_.SetLines(lines);
    model_.SetCaretPos(caret);
    // The selection is set after the caret and apart from it, since some cases start with the
    // caret outside the selection, such as caret column 40 with both ends at 3.
    model_.SetSelAnchor(anchor);
    model_.SetSelEnd(end);
  }
  // Members are destroyed in reverse order, so the model goes first, while the services, view and
  // clipboard it was given still exist.
  ScopedGuiServices services_;
  FakeEditView view_;
  FakeClipboard clipboard_;
  TCodeEditorModel model_;
};

// One row is the full state before a command and the full state after it. The anchor is where the
// selection began and the end is exclusive: anchor 2 and end 5 on "abcdef" cover "bcd". An anchor
// equal to the end is no selection.
struct CommandCase {
  const char* name;
  QStringList lines;
  TTextPos caret, anchor, end;
  TCodeEditorCommand command;
  QChar ch;
  QStringList want_lines;
  TTextPos want_caret, want_anchor, want_end;
  // Rows that leave this out run with the default options, in which the caret may stand past the
  // line end.
  TCodeEditorOptions options = kDefaultEditorOptions;
};

QStringList Numbered(int count) {
  QStringList lines;
  for (int i = 1; i <= count; ++i) lines.append(QString::number(i));
  return lines;
}

TEST_F(EditorModelTest, CommandsChangeTextCaretAndSelection) {
  // Without eoScrollPastEol the line end is a border: ecRight from column 3 of "ab" goes to {1,
  // 2}, where the default options give {4, 1}. Likewise ecDown from column 5 lands in column 3 of
  // "ab" instead of staying in 5.
  const TCodeEditorOptions plain = kDefaultEditorOptions & ~eoScrollPastEol;
  const TCodeEditorOptions short_pages = kDefaultEditorOptions | eoHalfPageScroll | eoScrollByOneLess;
  // Rows come in groups that differ in one condition. With "  x" above "    y", backspace at
  // column 5, right after the indent, goes back to the indent of the line above, column 3, but at
  // column 4 it takes a single blank. ecTab at column 4 of "ab" fills up to column 9 and keeps
  // those blanks, while one typed blank at the line end moves the caret and is not kept in the
  // text.
  const CommandCase cases[] = {
      {"type", {"abc"}, {2, 1}, {2, 1}, {2, 1}, ecChar, u'x', {"axbc"}, {3, 1}, {3, 1}, {3, 1}},
      {"type over selection", {"abcdef"}, {5, 1}, {2, 1}, {5, 1}, ecChar, u'x', {"axef"}, {3, 1}, {3, 1}, {3, 1}},
      {"type past end pads", {"ab"}, {5, 1}, {5, 1}, {5, 1}, ecChar, u'x', {"ab  x"}, {6, 1}, {6, 1}, {6, 1}},
      {"control char ignored", {"ab"}, {1, 1}, {1, 1}, {1, 1}, ecChar, QChar(9), {"ab"}, {1, 1}, {1, 1}, {1, 1}},
      {"break inside", {"  abcd"}, {5, 1}, {5, 1}, {5, 1}, ecLineBreak, {}, {"  ab", "  cd"}, {3, 2}, {3, 2}, {3, 2}},
      {"break at column 1", {"ab"}, {1, 1}, {1, 1}, {1, 1}, ecLineBreak, {}, {"", "ab"}, {1, 2}, {1, 2}, {1, 2}},
      {"insert line stays", {"abcd"}, {3, 1}, {3, 1}, {3, 1}, ecInsertLine, {}, {"ab", "cd"}, {3, 1}, {3, 1}, {3, 1}},
      {"backspace joins", {"ab", "cd"}, {1, 2}, {1, 2}, {1, 2}, ecDeleteLastChar, {}, {"abcd"}, {3, 1}, {3, 1}, {3, 1}},
      {"backspace at start", {"ab"}, {1, 1}, {1, 1}, {1, 1}, ecDeleteLastChar, {}, {"ab"}, {1, 1}, {1, 1}, {1, 1}},
      {"backspace to indent", {"  x", "    y"}, {5, 2}, {5, 2}, {5, 2}, ecDeleteLastChar, {}, {"  x", "  y"}, {3, 2}, {3, 2}, {3, 2}},
      {"backspace inside indent", {"  x", "    y"}, {4, 2}, {4, 2}, {4, 2}, ecDeleteLastChar, {}, {"  x", "   y"}, {3, 2}, {3, 2}, {3, 2}},
      {"backspace all blanks", {"x", "    y"}, {5, 2}, {5, 2}, {5, 2}, ecDeleteLastChar, {}, {"x", "y"}, {1, 2}, {1, 2}, {1, 2}},
      {"delete joins", {"ab", "cd"}, {3, 1}, {3, 1}, {3, 1}, ecDeleteChar, {}, {"abcd"}, {3, 1}, {3, 1}, {3, 1}},
      {"delete at last end", {"ab"}, {3, 1}, {3, 1}, {3, 1}, ecDeleteChar, {}, {"ab"}, {3, 1}, {3, 1}, {3, 1}},
      {"delete selection", {"abc", "def"}, {2, 2}, {2, 1}, {2, 2}, ecDeleteChar, {}, {"aef"}, {2, 1}, {2, 1}, {2, 1}},
      {"delete word", {"foo bar baz"}, {5, 1}, {5, 1}, {5, 1}, ecDeleteWord, {}, {"foo baz"}, {5, 1}, {5, 1}, {5, 1}},
      {"delete last word", {"foo bar"}, {8, 1}, {8, 1}, {8, 1}, ecDeleteLastWord, {}, {"foo "}, {5, 1}, {5, 1}, {5, 1}},
      {"delete to end", {"foo bar"}, {4, 1}, {4, 1}, {4, 1}, ecDeleteEOL, {}, {"foo"}, {4, 1}, {4, 1}, {4, 1}},
      {"delete line", {"a", "b", "c"}, {1, 2}, {1, 2}, {1, 2}, ecDeleteLine, {}, {"a", "c"}, {1, 2}, {1, 2}, {1, 2}},
      {"tab", {"ab"}, {4, 1}, {4, 1}, {4, 1}, ecTab, {}, {"ab      "}, {9, 1}, {9, 1}, {9, 1}},
      {"smart tab", {"foo  bar", ""}, {1, 2}, {1, 2}, {1, 2}, ecTab, {}, {"foo  bar", "     "}, {6, 2}, {6, 2}, {6, 2}},
      {"right wraps", {"ab", "cd"}, {3, 1}, {3, 1}, {3, 1}, ecRight, {}, {"ab", "cd"}, {1, 2}, {1, 2}, {1, 2}, plain},
      {"left wraps", {"ab", "cd"}, {1, 2}, {1, 2}, {1, 2}, ecLeft, {}, {"ab", "cd"}, {3, 1}, {3, 1}, {3, 1}, plain},
      {"right past end", {"ab"}, {3, 1}, {3, 1}, {3, 1}, ecRight, {}, {"ab"}, {4, 1}, {3, 1}, {3, 1}},
      {"select right", {"abc"}, {1, 1}, {1, 1}, {1, 1}, ecSelRight, {}, {"abc"}, {2, 1}, {1, 1}, {2, 1}},
      {"select word right", {"foo bar"}, {1, 1}, {1, 1}, {1, 1}, ecSelWordRight, {}, {"foo bar"}, {5, 1}, {1, 1}, {5, 1}},
      {"word right to next line", {"foo", "  bar"}, {3, 1}, {3, 1}, {3, 1}, ecWordRight, {}, {"foo", "  bar"}, {3, 2}, {3, 2}, {3, 2}},
      {"word left", {"foo bar"}, {7, 1}, {7, 1}, {7, 1}, ecWordLeft, {}, {"foo bar"}, {5, 1}, {5, 1}, {5, 1}},
      {"line end", {"abc"}, {1, 1}, {1, 1}, {1, 1}, ecSelLineEnd, {}, {"abc"}, {4, 1}, {1, 1}, {4, 1}},
      {"editor bottom", {"a", "bcd"}, {1, 1}, {1, 1}, {1, 1}, ecEditorBottom, {}, {"a", "bcd"}, {4, 2}, {4, 2}, {4, 2}},
      {"select all", {"a", "bcd"}, {1, 1}, {1, 1}, {1, 1}, ecSelectAll, {}, {"a", "bcd"}, {4, 2}, {1, 1}, {4, 2}},
      {"down keeps column", {"abcdef", "ab"}, {5, 1}, {5, 1}, {5, 1}, ecDown, {}, {"abcdef", "ab"}, {3, 2}, {3, 2}, {3, 2}, plain},
      {"down past eol", {"abcdef", "ab"}, {5, 1}, {5, 1}, {5, 1}, ecDown, {}, {"abcdef", "ab"}, {5, 2}, {3, 2}, {3, 2}},
      {"bracket forward", {"(a", "[b])"}, {1, 1}, {1, 1}, {1, 1}, ecMatchBracket, {}, {"(a", "[b])"}, {4, 2}, {1, 1}, {1, 1}},
      {"bracket backward", {"{a}"}, {3, 1}, {3, 1}, {3, 1}, ecMatchBracket, {}, {"{a}"}, {1, 1}, {3, 1}, {3, 1}},
      // The caret past the line end has no character to match: nothing happens.
      {"bracket past end", {"()"}, {40, 1}, {3, 1}, {3, 1}, ecMatchBracket, {}, {"()"}, {40, 1}, {3, 1}, {3, 1}},
      {"unmatched bracket", {"(a"}, {1, 1}, {1, 1}, {1, 1}, ecMatchBracket, {}, {"(a"}, {1, 1}, {1, 1}, {1, 1}},
      {"block indent", {"a", "b", "c"}, {2, 2}, {1, 1}, {2, 2}, ecBlockIndent, {}, {"        a", "        b", "c"}, {10, 2}, {9, 1}, {10, 2}},
      {"indent stops before column 1", {"a", "b"}, {1, 2}, {1, 1}, {1, 2}, ecBlockIndent, {}, {"        a", "b"}, {1, 2}, {9, 1}, {1, 2}},
      {"block unindent", {"   a", "\tb", "c"}, {2, 3}, {4, 1}, {2, 3}, ecBlockUnindent, {}, {"a", "b", "c"}, {2, 3}, {1, 1}, {2, 3}},
      {"typed blank not kept at the end", {"ab"}, {3, 1}, {3, 1}, {3, 1}, ecChar, u' ', {"ab"}, {4, 1}, {3, 1}, {3, 1}},
      {"shift tab does nothing", {"  ab"}, {3, 1}, {3, 1}, {3, 1}, ecShiftTab, {}, {"  ab"}, {3, 1}, {3, 1}, {3, 1}},
      // 10 rows: halved to 5, one less is 4.
      {"half page one less", Numbered(30), {1, 1}, {1, 1}, {1, 1}, ecPageDown, {}, Numbered(30), {1, 5}, {1, 5}, {1, 5}, short_pages},
      {"a 0 is a character", {QString("a") + QChar(0) + "b"}, {3, 1}, {3, 1}, {3, 1}, ecDeleteLastChar, {}, {"ab"}, {2, 1}, {2, 1}, {2, 1}},
  };
  for (const auto& c : cases) {
    // Set for every row, so the options of one row do not reach the next, and set before Load,
    // because they decide whether a caret past the line end is kept.
    model_.SetOptions(c.options);
    Load(c.lines, c.caret, c.anchor, c.end);
    model_.ProcessCommand(c.command, c.ch);
    EXPECT_EQ(model_.Lines().ToStringList(), c.want_lines) << c.name;
    EXPECT_EQ(model_.CaretPos(), c.want_caret) << c.name;
    EXPECT_EQ(model_.SelAnchor(), c.want_anchor) << c.name;
    EXPECT_EQ(model_.SelEnd(), c.want_end) << c.name;
  }
}

TEST_F(EditorModelTest, EachTypedCharacterIsItsOwnUndoStep) {
  Load({""}, {1, 1}, {1, 1}, {1, 1});
  for (QChar c : QString("0123456789")) model_.ProcessCommand(ecChar, c);
  // Ten characters take ten undos: the first leaves "012345678" and the last an empty line. Were
  // neighbouring characters joined into one step, the first undo would already remove too much.
  for (int left = 9; left >= 0; --left) {
    model_.ProcessCommand(ecUndo);
    EXPECT_EQ(model_.Lines().Get(0), QString("0123456789").left(left));
  }
}

TEST_F(EditorModelTest, InputMethodStringsGoInAsOneChange) {
  struct Case {
    const char* name;
    QStringList lines;
    TTextPos caret, anchor, end;
    // True inserts at the caret, false overwrites what stands there.
    bool insert;
    QString text;
    QStringList want_lines;
    TTextPos want_caret;
  };
  // Overwriting replaces as many characters as the string has, up to the line end: "xy" at column
  // 2 of "abcd" takes the place of "bc", while "xyz" at column 4 finds just "d" to replace and
  // lengthens the line. A selection is replaced whole, and a line end in the string splits the
  // line.
  const Case cases[] = {
      {"insert", {"abcd"}, {2, 1}, {2, 1}, {2, 1}, true, "xyz", {"axyzbcd"}, {5, 1}},
      {"overwrite", {"abcd"}, {2, 1}, {2, 1}, {2, 1}, false, "xy", {"axyd"}, {4, 1}},
      {"overwrite past end", {"abcd"}, {4, 1}, {4, 1}, {4, 1}, false, "xyz", {"abcxyz"}, {7, 1}},
      {"pads past end", {"ab"}, {5, 1}, {5, 1}, {5, 1}, true, "xy", {"ab  xy"}, {7, 1}},
      {"over selection", {"abcdef"}, {5, 1}, {2, 1}, {5, 1}, true, "xy", {"axyef"}, {4, 1}},
      {"with a line end", {"abcd"}, {3, 1}, {3, 1}, {3, 1}, true, "x\ny", {"abx", "ycd"}, {2, 2}},
      {"empty store", {}, {1, 1}, {1, 1}, {1, 1}, false, "xy", {"xy"}, {3, 1}},
  };
  for (const auto& c : cases) {
    Load(c.lines, c.caret, c.anchor, c.end);
    // The undo list has to start empty, because the check after a single undo is that nothing more
    // can be undone.
    model_.ForgetUndo();
    model_.SetInsertMode(c.insert);
    model_.ProcessCommand(ecImeStr, {}, &c.text);
    EXPECT_EQ(model_.Lines().ToStringList(), c.want_lines) << c.name;
    EXPECT_EQ(model_.CaretPos(), c.want_caret) << c.name;
    EXPECT_FALSE(model_.HasSelection()) << c.name;
    // The whole composition is one undo step, and redo brings it back.
    model_.ProcessCommand(ecUndo);
    // An empty store does not come back as empty: its first edit makes a line, and undo leaves
    // that line blank.
    EXPECT_EQ(model_.Lines().ToStringList(), c.lines.isEmpty() ? QStringList{""} : c.lines) << c.name;
    EXPECT_FALSE(model_.UndoList().CanUndo()) << c.name;
    model_.ProcessCommand(ecRedo);
    EXPECT_EQ(model_.Lines().ToStringList(), c.want_lines) << c.name;
  }
  model_.SetInsertMode(true);
}

TEST_F(EditorModelTest, PastedColumnBlockPadsShortLinesAndLeavesTheCaretBelowIt) {
  // The block carries its own mode, and that is what makes the paste a column paste; the selection
  // mode of the model is not set here.
  clipboard_.block = TCodeEditClipboard::Block{"abc\r\ndef\r\nghi", smColumn};
  QStringList lines;
  for (int i = 1; i <= 7; ++i) lines.append(i == 6 ? QString("wxyz") : QString(12, u'.'));
  Load(lines, {10, 5}, {10, 5}, {10, 5});
  model_.ProcessCommand(ecPaste);
  EXPECT_EQ(model_.Lines().Get(4), ".........abc...");
  EXPECT_EQ(model_.Lines().Get(5), "wxyz     def");
  EXPECT_EQ(model_.Lines().Get(6), ".........ghi...");
  EXPECT_EQ(model_.CaretPos(), (TTextPos{10, 7}));
  model_.ProcessCommand(ecUndo);
  EXPECT_EQ(model_.Lines().ToStringList(), lines);
}

TEST_F(EditorModelTest, VerticalMovesAndScrollsRepaintAtOnce) {
  Load({"a", "b", "c"}, {1, 1}, {1, 1}, {1, 1});
  struct Case {
    TCodeEditorCommand command;
    bool at_once;
  };
  // The steps share one model and run in this order: the two moves down come before ecEditorTop,
  // which thus has a way to go up.
  for (const Case c : {Case{ecDown, true}, Case{ecSelPageDown, true}, Case{ecEditorTop, true},
                       Case{ecScrollDown, true}, Case{ecRight, false}, Case{ecChar, false}}) {
    // The view goes on counting, so without this reset a later step would also see the repaints of
    // the earlier ones.
    view_.updates_now = 0;
    model_.ProcessCommand(c.command, u'x');
    EXPECT_EQ(view_.updates_now, c.at_once ? 1 : 0) << EditorCommandToCodeString(c.command);
  }
}

TEST_F(EditorModelTest, ReadOnlyRefusesEditsButMovesAndCopies) {
  Load({"abc"}, {1, 1}, {1, 1}, {1, 1});
  model_.SetReadOnly(true);
  for (TCodeEditorCommand c : {ecChar, ecLineBreak, ecDeleteChar, ecDeleteLine, ecTab, ecPaste}) {
    model_.ProcessCommand(c, u'x');
  }
  EXPECT_EQ(model_.Lines().ToStringList(), QStringList({"abc"}));
  // Selecting and copying leave the text alone, so they still work on a read-only model.
  model_.ProcessCommand(ecSelLineEnd);
  model_.ProcessCommand(ecCopy);
  // An assertion that ends the test, because the next line reads through the optional.
  ASSERT_TRUE(clipboard_.block);
  EXPECT_EQ(clipboard_.block->text, "abc");
  // The clipboard now refuses the block, and the copy command must turn that into an exception and
  // not fail silently.
  clipboard_.fail = true;
  EXPECT_THROW(model_.ProcessCommand(ecCopy), ECodeEditError);
}

TEST_F(EditorModelTest, SelectedTextInEveryMode) {
  Load({"abcdef", "gh", "ijklmn"}, {3, 3}, {2, 1}, {3, 3});
  // The first line is taken from column 2, the middle one whole, and the last up to but without
  // column 3, which gives "ij".
  EXPECT_EQ(model_.SelectedText(), "bcdef\r\ngh\r\nij");
  model_.SetSelectionMode(smLine);
  EXPECT_EQ(model_.SelectedText(), "abcdef\r\ngh\r\nijklmn");
  model_.SetSelAnchor({1, 1});
  model_.SetSelEnd({1, 2});
  EXPECT_EQ(model_.SelectedText(), "abcdef\r\ngh\r\n");
  model_.SetSelectionMode(smColumn);
  model_.SetSelAnchor({2, 1});
  model_.SetSelEnd({5, 3});
  // Columns 2 to 4 are 3 wide, so "gh" gives its "h" and two blanks: each line of a column block
  // has the same width.
  EXPECT_EQ(model_.SelectedText(), "bcd\r\nh  \r\njkl");
  // Both ends in column 5 make a column block of no width, which counts as no selection however
  // many lines it spans.
  model_.SetSelAnchor({5, 2});
  model_.SetSelEnd({5, 9});
  EXPECT_FALSE(model_.HasSelection());
}

TEST_F(EditorModelTest, CutAndPasteRoundTripInEveryMode) {
  for (TCodeSelectionMode mode : {smNormal, smLine, smColumn}) {
    Load({"abcdef", "gh", "ijklmn"}, {1, 1}, {1, 1}, {1, 1});
    model_.SetSelectionMode(mode);
    model_.SetSelAnchor({2, 1});
    model_.SetSelEnd({4, 2});
    model_.SetCaretPos({4, 2});
    model_.ProcessCommand(ecCut);
    model_.ProcessCommand(ecUndo);
    EXPECT_EQ(model_.Lines().ToStringList(), QStringList({"abcdef", "gh", "ijklmn"})) << mode;
    model_.ProcessCommand(ecRedo);
    // Taken after the redo, so the paste below starts from the redone cut and its undo has to come
    // back to exactly that.
    const QStringList after_cut = model_.Lines().ToStringList();
    // The clipboard keeps the mode it was given along with the text, so line and column blocks are
    // pasted here into a model that is itself in normal mode.
    model_.SetSelectionMode(smNormal);
    model_.ProcessCommand(ecPaste);
    model_.ProcessCommand(ecUndo);
    EXPECT_EQ(model_.Lines().ToStringList(), after_cut) << mode;
  }
}

// Checks two properties in place of single results: undoing everything gives the starting lines,
// and redoing everything gives the final lines, whatever the commands were.
TEST_F(EditorModelTest, UndoAllAndRedoAllOverRandomCommands) {
  // Repeated entries are picked more often: ecChar stands three times, ecImeStr and ecNone twice.
  // ecUndo and ecRedo have to stay out, because a run that ended on an undo would leave something
  // to redo, and the redo loop at the end would then go past the lines saved as final.
  const TCodeEditorCommand commands[] = {
      ecChar, ecChar, ecChar, ecLineBreak, ecInsertLine, ecDeleteLastChar, ecDeleteChar, ecDeleteWord,
      ecDeleteLastWord, ecDeleteEOL, ecDeleteBOL, ecDeleteLine, ecTab, ecLeft, ecRight, ecUp, ecDown,
      ecWordLeft, ecWordRight, ecLineEnd, ecLineStart, ecSelLeft, ecSelRight, ecSelUp, ecSelDown,
      ecSelWordRight, ecCopy, ecCut, ecPaste, ecSelectAll, ecEditorBottom, ecBlockIndent, ecBlockUnindent, ecToggleMode, ecColumnSelect, ecLineSelect,
      ecNormalSelect, ecImeStr, ecImeStr, ecNone /* a drop of the selection */, ecNone,
  };
  const QString compositions[] = {"ab", "x y", "日本語 ", ""};
  // The tab is a control character, which ecChar ignores, so some steps change nothing. The blank
  // brings in the trimming of line ends, and the brackets are characters that are part of no word.
  const QString letters = "ab (){}x\tyz";
  for (unsigned seed = 1; seed <= 2000; ++seed) {
    // The standard fixes the numbers this generator gives for a seed, and the code takes
    // remainders instead of a library distribution, whose results may differ between libraries.
    std::mt19937 random(seed);
    // Three sets of options take turns: caret held to the text, the defaults, and neither trimming
    // nor automatic indent.
    const TCodeEditorOptions options = seed % 3 == 0 ? kDefaultEditorOptions & ~eoScrollPastEol
                                       : seed % 3 == 1 ? kDefaultEditorOptions
                                                       : kDefaultEditorOptions & ~(eoTrimTrailingSpaces | eoAutoIndent);
    model_.SetOptions(options);
    // The divisors 3, 5 and 7 share no factor, so each set of options meets each mode: seeds 15,
    // 10 and 5 are column runs under the first, second and third set. Seed 35 fits both tests and
    // runs as column.
    model_.SetSelectionMode(seed % 5 == 0 ? smColumn : seed % 7 == 0 ? smLine : smNormal);
    QStringList start;
    // The count is drawn once, from 0 to 4. Zero starts the run with an empty store, and every
    // second line is indented so that automatic indent and smart tabs have something to follow.
    for (int i = 0, n = int(random() % 5); i < n; ++i) {
      start.append(i % 2 ? QString("  word%1 x").arg(i) : QString("line %1").arg(i));
    }
    model_.SetLines(start);
    // All seeds share one model, so steps left from the previous seed would otherwise be undone
    // past this start.
    model_.ForgetUndo();
    // A block left by the previous seed would make the first ecPaste depend on that seed.
    clipboard_.block.reset();
    std::string trail;
    for (int step = 0; step < 40; ++step) {
      const TCodeEditorCommand c = commands[random() % std::size(commands)];
      const QChar ch = letters[qsizetype(random() % letters.size())];
      if (c == ecNone) {
        // Dragging the selection somewhere else in the same editor.
        const int lines = std::max(1, model_.Lines().Count());
        // Columns run from 1 to 12 and so may lie past the line end, but the line always exists.
        // Braces evaluate from left to right, so the column takes the first number and the line
        // the second.
        const TTextPos drop{int(random() % 12) + 1, int(random() % lines) + 1};
        const bool move = random() % 2;
        trail += "drop(" + std::to_string(drop.Column) + "," + std::to_string(drop.Line) + (move ? ",move) " : ") ");
        // The model is both source and target, and the drop may well fall inside the selection or
        // find nothing selected.
        model_.DropText(model_, drop, move);
        // ecNone only marks a drop in the table and is never sent as a command.
        continue;
      }
      const QString& composition = compositions[random() % std::size(compositions)];
      trail += EditorCommandToCodeString(c) + " ";
      model_.ProcessCommand(c, ch, c == ecImeStr ? &composition : nullptr);
    }
    // Saved before the undo loop, as the redo loop has to arrive at it again.
    const QStringList end = model_.Lines().ToStringList();
    while (model_.UndoList().CanUndo()) model_.ProcessCommand(ecUndo);
    // The first edit of an empty store makes its one line; undo keeps it.
    if (start.isEmpty()) start = model_.Lines().Count() == 1 ? QStringList{""} : start;
    // Stops at the first seed that fails, and the trail in the message lists the steps that led
    // there.
    ASSERT_EQ(model_.Lines().ToStringList(), start) << "seed " << seed << ": " << trail;
    while (model_.RedoList().CanUndo()) model_.ProcessCommand(ecRedo);
    ASSERT_EQ(model_.Lines().ToStringList(), end) << "seed " << seed << ": " << trail;
  }
}

TEST_F(EditorModelTest, PropertiesClampTheirValues) {
  struct Case {
    void (TCodeEditorModel::*set)(int);
    int (TCodeEditorModel::*get)() const;
    int value, want;
  };
  // Tab width and left limit are pulled to the nearest end of their range, but a negative undo
  // limit is refused and the old value stays. The last row therefore relies on the 5 set by the
  // row before it and cannot be moved alone.
  const Case cases[] = {
      {&TCodeEditorModel::SetTabWidth, &TCodeEditorModel::TabWidth, 0, 1},
      {&TCodeEditorModel::SetTabWidth, &TCodeEditorModel::TabWidth, 1000, 256},
      {&TCodeEditorModel::SetMaxLeftChar, &TCodeEditorModel::MaxLeftChar, 0, 1},
      {&TCodeEditorModel::SetMaxLeftChar, &TCodeEditorModel::MaxLeftChar, 40000, 32767},
      {&TCodeEditorModel::SetMaxUndo, &TCodeEditorModel::MaxUndo, 5, 5},
      {&TCodeEditorModel::SetMaxUndo, &TCodeEditorModel::MaxUndo, -1, 5},
  };
  for (const auto& c : cases) {
    (model_.*c.set)(c.value);
    EXPECT_EQ((model_.*c.get)(), c.want) << c.value;
  }
  // The loop above left the limit at 32767, under which the 5000 below would not be cut.
  model_.SetMaxLeftChar(1024);
  Load({"abc"}, {200, 1}, {1, 1}, {1, 1});
  EXPECT_EQ(model_.CaretPos(), (TTextPos{200, 1}));
  model_.SetCaretPos({5000, 1});
  EXPECT_EQ(model_.CaretPos().Column, 1024);
  model_.SetOptions(kDefaultEditorOptions & ~eoScrollPastEol);
  // The new options take hold at once: the caret goes from column 1024 to 4, right after "abc",
  // without another SetCaretPos.
  EXPECT_EQ(model_.CaretPos().Column, 4);
  model_.SetLines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  model_.SetCaretPos({1, 0});
  EXPECT_EQ(model_.CaretPos().Line, 1);
  model_.SetCaretPos({1, 99});
  EXPECT_EQ(model_.CaretPos().Line, 10);
}

TEST_F(EditorModelTest, KeepCaretXReturnsToTheDesiredColumn) {
  // With the caret held to the text, the short second line has to pull it in. Otherwise it would
  // stay in column 20 all the way and the test would show nothing.
  model_.SetOptions((kDefaultEditorOptions & ~eoScrollPastEol) | eoKeepCaretX);
  Load({QString(30, u'a'), "abcde", QString(30, u'b')}, {20, 1}, {20, 1}, {20, 1});
  model_.SetCaretCol(20);
  model_.ProcessCommand(ecDown);
  EXPECT_EQ(model_.CaretPos(), (TTextPos{6, 2}));
  model_.ProcessCommand(ecDown);
  // The second move starts from column 6 and still arrives in 20, so the wanted column is
  // remembered apart from the caret.
  EXPECT_EQ(model_.CaretPos(), (TTextPos{20, 3}));
}

TEST_F(EditorModelTest, ScrollRangeOfLongFilesIsScaled) {
  QStringList lines;
  for (int i = 0; i < 100000; ++i) lines.append("x");
  model_.SetLines(lines);
  model_.SyncScrollBars();
  ASSERT_TRUE(view_.vertical);
  EXPECT_EQ(view_.vertical->min, 0);
  EXPECT_EQ(view_.vertical->max, 32767);
  // The page is scaled by the same factor as the position; ten visible rows of 100,000 come to 3.
  EXPECT_EQ(view_.vertical->page, int(std::lround(32767.0 * model_.VisibleRows() / 100000)));
  model_.SetTopRow(50000);
  // No second SyncScrollBars call is made, so SetTopRow itself has to update the view. Half of
  // 32767 is 16383.5, which rounds to 16384; cutting off the fraction would give 16383.
  EXPECT_EQ(view_.vertical->pos, int(std::lround(32767.0 * 50000 / 100000)));
}

TEST(EditorModelHeadless, KeepsLinesGivenBeforeAWindowExists) {
  ScopedGuiServices services;
  TCodeEditorModel model;
  model.SetLines({"one", "two"});
  EXPECT_EQ(model.Lines().Count(), 2);
  // Moving works without a view too: the caret goes behind "two", and that is where the next
  // character lands.
  model.ProcessCommand(ecEditorBottom);
  model.ProcessCommand(ecChar, u'!');
  FakeEditView view;
  model.SetView(&view);
  EXPECT_EQ(model.Lines().ToStringList(), QStringList({"one", "two!"}));
  // The nearest character boundary: a point just right of the middle of the
  // third cell is before the fourth character.
  const int x = model.GutterPixels() + 2 + model.CellWidth() * 5 / 2 + 1;
  // With a cell of 8 pixels, for example, the point lies 21 pixels into the text, or 2.6 cells.
  // That rounds to 3 whole cells, and counting from 1 makes it column 4.
  EXPECT_EQ(model.PixelsToPos(x, 0), (TTextPos{4, 1}));
  TCodeEditorModel empty;
  empty.SetView(&view);
  EXPECT_EQ(empty.CaretPos(), (TTextPos{1, 1}));
  EXPECT_EQ(empty.PixelsToPos(300, 300).Line, 1);
  // There is nothing to delete, so this leaves no trace; the break after it then makes two blank
  // lines.
  empty.ProcessCommand(ecDeleteLastChar);
  empty.ProcessCommand(ecLineBreak);
  EXPECT_EQ(empty.Lines().ToStringList(), QStringList({"", ""}));
}

}  // namespace
}  // namespace quarno

namespace quarno {
namespace {

TEST(EditorModelSearch, SelectsEachMatchInTurnAndReportsTheEnd) {
  ScopedGuiServices services;
  testing::FakeEditView view;
  TCodeEditorModel model;
  model.SetView(&view);
  model.SetLines({"one two one", "two one"});
  // Setting a pattern does not search; each SearchNext selects one match and the next call goes on
  // from there.
  model.Search().SetPattern("one", ssoWholeWord);
  std::vector<TTextPos> found;
  while (model.SearchNext()) found.push_back(model.SelStartPos());
  // The loop ends because a search that reaches the end returns false and does not start again at
  // the top.
  EXPECT_EQ(found, (std::vector<TTextPos>{{1, 1}, {9, 1}, {5, 2}}));
  // The search that failed left the last match selected, and the backward search starts from it.
  EXPECT_EQ(model.SelectedText(), "one");
  model.Search().SetPattern("t[wo]+", ssoRegExpr | ssoBackwards);
  ASSERT_TRUE(model.SearchNext());
  EXPECT_EQ(model.SelStartPos(), (TTextPos{1, 2}));
  ASSERT_TRUE(model.SearchNext());
  EXPECT_EQ(model.SelStartPos(), (TTextPos{5, 1}));
}

TEST(EditorModelStatus, ModifiedFollowsTheUndoListAndChangesAreReported) {
  ScopedGuiServices services;
  testing::FakeEditView view;
  TCodeEditorModel model;
  model.SetView(&view);
  model.SetLines({"abc"});
  TCodeStatusChanges seen = 0;
  int changes = 0;
  // Set after the lines are loaded, so loading is not counted. The flags are gathered with "or",
  // since one command may report its changes in several calls.
  model.OnStatusChange = [&](TCodeStatusChanges c) { seen |= c; };
  model.OnChange = [&] { ++changes; };
  model.ProcessCommand(ecChar, u'x');
  EXPECT_TRUE(model.Modified());
  EXPECT_TRUE(seen & scModified);
  EXPECT_TRUE(seen & scCaretX);
  EXPECT_EQ(changes, 1);
  model.ProcessCommand(ecUndo);
  // Undoing the one change brings the model back to its loaded state, and that clears the flag
  // without any save.
  EXPECT_FALSE(model.Modified());
  model.ProcessCommand(ecChar, u'y');  // a new change forgets what could be redone
  EXPECT_FALSE(model.RedoList().CanUndo());
}

}  // namespace
}  // namespace quarno
