// The commands on the open archive's file and the file pane's wipe, through
// the real window with the questions answered through the message-box seam.
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QItemSelectionModel>

#include "engine/ark_dir.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "shell/shell_item_data.hpp"
#include "tests/app/main_form_fixture.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing::HaveZipPeer;
using testing::MainFormTest;
using testing::MakeZip;
using testing::ReadFile;

// Move renames the archive and reopens it there; a move onto another file
// asks first, and No leaves both files as they were. Copy leaves the original.
TEST_F(MainFormTest, MoveAndCopyArchiveAskBeforeReplacingAFile) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "m.zip", {{"a.txt", "A"}});
  ASSERT_FALSE(zip.empty());
  std::ofstream(work_ + "taken.zip") << "someone else's";
  const std::string bytes = ReadFile(zip);
  auto shown = WindowOn(zip);
  TMainForm& window = *shown;

  answers_.AnswerInput(work_ + "taken.zip");
  answers_.Answer(IDNO);
  window.MainMenu().Item("MoveArchiveMenuItem")->trigger();
  EXPECT_EQ(ReadFile(work_ + "taken.zip"), "someone else's");
  EXPECT_EQ(ReadFile(zip), bytes);
  EXPECT_NE(answers_.Questions().back().text.find("already exists. Do you want to replace it?"), std::string::npos);
  EXPECT_EQ(window.ArkDir1().ArchiveName(), zip);
  EXPECT_NE(window.StatusText(), "Done");

  answers_.AnswerInput(work_ + "moved.zip");
  window.MainMenu().Item("RenameArchiveMenuItem")->trigger();
  EXPECT_FALSE(fs::exists(zip));
  EXPECT_EQ(ReadFile(work_ + "moved.zip"), bytes);
  EXPECT_EQ(window.ArkDir1().ArchiveName(), work_ + "moved.zip");
  EXPECT_EQ(window.windowTitle().toStdString(), "Quarno 1.2 - " + work_ + "moved.zip");

  // A folder as destination takes the archive under its own name.
  fs::create_directories(work_ + "copies");
  answers_.AnswerInput(work_ + "copies");
  window.MainMenu().Item("CopyArchiveMenuItem")->trigger();
  EXPECT_EQ(ReadFile(work_ + "copies/moved.zip"), bytes);
  EXPECT_EQ(ReadFile(work_ + "moved.zip"), bytes);
  EXPECT_EQ(window.ArkDir1().ArchiveName(), work_ + "copies/moved.zip");

  // Yes replaces the other file, and the copy is what is open.
  answers_.AnswerInput(work_ + "taken.zip");
  answers_.Answer(IDYES);
  window.MainMenu().Item("CopyArchiveMenuItem")->trigger();
  EXPECT_EQ(ReadFile(work_ + "taken.zip"), bytes);
  EXPECT_EQ(window.ArkDir1().ArchiveName(), work_ + "taken.zip");

  // Cancel does nothing.
  answers_.AnswerInput("", false);
  window.MainMenu().Item("MoveArchiveMenuItem")->trigger();
  EXPECT_TRUE(fs::exists(work_ + "taken.zip"));
  EXPECT_EQ(window.ArkDir1().ArchiveName(), work_ + "taken.zip");
}

// Delete Archive asks before the archive goes to the trash; No keeps it
// open, Yes moves it to the trash and closes it.
TEST_F(MainFormTest, DeleteArchiveAsksThenSendsItToTheTrash) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string folder = sandbox_.Home() + "/";
  const std::string zip = MakeZip(folder, "d.zip", {{"a.txt", "A"}});
  ASSERT_FALSE(zip.empty());
  auto shown = WindowOn(zip);
  TMainForm& window = *shown;

  answers_.Answer(IDNO);
  window.MainMenu().Item("DeleteArchiveMenuItem")->trigger();
  EXPECT_EQ(answers_.Questions().back().text, "Are you sure you want to move \"d.zip\" to the Trash?");
  EXPECT_TRUE(fs::exists(zip));
  EXPECT_TRUE(window.ArchiveMode());

  answers_.Answer(IDYES);
  window.MainMenu().Item("DeleteArchiveMenuItem")->trigger();
  EXPECT_FALSE(fs::exists(zip));
  EXPECT_TRUE(fs::exists(folder + ".local/share/Trash/files/d.zip"));
  EXPECT_FALSE(window.ArchiveMode());
  EXPECT_EQ(window.StatusText(), "Done");
}

// What the file operation could not do is named with its reason, the
// archive stays where it was and stays open.
TEST_F(MainFormTest, AFailedArchiveFileCommandSaysWhatFailedAndWhy) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  struct Case {
    const char* item;
    const char* destination;  // typed into the input box; "" for Delete
    const char* doing;
    const char* reason;
  } cases[] = {
      {"MoveArchiveMenuItem", "nowhere/x.zip", "Moving", "No such file or directory"},
      {"CopyArchiveMenuItem", "nowhere/x.zip", "Copying", "No such file or directory"},
      {"RenameArchiveMenuItem", "nowhere/x.zip", "Moving", "No such file or directory"},
      {"DeleteArchiveMenuItem", "", "Deleting", "The item no longer exists."},
  };
  const std::string zip = MakeZip(work_, "f.zip", {{"a.txt", "A"}});
  ASSERT_FALSE(zip.empty());
  const std::string bytes = ReadFile(zip);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    auto shown = WindowOn(zip);
    TMainForm& window = *shown;
    std::string expected = std::string(c.doing) + " " + zip;
    if (*c.destination) {
      answers_.AnswerInput(work_ + c.destination);
      expected += " to " + work_ + c.destination;
    } else {
      // The archive went away behind the window's back.
      fs::rename(zip, work_ + "away");
      answers_.Answer(IDYES);
    }
    answers_.Answer(mrOk);
    window.MainMenu().Item(c.item)->trigger();
    const std::string message = answers_.Questions().back().text;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_NE(message.find(expected + " failed."), std::string::npos) << message;
    EXPECT_NE(window.StatusText(), "Done");
    EXPECT_TRUE(window.ArchiveMode());
    EXPECT_EQ(window.ArkDir1().ArchiveName(), zip);
    if (!*c.destination) fs::rename(work_ + "away", zip);
    EXPECT_EQ(ReadFile(zip), bytes);
  }
}

// Wipe Archive asks first; No keeps it, Yes removes it and closes it.
TEST_F(MainFormTest, WipeArchiveAsksThenRemovesIt) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "w.zip", {{"a.txt", "A"}});
  ASSERT_FALSE(zip.empty());
  auto shown = WindowOn(zip);
  TMainForm& window = *shown;
  answers_.Answer(mrNo);
  window.MainMenu().Item("WipeArchiveMenuItem")->trigger();
  EXPECT_EQ(answers_.Questions().back().text, "This archive will be deleted beyond repair. Are you sure?");
  EXPECT_TRUE(fs::exists(zip));
  EXPECT_TRUE(window.ArchiveMode());
  answers_.Answer(mrYes);
  window.MainMenu().Item("WipeArchiveMenuItem")->trigger();
  EXPECT_FALSE(fs::exists(zip));
  EXPECT_FALSE(window.ArchiveMode());
}

// Questions whose Yes cannot be undone default to No: a box left to its
// default (a habitual Enter) keeps the archive, its members and the files.
TEST_F(MainFormTest, IrreversibleQuestionsDefaultToNo) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "keep.zip", {{"a.txt", "A"}, {"b.txt", "B"}});
  ASSERT_FALSE(zip.empty());
  std::ofstream(work_ + "plain.txt") << "data";
  const std::string bytes = ReadFile(zip);
  const struct {
    const char* item;
    bool on_archive;
  } cases[] = {{"WipeArchiveMenuItem", true}, {"DeleteFilesMenuItem", true}, {"WipeMenuItem", false}};
  for (const auto& c : cases) {
    answers_.Clear();
    auto shown = WindowOn(c.on_archive ? zip : "");
    TMainForm& window = *shown;
    if (c.on_archive) {
      ASSERT_TRUE(window.ArchiveMode()) << c.item;
      SelectOnly(window, "a.txt");
    } else {
      SelectInFilePane(window, work_, [](const std::string& name) { return name == "plain.txt"; });
    }
    window.MainMenu().Item(c.item)->trigger();
    ASSERT_FALSE(answers_.Questions().empty()) << c.item;
    const ScriptedMessageBox::Question& box = answers_.Questions().front();
    EXPECT_EQ(MessageDlgDefault(box.buttons), mbNo) << c.item << ": " << box.text;
    EXPECT_EQ(ReadFile(zip), bytes) << c.item;
    EXPECT_TRUE(fs::exists(work_ + "plain.txt")) << c.item;
  }
}

// Wipe in the file pane: files before a folder are wiped, the folder stops
// the run with its message, and what follows it is left.
TEST_F(MainFormTest, WipeFilesStopsAtAFolder) {
  fs::create_directories(work_ + "pane/b_folder");
  for (const char* name : {"a.txt", "c.txt"}) std::ofstream(work_ + "pane/" + name) << "data";
  TMainForm window;
  window.show();
  TShellExplorerListView* list = window.ShellExplorerListView1();

  list->SetDirectory(work_ + "pane");
  list->FetchAllItems();
  list->ClearSelection();
  window.MainMenu().Item("WipeMenuItem")->trigger();
  EXPECT_EQ(answers_.Questions().back().text, "Select some files first!");

  // Folders are listed first: select the folder and both files.
  list->SelectAll();
  answers_.Answer(mrYes);
  answers_.Answer(mrOk);
  window.MainMenu().Item("WipeMenuItem")->trigger();
  EXPECT_EQ(answers_.Questions().back().text, "Cannot wipe folder b_folder because folders cannot be wiped");
  EXPECT_TRUE(fs::exists(work_ + "pane/a.txt"));
  EXPECT_TRUE(fs::exists(work_ + "pane/b_folder"));

  SelectInFilePane(window, work_ + "pane", [](const std::string& name) { return name.ends_with(".txt"); });
  answers_.Answer(mrYes);
  window.MainMenu().Item("WipeMenuItem")->trigger();
  EXPECT_FALSE(fs::exists(work_ + "pane/a.txt"));
  EXPECT_FALSE(fs::exists(work_ + "pane/c.txt"));
  EXPECT_TRUE(fs::exists(work_ + "pane/b_folder"));
}

}  // namespace
}  // namespace quarno
