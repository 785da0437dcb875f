/*
 * Drives the script window through its menus, keys and buttons and checks the lines it holds, the
 * files it writes and what reaches the interpreter. Dialogs are scripted through runner_: an
 * answer or a Play callback is set up first, then the action that opens the dialog is triggered.
 * The Run Script button is watched throughout, since it is enabled only while there are lines to
 * run. The last test goes the whole way, from lines in the editor to messages coming out of the
 * engine.
 */
#include "app/windows/script_editor.hpp"

#include <QApplication>
#include <QTest>

#include "app/windows/script_lines.hpp"
#include "engine/ark_dir.hpp"
#include "tests/app/dialogs/dialog_fixture.hpp"

namespace quarno {
namespace {

using testing::DialogTest;
using testing::ReadFile;

using ScriptEditorTest = DialogTest;

// Takes its cases from ScriptInsertions(), so an entry added to that table is covered without
// touching the test, as long as its group and caption give the menu path.
TEST_F(ScriptEditorTest, EveryActionItemAppendsItsLineAndEnablesRun) {
  TScriptForm form;
  EXPECT_EQ(form.windowTitle(), "Quarno 1.2 - Your favorite archiver! - Script");
  EXPECT_FALSE(form.OkButton()->isEnabled());
  EXPECT_EQ(form.OkButton()->Caption(), "Run Script");
  QStringList expected;
  for (const auto& insertion : ScriptInsertions()) {
    QAction* item = form.Item(QString("Action/%1/%2").arg(insertion.group, insertion.caption));
    // Asserted rather than expected, because the next step triggers the item through this pointer.
    ASSERT_NE(item, nullptr) << insertion.group << "/" << insertion.caption;
    item->trigger();
    expected << insertion.line;
    EXPECT_TRUE(form.OkButton()->isEnabled());
  }
  EXPECT_EQ(form.ScriptLines(), expected);
  // The groups stand in the menu's order, each once.
  QStringList groups;
  // Read from the menu itself and not from the table, so a group that was created twice would show
  // up here as a repeated name.
  for (QAction* action : form.ActionMenu->actions()) groups << action->text();
  EXPECT_EQ(groups, QStringList({"Archives", "Options", "Files and Folders", "Miscellaneous",
                                 "Variables"}));
  EXPECT_EQ(form.ScriptLines()[0], R"(NEW "C:\xyz.zip" //Creates new archive)");
  EXPECT_TRUE(form.ScriptLines().contains(
      R"(CONVERT "C:\abc.zip" "C:\abc.cab" "secret"//Convert souce to target format)"));
}

// Marks a line, moves away and comes back. The proof is where typed text lands, since the caret
// position itself is not read.
TEST_F(ScriptEditorTest, BookmarkKeysAsAKeyboardSendsThemMarkAndReturnToALine) {
  TScriptForm form;
  for (const char* line : {"OPEN \"a.zip\"", "EXTR \"*.*\" \"out\"", "CLOSE"}) form.ScriptMemo.Append(line);
  QWidget* edit = form.ScriptMemo.Widget();
  // Ctrl+Shift+2 on the second line: a US keyboard sends the key as "@".
  QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
  // Ctrl+Home and one Down put the caret at column 0 of the second line, so the bookmark is set
  // there.
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier);
  // Elsewhere, Ctrl+2 goes back there; what is typed lands on that line.
  QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_2, Qt::ControlModifier);
  // The X comes out in front of EXTR, which shows that the jump restored the column as well as the
  // line; without the jump it would follow CLOSE on the last line.
  QTest::keyClicks(edit, "X");
  EXPECT_EQ(form.ScriptMemo.Lines(),
            QStringList({"OPEN \"a.zip\"", "XEXTR \"*.*\" \"out\"", "CLOSE"}));
}

// Return in the script starts a new line: it is the editor's key, not the
// window's "Run Script".
TEST_F(ScriptEditorTest, ReturnInTheScriptStartsANewLine) {
  // Set up before ShowDialog, which puts up the window this callback works on. The cast holds
  // because the only form shown in this test is a TScriptForm.
  runner_.Play([](TDialogForm& shown) {
    auto& form = static_cast<TScriptForm&>(shown);
    QApplication::setActiveWindow(&form);
    QWidget* edit = form.ScriptMemo.Widget();
    edit->setFocus();
    QTest::keyClicks(edit, "OPEN \"a.zip\"");
    // The button has to be enabled before Return is pressed: with a disabled button, the key could
    // not have run the script anyway and the test would prove nothing.
    ASSERT_TRUE(form.OkButton()->isEnabled());
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "CLOSE");
    EXPECT_EQ(form.ScriptMemo.Lines(), QStringList({"OPEN \"a.zip\"", "CLOSE"}));
  });
  TScriptForm form;
  // mrNone means that neither Return nor anything else in the callback closed the window with a
  // result.
  EXPECT_EQ(ShowDialog(form), mrNone);
}

// Escape in the script is the window's key: it cancels as in any dialog,
// and the script keeps what was typed.
TEST_F(ScriptEditorTest, EscapeInTheScriptCancels) {
  runner_.Play([](TDialogForm& shown) {
    auto& form = static_cast<TScriptForm&>(shown);
    QApplication::setActiveWindow(&form);
    QWidget* edit = form.ScriptMemo.Widget();
    edit->setFocus();
    QTest::keyClicks(edit, "CLOSE");
    QTest::keyClick(edit, Qt::Key_Escape);
    // Checked inside the callback, so it is the key itself that hid the window and not the end of
    // ShowDialog.
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.ScriptMemo.Lines(), QStringList({"CLOSE"}));
  });
  TScriptForm form;
  EXPECT_NE(ShowDialog(form), mrOk);
}

// Keywords take in commands and variables such as %TEMP%, and are matched without regard to case.
TEST_F(ScriptEditorTest, ScriptLanguageIsHighlightedAsKeywords) {
  TScriptForm form;
  for (const char* word : {"ADD", "EXTR", "%TEMP%", "USESUBDIR", "PDF2FLIST"})
    EXPECT_TRUE(form.ScriptMemo.IsKeyword(word)) << word;
  EXPECT_TRUE(form.ScriptMemo.IsKeyword("extr"));
  EXPECT_FALSE(form.ScriptMemo.IsKeyword("NOTACOMMAND"));
}

// The name in ScriptEdit decides whether Save asks. The first save finds it empty, asks and fills
// it in; the second finds it and writes straight to that file.
TEST_F(ScriptEditorTest, SaveAsksForANameOnceThenSavesThere) {
  TScriptForm form;
  form.Item("Action/Archives/Close")->trigger();
  const std::string file = Scratch("backup.aks");
  runner_.AnswerFile(file);
  form.Item("File/Save Archive...")->trigger();
  EXPECT_EQ(TextOf(form.ScriptEdit), file);
  // Lines are written with CR LF endings, the last one included.
  EXPECT_EQ(ReadFile(file), "CLOSE //Close opened archive\r\n");
  ASSERT_EQ(runner_.FileRequests().size(), 1u);
  EXPECT_EQ(runner_.FileRequests()[0].kind, FileDialogKind::kSave);
  EXPECT_EQ(runner_.FileRequests()[0].filter, "Script Files (*.aks)|*.aks");

  // With a name in place, saving asks nothing.
  form.Item("Action/Miscellaneous/Close Quarno")->trigger();
  form.Item("File/Save Archive...")->trigger();
  EXPECT_EQ(runner_.FileRequests().size(), 1u);
  // The file is rewritten as a whole: the first line appears once, not twice as it would after
  // appending.
  EXPECT_EQ(ReadFile(file), "CLOSE //Close opened archive\r\nCLOSEARC //Close Quarno\r\n");

  // Save As always asks; a cancelled request changes nothing.
  runner_.AnswerFile(Scratch("other.aks"), false);
  form.Item("File/Save As...")->trigger();
  EXPECT_EQ(TextOf(form.ScriptEdit), file);
  EXPECT_FALSE(std::filesystem::exists(Scratch("other.aks")));
}

TEST_F(ScriptEditorTest, OpenLoadsTheFileNewClearsAndUnreadableFileSaysWhy) {
  MakeFile(Scratch("job.aks"), "OPEN \"a.zip\"\nEXTR \"*.*\" \"out\"\n");
  TScriptForm form;
  runner_.AnswerFile(Scratch("job.aks"));
  form.Item("File/Open Script...")->trigger();
  EXPECT_EQ(TextOf(form.ScriptEdit), Scratch("job.aks"));
  // Line feeds alone are accepted on loading, and the final one does not produce an empty third
  // line.
  EXPECT_EQ(form.ScriptLines(), QStringList({"OPEN \"a.zip\"", "EXTR \"*.*\" \"out\""}));
  EXPECT_TRUE(form.OkButton()->isEnabled());

  // The browse button goes the same way.
  MakeFile(Scratch("two.aks"), "CLOSE\n");
  runner_.AnswerFile(Scratch("two.aks"));
  Press(form.BrowseButton);
  EXPECT_EQ(form.ScriptLines(), QStringList({"CLOSE"}));

  runner_.AnswerFile(Scratch("missing.aks"));
  form.Item("File/Open Script...")->trigger();
  // A failed load keeps the script that was there and reports once, so the user loses nothing by
  // picking a bad file.
  EXPECT_EQ(form.ScriptLines(), QStringList({"CLOSE"}));
  EXPECT_EQ(Messages().size(), 1u);

  form.Item("File/New Script...")->trigger();
  EXPECT_TRUE(form.ScriptLines().isEmpty());
  EXPECT_EQ(TextOf(form.ScriptEdit), "");
  EXPECT_FALSE(form.OkButton()->isEnabled());
}

// Nothing is saved here, so the lines can only have come from the editor. The result of
// RunScriptEditor tells whether the script was run or the window cancelled.
TEST_F(ScriptEditorTest, RunScriptHandsTheUnsavedLinesToTheInterpreter) {
  TArkDir engine;
  std::vector<std::string> said;
  // The interpreter also reports its progress here; keep only what MSG says.
  engine.OnCMessage = [&](TObject*, int, const std::string& text) {
    // rfind with position 0 tests for a prefix: progress texts are dropped and other messages kept
    // in order.
    if (text.rfind("Loading lines", 0) != 0) said.push_back(text);
  };
  runner_.Play([](TDialogForm& dialog) {
    auto& form = static_cast<TScriptForm&>(dialog);
    form.AppendLine("MSG \"first\"");
    form.AppendLine("MSG \"second\"");
    Press(form.OkButton());
  });
  EXPECT_TRUE(RunScriptEditor(nullptr, engine));
  EXPECT_EQ(said, std::vector<std::string>({"first", "second"}));

  // Close from the menu is a cancel: nothing runs.
  runner_.Play([](TDialogForm& dialog) {
    auto& form = static_cast<TScriptForm&>(dialog);
    form.AppendLine("MSG \"never\"");
    form.Item("File/Close")->trigger();
  });
  EXPECT_FALSE(RunScriptEditor(nullptr, engine));
  // said keeps the two messages of the first run, so a count still at 2 shows that "never" was not
  // executed.
  EXPECT_EQ(said.size(), 2u);
}

}  // namespace
}  // namespace quarno
