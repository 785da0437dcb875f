/*
 * Checks that a shown list keeps up with its folder while files are added, deleted, resized and
 * renamed behind its back. The fixture fills a sandbox folder, shows it and records selection
 * callbacks. The first test relies on the list noticing disk changes itself; the second limits it
 * to reports on the change bus, so there a disk change must be followed by a notification. Updates
 * come later, hence the waiting before the rows are compared.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <QCoreApplication>

#include "platform/shellns/change_bus.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/shell_sandbox.hpp"
#include "tests/support/wait_for.hpp"

namespace quarno {
namespace {

using testing::ShellSandbox;
using testing::WaitFor;

class ListRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = box_.MakeDir("/vol/r");
    // The names leave a gap before b.txt, so a later a.txt shows by its position whether it was
    // appended or sorted in.
    for (const char* name : {"b.txt", "d.txt", "f.txt"}) box_.Write(std::string("/vol/r/") + name, "x");
    list_.resize(600, 300);
    list_.show();
    list_.SetDirectory(dir_);
    // Connected after the folder is loaded, so selections_ holds nothing from the first fill.
    list_.OnSelectItem = [this](int row, bool selected) { selections_.emplace_back(row, selected); };
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    // Fetches first, so that the names do not depend on what the list has loaded by itself so far.
    list_.FetchAllItems();
    for (int i = 0; i < list_.ItemCount(); ++i) out.push_back(list_.ItemList.GetItem(i)->DisplayName);
    return out;
  }
  // Adds the row to the selection without clearing what is selected already.
  void Select(int row) {
    list_.selectionModel()->select(list_.Model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  // Declared before list_, so the folder outlives the list that shows it.
  ShellSandbox box_;
  std::string dir_;
  TShellExplorerListView list_;
  std::vector<std::pair<int, bool>> selections_;
};

TEST_F(ListRefreshTest, OtherProgramsChangesKeepRowsAndSelection) {
  Select(1);  // d.txt
  box_.Write("/vol/r/a.txt", "new");  // appended, not sorted in
  ASSERT_TRUE(WaitFor([&] { return list_.ItemCount() == 4; }));
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.txt", "d.txt", "f.txt", "a.txt"}));
  EXPECT_TRUE(list_.ItemList.GetItem(3)->IsNew);
  // Row 1 is still d.txt; an insertion at the top would have moved it to row 2.
  EXPECT_EQ(list_.SelectedRows(), std::vector<int>{1});

  // The selected file deleted elsewhere: its row goes and the list says
  // nothing is selected.
  selections_.clear();
  ASSERT_EQ(::unlink((dir_ + "/d.txt").c_str()), 0);
  ASSERT_TRUE(WaitFor([&] { return list_.ItemCount() == 3; }));
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.txt", "f.txt", "a.txt"}));
  EXPECT_TRUE(list_.SelectedRows().empty());
  ASSERT_FALSE(selections_.empty());
  // Row -1 with true is how the list reports that nothing is selected any more.
  EXPECT_EQ(selections_.back(), std::make_pair(-1, true));

  // Only the size changed: the rows stay, the size text is read again.
  list_.FetchAllItems();
  std::string before = list_.ItemList.GetItem(0)->SubItems.at(0);
  // The file grows from 1 byte to 5000, enough to change the text even in whole kilobytes.
  box_.Write("/vol/r/b.txt", std::string(5000, 'y'));
  ASSERT_TRUE(WaitFor([&] {
    // The size text is read on demand, so it has to be fetched again on each try.
    list_.FetchAllItems();
    return list_.ItemList.GetItem(0)->SubItems.at(0) != before;
  }));
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.txt", "f.txt", "a.txt"}));
}

TEST_F(ListRefreshTest, RenamesReportedOnTheBusChangeTheRowInPlace) {
  list_.SetAutoRefreshType(rtNormal);  // only our own reports
  box_.MakeDir("/vol/other");
  ASSERT_EQ(::rename((dir_ + "/b.txt").c_str(), (dir_ + "/z.txt").c_str()), 0);
  // Sent after the rename on disk, so the new path exists when the list handles the report.
  ShellChangeNotifyPath(SHCNE_RENAMEITEM, dir_ + "/b.txt", dir_ + "/z.txt");
  ASSERT_TRUE(WaitFor([&] { return Names().front() == "z.txt"; }));
  // z.txt stays in row 0, where b.txt was, although it would sort last.
  EXPECT_EQ(Names(), (std::vector<std::string>{"z.txt", "d.txt", "f.txt"}));
  EXPECT_EQ(list_.ItemList.GetItem(0)->GetPath(), dir_ + "/z.txt");

  // Renamed into another folder: the row goes.
  std::string away = box_.Root() + "/vol/other/f.txt";
  ASSERT_EQ(::rename((dir_ + "/f.txt").c_str(), away.c_str()), 0);
  ShellChangeNotifyPath(SHCNE_RENAMEITEM, dir_ + "/f.txt", away);
  ASSERT_TRUE(WaitFor([&] { return list_.ItemCount() == 2; }));
  EXPECT_EQ(Names(), (std::vector<std::string>{"z.txt", "d.txt"}));

  // The shown folder itself renamed: the list follows it.
  std::string moved = box_.Root() + "/vol/renamed";
  ASSERT_EQ(::rename(dir_.c_str(), moved.c_str()), 0);
  ShellChangeNotifyPath(SHCNE_RENAMEFOLDER, dir_, moved);
  // dir_ still holds the old path, so the new one is compared with moved. The two rows survive the
  // change of folder.
  ASSERT_TRUE(WaitFor([&] { return list_.Directory() == moved; }));
  EXPECT_EQ(list_.ItemCount(), 2);
}

}  // namespace
}  // namespace quarno
