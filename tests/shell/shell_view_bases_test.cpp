/*
 * Tests the base list and tree views on plain Qt item models, then the store that remembers column
 * layouts per folder. A layout travels from one list's header into a record by StoreColumns, is
 * looked up by the folder's id list, and is applied to a second, untouched list by RestoreColumns.
 * Using two lists shows that the values come from the record and not from the view that was
 * changed.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStandardItemModel>

#include "platform/shellns/shell_namespace.hpp"
#include "shell/shell_column_sizes.hpp"
#include "shell/shell_custom_list_view.hpp"
#include "shell/shell_custom_tree_view.hpp"
#include "tests/support/qt_test_app.hpp"

namespace quarno {
namespace {

struct ListWithColumns {
  explicit ListWithColumns(int columns) : model(3, columns) {
    list.setModel(&model);
    list.resize(400, 200);
  }
  // Declared before the list so that it outlives it: the view is destroyed first and never points
  // at a dead model.
  QStandardItemModel model;
  TShellCustomListView list;
};

TEST(ShellCustomListView, SortColumnTogglesAndArrowsPointTheRightWay) {
  ListWithColumns view(5);
  TShellCustomListView& list = view.list;
  EXPECT_EQ(list.SortColumn(), 0);
  // Setting the column that is already sorted flips the direction, so the first call turns
  // ascending into descending and the next one turns it back.
  list.SetSortColumn(0);
  EXPECT_EQ(list.SortDirection(), sdDesc);
  list.SetSortColumn(0);
  EXPECT_EQ(list.SortDirection(), sdAsc);
  list.SetSortDirection(sdDesc);
  list.SetSortColumn(2);  // another column keeps the direction
  EXPECT_EQ(list.SortColumn(), 2);
  EXPECT_EQ(list.SortDirection(), sdDesc);
  // While Loading is set, naming the same column again does not flip the direction, so saved
  // settings can be applied without reversing the order.
  list.Loading = true;
  list.SetSortColumn(2);
  EXPECT_EQ(list.SortDirection(), sdDesc);
  list.Loading = false;
  // A click on the header is the same as setting the column.
  emit list.header()->sectionClicked(2);
  EXPECT_EQ(list.SortDirection(), sdAsc);

  // The upward arrow has its flat edge at the bottom, the downward one at the top.
  const QImage& up = list.SortArrow(sdAsc);
  const QImage& down = list.SortArrow(sdDesc);
  ASSERT_EQ(up.size(), QSize(10, 10));
  QColor face = list.palette().color(QPalette::Button);
  // Pixel column 3 lies off the centre: it meets the arrow at the flat edge but misses the tip, so
  // the two ends tell up from down.
  EXPECT_NE(up.pixelColor(3, 9), face);
  EXPECT_EQ(up.pixelColor(3, 0), face);
  EXPECT_NE(down.pixelColor(3, 0), face);
  EXPECT_EQ(down.pixelColor(3, 9), face);
}

TEST(ShellCustomViews, BackgroundTilesAndScrollBars) {
  ListWithColumns view(2);
  QPixmap tile(8, 8);
  tile.fill(Qt::red);
  view.list.SetBackground(tile);
  view.list.show();
  QImage shot = view.list.viewport()->grab().toImage();
  // Two pixels from the far corner, well beyond the first 8x8 tile and the three rows, so the
  // background must fill the whole viewport.
  EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() - 2), QColor(Qt::red));
  view.list.SetScrollBarStyle(ssNone);
  EXPECT_EQ(view.list.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  view.list.SetScrollBarStyle(ssNormal);
  EXPECT_EQ(view.list.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

  QStandardItemModel model(2, 1);
  TShellCustomTreeView tree;
  tree.setModel(&model);
  tree.resize(100, 100);
  tile.fill(Qt::blue);
  tree.SetBackground(tile);
  tree.show();
  QImage tree_shot = tree.viewport()->grab().toImage();
  EXPECT_EQ(tree_shot.pixelColor(tree_shot.width() - 2, tree_shot.height() - 2), QColor(Qt::blue));
  tree.SetScrollBars(false);
  EXPECT_EQ(tree.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// Builds a new id list on every call, so lookups below succeed only if folders are compared by
// content, not by pointer.
PidlPtr FolderPidl(int n) { return PidlPtr(IDListFromPath("/folder" + std::to_string(n))); }

TEST(ShellColumnSizeManager, KeepsTheHundredMostRecentFolders) {
  ListWithColumns view(5);
  TShellColumnSizeManager manager;
  // The newest entry goes to the front. After 101 stores folder 100 is at index 0, folder 1 at
  // index 99, and folder 0 has dropped out.
  for (int i = 0; i < 101; ++i) manager.StoreColumns(FolderPidl(i).get(), view.list);
  EXPECT_EQ(manager.Count(), 100);
  EXPECT_EQ(manager.Find(FolderPidl(0).get()), nullptr);
  // Storing a known folder again moves its entry to the front instead of adding a second one,
  // which pushes folder 100 to index 1.
  manager.StoreColumns(FolderPidl(1).get(), view.list);
  EXPECT_EQ(manager.IndexOf(FolderPidl(1).get()), 0);
  EXPECT_EQ(manager.IndexOf(FolderPidl(100).get()), 1);
  manager.Delete(0);
  manager.Delete(500);  // out of range: nothing
  EXPECT_EQ(manager.Count(), 99);
}

TEST(ShellColumnSizeManager, RestoresWidthsAndOnlyWholeOrders) {
  ListWithColumns view(5);
  QHeaderView* header = view.list.header();
  header->resizeSection(1, 77);
  // Both arguments are visual positions; the shown order becomes 4, 0, 1, 2, 3.
  header->moveSection(4, 0);  // column 4 shown first
  view.list.SetSortColumn(3);
  TShellColumnSizeManager manager;
  PidlPtr folder = FolderPidl(1);
  manager.StoreColumns(folder.get(), view.list);
  // Moves the contents out of the manager's record. That record is not read again until
  // StoreColumns has filled it anew for the wide list.
  TShellColumnSizes entry = std::move(*manager.Find(folder.get()));
  EXPECT_TRUE(TShellColumnSizeManager::HasOrder(entry));
  EXPECT_EQ(entry.Order[0], 4);

  ListWithColumns fresh(5);
  manager.RestoreColumns(entry, fresh.list);
  EXPECT_EQ(fresh.list.header()->sectionSize(1), 77);
  EXPECT_EQ(fresh.list.header()->logicalIndex(0), 4);
  EXPECT_EQ(fresh.list.SortColumn(), 3);

  // A record that names a column twice, or one the list lacks, moves nothing.
  for (auto broken : {std::array<int, 2>{0, 4}, std::array<int, 2>{1, 9}}) {
    TShellColumnSizes bad;
    // Column 4 stands here twice. The first case leaves it so; the second turns the order into 4,
    // 9, 1, 2, 3, where a list of five has no column 9.
    bad.Order = {4, 4, 1, 2, 3};
    bad.Order[broken[0]] = broken[1];
    ListWithColumns other(5);
    manager.RestoreColumns(bad, other.list);
    // The valid entries are not applied either: an order is taken whole or not at all.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(other.list.header()->logicalIndex(i), i);
  }

  // More columns than slots: the slots there are get filled, and the partial
  // order is never applied.
  ListWithColumns wide(14);
  wide.list.header()->moveSection(13, 0);
  manager.StoreColumns(folder.get(), wide.list);
  ListWithColumns wide_again(14);
  manager.RestoreColumns(*manager.Find(folder.get()), wide_again.list);
  EXPECT_EQ(wide_again.list.header()->logicalIndex(0), 0);
}

TEST(ShellColumnSizeManager, FileMatches) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  // "*.*" also takes names without a dot, case is ignored, and the mask must cover the whole name,
  // so "*.txt" refuses "a.txt.bak".
  for (const Case& c : {Case{"*.*", "README", true}, Case{"*.txt", "A.TXT", true},
                        Case{"*.txt", "a.txt.bak", false}, Case{"a?c", "abc", true},
                        Case{"[a-c]*", "bravo", true}, Case{"[a-c]*", "delta", false}}) {
    EXPECT_EQ(TShellColumnSizeManager::FileMatches(c.mask, c.name), c.match) << c.mask << " " << c.name;
  }
}

}  // namespace
}  // namespace quarno
