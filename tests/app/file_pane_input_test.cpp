// The file pane of the started window from real input: clicks on the tree's
// nodes, renaming in place with the keyboard, drags out of the tree and the
// list, hidden entries, and panes that keep their sizes.
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "platform/base/message_box.hpp"
#include "platform/ole/drag_drop.hpp"
#include "platform/shellns/shell_namespace.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "shell/shell_explorer_tree_view.hpp"
#include "shell/shell_item_data.hpp"
#include "shell/shell_utils.hpp"
#include "shell/shell_verbs.hpp"
#include "app/view_pane.hpp"
#include "controls/engine_views/ark_list_view.hpp"
#include "viewers/hex/hex_editor.hpp"
#include "controls/furniture/splitter.hpp"
#include "tests/app/main_form_fixture.hpp"
#include "tests/support/mouse_events.hpp"
#include "tests/support/scripted_drag.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing::HaveZipPeer;
using testing::MainFormTest;
using testing::MakeZip;

class FilePaneInputTest : public MainFormTest {
 protected:
  void SetUp() override {
    home_ = sandbox_.Home();
    fs::create_directories(home_ + "/projects/inner");
    fs::create_directories(home_ + "/.hidden-folder");
    std::ofstream(home_ + "/projects/plan.txt") << "plan";
    std::ofstream(home_ + "/.hidden-file") << "h";
    window_ = std::make_unique<TMainForm>();
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    tree_ = window_->ShellExplorerTreeView1();
    list_ = window_->ShellExplorerListView1();
    ASSERT_EQ(tree_->GetSelectedPath(), home_);
    tree_->Expand(tree_->Selected());
  }
  TShellTreeNode* Node(const std::string& path) {
    PidlPtr pidl(IDListFromPath(path));
    return tree_->GetNodeFromPIDL(pidl.get(), false);
  }
  // The centre of a node on the tree's viewport, scrolled into sight.
  QPoint NodeCentre(const std::string& path) {
    TShellTreeNode* node = Node(path);
    EXPECT_NE(node, nullptr) << path;
    if (!node) return {};
    const QModelIndex index = tree_->Model()->indexFromItem(node);
    tree_->scrollTo(index);
    return tree_->visualRect(index).center();
  }
  std::vector<std::string> ListNames() {
    list_->FetchAllItems();
    std::vector<std::string> names;
    for (int i = 0; i < list_->ItemList.Count(); ++i) {
      names.push_back(fs::path(list_->ItemList.GetItem(i)->GetPath()).filename().string());
    }
    return names;
  }
  // The centre of an entry's row in the list, scrolled into sight.
  QPoint EntryCentre(const std::string& name) {
    ListNames();
    int row = -1;
    for (int i = 0; i < list_->ItemList.Count(); ++i) {
      if (fs::path(list_->ItemList.GetItem(i)->GetPath()).filename() == name) row = i;
    }
    EXPECT_GE(row, 0) << name;
    if (row < 0) return {};
    const QModelIndex index = list_->Model()->index(row, 0);
    list_->scrollTo(index);
    return list_->visualRect(index).center();
  }
  // Types a new name into the in-place editor open on view and presses Return.
  static void TypeNewName(QAbstractItemView& view, const char* name) {
    auto* editor = view.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the editor hands its text over by a queued call
  }
  static bool Holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  std::string home_;
  std::unique_ptr<TMainForm> window_;
  TShellExplorerTreeView* tree_ = nullptr;
  TShellExplorerListView* list_ = nullptr;
};

TEST_F(FilePaneInputTest, AClickOnATreeFolderShowsItInTheList) {
  testing::Click(*tree_->viewport(), NodeCentre(home_ + "/projects"));
  EXPECT_EQ(tree_->GetSelectedPath(), home_ + "/projects");
  EXPECT_EQ(list_->Directory(), home_ + "/projects");
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"inner", "plan.txt"}));
}

TEST_F(FilePaneInputTest, HiddenEntriesAreListedInTheTreeAndTheList) {
  EXPECT_NE(Node(home_ + "/.hidden-folder"), nullptr);
  const std::vector<std::string> names = ListNames();
  EXPECT_TRUE(Holds(names, ".hidden-file"));
  EXPECT_TRUE(Holds(names, ".hidden-folder"));
}

TEST_F(FilePaneInputTest, F2RenamesATreeFolderInPlace) {
  testing::Click(*tree_->viewport(), NodeCentre(home_ + "/projects"));
  QTest::keyClick(tree_, Qt::Key_F2);
  ASSERT_TRUE(tree_->IsEditing());
  ASSERT_NO_FATAL_FAILURE(TypeNewName(*tree_, "plans"));
  EXPECT_FALSE(tree_->IsEditing());
  EXPECT_TRUE(fs::is_directory(home_ + "/plans"));
  EXPECT_FALSE(fs::exists(home_ + "/projects"));
  EXPECT_NE(Node(home_ + "/plans"), nullptr);
}

// Answers the shell's context menus by an item's caption and keeps the
// captions offered.
struct MenuPicks {
  MenuPicks() {
    previous = SetShellMenuTracker([this](QMenu& menu, QPoint) {
      shown += 1;
      offered.clear();
      int id = 0;
      for (QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        const std::string text = action->text().remove('&').toStdString();
        offered.push_back(text);
        if (text == pick) id = action->data().toInt();
      }
      return id;
    });
  }
  ~MenuPicks() { SetShellMenuTracker(previous); }
  std::string pick;
  std::vector<std::string> offered;
  int shown = 0;
  ShellMenuTracker previous;
};

// The tree works as the file manager's own: a right click on a folder offers
// the shell's commands, Copy there and Edit > Paste on another folder copy
// it, and Rename and Delete from the menu act on the folder clicked.
TEST_F(FilePaneInputTest, TheTreesContextMenuAndEditMenuCopyRenameAndDeleteFolders) {
  fs::create_directories(home_ + "/target");
  tree_->RefreshNode(tree_->Selected());
  MenuPicks menu;
  menu.pick = "Copy";
  testing::RightClick(*tree_->viewport(), NodeCentre(home_ + "/projects"));
  ASSERT_EQ(menu.shown, 1);
  for (const char* command : {"Cut", "Copy", "Delete", "Rename"}) {
    EXPECT_TRUE(Holds(menu.offered, command)) << command;
  }
  EXPECT_EQ(tree_->GetSelectedPath(), home_ + "/projects") << "the right click selects the folder";

  testing::Click(*tree_->viewport(), NodeCentre(home_ + "/target"));
  tree_->setFocus();  // as the click gives it
  QMenu* edit = window_->MainMenu().Menu("Edit");
  emit edit->aboutToShow();
  QAction* paste = window_->MainMenu().Item("PasteMenuItem");
  ASSERT_TRUE(paste->isEnabled());
  paste->trigger();
  EXPECT_EQ(testing::ReadFile(home_ + "/target/projects/plan.txt"), "plan");
  EXPECT_EQ(testing::ReadFile(home_ + "/projects/plan.txt"), "plan");

  tree_->Expand(Node(home_ + "/target"));
  ASSERT_NE(Node(home_ + "/target/projects"), nullptr);
  menu.pick = "Rename";
  testing::Click(*tree_->viewport(), NodeCentre(home_ + "/target/projects"));
  testing::RightClick(*tree_->viewport(), NodeCentre(home_ + "/target/projects"));
  ASSERT_TRUE(tree_->IsEditing());
  ASSERT_NO_FATAL_FAILURE(TypeNewName(*tree_, "copied"));
  ASSERT_TRUE(fs::is_directory(home_ + "/target/copied"));

  menu.pick = "Delete";
  answers_.Answer(mrYes);
  testing::RightClick(*tree_->viewport(), NodeCentre(home_ + "/target/copied"));
  EXPECT_FALSE(fs::exists(home_ + "/target/copied"));
  EXPECT_TRUE(fs::is_directory(home_ + "/projects"));
}

// A right click on a file of the list offers the shell's commands for it,
// and Rename there edits its name in place.
TEST_F(FilePaneInputTest, TheListsContextMenuRenamesAFileInPlace) {
  testing::Click(*tree_->viewport(), NodeCentre(home_ + "/projects"));
  ASSERT_EQ(ListNames(), (std::vector<std::string>{"inner", "plan.txt"}));
  const QPoint row = list_->visualRect(list_->Model()->index(1, 0)).center();
  testing::Click(*list_->viewport(), row);
  MenuPicks menu;
  menu.pick = "Rename";
  testing::RightClick(*list_->viewport(), row);
  ASSERT_EQ(menu.shown, 1);
  for (const char* command : {"Cut", "Copy", "Delete", "Rename"}) {
    EXPECT_TRUE(Holds(menu.offered, command)) << command;
  }
  ASSERT_TRUE(list_->IsEditing());
  ASSERT_NO_FATAL_FAILURE(TypeNewName(*list_, "plan2.txt"));
  EXPECT_EQ(testing::ReadFile(home_ + "/projects/plan2.txt"), "plan");
  EXPECT_FALSE(fs::exists(home_ + "/projects/plan.txt"));
}

// Press on the selected entry and move past the drag distance; the release
// ends the drag inside it and never reaches the view.
void PressAndMove(QWidget& surface, QPoint from) {
  testing::Press(surface, from);
  testing::Drag(surface, from + QPoint(QApplication::startDragDistance() + 1, 0));
  testing::Drag(surface, from + QPoint(QApplication::startDragDistance() * 3, 0));
}

TEST_F(FilePaneInputTest, SelectedEntriesOfTheTreeAndTheListDragOut) {
  testing::ScriptedDrag drag;
  const QPoint node = NodeCentre(home_ + "/projects");
  testing::Click(*tree_->viewport(), node);
  PressAndMove(*tree_->viewport(), node);
  EXPECT_EQ(drag.drags, 1);
  EXPECT_NE(drag.list.find("/projects"), std::string::npos) << drag.list;

  ASSERT_EQ(list_->Directory(), home_ + "/projects");
  ListNames();
  const QPoint row = list_->visualRect(list_->Model()->index(1, 0)).center();
  testing::Click(*list_->viewport(), row);
  ASSERT_EQ(list_->SelectedRows(), std::vector<int>{1});
  PressAndMove(*list_->viewport(), row);
  EXPECT_EQ(drag.drags, 2);
  EXPECT_NE(drag.list.find("/projects/plan.txt"), std::string::npos) << drag.list;
  EXPECT_EQ(list_->SelectedRows(), std::vector<int>{1});
}

// A file dragged onto a folder row of its own list moves into that folder, as
// it does when dropped there from another window; let go over a file row (the
// one dragged), it stays where it was.
TEST_F(FilePaneInputTest, AFileDroppedOnAFolderRowOfItsOwnListMovesThere) {
  testing::Click(*tree_->viewport(), NodeCentre(home_ + "/projects"));
  ASSERT_EQ(list_->Directory(), home_ + "/projects");
  const QPoint plan = EntryCentre("plan.txt");
  testing::Click(*list_->viewport(), plan);
  // Where the drag starts: still over the dragged row.
  const QPoint under_way = plan + QPoint(QApplication::startDragDistance() * 3, 0);
  const struct {
    const char* onto;
    bool moved;
  } drops[] = {{"plan.txt", false}, {"inner", true}};
  for (const auto& drop : drops) {
    SCOPED_TRACE(drop.onto);
    testing::DeliveredDrag drag(*list_->viewport(), {under_way, EntryCentre(drop.onto)});
    PressAndMove(*list_->viewport(), plan);
    ASSERT_EQ(drag.drags, 1);
    EXPECT_EQ(drag.last_move_taken, drop.moved ? Qt::MoveAction : Qt::IgnoreAction);
    EXPECT_EQ(fs::exists(home_ + "/projects/plan.txt"), !drop.moved);
    EXPECT_EQ(fs::exists(home_ + "/projects/inner/plan.txt"), drop.moved);
    EXPECT_EQ(Holds(ListNames(), "plan.txt"), !drop.moved);
  }
  EXPECT_EQ(testing::ReadFile(home_ + "/projects/inner/plan.txt"), "plan");
}

// Where the panes sit: each splitter right after the pane it sizes, the view
// pane down to the bottom of its column.
struct PaneLayout {
  int tree_width, splitter_x, right_x, view_top, view_bottom, column_height;
  bool operator==(const PaneLayout&) const = default;
};
std::ostream& operator<<(std::ostream& out, const PaneLayout& p) {
  return out << "tree " << p.tree_width << " splitter " << p.splitter_x << " right " << p.right_x << " view "
             << p.view_top << ".." << p.view_bottom << " of " << p.column_height;
}
PaneLayout LayoutOf(TMainForm& window) {
  QWidget* view = window.PanelView();
  return {window.PanelTree()->width(), window.Splitter1()->x(), view->parentWidget()->x(),
          view->y(), view->geometry().bottom() + 1, view->parentWidget()->height()};
}

// Panes keep their share of the window through a resize, laid out at once:
// no splitter is left where the old sizes put it, the view pane's last rows
// are not under the status bar, and showing a file moves nothing.
TEST_F(FilePaneInputTest, PanesAreLaidOutAtOnceAndStayPutWhenAFileIsShown) {
  QImage picture(1200, 900, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(QString::fromStdString(home_ + "/projects/photo.png"), "PNG"));
  std::ofstream(home_ + "/projects/long.txt") << std::string(400, 'w') << "\n";
  testing::Click(*tree_->viewport(), NodeCentre(home_ + "/projects"));
  ListNames();
  const double tree_share = double(window_->PanelTree()->width()) / window_->PanelTree()->parentWidget()->width();

  for (QSize size : {QSize(1000, 750), QSize(700, 500)}) {
    window_->resize(size);
    QApplication::processEvents();
    const PaneLayout laid = LayoutOf(*window_);
    SCOPED_TRACE(::testing::PrintToString(laid));
    EXPECT_EQ(laid.splitter_x, laid.tree_width);
    EXPECT_EQ(laid.right_x, laid.splitter_x + window_->Splitter1()->width());
    EXPECT_EQ(laid.view_bottom, laid.column_height);
    EXPECT_NEAR(double(laid.tree_width) / window_->PanelTree()->parentWidget()->width(), tree_share, 0.01);

    for (const char* name : {"photo.png", "long.txt", "plan.txt"}) {
      SCOPED_TRACE(name);
      int row = -1;
      for (int i = 0; i < list_->ItemList.Count(); ++i) {
        if (fs::path(list_->ItemList.GetItem(i)->GetPath()).filename() == name) row = i;
      }
      ASSERT_GE(row, 0);
      const QModelIndex index = list_->Model()->index(row, 0);
      list_->scrollTo(index);
      testing::Click(*list_->viewport(), list_->visualRect(index).center());
      QApplication::processEvents();
      EXPECT_EQ(LayoutOf(*window_), laid);
    }
  }
}

// F7 is the key of Create New Folder: in the file pane it makes the folder in
// the list's folder and starts editing its name; with an archive open the item
// is off, and so is the key.
TEST_F(FilePaneInputTest, F7CreatesANewFolderInTheList) {
  const bool zip = HaveZipPeer() && !MakeZip(home_ + "/projects/", "kit.zip", {{"a.txt", "alpha"}}).empty();
  testing::Click(*tree_->viewport(), NodeCentre(home_ + "/projects"));
  ASSERT_EQ(list_->Directory(), home_ + "/projects");
  list_->setFocus();
  QTest::keyClick(list_, Qt::Key_F7);
  ASSERT_TRUE(fs::is_directory(home_ + "/projects/New Folder"));
  EXPECT_TRUE(list_->IsEditing());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

  if (!zip) return;
  testing::DoubleClick(*list_->viewport(), EntryCentre("kit.zip"));
  ASSERT_TRUE(window_->ArchiveMode()) << window_->StatusText();
  QTest::keyClick(window_->ArkListView1(), Qt::Key_F7);
  EXPECT_FALSE(fs::exists(home_ + "/projects/New Folder (2)"));
}

// Switching panes leaves nothing of the pane left behind: a picture of the
// file pane is not shown beside an archive's members, and the count of
// selected members goes with the member list.
TEST_F(FilePaneInputTest, SwitchingPanesLeavesNothingOfTheOtherPane) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  QImage picture(120, 90, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString(home_ + "/projects/photo.png"), "PNG"));
  ASSERT_FALSE(MakeZip(home_ + "/projects/", "kit.zip", {{"a.txt", "alpha"}, {"b.txt", "beta"}}).empty());
  testing::Click(*tree_->viewport(), NodeCentre(home_ + "/projects"));
  testing::Click(*list_->viewport(), EntryCentre("photo.png"));
  ASSERT_FALSE(window_->ViewPane()->Image()->pixmap().isNull());

  // Neither the picture nor the archive's own bytes, which the double
  // click's clicks would show, stay beside the members.
  testing::DoubleClick(*list_->viewport(), EntryCentre("kit.zip"));
  ASSERT_TRUE(window_->ArchiveMode()) << window_->StatusText();
  EXPECT_TRUE(window_->ViewPane()->Image()->pixmap().isNull());
  EXPECT_EQ(window_->ViewPane()->HexEditor()->DataSize(), 0);

  TArkListView& members = *window_->ArkListView1();
  const QModelIndex member = members.model()->index(0, 0);
  members.scrollTo(member);
  testing::Click(*members.viewport(), members.visualRect(member).center());
  ASSERT_EQ(window_->StatusText(), "1 files selected");
  window_->MainMenu().Item("CloseArchiveMenuItem")->trigger();
  ASSERT_FALSE(window_->ArchiveMode());
  EXPECT_EQ(window_->StatusText().find("files selected"), std::string::npos) << window_->StatusText();
}

}  // namespace
}  // namespace quarno
