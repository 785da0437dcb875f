// The enhanced and extended list views: column-click sorting, the sort
// handler, type-ahead search, moving rows, settings kept in the registry (and
// damaged ones), owner data and owner drawing.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QHeaderView>

#include "controls/furniture/ext_list_view.hpp"
#include "platform/base/reg_ini_file.hpp"
#include "platform/gui/gui_environment.hpp"
#include "tests/controls/furniture/widget_fixture.hpp"
#include "tests/support/mouse_events.hpp"
#include "tests/support/widget_pixels.hpp"
#include "tests/controls/storage/settings_fixture.hpp"

namespace quarno {
namespace {

using List = TfxEnhListView;

class ListViewTest : public ::testing::Test {
 protected:
  // Built in this order and torn down in reverse. The lists are locals of the tests and go before
  // all three, so the settings folder is still there when a list saves itself at its end.
  testing::AppGuard app_;
  ScopedGuiServices services_;
  testing::SettingsFolder settings_;
};

// Each pair becomes a caption and one sub-item, that is, columns 0 and 1. The begin and end calls
// bracket the additions as a single update.
void Fill(List& list, const std::vector<std::pair<std::string, std::string>>& rows) {
  list.BeginItemUpdate();
  for (const auto& [name, size] : rows) list.AddItem(TListItem{name, {size}});
  list.EndItemUpdate();
}

// Reads column 0 from the first row to the last, so the result shows the order after a sort or a
// move.
std::vector<std::string> Names(const List& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.Items().Count(); ++i) names.push_back(list.ColumnText(i, 0));
  return names;
}

TEST_F(ListViewTest, ColumnClicksSortAndToggle) {
  List list;
  list.AddColumn("Name", 100);
  list.AddColumn("Size", 60);
  list.SetAutoColumnSort(List::acsSortToggle);
  list.SetAutoSortAscending(false);
  // The sizes tell a numeric sort from a text sort: by number the order is a, b, c, while as text
  // "9 KB" would come last.
  Fill(list, {{"b", "10 KB"}, {"a", "9 KB"}, {"c", "100 KB"}});
  std::vector<std::pair<int, bool>> events;
  list.OnSortBegin = [&](QObject*, int column, bool negated) { events.emplace_back(column, negated); };

  // The steps build on each other: whether a click flips the direction depends on the column that
  // the step before it sorted by.
  struct Step {
    int column;
    bool ascending;
    std::vector<std::string> names;
  } steps[] = {
      {1, false, {"c", "b", "a"}},  // a new column starts with AutoSortAscending
      {1, true, {"a", "b", "c"}},   // the same column again flips
      {0, false, {"c", "b", "a"}},
  };
  // The header is laid out once the list is shown, and the click positions are taken from that
  // layout.
  list.show();
  QHeaderView* header = list.header();
  for (const Step& s : steps) {
    // A real click on the header section, as the mouse sends it.
    const QPoint at(header->sectionViewportPosition(s.column) + header->sectionSize(s.column) / 2,
                    header->height() / 2);
    // The click goes to the viewport, which is what receives the mouse in a Qt header. The middle
    // of the section keeps clear of the resize handles at its edges.
    testing::Click(*header->viewport(), at);
    EXPECT_EQ(list.SortColumn(), s.column);
    EXPECT_EQ(list.SortAscending(), s.ascending);
    EXPECT_EQ(Names(list), s.names);
    // Stops the test before back() is called on an empty vector.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), std::make_pair(s.column, !s.ascending)) << "the event gets the negation";
  }
}

TEST_F(ListViewTest, SortHandlerChoosesHowToCompare) {
  List list;
  list.AddColumn("Name", 100);
  list.AddColumn("Count", 60);
  Fill(list, {{"x", "12"}, {"y", "none"}, {"z", "-3"}, {"w", "7"}});
  // List column 1 reaches the handler as 0. Choosing saNumeric leaves the comparison to the list,
  // which orders -3, 0, 7, 12 as z, y, w, x.
  list.OnSortItems = [](QObject*, const TListItem&, const TListItem&, int column, List::TSortAs& as, int&) {
    EXPECT_EQ(column, 0) << "the handler counts sub-items";
    as = List::saNumeric;
  };
  list.SortByColumn(1, true);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"z", "y", "w", "x"})) << "\"none\" sorts as 0";
  // This handler leaves the sort kind alone and supplies the result itself. All captions are one
  // character long, so each comparison gives 0 and the earlier order has to survive.
  list.OnSortItems = [](QObject*, const TListItem& a, const TListItem& b, int, List::TSortAs&, int& result) {
    result = static_cast<int>(b.Caption.size()) - static_cast<int>(a.Caption.size());
  };
  list.SortByColumn(0, true);  // a handler that finds all equal keeps the order
  EXPECT_EQ(Names(list), (std::vector<std::string>{"z", "y", "w", "x"}));
}

TEST_F(ListViewTest, TypeAheadSearchesTheSortColumn) {
  List list;
  list.AddColumn("Name", 100);
  list.SetColumnSearch(true);
  Fill(list, {{"Alpha", ""}, {"beta", ""}, {"Abacus", ""}, {"abbey", ""}});
  list.SetSortColumn(0);
  EXPECT_EQ(list.FocusedIndex(), -1);
  // The second argument is the time of the key in milliseconds. Passing it in lets the test make
  // pauses without waiting.
  list.TypeAhead('a', 10'000);
  EXPECT_EQ(list.FocusedIndex(), 0) << "with nothing focused the search starts at the first row";
  // Half a second after the first key the letter is added to the search text. Row 1, "beta", does
  // not match "ab", so "Abacus" in row 2 is next.
  list.TypeAhead('b', 10'500);
  EXPECT_EQ(list.SearchText(), "ab");
  EXPECT_EQ(list.FocusedIndex(), 2) << "from the row after the focused one, any case";
  list.TypeAhead('q', 10'900);
  EXPECT_EQ(list.SearchText(), "ab") << "a failed search keeps the earlier text";
  EXPECT_EQ(list.FocusedIndex(), 2);
  // 1100 milliseconds after the last key the search starts again with "b". From row 3 on nothing
  // begins with it, so the search wraps round to "beta" in row 1.
  list.TypeAhead('b', 12'000);
  EXPECT_EQ(list.SearchText(), "b") << "a pause of over a second starts afresh";
  EXPECT_EQ(list.FocusedIndex(), 1);
  // Unlike type-ahead this matches inside the text: "bey" is the end of "abbey".
  EXPECT_TRUE(list.SelectBySubstring("bey", 0));
  EXPECT_EQ(list.FocusedIndex(), 3);
  EXPECT_FALSE(list.SelectBySubstring("BEY", 0)) << "substrings match case";
}

TEST_F(ListViewTest, MoveListItemTakesOnlyRowIndexes) {
  List list;
  list.AddColumn("Name", 100);
  list.SetMultiSelect(true);
  Fill(list, {{"a", ""}, {"b", ""}, {"c", ""}});
  list.SelectItem(0);
  // With three rows the valid indexes are 0 to 2. The count itself and -1 are refused on either
  // side, and the rows stay as they are.
  for (auto [from, to] : {std::pair{0, 3}, {3, 0}, {-1, 1}, {1, -1}}) {
    list.MoveListItem(from, to);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "c"})) << from << "->" << to;
  }
  // The target is the index the row has after the move, so "a" ends up last, and moving from 2 to
  // 0 undoes it.
  list.MoveListItem(0, 2);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(list.FocusedIndex(), 2) << "focus and selection go with the row";
  EXPECT_EQ(list.SelectedIndexes(), std::vector<int>{2});
  list.MoveListItem(2, 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ListViewTest, SettingsAreSavedUnderTheirKeys) {
  const std::string key = "\\Software\\Quarno\\Add";
  {
    // With AutoSave on, the list writes its settings when it is destroyed, so it has to end with
    // this scope before the registry is read.
    List list;
    list.SaveSettings()->AutoSave = true;
    list.SaveSettings()->RegistryKey = key;
    list.AddColumn("Name", 100);
    list.AddColumn("Path", 200);
    list.SetSortColumn(1);
    list.SetSortAscending(false);
  }
  TRegIniFile reg(key);
  // The widths are kept as one text, in column order, separated by commas.
  EXPECT_EQ(reg.ReadString("Columns", "Sizes", ""), "100,200");
  EXPECT_EQ(reg.ReadString("Sort", "Ascending", ""), "0");
  EXPECT_EQ(reg.ReadString("Sort", "SortCol", ""), "1");
  // The styles are stored as numbers: 0 icon, 1 small icon, 2 list and 3 report, the style a new
  // list starts in.
  EXPECT_EQ(reg.ReadInteger("ViewStyle", "ViewStyle", -1), 3);
}

TEST_F(ListViewTest, DamagedSettingsFallBackToDefaults) {
  // Each value is judged by itself. A width that is missing, unreadable or far too large leaves
  // that column's own width, so "abc,50" gives 100 and 50. Of two columns a sort column of 5
  // becomes the last, 1, while -4 and "x" become 0. A view style outside the known numbers gives
  // report.
  struct Case {
    const char* sizes;
    const char* sort_col;
    const char* view_style;
    std::vector<int> widths;
    int sort_column;
    List::TViewStyle view;
  } cases[] = {
      {"120", "5", "1", {120, 80}, 1, List::vsSmallIcon},
      {"abc,50", "-4", "7", {100, 50}, 0, List::vsReport},
      {"", "x", "", {100, 80}, 0, List::vsReport},
      {"99999999,30", "1", "2", {100, 30}, 1, List::vsList},
      {",,,", "0", "-1", {100, 80}, 0, List::vsReport},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A key for each case keeps one case's values from reaching the next.
    const std::string key = "\\Software\\Quarno\\Damaged" + std::to_string(n++);
    {
      // The registry object is closed at the end of this scope, before the list reads the key.
      TRegIniFile reg(key);
      reg.WriteString("Columns", "Sizes", c.sizes);
      reg.WriteString("Sort", "SortCol", c.sort_col);
      reg.WriteString("ViewStyle", "ViewStyle", c.view_style);
    }
    List list;
    list.SaveSettings()->AutoSave = true;
    list.SaveSettings()->RegistryKey = key;
    list.AddColumn("Name", 100);
    list.AddColumn("Path", 80);
    // Loaded comes after the columns, since the stored widths and sort column apply to columns
    // that already exist.
    ASSERT_NO_THROW(list.Loaded()) << c.sizes;
    EXPECT_EQ(list.ColumnWidth(0), c.widths[0]) << c.sizes;
    EXPECT_EQ(list.ColumnWidth(1), c.widths[1]) << c.sizes;
    EXPECT_EQ(list.SortColumn(), c.sort_column) << c.sort_col;
    EXPECT_EQ(list.ViewStyle(), c.view) << c.view_style;
    // Keeps the list from writing its settings back when it is destroyed.
    list.SaveSettings()->AutoSave = false;
  }
}

// A stored icon, small-icon or list style is drawn, over the same rows and
// selection; report draws the rows in their columns again.
TEST_F(ListViewTest, StoredStylesAreDrawnOverTheSameRows) {
  // Small icons and list both use Qt's ListMode, so the view mode alone cannot tell them apart;
  // Style() has to be compared too.
  const struct {
    const char* stored;
    TListStyle drawn;
    QListView::ViewMode mode;
  } cases[] = {
      {"0", TListStyle::Icon, QListView::IconMode},
      {"1", TListStyle::SmallIcon, QListView::ListMode},
      {"2", TListStyle::List, QListView::ListMode},
  };
  const std::string key = "\\Software\\Quarno\\Styles";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    TRegIniFile(key).WriteString("ViewStyle", "ViewStyle", c.stored);
    List list;
    list.SaveSettings()->AutoSave = true;
    list.SaveSettings()->RegistryKey = key;
    list.AddColumn("Name", 100);
    list.AddColumn("Size", 80);
    Fill(list, {{"one", "1"}, {"two", "2"}, {"three", "3"}});
    list.resize(300, 200);
    list.show();
    // The list is already on screen here, so the stored style has to take effect on a visible
    // list.
    list.Loaded();
    TListStyleView& drawn = *list.StyleView();
    ASSERT_TRUE(drawn.isVisible());
    EXPECT_EQ(drawn.Style(), c.drawn);
    EXPECT_EQ(drawn.viewMode(), c.mode);
    // The rectangle is asked for with an index from the list's own items, which works because both
    // views share that model. The click in one then shows up as a selection in the other.
    testing::Click(*drawn.viewport(), drawn.visualRect(list.Items().index(1, 0)).center());
    EXPECT_EQ(list.SelectedIndexes(), std::vector<int>{1});
    list.SetViewStyle(List::vsReport);
    // The second view is hidden again, so the list's own columns are what shows.
    EXPECT_FALSE(drawn.isVisible());
    list.SaveSettings()->AutoSave = false;
  }
}

TEST_F(ListViewTest, StoredColumnOrderMustBeAPermutation) {
  // A short text behaves as if the positions it leaves out kept their own column: "1,0" becomes 1,
  // 0, 2, while "1" becomes 1, 1, 2, which repeats a column and is refused. Numbers past the last
  // column's place are ignored, as in "2,0,1,5". A repeated, unknown or unreadable column leaves
  // the order at 0, 1, 2.
  struct Case {
    const char* stored;
    std::vector<int> order;
  } cases[] = {
      {"2,0,1", {2, 0, 1}}, {"1,0", {1, 0, 2}}, {"0,0,1", {0, 1, 2}}, {"3,1,0", {0, 1, 2}},
      {"-1,0,1", {0, 1, 2}}, {"a,b,c", {0, 1, 2}}, {"1", {0, 1, 2}}, {"2,0,1,5", {2, 0, 1}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string key = "\\Software\\Quarno\\Order" + std::to_string(n++);
    TRegIniFile(key).WriteString("Columns", "Order", c.stored);
    TCustomExtListView list;
    list.SaveSettings()->RegistryKey = key;
    for (const char* name : {"Name", "Size", "Path"}) list.AddColumn(name, 60);
    // AutoSave is not set here, so loading is asked for directly, and after the columns, as their
    // number decides what a valid order is.
    list.LoadSettingsNow();
    EXPECT_EQ(list.ColumnsOrder(), c.order) << c.stored;
  }
  TCustomExtListView list;
  list.SaveSettings()->RegistryKey = "\\Software\\Quarno\\OrderSaved";
  for (const char* name : {"Name", "Size", "Path"}) list.AddColumn(name, 60);
  EXPECT_FALSE(list.SetColumnsOrder({0, 2, 2}));
  // The entries are columns listed by display position: column 1 is shown first, then 2, then 0.
  ASSERT_TRUE(list.SetColumnsOrder({1, 2, 0}));
  EXPECT_EQ(list.ColumnByDisplayPosition(0), 1);
  list.SaveSettingsNow();
  EXPECT_EQ(TRegIniFile("\\Software\\Quarno\\OrderSaved").ReadString("Columns", "Order", ""), "1,2,0");
}

TEST_F(ListViewTest, ColumnImagesSitBesideTheirCaptions) {
  TCustomExtListView list;
  list.AddColumn("Name", 150);
  list.AddColumn("Size", 150);
  TImageList images;
  QImage red(16, 16, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  images.Add(red);
  list.SetSmallImages(&images);
  // Both columns use the same picture, so its place in the header is all that differs.
  list.SetColumnImage(0, 0, ciaRightOfText);
  list.SetColumnImage(1, 0, ciaLeftOfText);
  list.resize(320, 100);
  list.show();
  // Renders the header afresh at each call and returns every x that has red in it, once and in
  // rising order, so front() is the leftmost.
  const auto red_columns = [&] {
    const QImage header = testing::Rendered(*list.header()->viewport());
    std::vector<int> xs;
    for (int x = 0; x < header.width(); ++x) {
      for (int y = 0; y < header.height(); ++y) {
        // PixelOf holds red in the low byte, so pure red reads 0x0000FF.
        if (testing::PixelOf(header, x, y) == 0x0000FF) {
          xs.push_back(x);
          break;
        }
      }
    }
    return xs;
  };
  std::vector<int> xs = red_columns();
  ASSERT_FALSE(xs.empty());
  // The first column covers x from 0 to 149 and 75 is its middle. The leftmost red lying beyond
  // that means no picture is drawn before the caption.
  EXPECT_GT(xs.front(), 75) << "right of the first caption";
  EXPECT_LT(xs.front(), 150);
  // The second column starts at 150, so its picture has to appear within the first 30 pixels.
  EXPECT_TRUE(std::any_of(xs.begin(), xs.end(), [](int x) { return x >= 150 && x < 180; }))
      << "left of the second caption";
  list.SetShowSortArrows(true);
  EXPECT_TRUE(red_columns().empty()) << "a header the list draws itself shows no column images";
}

TEST_F(ListViewTest, FullRowSelectStyleHighlightsEveryColumn) {
  for (bool full : {false, true}) {
    TCustomExtListView list;
    list.AddColumn("Name", 80);
    list.AddColumn("Size", 80);
    list.SetStyle(List::lvOwnerDrawFixed);
    // The list has no focus in this test and would otherwise not show its selection at all.
    list.SetHideSelection(false);
    list.SetExtendedStyles(full ? TCustomExtListView::lvxFullRowSelect : 0);
    Fill(list, {{"one", "1"}, {"two", "2"}});
    list.SelectItem(0);
    list.resize(200, 100);
    list.show();
    const QImage rows = testing::Rendered(*list.viewport());
    const int y = list.visualRect(list.Items().index(0, 0)).center().y();
    // Without focus the selection shows in the button face.
    EXPECT_EQ(testing::PixelOf(rows, 2, y), ColorToRGB(clBtnFace)) << full;
    // x = 2 lies in the first column and x = 150 in the second, which covers 80 to 159. The
    // comparison with full checks both ways: highlighted with the style, plain without it.
    EXPECT_EQ(testing::PixelOf(rows, 150, y) == ColorToRGB(clBtnFace), full) << full;
  }
}

TEST_F(ListViewTest, OwnerDataRowsAreAskedOnlyWhenShown) {
  TCustomExtListView list;
  list.AddColumn("Name", 100);
  list.AddColumn("Size", 60);
  int asked = 0;
  list.OnGetItem = [&](int index, TListItem& item) {
    ++asked;
    item.Caption = "row " + std::to_string(index);
    item.SubItems = {std::to_string(index * 2)};
  };
  list.SetOwnerData(true);
  // Sets the number of rows without storing any; their texts come from the handler when a row is
  // needed.
  list.SetItemsCount(100'000);
  list.resize(300, 200);
  list.show();
  const QImage shown = testing::Rendered(*list.viewport());
  EXPECT_EQ(list.Items().Count(), 100'000);
  EXPECT_GT(asked, 0);
  // The bound is generous: a view 200 pixels high shows few rows, but a row may be asked for
  // several times.
  EXPECT_LT(asked, 2'000) << "only the visible rows";
  // Reading a cell far outside the view asks the handler for that row: 99999 * 2 = 199998.
  EXPECT_EQ(list.ColumnText(99'999, 1), "199998");
  // An index equal to the count is already past the end and gives an empty text.
  EXPECT_EQ(list.ColumnText(100'000, 0), "");
}

TEST_F(ListViewTest, AHundredThousandRowsSortAndShowOnlyAPage) {
  List list;
  list.AddColumn("Name", 100);
  list.AddColumn("Size", 60);
  std::vector<TListItem> rows;
  for (int i = 0; i < 100'000; ++i) {
    // 7919 shares no factor with 100000, so each size from 0 to 99999 occurs exactly once and the
    // first and last rows after the sort are known. The largest product, 99999 * 7919, still fits
    // a 32-bit int.
    rows.push_back(TListItem{"f" + std::to_string(i), {std::to_string((i * 7919) % 100'000) + " KB"}});
  }
  list.Items().SetItems(std::move(rows));
  list.SortByColumn(1, true);
  EXPECT_EQ(list.ColumnText(0, 1), "0 KB");
  EXPECT_EQ(list.ColumnText(99'999, 1), "99999 KB") << "sizes sort as numbers, not as text";
  list.resize(300, 200);
  list.show();
  // Reset after the sort, which has to read the rows, and after the first show, so that the count
  // covers the scroll and the repaint alone.
  list.Items().rows_asked = 0;
  list.scrollToBottom();
  testing::Rendered(*list.viewport());
  EXPECT_GT(list.Items().rows_asked, 0);
  EXPECT_LT(list.Items().rows_asked, 2'000) << "only the rows on screen are read";
}

TEST_F(ListViewTest, OwnerDrawnRowsAndSortArrows) {
  List list;
  list.AddColumn("Name", 100);
  list.AddColumn("Size", 60);
  int measured = 0;
  // Set before the style, because switching to owner drawing is what asks for the height.
  list.OnMeasureItem = [&](QObject*, int& height) { measured = height; };
  list.SetStyle(List::lvOwnerDrawFixed);
  EXPECT_EQ(measured, 13 + 1) << "text height + 1";
  Fill(list, {{"one", "1"}, {"two", "2"}});
  int drawn = 0;
  list.OnDrawItem = [&](QObject*, TCanvas&, int, const TRect&, unsigned, bool&, bool&) { ++drawn; };
  list.resize(200, 120);
  list.show();
  testing::Rendered(*list.viewport());
  // A row may be painted more than once, so the count is a lower bound for the two rows.
  EXPECT_GE(drawn, 2);

  QImage icon(16, 16, QImage::Format_RGB32);
  icon.fill(QColor(255, 0, 0));
  TImageList images;
  images.Add(icon);
  list.SetSmallImages(&images);
  // The row takes the larger of the two heights, the picture's 16 against 13 + 1 = 14 for the
  // text.
  EXPECT_EQ(list.RowHeight(), 16) << "the images are taller than the text";
  // The image list holds one picture, so index 0 is valid and 5 is past its end.
  list.Items().SetItems({TListItem{"pic", {}, 0}, TListItem{"none", {}, 5}});
  const QImage rows = testing::Rendered(*list.viewport());
  const int top = list.visualRect(list.Items().index(0, 0)).top();
  // 8 is the middle of a row 16 pixels high; adding 16 gives the same place in the second row.
  EXPECT_EQ(testing::PixelOf(rows, 2, top + 8), 0x0000FF) << "the image 2 pixels in";
  EXPECT_NE(testing::PixelOf(rows, 2, top + 16 + 8), 0x0000FF) << "an index past the list draws none";

  // s = 13 - 6 = 7, made even: 8.
  const QImage up = list.SortArrow(true), down = list.SortArrow(false);
  ASSERT_EQ(up.size(), QSize(8, 8));
  // The left slope is light, and at the bottom it meets the dark base in row 7.
  EXPECT_EQ(testing::PixelOf(up, 0, 6), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(testing::PixelOf(up, 0, 7), ColorToRGB(clBtnShadow)) << "the base line";
  EXPECT_EQ(testing::PixelOf(up, 4, 0), ColorToRGB(clBtnFace));
  EXPECT_EQ(testing::PixelOf(up, 7, 7), ColorToRGB(clBtnShadow));
  // The down arrow has its base in row 0 and its tip at the bottom. The light left slope moves in
  // one pixel every two rows, from (0, 0) to (3, 6).
  EXPECT_EQ(testing::PixelOf(down, 7, 0), ColorToRGB(clBtnShadow));
  EXPECT_EQ(testing::PixelOf(down, 0, 0), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(testing::PixelOf(down, 3, 6), ColorToRGB(clBtnHighlight));
}

}  // namespace
}  // namespace quarno
