/*
 * Checks two views over one archive engine: a tree built from its folder list and a table of its
 * member records. Most tests fill the engine's lists by hand, bind it with SetArkitDir, reload the
 * view and compare node texts or cells; the last lists a real zip and shows it in both views. A
 * view that is not bound shows no folders or rows, and a change in the number of members reaches
 * the table through a reload. Wherever a view is bound, the engine is declared before it and so
 * outlives it.
 */
#include <cstdlib>
#include <filesystem>
#include <map>

#include <QListView>

#include <gtest/gtest.h>

#include "controls/engine_views/ark_list_view.hpp"
#include "controls/engine_views/ark_tree_view.hpp"
#include "controls/engine_views/qt_icon_provider.hpp"
#include "engine/ark_dir.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/streams.hpp"
#include "platform/base/strings.hpp"
#include "platform/gui/gui_environment.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

// Takes the direct children alone, in their order, so one comparison also catches a doubled,
// missing or misplaced node.
QStringList ChildTexts(const QTreeWidgetItem* node) {
  QStringList texts;
  for (int i = 0; i < node->childCount(); ++i) texts << node->child(i)->text(0);
  return texts;
}

TEST(ArkTreeViewTest, FoldersBecomeNodesUnderTheTopNode) {
  TArkDir engine;
  // The samples mix both separators, a leading one, and a folder listed again as the parent of a
  // deeper one. The leading separator must not produce a node without a name.
  for (const char* folder : {"a\\b\\", "a\\c\\", "x/y/z/", "\\lead\\", "a\\b\\d\\"}) {
    engine.FolderList.Add(folder);
  }
  TARKTreeView tree;
  tree.SetArkitDir(&engine);
  tree.SetTreeTopNode("backup.zip");
  tree.ReloadTree();
  QTreeWidgetItem* top = tree.TopNode();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(tree.topLevelItemCount(), 1);
  EXPECT_EQ(top->text(0), "backup.zip");
  EXPECT_TRUE(top->isExpanded());
  // Two data roles hold the picture for the plain and the selected state. The top node uses one
  // picture for both, while a folder below it changes from closed to open.
  EXPECT_EQ(top->data(0, TARKTreeView::kImageIndexRole).toInt(), TARKTreeView::kRootFolder);
  EXPECT_EQ(top->data(0, TARKTreeView::kSelectedIndexRole).toInt(), TARKTreeView::kRootFolder);
  // In the order of the engine's (sorted) folder list.
  EXPECT_EQ(ChildTexts(top), (QStringList{"a", "x", "lead"}));
  QTreeWidgetItem* a = top->child(0);
  EXPECT_EQ(ChildTexts(a), (QStringList{"b", "c"}));
  EXPECT_EQ(ChildTexts(a->child(0)), QStringList{"d"});
  EXPECT_EQ(ChildTexts(top->child(1)), QStringList{"y"});  // forward slashes too

  // Letter case counts: A\b\ is a node of its own beside a.
  tree.AddPath(top, "A\\b\\");
  EXPECT_EQ(ChildTexts(top), (QStringList{"a", "x", "lead", "A"}));
  EXPECT_EQ(ChildTexts(top->child(3)), QStringList{"b"});
  EXPECT_EQ(a->data(0, TARKTreeView::kImageIndexRole).toInt(), TARKTreeView::kClosedFolder);
  EXPECT_EQ(a->data(0, TARKTreeView::kSelectedIndexRole).toInt(), TARKTreeView::kOpenFolder);
}

TEST(ArkTreeViewTest, AddPathReusesNodesAndKeepsShortLastParts) {
  TARKTreeView tree;
  tree.ReloadTree();
  EXPECT_EQ(tree.TopNode()->text(0), "");
  EXPECT_EQ(tree.TopNode()->childCount(), 0);  // no engine: only the top node
  tree.AddPath(tree.TopNode(), "a\\b\\");
  // The parts a and b are found again although the separator differs, so only c is new.
  tree.AddPath(tree.TopNode(), "a/b/c/");
  tree.AddPath(tree.TopNode(), "a\\b\\x");  // a last part of one character, no separator
  // Neither an empty path nor one made of separators alone adds a node, which is why the top node
  // still has a single child below.
  tree.AddPath(tree.TopNode(), "");
  tree.AddPath(tree.TopNode(), "\\\\");
  QTreeWidgetItem* b = tree.TopNode()->child(0)->child(0);
  EXPECT_EQ(tree.TopNode()->childCount(), 1);
  EXPECT_EQ(ChildTexts(b), (QStringList{"c", "x"}));

  // A name of thousands of parts goes as deep as it says, without running out of stack.
  std::string deep;
  // Each "d\" is one level, so the path has 20000 parts.
  for (int i = 0; i < 20000; ++i) deep += "d\\";
  tree.AddPath(tree.TopNode(), deep);
  int depth = 0;
  // The long chain hangs beside "a" as the last child of the top node, so the walk follows the
  // last child at every level. It is a loop for the same reason that AddPath must not recurse this
  // deep.
  for (QTreeWidgetItem* n = tree.TopNode(); n->childCount() > 0; n = n->child(n->childCount() - 1)) {
    ++depth;
  }
  EXPECT_EQ(depth, 20000);
}

TEST(ArkTreeViewTest, SelectedFolderIsThePathBelowTheTopNode) {
  TArkDir engine;
  engine.FolderList.Add("a\\b\\c\\");
  TARKTreeView tree;
  tree.SetArkitDir(&engine);
  tree.ReloadTree();
  // Right after a reload no folder is selected, which reads as the empty path, just like the top
  // node itself.
  EXPECT_EQ(tree.SelectedFolder(), "");
  QTreeWidgetItem* c = tree.TopNode()->child(0)->child(0)->child(0);
  tree.setCurrentItem(c);
  EXPECT_EQ(tree.SelectedFolder(), "a\\b\\c\\");
  tree.setCurrentItem(tree.TopNode());
  EXPECT_EQ(tree.SelectedFolder(), "");
  // The constructor hands the item to the tree, which deletes it. It stands beside the top node,
  // not below it, so it has no path.
  auto* outside = new QTreeWidgetItem(&tree, QStringList{"elsewhere"});
  tree.setCurrentItem(outside);
  EXPECT_EQ(tree.SelectedFolder(), "");
}

// The icon a row shows beside its name.
QIcon RowIcon(const TArkListView& list, int row) {
  // A cell without a picture returns an invalid variant, which casts to a null icon, so callers
  // can test isNull().
  return qvariant_cast<QIcon>(list.model()->index(row, TArkListView::kNameColumn).data(Qt::DecorationRole));
}

// More than one colour in the picture: something is drawn there.
bool ShowsSomething(const QImage& picture) {
  const QRect r = picture.rect();
  // A null picture has an empty rectangle and no pixel to compare with, so it has to leave before
  // pixel() is called.
  if (r.isEmpty()) return false;
  const QRgb first = picture.pixel(r.topLeft());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      if (picture.pixel(x, y) != first) return true;
    }
  }
  return false;
}

// Ratio is 40 whatever the sizes are, so a "?" in that column comes from the view and not from the
// record. The date is 5 March 2024, 14:07:09, and the expected texts below are built on it.
ContentType Member(const std::string& name, int64_t size, int64_t packed) {
  ContentType m;
  m.Name = name;
  m.Size = size;
  m.PackedSize = packed;
  m.Ratio = 40;
  m.TypeName = "Text";
  m.CRC = "0000ABCD";
  m.Path = "docs\\";
  m.Archive = "/tmp/a.zip";
  m.DateTime = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  return m;
}

class ArkListViewTest : public ::testing::Test {
 protected:
  // Sets the count together with the records, because the view heeds both: it shows no more rows
  // than the smaller of the two.
  void Fill(int count) {
    engine_.Contents.clear();
    for (int i = 0; i < count; ++i) engine_.Contents.push_back(Member("f" + std::to_string(i), 10, 6));
    engine_.ContentCount = count;
  }
  // Members are destroyed in reverse order, so the view goes first, then the engine it is bound
  // to, then the services.
  ScopedGuiServices services_;
  TArkDir engine_;
  TArkListView view_;
};

TEST_F(ArkListViewTest, ColumnsInTheirOrderAndWidths) {
  // Later tests use these positions as plain numbers, such as 1 for Size, 4 for Comp and 7 for
  // Path, so a new order here has to be carried over to them.
  const std::pair<const char*, int> columns[] = {
      {"Name", 200}, {"Size", 50}, {"Type", 120}, {"Modified", 120}, {"Comp", 50},
      {"Ratio", 40}, {"CRC", 70},  {"Path", 200}, {"Archive File", 200}};
  ASSERT_EQ(view_.model()->columnCount(), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(view_.model()->headerData(i, Qt::Horizontal).toString(), columns[i].first);
    EXPECT_EQ(view_.columnWidth(i), columns[i].second);
  }
}

TEST_F(ArkListViewTest, RowsShowEveryMemberField) {
  // One ordinary member, one with both sizes 0, and one that has a size but no packed size.
  engine_.Contents = {Member("readme.txt", 1234, 567), Member("empty.dat", 0, 0),
                      Member("secret.doc", 100, 0)};
  engine_.Contents[2].Encrypted = true;
  engine_.ContentCount = 3;
  view_.ReloadContents();  // not bound yet: nothing
  EXPECT_EQ(view_.RowCount(), 0);
  view_.SetArkitDir(&engine_);
  view_.ReloadContents();
  ASSERT_EQ(view_.RowCount(), 3);
  // The default formats put the month first and use a twelve-hour clock, so 14:07:09 on 5 March
  // reads "3/5/2024 2:07:09 PM".
  const std::vector<std::string> first = {"readme.txt", "1234", "Text", "3/5/2024 2:07:09 PM",
                                          "567", "40%", "0000ABCD", "docs/", "/tmp/a.zip"};
  for (int c = 0; c < 9; ++c) EXPECT_EQ(view_.CellText(0, c), first[static_cast<size_t>(c)]) << c;
  // The path is shown as this system writes it; the stored one stays for the engine.
  EXPECT_EQ(view_.StoredPath(0), "docs\\");
  EXPECT_EQ(view_.CellText(1, 1), "?");  // size 0
  EXPECT_EQ(view_.CellText(1, 4), "?");  // packed size 0: packed and ratio unknown
  EXPECT_EQ(view_.CellText(1, 5), "?");
  // An encrypted member is marked by a plus sign before its type. Its size is known and shown,
  // while the packed size of 0 hides the ratio.
  EXPECT_EQ(view_.CellText(2, 2), "+Text");
  EXPECT_EQ(view_.CellText(2, 1), "100");
  EXPECT_EQ(view_.CellText(2, 5), "?");

  // Reloading replaces the rows.
  engine_.ContentCount = 1;
  // Contents still holds three records; the count of 1 is what limits the rows.
  view_.ReloadContents();
  EXPECT_EQ(view_.RowCount(), 1);
}

// The date column is written in the installed locale's formats.
TEST_F(ArkListViewTest, DatesFollowTheInstalledLocale) {
  class DayFirst : public LocaleInfo {
   public:
    DayFirst() {
      // In these formats m is the month and nn the minutes. Single letters add no leading zero, so
      // the date becomes 5.3.2024, and without an AM/PM mark the hour stays 14.
      format_.DateSeparator = '.';
      format_.ShortDateFormat = "d.m.yyyy";
      format_.LongTimeFormat = "hh:nn:ss";
    }
    const TFormatSettings& FormatSettings() const override { return format_; }

   private:
    TFormatSettings format_;
  };
  // Installed on top of the fixture's services_, and as a local it ends before they do. The
  // services not named here keep their default values.
  ScopedGuiServices day_first(GuiServices{.locale = std::make_shared<DayFirst>()});
  engine_.Contents = {Member("readme.txt", 1234, 567)};
  engine_.ContentCount = 1;
  view_.SetArkitDir(&engine_);
  view_.ReloadContents();
  EXPECT_EQ(view_.CellText(0, TArkListView::kModifiedColumn), "5.3.2024 14:07:09");
}

TEST_F(ArkListViewTest, LongListsAskFirst) {
  view_.SetArkitDir(&engine_);
  ScopedScriptedMessageBox boxes;
  // 500 is the longest list that loads without a question; 501 is the first that asks.
  Fill(500);
  view_.ReloadContents();
  EXPECT_EQ(view_.RowCount(), 500);
  EXPECT_TRUE(boxes.Questions().empty());

  Fill(501);
  // The answer is queued beforehand because the question comes up inside ReloadContents.
  boxes.Answer(mrNo);
  view_.ReloadContents();
  // Answering no also clears the 500 rows of the earlier load, so no stale rows stay behind.
  EXPECT_EQ(view_.RowCount(), 0);
  ASSERT_EQ(boxes.Questions().size(), 1u);
  // The text is compared character by character, spacing and line breaks included.
  EXPECT_EQ(boxes.Questions()[0].text,
            "Large file list will takelong time to load, \r\nare you sure want to load it?\r\n"
            "You can extract/add/test without loading the list.");
  EXPECT_EQ(boxes.Questions()[0].type, mtConfirmation);
  EXPECT_EQ(boxes.Questions()[0].buttons, (TMsgDlgButtons{mbYes, mbNo}));

  boxes.Answer(mrYes);
  view_.ReloadContents();
  EXPECT_EQ(view_.RowCount(), 501);
}

TEST_F(ArkListViewTest, ACountBeyondTheRecordsShowsOnlyTheRecords) {
  view_.SetArkitDir(&engine_);
  Fill(3);
  // With a count of 40 and three records, going by the count alone would read past the end of
  // Contents.
  engine_.ContentCount = 40;
  view_.ReloadContents();
  EXPECT_EQ(view_.RowCount(), 3);
}

std::vector<std::string> Names(const TArkListView& view) {
  std::vector<std::string> names;
  for (int r = 0; r < view.RowCount(); ++r) names.push_back(view.CellText(r, TArkListView::kNameColumn));
  return names;
}

// Follows the order of SelectedRows, so the result shows both which members are selected and where
// they now stand.
std::vector<std::string> SelectedNames(const TArkListView& view) {
  std::vector<std::string> names;
  for (int r : view.SelectedRows()) names.push_back(view.CellText(r, TArkListView::kNameColumn));
  return names;
}

// Reordering and taking rows out work on the rows alone: the selection stays
// on its members, and the engine keeps every member.
TEST_F(ArkListViewTest, ReorderedAndRemovedRowsKeepTheSelectionOnItsMembers) {
  view_.SetArkitDir(&engine_);
  Fill(5);
  view_.ReloadContents();
  view_.SetRowsSelected({1, 3}, true);
  // NoUpdate makes row 3 current without touching the selection of rows 1 and 3.
  view_.selectionModel()->setCurrentIndex(view_.model()->index(3, 0), QItemSelectionModel::NoUpdate);
  // Five rows are reversed: f3 moves from row 3 to row 1 and f1 from row 1 to row 3. The current
  // row follows f3.
  view_.Model().Reorder({4, 3, 2, 1, 0});
  EXPECT_EQ(Names(view_), (std::vector<std::string>{"f4", "f3", "f2", "f1", "f0"}));
  EXPECT_EQ(SelectedNames(view_), (std::vector<std::string>{"f3", "f1"}));
  EXPECT_EQ(view_.currentIndex().row(), 1);
  view_.Model().Reorder({0, 1});  // not a reordering of these rows: nothing changes
  EXPECT_EQ(Names(view_), (std::vector<std::string>{"f4", "f3", "f2", "f1", "f0"}));

  view_.Model().RemoveListRows(view_.SelectedRows());
  EXPECT_EQ(Names(view_), (std::vector<std::string>{"f4", "f2", "f0"}));
  EXPECT_TRUE(view_.SelectedRows().empty());
  EXPECT_EQ(engine_.ContentCount, 5);
  // Rows 0 and 2 of f4, f2, f0 go. The repeated 0 must count once, or f2 would be taken after f4
  // had gone.
  view_.Model().RemoveListRows({0, 0, 2, 7, -1});  // repeated and unknown rows are harmless
  EXPECT_EQ(Names(view_), (std::vector<std::string>{"f2"}));
}

// Rows are read from the engine as they are drawn: when its list has become
// shorter than the rows, the rows past its end show nothing, and drawing or
// asking for them is harmless.
TEST_F(ArkListViewTest, RowsPastTheEnginesListShowNothing) {
  view_.SetArkitDir(&engine_);
  Fill(4);
  view_.ReloadContents();
  view_.SetRowsSelected({0, 1, 2, 3}, true);
  // The engine shrinks without a reload, so the view still has four rows but records for two of
  // them.
  engine_.Contents.resize(2);
  engine_.ContentCount = 2;
  EXPECT_EQ(view_.CellText(1, TArkListView::kNameColumn), "f1");
  for (int column = 0; column < 9; ++column) EXPECT_EQ(view_.CellText(3, column), "") << column;
  // Callers of Member have to expect null for a row whose record is gone.
  EXPECT_EQ(view_.Model().Member(3), nullptr);
  EXPECT_FALSE(view_.model()->index(3, 0).data(Qt::DecorationRole).isValid());
  view_.resize(600, 200);
  // Grabbing the view paints all four selected rows, the two without a record among them.
  EXPECT_FALSE(view_.grab().isNull());
  view_.SetArkitDir(nullptr);  // unbound: no rows
  EXPECT_EQ(view_.RowCount(), 0);
}

// The model serves a plain list view too: column 0 is the name with its
// icon, in the small and the large size.
TEST_F(ArkListViewTest, AListViewShowsTheNamesWithTheirIcons) {
  auto icons = std::make_shared<QtIconProvider>();
  engine_.IconProvider = icons;
  icons->AddIcons(".txt");
  Fill(3);
  // Index 0 is the entry that AddIcons has just put into the cache.
  for (ContentType& member : engine_.Contents) member.IconIndex = 0;
  engine_.Contents[2].IconIndex = 7;  // beyond the cache: no icon
  view_.SetArkitDir(&engine_);
  view_.ReloadContents();
  QListView list;
  // setModel does not take the model over. It belongs to view_, a fixture member, which outlives
  // this local list.
  list.setModel(&view_.Model());
  list.setViewMode(QListView::IconMode);
  list.setIconSize(QSize(32, 32));
  ASSERT_EQ(list.model()->rowCount(), 3);
  EXPECT_EQ(list.model()->index(1, 0).data().toString(), "f1");
  const QIcon icon = qvariant_cast<QIcon>(list.model()->index(0, 0).data(Qt::DecorationRole));
  EXPECT_TRUE(ShowsSomething(icon.pixmap(16, 16).toImage()));
  // A QIcon does not scale its pictures up, so a true 32 by 32 answer means that a large picture
  // is really there.
  EXPECT_EQ(icon.actualSize(QSize(32, 32)), QSize(32, 32));
  EXPECT_TRUE(qvariant_cast<QIcon>(list.model()->index(2, 0).data(Qt::DecorationRole)).isNull());
  EXPECT_FALSE(list.model()->index(0, 1).data(Qt::DecorationRole).isValid());  // the name's cell only
}

TEST(ArkViewsZipTest, ARealZipListedThroughTheEngine) {
  namespace fs = std::filesystem;
  const testing::ScratchFolder scratch("views-");
  const fs::path folder = scratch.Bare();
  // 2000 equal characters pack well, which the packed-size check below relies on. The three files
  // lie at three depths: the root, docs and docs/old.
  testing::WriteFile(scratch / "src/readme.txt", std::string(2000, 'r'));
  testing::WriteFile(scratch / "src/docs/guide.txt", "guide");
  testing::WriteFile(scratch / "src/docs/old/notes.txt", std::string(500, 'n'));
  const std::string zip = (folder / "test.zip").string();
  // Changing into src keeps the stored names relative. With -D the zip holds no entries for the
  // folders themselves, so the tree has to get them from the members' paths.
  const std::string command = "cd '" + (folder / "src").string() + "' && zip -q -D -r '" + zip +
                              "' readme.txt docs >/dev/null 2>&1";
  // Without a working zip program there is nothing to list, so the test is skipped and does not
  // fail.
  if (std::system(command.c_str()) != 0) {
    GTEST_SKIP() << "the zip program is not installed";
  }

  ScopedGuiServices services;
  TArkDir engine;
  engine.IconProvider = std::make_shared<QtIconProvider>();
  engine.SetArchiveName(zip);
  ASSERT_EQ(engine.ArchiveType(), _Zip);
  ASSERT_TRUE(engine.List(0, 0));

  TArkListView list;
  list.SetArkitDir(&engine);
  list.ReloadContents();
  ASSERT_EQ(list.RowCount(), 3);
  // The order in which the zip lists its members is not assumed; rows are looked up by name, and
  // at() throws if one is missing.
  std::map<std::string, int> row_of;
  for (int r = 0; r < 3; ++r) row_of[list.CellText(r, 0)] = r;
  const int readme = row_of.at("readme.txt");
  EXPECT_EQ(list.CellText(readme, 1), "2000");
  EXPECT_EQ(list.CellText(readme, 7), "");
  EXPECT_EQ(list.CellText(readme, 8), zip);
  EXPECT_LT(std::stoi(list.CellText(readme, 4)), 2000);  // compressed
  EXPECT_EQ(list.CellText(readme, 6).size(), 8u);
  const int guide = row_of.at("guide.txt");
  EXPECT_EQ(list.CellText(guide, 1), "5");
  EXPECT_EQ(list.CellText(guide, 7), "docs/");
  const int notes = row_of.at("notes.txt");
  EXPECT_EQ(list.CellText(notes, 7), "docs/old/");
  EXPECT_FALSE(RowIcon(list, notes).isNull());

  TARKTreeView tree;
  tree.SetArkitDir(&engine);
  tree.SetTreeTopNode("test.zip");
  tree.ReloadTree();
  // readme.txt lies at the root and adds no folder, so docs is the one child.
  ASSERT_EQ(tree.TopNode()->childCount(), 1);
  EXPECT_EQ(tree.TopNode()->child(0)->text(0), "docs");
  EXPECT_EQ(ChildTexts(tree.TopNode()->child(0)), QStringList{"old"});
  // As drawn: every row and node shows a picture, and no date, size or CRC is
  // cut short. With QUARNO_SNAPSHOT_DIR set the pictures are written there.
  list.resize(900, 160);
  tree.resize(220, 160);
  tree.expandAll();
  // A selected node and a current row are part of the picture, so their selected look is drawn
  // too.
  tree.setCurrentItem(tree.TopNode()->child(0)->child(0));
  list.setCurrentIndex(list.model()->index(notes, 0));
  const QImage list_picture = list.grab().toImage();
  const QImage tree_picture = tree.grab().toImage();
  // The widths are compared with the text as measured in the list's own font, plus 4 pixels of
  // room, since a fixed number would not suit every font.
  for (int column : {TArkListView::kSizeColumn, TArkListView::kModifiedColumn,
                     TArkListView::kCompColumn, TArkListView::kCrcColumn}) {
    for (int r = 0; r < 3; ++r) {
      const int text = list.fontMetrics().horizontalAdvance(QString::fromStdString(list.CellText(r, column)));
      EXPECT_GT(list.columnWidth(column), text + 4) << column;
    }
  }
  EXPECT_EQ(list.columnWidth(TArkListView::kNameColumn), 200);
  for (int r = 0; r < 3; ++r) {
    EXPECT_TRUE(ShowsSomething(RowIcon(list, r).pixmap(16, 16).toImage())) << r;
  }
  for (QTreeWidgetItem* node : {tree.TopNode(), tree.TopNode()->child(0)}) {
    // The selected state has a picture of its own, so a missing open-folder image would not show
    // up in the normal mode.
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Selected}) {
      EXPECT_TRUE(ShowsSomething(node->icon(0).pixmap(QSize(16, 16), mode).toImage()))
          << node->text(0).toStdString() << " " << mode;
    }
  }
  // The pictures are taken either way, so painting is exercised without the variable too. save()
  // does not create the folder; it has to exist.
  if (const char* dir = std::getenv("QUARNO_SNAPSHOT_DIR")) {
    list_picture.save(QString(dir) + "/ark_list_view.png");
    tree_picture.save(QString(dir) + "/ark_tree_view.png");
  }
}

}  // namespace
}  // namespace quarno
