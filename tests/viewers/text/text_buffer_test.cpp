// The line store's operations, its index errors, tab expansion and the cached
// longest line; the undo list's numbering, locking and trimming.
#include <gtest/gtest.h>

#include "viewers/text/tab_expansion.hpp"
#include "viewers/text/text_buffer.hpp"
#include "viewers/text/undo_list.hpp"

namespace quarno {
namespace {

// Exercises tab expansion, the line store and the undo list as separate units. The store tests
// make edits and then compare text, ranges, the longest width or the recorded events, so each
// expectation depends on the edits before it in the same test. The undo test empties its list by
// popping before it sets a limit, which lets the trimming part start from nothing.
TEST(TabExpansion, EveryRoutineReachesTheNextStop) {
  struct Case {
    QString text;
    int width;
    QString expanded;
  };
  // A tab fills up to the next multiple of the width and takes at least one column: at width 4,
  // "abc" needs one space but "abcd" needs four. At width 6, "ab" gets four and "c" gets five.
  const Case cases[] = {
      {"abc\tx", 4, "abc x"},       {"abcd\tx", 4, "abcd    x"}, {"\t\t", 1, "  "},
      {"ab\tc\td", 6, "ab    c     d"}, {"a\tb", 3, "a  b"},    {"plain", 8, "plain"},
  };
  for (const auto& c : cases) {
    bool had_tabs = false;
    EXPECT_EQ(ConvertTabs(c.text, c.width, had_tabs), c.expanded) << c.text.toStdString();
    EXPECT_EQ(had_tabs, c.text.contains(u'\t'));
  }
}

TEST(LineStore, IndexErrorsNameTheIndexAndChangeNothing) {
  TCodeEditStringList lines;
  lines.Put(0, "first");  // an empty store takes index 0 as an add
  EXPECT_EQ(lines.Count(), 1);
  // The message must carry the offending index, so the exception is caught and read rather than
  // only expected.
  try {
    lines.Put(2, "x");
    FAIL();
  } catch (const ECodeEditStringList& e) {
    EXPECT_EQ(e.Message(), "Invalid stringlist index 2");
  }
  EXPECT_THROW(lines.Delete(1), ECodeEditStringList);
  EXPECT_THROW(lines.Insert(2, "x"), ECodeEditStringList);
  EXPECT_THROW(lines.PutRange(-1, 0), ECodeEditStringList);
  EXPECT_THROW(lines.Exchange(0, 1), ECodeEditStringList);
  EXPECT_EQ(lines.Count(), 1);
  // Reads past the end give an empty line and a null range, unlike the writes above, which throw.
  EXPECT_EQ(lines.Get(5), "");
  EXPECT_EQ(lines.GetRange(5), 0);
}

TEST(LineStore, DeleteLinesStopsAtTheEnd) {
  TCodeEditStringList lines;
  lines.SetText("a\nb\nc\nd");
  std::vector<int> deleted;
  lines.OnDeleted = [&](int i) { deleted.push_back(i); };
  // The count of 10 is cut to the two lines that remain, and the event reports the first index, 2.
  lines.DeleteLines(2, 10);
  EXPECT_EQ(lines.ToStringList(), QStringList({"a", "b"}));
  lines.DeleteLines(2, 1);  // at the count: nothing goes, the event still fires
  EXPECT_EQ(lines.Count(), 2);
  EXPECT_EQ(deleted, std::vector<int>({2, 2}));
}

TEST(LineStore, RangesFollowTheirLinesAndNewLinesStartNull) {
  TCodeEditStringList lines;
  lines.SetText("a\nb");
  EXPECT_EQ(lines.GetRange(0), kNullRange);
  lines.PutRange(0, 7);
  lines.PutRange(1, 9);
  lines.Put(0, "changed");  // a put keeps the range
  EXPECT_EQ(lines.GetRange(0), 7);
  lines.Exchange(0, 1);
  EXPECT_EQ(lines.GetRange(0), 9);
  // After the exchange "changed" with range 7 is at index 1; two new lines in front of it move it
  // to 3.
  lines.InsertLines(1, 2);
  EXPECT_EQ(lines.GetRange(1), 0);
  EXPECT_EQ(lines.GetRange(3), 7);
  EXPECT_EQ(lines.Get(3), "changed");
}

TEST(LineStore, LongestLineFollowsEditsAndTabWidth) {
  TCodeEditStringList lines;
  lines.SetText("ab\n\tx\nabcdef");
  EXPECT_EQ(lines.LengthOfLongestLine(), 9);  // tab to 8, then x
  lines.SetTabWidth(2);
  EXPECT_EQ(lines.LengthOfLongestLine(), 6);
  EXPECT_EQ(lines.ExpandedStrings(1), "  x");
  lines.InsertLines(0, 3);  // above the longest line
  EXPECT_EQ(lines.LengthOfLongestLine(), 6);
  // The three inserted lines moved the tabbed line from 1 to 4, so this replaces that one and
  // makes it the longest.
  lines.Put(4, "abcdefghij");
  EXPECT_EQ(lines.LengthOfLongestLine(), 10);
  // Removing the longest line must bring the width back to that of "abcdef", not leave 10 behind.
  lines.Delete(4);
  EXPECT_EQ(lines.LengthOfLongestLine(), 6);
}

TEST(LineStore, UpdateBlocksWrapEveryChangeOnce) {
  TCodeEditStringList lines;
  std::vector<std::string> events;
  lines.OnChanging = [&](void*) { events.push_back("changing"); };
  lines.OnChange = [&](void*) { events.push_back("change"); };
  lines.OnAdded = [&](int i) { events.push_back("added " + std::to_string(i)); };
  lines.OnCleared = [&](void*) { events.push_back("cleared"); };
  lines.SetText("a\nb");
  // Only this second call finds lines to remove, so "cleared" appears once in the list.
  lines.SetText("c");
  EXPECT_EQ(events, std::vector<std::string>({"changing", "added 0", "change", "changing", "cleared",
                                              "added 0", "change"}));
}

TEST(UndoList, NumbersGroupBlocksAndTrimDropsTheOldest) {
  TCodeEditUndoList list;
  list.AddChange(crInsert, {1, 1}, {2, 1}, "a", smNormal);
  list.AddChange(crInsert, {2, 1}, {3, 1}, "b", smNormal);
  list.BeginBlock();
  list.BeginBlock();
  list.AddChange(crDelete, {1, 1}, {2, 1}, "c", smNormal);
  // Ends only the inner block; "d" below still belongs to the outer one and must share its number
  // with "c".
  list.EndBlock();
  list.AddChange(crInsert, {1, 1}, {2, 1}, "d", smNormal);
  list.EndBlock();
  list.Lock();
  list.AddChange(crInsert, {1, 1}, {2, 1}, "locked", smNormal);
  list.Unlock();
  list.Unlock();  // never below 0
  std::vector<std::uint32_t> numbers;
  while (auto item = list.PopItem()) numbers.insert(numbers.begin(), item->ChangeNumber);
  // Items pop newest first and are put in front, so numbers runs from "a" to "d". The item added
  // under the lock is absent.
  ASSERT_EQ(numbers.size(), 4u);
  EXPECT_NE(numbers[0], numbers[1]);
  EXPECT_EQ(numbers[2], numbers[3]);
  EXPECT_NE(numbers[1], numbers[2]);

  list.SetMaxUndoActions(2);
  // With room for two, "1" is dropped, and the list must remember that a full undo is no longer
  // possible until it is cleared.
  for (const char* s : {"1", "2", "3"}) list.AddChange(crInsert, {1, 1}, {2, 1}, s, smNormal);
  EXPECT_EQ(list.ItemCount(), 2);
  EXPECT_TRUE(list.FullUndoImpossible());
  EXPECT_EQ(list.PeekItem()->ChangeStr, "3");
  list.Clear();
  EXPECT_FALSE(list.FullUndoImpossible());
}

}  // namespace
}  // namespace quarno
