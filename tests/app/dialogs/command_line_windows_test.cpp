/*
 * Runs the windows the command line opens through the hooks in CommandLineDialogs(), with no user
 * at the screen. The fixture installs the hooks and resets them afterwards, because they live
 * outside the test object and would carry over to other tests. A test first queues a script or a
 * file name on runner_, then calls the hook, which hands its choices back through a reference and
 * returns true for a confirmed window.
 */
#include "app/dialogs/command_line_windows.hpp"

#include "app/dialogs/extract_dialog.hpp"
#include "engine/command_line.hpp"
#include "platform/base/string_list.hpp"
#include "tests/app/dialogs/dialog_fixture.hpp"

namespace quarno {
namespace {

class CommandLineWindowsTest : public testing::DialogTest {
 protected:
  CommandLineWindowsTest() { InstallCommandLineWindows(); }
  ~CommandLineWindowsTest() override { CommandLineDialogs() = TCommandLineDialogs{}; }
};

TEST_F(CommandLineWindowsTest, ExtractWindowFixesEntireArchiveAndHandsBackItsChoices) {
  bool choice_locked = false;
  runner_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TExtractForm&>(dialog);
    // The form is within the test's reach only inside the script, so its state is noted here and
    // checked after the hook returns.
    choice_locked = form.AllAquaRadioButton->Checked() && !form.MaskAquaRadioButton->Enabled();
    EXPECT_EQ(form.ArchiveLabel->Caption().toStdString(), "/in/a b.zip");
    form.SetFolder(Scratch());
    Click(form.Ex2ArcNameAquaCheckBox);
    Click(form.ArcInArcAquaCheckBox);  // off: the separate-folder choice goes with it
    Press(form.OkButton());
  });
  TStringList archives;
  archives.Add("/in/a b.zip");
  ExtractWindowChoices choices;
  ASSERT_TRUE(CommandLineDialogs().ExtractWindow(archives, choices));
  EXPECT_TRUE(choice_locked);
  EXPECT_EQ(choices.Folder, Scratch());
  EXPECT_TRUE(choices.RestoreFolders);
  EXPECT_TRUE(choices.ConfirmOverwrites);
  EXPECT_FALSE(choices.UnpackAllLevels);
  EXPECT_FALSE(choices.KeepInSeparateFolder);
  EXPECT_TRUE(choices.AppendArchiveName);

  runner_.Play([](TDialogForm& dialog) { Press(static_cast<TExtractForm&>(dialog).CancelButton()); });
  EXPECT_FALSE(CommandLineDialogs().ExtractWindow(archives, choices));
}

TEST_F(CommandLineWindowsTest, ChooseArchiveAsksASaveDialogWithTheJobsFilter) {
  runner_.AnswerFile("/out/new.zip");
  std::string name;
  ASSERT_TRUE(CommandLineDialogs().ChooseArchive(kAddDialogFilter, ".zip", name));
  EXPECT_EQ(name, "/out/new.zip");
  ASSERT_EQ(runner_.FileRequests().size(), 1u);
  EXPECT_EQ(runner_.FileRequests()[0].kind, FileDialogKind::kSave);
  EXPECT_EQ(runner_.FileRequests()[0].filter, kAddDialogFilter);
  // One file name was queued and the first call used it, so this call finds no answer and must
  // report false.
  EXPECT_FALSE(CommandLineDialogs().ChooseArchive(kAddDialogFilter, ".zip", name));
}

}  // namespace
}  // namespace quarno
