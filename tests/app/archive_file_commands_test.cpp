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

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Move renames the archive and reopens it there; a move onto another file
// is refused and both files stay as they were. Copy leaves the original.
TEST_F(MainFormTest, MoveAndCopyArchiveNeverReplaceAFile) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "m.zip", {{"a.txt", "A"}});
  ASSERT_FALSE(zip.empty());
  std::ofstream(work_ + "taken.zip") << "someone else's";
  const std::string bytes = ReadFile(zip);
  TMainForm window;
  window.SetCommandLineArchive(zip);
  window.show();

  answers_.AnswerInput(work_ + "taken.zip");
  window.MainMenu().Item("MoveArchiveMenuItem")->trigger();
  EXPECT_EQ(ReadFile(work_ + "taken.zip"), "someone else's");
  EXPECT_EQ(ReadFile(zip), bytes);
  EXPECT_NE(answers_.Questions().back().text.find("a file of that name exists"), std::string::npos);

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

  // Cancel does nothing.
  answers_.AnswerInput("", false);
  window.MainMenu().Item("MoveArchiveMenuItem")->trigger();
  EXPECT_TRUE(fs::exists(work_ + "copies/moved.zip"));
}

// Wipe Archive asks first; No keeps it, Yes removes it and closes it.
TEST_F(MainFormTest, WipeArchiveAsksThenRemovesIt) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "w.zip", {{"a.txt", "A"}});
  ASSERT_FALSE(zip.empty());
  TMainForm window;
  window.SetCommandLineArchive(zip);
  window.show();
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

  list->SetDirectory(work_ + "pane");
  list->FetchAllItems();
  list->ClearSelection();
  for (int row = 0; row < list->ItemList.Count(); ++row) {
    if (fs::path(list->ItemList.GetItem(row)->GetPath()).extension() == ".txt") {
      list->selectionModel()->select(list->model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  answers_.Answer(mrYes);
  window.MainMenu().Item("WipeMenuItem")->trigger();
  EXPECT_FALSE(fs::exists(work_ + "pane/a.txt"));
  EXPECT_FALSE(fs::exists(work_ + "pane/c.txt"));
  EXPECT_TRUE(fs::exists(work_ + "pane/b_folder"));
}

}  // namespace
}  // namespace quarno
