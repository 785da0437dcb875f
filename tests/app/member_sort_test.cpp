/*
 * Checks how the cells of the member list compare and how rows are ordered from those comparisons.
 * Cell texts go straight to CompareMemberCells, while header clicks go into a TMemberSortState
 * that SortMemberRows then applies to a real list filled from a hand-made engine directory. A
 * click has to come before the sort, because the state carries both the column and the direction.
 */
#include "app/member_sort.hpp"

#include <gtest/gtest.h>

#include "controls/engine_views/ark_list_view.hpp"
#include "engine/ark_dir.hpp"
#include "tests/app/app_fixture.hpp"

namespace quarno {
namespace {

using C = TArkListView::Column;

TEST(MemberSort, ComparesEachColumnByItsKind) {
  struct Case {
    int column;
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {C::kSizeColumn, "9", "10", -1},      // numbers, not texts
      {C::kSizeColumn, "?", "0", -1},       // an unknown size sorts lowest
      {C::kSizeColumn, "?", "?", 0},
      {C::kSizeColumn, "", "5", -1},
      {C::kCompColumn, "100", "99", 1},
      {C::kRatioColumn, "9%", "10%", -1},
      {C::kRatioColumn, "?", "0%", -1},
      {C::kModifiedColumn, "1/2/2026 10:00 AM", "12/1/2025 11:00 PM", 1},
      {C::kModifiedColumn, "garbage", "1/1/2000", -1},
      {C::kNameColumn, "a.txt", "b.txt", -1},
      {C::kCrcColumn, "0000000A", "0000000A", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareMemberCells(c.column, c.a, c.b), c.expected) << c.column << " " << c.a << " " << c.b;
    // Swapping the cells must flip the sign: "9" against "10" gives -1 and "10" against "9" gives
    // 1. Sorting relies on this for "?" and empty cells too.
    EXPECT_EQ(CompareMemberCells(c.column, c.b, c.a), -c.expected) << c.column << " " << c.b << " " << c.a;
  }
}

TEST(MemberSort, SecondClickOnAColumnReversesANewColumnStartsAscending) {
  TMemberSortState state;
  state.Click(C::kSizeColumn);
  EXPECT_FALSE(state.descending);
  state.Click(C::kSizeColumn);
  EXPECT_TRUE(state.descending);
  state.Click(C::kNameColumn);
  EXPECT_EQ(state.column, C::kNameColumn);
  EXPECT_FALSE(state.descending);
}

TEST(MemberSort, SortsRowsWithUnknownSizesWithoutFailing) {
  testing::App();
  TArkDir engine;
  engine.Contents.clear();
  for (int64_t size : {300, 0, 20, 1000, 0}) {  // 0: unknown, shown as "?"
    ContentType& member = engine.Contents.emplace_back();
    member.Name = "n" + std::to_string(size);
    member.Size = size;
  }
  // ContentCount is separate from the vector's own size, so it is set by hand once the vector is
  // filled and before the list reloads.
  engine.ContentCount = static_cast<int>(engine.Contents.size());
  TArkListView list;
  list.SetArkitDir(&engine);
  list.ReloadContents();
  TMemberSortState state;
  auto sizes = [&] {
    QStringList out;
    for (int i = 0; i < list.RowCount(); ++i) out << QString::fromStdString(list.CellText(i, C::kSizeColumn));
    return out.join(",");
  };
  state.Click(C::kSizeColumn);
  SortMemberRows(list, state);
  // The order 300 before 1000 shows a numeric sort, and the two unknown sizes tie at the low end.
  EXPECT_EQ(sizes(), "?,?,20,300,1000");
  state.Click(C::kSizeColumn);
  SortMemberRows(list, state);
  EXPECT_EQ(sizes(), "1000,300,20,?,?");
}

}  // namespace
}  // namespace quarno
