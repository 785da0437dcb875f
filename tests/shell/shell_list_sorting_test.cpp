/*
 * Checks the order of the rows for the sort columns and directions, whether set by call or by
 * clicks on the header. The fixture makes one folder and three files whose names, sizes and times
 * give known orders, and automatic refresh is off so that nothing else moves the rows. Setting the
 * column that is already sorted flips the direction, so the order of the calls matters throughout.
 * The last test checks that the selection and the current row follow their items.
 */
#include <gtest/gtest.h>
#include <utime.h>

#include <QHeaderView>

#include "shell/shell_explorer_list_view.hpp"
#include "tests/support/mouse_events.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/shell_sandbox.hpp"

namespace quarno {
namespace {

using testing::ShellSandbox;

class ListSortingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box_.MakeDir("/vol/s");
    box_.MakeDir("/vol/s/folder");
    struct File {
      const char* name;
      size_t size;
      long age;  // seconds before now
    };
    // a.log is the newest and c.dat the oldest. Two files share a size, which forces the size
    // column to fall back on the name.
    for (const File& f : {File{"b.txt", 5000, 100}, File{"a.log", 5000, 10}, File{"c.dat", 100, 1000}}) {
      std::string path = box_.Write(std::string("/vol/s/") + f.name, std::string(f.size, 'x'));
      // Sets access and modification time alike, before the list reads the folder.
      struct utimbuf times{time(nullptr) - f.age, time(nullptr) - f.age};
      utime(path.c_str(), &times);
    }
    list_.resize(500, 300);
    list_.SetAutoRefreshType(rtNone);
    list_.SetDirectory(box_.Root() + "/vol/s");
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    list_.FetchAllItems();
    for (int i = 0; i < list_.ItemCount(); ++i) out.push_back(list_.ItemList.GetItem(i)->DisplayName);
    return out;
  }

  ShellSandbox box_;
  TShellExplorerListView list_;
};

TEST_F(ListSortingTest, ColumnsAndDirections) {
  using Names_ = std::vector<std::string>;
  struct Case {
    int column;
    TShellSortDirection direction;
    Names_ expected;
  };
  // Descending is the exact reverse of ascending, so the folder moves to the end as well. The time
  // cases start from the size order, with c.dat in front, so the rows really have to move.
  const Case cases[] = {
      {0, sdAsc, {"folder", "a.log", "b.txt", "c.dat"}},
      {0, sdDesc, {"c.dat", "b.txt", "a.log", "folder"}},
      // Equal sizes (in kilobytes, as shown) go by name; folders first.
      {1, sdAsc, {"folder", "c.dat", "a.log", "b.txt"}},
      // Ascending order by time lists the newest first.
      {3, sdAsc, {"folder", "a.log", "b.txt", "c.dat"}},
      {3, sdDesc, {"c.dat", "b.txt", "a.log", "folder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + (c.direction == sdAsc ? " up" : " down"));
    list_.SetSortDirection(c.direction);
    list_.SetSortColumn(c.column);
    // In the second case column 0 is sorted already: the direction is set to sdDesc,
    // SetSortColumn(0) flips it to sdAsc, and this line sets it back.
    if (list_.SortDirection() != c.direction) list_.SetSortDirection(c.direction);  // a click on the same column flips
    EXPECT_EQ(Names(), c.expected);
  }
}

TEST_F(ListSortingTest, HeaderClicksSortAndTurnTheOrderRound) {
  list_.show();
  QHeaderView* header = list_.header();
  auto click = [&](int column) {
    // The middle of the section, because a press near its edge would start resizing the column.
    QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    testing::Click(*header->viewport(), at);
  };
  click(1);  // a new column: ascending
  EXPECT_EQ(list_.SortColumn(), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "c.dat", "a.log", "b.txt"}));
  // Coming from column 1, the first click sorts column 0 upwards and the second turns it round.
  click(0);
  click(0);  // the sorted column again: the other way round
  EXPECT_EQ(list_.SortColumn(), 0);
  EXPECT_EQ(list_.SortDirection(), sdDesc);
  EXPECT_EQ(Names(), (std::vector<std::string>{"c.dat", "b.txt", "a.log", "folder"}));
}

TEST_F(ListSortingTest, TheSelectionStaysOnItsItems) {
  list_.SetSortColumn(1);
  // Set after the column, since choosing the column can change the direction.
  list_.SetSortDirection(sdAsc);
  ASSERT_EQ(Names(), (std::vector<std::string>{"folder", "c.dat", "a.log", "b.txt"}));
  list_.selectionModel()->select(list_.Model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // NoUpdate moves the current index without touching the selection, so the two are followed
  // separately.
  list_.selectionModel()->setCurrentIndex(list_.Model()->index(1, 0), QItemSelectionModel::NoUpdate);
  list_.SetSortColumn(0);
  ASSERT_EQ(Names(), (std::vector<std::string>{"folder", "a.log", "b.txt", "c.dat"}));
  // c.dat was in row 1 by size and is in row 3 by name; selection and current row must both have
  // moved with it.
  EXPECT_EQ(list_.SelectedRows(), std::vector<int>{3});
  EXPECT_EQ(list_.currentIndex().row(), 3);

  // This list was not given a folder, so it has no rows.
  TShellExplorerListView empty;
  empty.SetSortColumn(2);  // nothing to sort: nothing happens
  EXPECT_EQ(empty.ItemCount(), 0);
}

}  // namespace
}  // namespace quarno
