// The Edit menu in file-system mode, through the real window: actions on the
// focused list, their refusals without a selection, and the item states.
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QTest>

#include "app/edit_commands.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "shell/shell_item_data.hpp"
#include "tests/app/main_form_fixture.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing::MainFormTest;

void SelectByName(TShellExplorerListView* list, const std::string& name) {
  list->FetchAllItems();
  list->ClearSelection();
  for (int row = 0; row < list->ItemList.Count(); ++row) {
    if (fs::path(list->ItemList.GetItem(row)->GetPath()).filename() == name) {
      list->selectionModel()->select(list->model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
}

TEST_F(MainFormTest, EditMenuActsOnTheFocusedList) {
  fs::create_directories(work_ + "from");
  fs::create_directories(work_ + "to");
  std::ofstream(work_ + "from/f.txt") << "payload";
  TMainForm window;
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  TShellExplorerListView* list = window.ShellExplorerListView1();
  list->SetDirectory(work_ + "from");
  list->FetchAllItems();
  list->ClearSelection();
  list->setFocus();
  ASSERT_TRUE(list->hasFocus());

  // Without a selection: everything but Paste is off, and the actions say why.
  UpdateEditMenu(window);
  for (const char* item : {"CutMenuItem", "CopyMenuItem", "RenameMenuItem", "DeleteMenuItem", "WipeMenuItem"}) {
    EXPECT_FALSE(window.MainMenu().Item(item)->isEnabled()) << item;
  }
  RunEditAction(window, EditAction::kDelete);
  ASSERT_FALSE(answers_.Questions().empty());
  EXPECT_EQ(answers_.Questions().back().text, "Select some files or directories first!");
  EXPECT_TRUE(fs::exists(work_ + "from/f.txt"));

  // Copy here, paste there: the file is in both folders.
  SelectByName(list, "f.txt");
  UpdateEditMenu(window);
  EXPECT_TRUE(window.MainMenu().Item("CopyMenuItem")->isEnabled());
  EXPECT_TRUE(window.MainMenu().Item("WipeMenuItem")->isEnabled());
  RunEditAction(window, EditAction::kCopy);
  list->SetDirectory(work_ + "to");
  list->FetchAllItems();
  list->ClearSelection();
  UpdateEditMenu(window);
  EXPECT_TRUE(window.MainMenu().Item("PasteMenuItem")->isEnabled());
  RunEditAction(window, EditAction::kPaste);
  EXPECT_TRUE(fs::exists(work_ + "from/f.txt"));
  EXPECT_TRUE(fs::exists(work_ + "to/f.txt"));
}

}  // namespace
}  // namespace quarno
