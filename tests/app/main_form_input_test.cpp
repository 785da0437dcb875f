// The main window driven as the user drives it: started through the program's
// own start-up, commands picked from their menus, clicks at the visual
// rectangles of tree nodes and list rows, keys as the keyboard sends them.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include "app/dialogs/add_dialog.hpp"
#include "app/dialogs/dialog_runner.hpp"
#include "app/dialogs/extract_dialog.hpp"
#include "app/dialogs/password_dialog.hpp"
#include "app/dialogs/repair_truncate_dialogs.hpp"
#include "app/dialogs/run_dialogs.hpp"
#include "app/main_form.hpp"
#include "controls/aqua/aqua_button.hpp"
#include "controls/aqua/aqua_combo_list.hpp"
#include "controls/engine_views/ark_list_view.hpp"
#include "controls/engine_views/ark_tree_view.hpp"
#include "controls/menus/flat_menu_painter.hpp"
#include "controls/menus/mru_file_list.hpp"
#include "engine/ark_dir.hpp"
#include "engine/command_line.hpp"
#include "engine/engine_services.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "tests/app/main_form_fixture.hpp"
#include "tests/support/command_output.hpp"
#include "tests/support/mouse_events.hpp"
#include "tests/support/test_files.hpp"
#include "tests/support/widget_pixels.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing::HaveZipPeer;
using testing::MainFormTest;
using testing::MakeZip;
using testing::OpenedFiles;
using testing::ReadFile;
using testing::WriteFile;

class MainFormInputTest : public MainFormTest {
 protected:
  static QTreeWidgetItem* Child(QTreeWidgetItem* node, const QString& text) {
    for (int i = 0; node && i < node->childCount(); ++i) {
      if (node->child(i)->text(0) == text) return node->child(i);
    }
    return nullptr;
  }
  // A left click at the middle of the item's visual rectangle.
  static void ClickItem(QTreeWidget& view, QTreeWidgetItem* item, int column = 0) {
    view.scrollToItem(item);
    const QRect rect = view.visualItemRect(item);
    ASSERT_FALSE(rect.isEmpty());
    QRect cell = rect;
    cell.setLeft(view.header()->sectionViewportPosition(column));
    cell.setWidth(view.header()->sectionSize(column));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, cell.intersected(rect).center());
  }
  // A left click at the middle of a member row's cell.
  static void ClickRow(TArkListView& list, int row, int column = 0) {
    const QModelIndex index = list.model()->index(row, column);
    list.scrollTo(index);
    const QRect rect = list.visualRect(index);
    ASSERT_FALSE(rect.isEmpty());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
  }
  static std::vector<std::string> Names(const TMainForm& window) {
    std::vector<std::string> names;
    for (int i = 0; i < window.ArkListView1()->RowCount(); ++i) {
      names.push_back(window.ArkListView1()->CellText(i, TArkListView::kNameColumn));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Picks a view style from the view bar's list with the mouse.
  static void PickViewStyle(TMainForm& window, const QString& caption) {
    TQyAquaComboList& combo = *window.ToolBars().views;
    QTest::mouseClick(&combo, Qt::LeftButton, Qt::NoModifier, combo.rect().center());
    ASSERT_TRUE(combo.Popup()->isVisible());
    QListWidget& entries = *combo.List();
    const QList<QListWidgetItem*> found = entries.findItems(caption, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    QTest::mouseClick(entries.viewport(), Qt::LeftButton, Qt::NoModifier,
                      entries.visualItemRect(found.front()).center());
    ASSERT_FALSE(combo.Popup()->isVisible());
    ASSERT_EQ(combo.Text(), caption);
  }
  // The entries a recent list put into its menu, by path.
  static QAction* EntryFor(TfxMRUFileList& list, const std::string& path) {
    for (TMRUMenuItem* item : list.MenuItems()) {
      if (item->Path() == path) return item;
    }
    return nullptr;
  }
};

// The history and the bookmarks are lists to come back to: opening an entry
// keeps it, and the bookmarks stand in the Bookmarks menu itself.
TEST_F(MainFormInputTest, PickingARecentEntryOpensItAndKeepsIt) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "kept.zip", {{"x.txt", "x"}});
  ASSERT_FALSE(zip.empty());
  auto window = Started(zip);
  ASSERT_TRUE(window->ArchiveMode());
  window->MainMenu().Item("AddBookmarkMenuItem")->trigger();
  window->MainMenu().Item("CloseArchiveMenuItem")->trigger();
  ASSERT_FALSE(window->ArchiveMode());

  for (TfxMRUFileList* list : {window->MRUFileList1(), window->MRUFileList2()}) {
    SCOPED_TRACE(list->objectName().toStdString());
    QAction* entry = EntryFor(*list, zip);
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    EXPECT_TRUE(window->ArchiveMode());
    EXPECT_NE(std::find(list->Items().begin(), list->Items().end(), zip), list->Items().end());
    ASSERT_NE(EntryFor(*list, zip), nullptr);
    window->MainMenu().Item("CloseArchiveMenuItem")->trigger();
  }
  // The bookmark is an item of the Bookmarks menu, not of a sub-menu.
  QAction* bookmark = EntryFor(*window->MRUFileList2(), zip);
  EXPECT_TRUE(window->MainMenu().Menu("Bookmarks")->actions().contains(bookmark));

  // An entry whose file has gone says so and stays until Remove Obsolete.
  ASSERT_TRUE(fs::remove(zip));
  for (TfxMRUFileList* list : {window->MRUFileList1(), window->MRUFileList2()}) {
    SCOPED_TRACE(list->objectName().toStdString());
    const size_t asked = answers_.Questions().size();
    QAction* entry = EntryFor(*list, zip);
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    EXPECT_FALSE(window->ArchiveMode());
    ASSERT_EQ(answers_.Questions().size(), asked + 1);
    EXPECT_EQ(answers_.Questions().back().text, "Cannot open " + zip + " - the file has been deleted or moved");
    EXPECT_NE(EntryFor(*list, zip), nullptr);
  }
}

// The menus as the user opens them: items show their pictures in the strip
// before the captions, the recent archives' sub-menu its arrow, and an option
// picked on shows the tick picture in place of a check mark.
TEST_F(MainFormInputTest, MenuItemsShowPicturesSubMenuArrowsAndTicks) {
  auto window = Started();
  window->MRUFileList1()->AddItem(work_ + "some.zip");  // the "Reopen Archive" sub-menu
  QMenuBar* bar = window->menuBar();
  const auto open_menu = [&](const std::string& caption) {
    QMenu* menu = window->MainMenu().Menu(caption);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      bar->actionGeometry(menu->menuAction()).center());
    EXPECT_TRUE(menu->isVisible()) << caption;
    return menu;
  };
  // Pixels other than the strip's face in the picture column of the row.
  const auto picture_pixels = [](QMenu& menu, QAction* action, TColor colour = clNone) {
    const QImage drawn = testing::Rendered(menu);
    const QRect row = menu.actionGeometry(action);
    int count = 0;
    for (int y = row.top() + 1; y < row.bottom(); ++y) {
      for (int x = row.left() + 4; x < row.left() + 22; ++x) {
        const TColor pixel = testing::PixelOf(drawn, x, y);
        if (colour == clNone ? pixel != ColorToRGB(clBtnFace) : pixel == colour) ++count;
      }
    }
    return count;
  };

  QMenu* file = open_menu("File");
  EXPECT_GT(picture_pixels(*file, window->MainMenu().Item("OpenArchiveMenuItem")), 20);
  QAction* reopen = nullptr;
  for (QAction* action : file->actions()) {
    if (action->menu() != nullptr && action->text() == "Reopen Archive") reopen = action;
  }
  ASSERT_NE(reopen, nullptr);
  const QRect row = file->actionGeometry(reopen);
  const QImage drawn = testing::Rendered(*file);
  const int m = MenuCheckMargin(MenuMetrics{});
  EXPECT_EQ(testing::PixelOf(drawn, row.right() - m, row.top() + row.height() / 2), clBlack)
      << "the sub-menu's arrow";
  file->hide();

  QMenu* configuration = open_menu("Configuration");
  QAction* on_top = window->MainMenu().Item("AlwaysOnTopMenuItem");
  EXPECT_EQ(picture_pixels(*configuration, on_top), 0) << "off: no picture, no check mark";
  QTest::mouseClick(configuration, Qt::LeftButton, Qt::NoModifier,
                    configuration->actionGeometry(on_top).center());
  EXPECT_TRUE(on_top->isChecked());
  EXPECT_EQ(on_top->property("ImageIndex").toInt(), 33);
  configuration = open_menu("Configuration");
  EXPECT_GT(picture_pixels(*configuration, on_top, clBlack), 6) << "the tick";
  configuration->hide();
  on_top->setChecked(false);
  EXPECT_EQ(on_top->property("ImageIndex").toInt(), -1);
}

// Folders inside an archive are shown as this system writes paths, in the
// list and in the windows that name a member; the stored names keep their
// own separators, so a member picked is still the one the engine extracts.
TEST_F(MainFormInputTest, MemberPathsShowWithSlashesAndStillNameTheMember) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "paths.zip", {{"tree/src/main.c", "int main;"}});
  ASSERT_FALSE(zip.empty());
  auto window = Started(zip);
  TArkListView* list = window->ArkListView1();
  ASSERT_EQ(list->RowCount(), 1);
  EXPECT_EQ(list->CellText(0, TArkListView::kPathColumn), "tree/src/");

  ClickRow(*list, 0);
  ASSERT_EQ(window->SelectedMembers().size(), 1u);
  EXPECT_EQ(window->SelectedMembers()[0].name, "tree\\src\\main.c");
  EXPECT_EQ(window->ArkDir1().SelectedCount(), 1);

  // Run names the member as the list shows it, and runs that member.
  const TEngineServices saved = EngineServices();
  std::string ran;
  EngineServices().OpenFile = [&](TArkDir&, const std::string& file, const std::string&) {
    ran = ReadFile(file);
    return true;
  };
  std::string offered;
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TRunFileForm&>(dialog);
    offered = TextOf(form.FileToRunEdit);
    QTest::mouseClick(form.SingleRadioButton, Qt::LeftButton, Qt::NoModifier, QPoint(6, form.SingleRadioButton->height() / 2));
    form.FileToRunEdit->setFocus();
    QTest::keyClick(form.FileToRunEdit, Qt::Key_Return);
  });
  window->MainMenu().Item("RunMenuItem")->trigger();
  EngineServices() = saved;
  EXPECT_EQ(offered, "tree/src/main.c");
  EXPECT_EQ(ran, "int main;");
  EXPECT_EQ(window->StatusText(), "Done");
}

// The top node lists the members at the top of the archive; a folder that
// holds only folders lists nothing; clicking a node shows its own members.
TEST_F(MainFormInputTest, ClickingATreeNodeListsThatFoldersOwnMembers) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "nodes.zip",
                                  {{"top.txt", "t"},
                                   {"tree/src/main.c", "m"},
                                   {"tree/src/util.c", "u"},
                                   {"tree/doc/read.me", "r"}});
  ASSERT_FALSE(zip.empty());
  auto window = Started(zip);
  TARKTreeView* tree = window->ARKTreeView1();
  ASSERT_EQ(window->ArkListView1()->RowCount(), 4);
  QTreeWidgetItem* folder = Child(tree->TopNode(), "tree");
  ASSERT_NE(folder, nullptr);
  tree->expandAll();

  const struct {
    QTreeWidgetItem* node;
    std::vector<std::string> listed;
  } cases[] = {
      {Child(folder, "src"), {"main.c", "util.c"}},
      {folder, {}},
      {tree->TopNode(), {"top.txt"}},
      {Child(folder, "doc"), {"read.me"}},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.node, nullptr);
    SCOPED_TRACE(c.node->text(0).toStdString());
    ClickItem(*tree, c.node);
    EXPECT_TRUE(c.node->isSelected());
    EXPECT_EQ(Names(*window), c.listed);
  }
}

// Extracting every member reads the whole archive again; the list still
// shows the folder that was clicked, and a row picked afterwards is the
// member it shows.
TEST_F(MainFormInputTest, ExtractingAllKeepsTheClickedFoldersRows) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "all.zip",
                                  {{"top.txt", "t"}, {"tree/src/main.c", "m"}, {"tree/src/util.c", "u"}});
  ASSERT_FALSE(zip.empty());
  auto window = Started(zip);
  TARKTreeView* tree = window->ARKTreeView1();
  tree->expandAll();
  QTreeWidgetItem* src = Child(Child(tree->TopNode(), "tree"), "src");
  ASSERT_NE(src, nullptr);
  ClickItem(*tree, src);
  ASSERT_EQ(Names(*window), (std::vector<std::string>{"main.c", "util.c"}));

  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TExtractForm&>(dialog);
    form.AllAquaRadioButton->SetChecked(true);
    form.SetFolder(work_ + "out");
    form.Ex2ArcNameAquaCheckBox->SetChecked(false);
    form.done(mrOk);
  });
  window->MainMenu().Item("ExtractFilesMenuItem")->trigger();
  ASSERT_EQ(ReadFile(work_ + "out/top.txt"), "t");
  EXPECT_EQ(Names(*window), (std::vector<std::string>{"main.c", "util.c"}));
  TArkListView* list = window->ArkListView1();
  ClickRow(*list, 0);
  ASSERT_EQ(window->SelectedMembers().size(), 1u);
  EXPECT_EQ(window->SelectedMembers()[0].name, "tree\\src\\" + list->CellText(0, TArkListView::kNameColumn));
}

// No key of the member list is given a command: Delete and Return on a
// selected member leave the archive and the window as they were, and open
// nothing.
TEST_F(MainFormInputTest, DeleteAndReturnOnTheMemberListChangeNothing) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "keys.zip", {{"a.txt", "a"}, {"b.txt", "b"}});
  ASSERT_FALSE(zip.empty());
  const std::string before = ReadFile(zip);
  auto window = Started(zip);
  TArkListView* list = window->ArkListView1();
  ASSERT_EQ(list->RowCount(), 2);
  QApplication::setActiveWindow(window.get());
  ClickRow(*list, 0);
  ASSERT_EQ(list->SelectedRows().size(), 1u);
  const size_t shown = dialogs_.Shown().size();  // the start may offer the associations
  OpenedFiles opened;
  for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Return, Qt::Key_Enter}) {
    QTest::keyClick(list, key);
  }
  EXPECT_TRUE(opened.files.empty());
  EXPECT_EQ(ReadFile(zip), before);
  EXPECT_EQ(list->RowCount(), 2);
  EXPECT_EQ(dialogs_.Shown().size(), shown);
  EXPECT_TRUE(answers_.Questions().empty());
}

// An encrypted member is extracted with nothing but the keyboard: the folder
// typed into the extract dialog and Return, the password and Return.
TEST_F(MainFormInputTest, ExtractAndPasswordDialogsAcceptWithReturn) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  std::ofstream(work_ + "secret.txt") << "the secret";
  ASSERT_EQ(std::system(("cd '" + work_ + "' && zip -q -P pass locked.zip secret.txt").c_str()), 0);
  const std::string out = work_ + "out/";
  fs::create_directories(out);
  auto window = Started(work_ + "locked.zip");
  ASSERT_TRUE(window->ArchiveMode());
  dialogs_.Play([&](TDialogForm& dialog) {
    auto* form = dynamic_cast<TExtractForm*>(&dialog);
    ASSERT_NE(form, nullptr);
    QLineEdit* edit = form->DirectoryEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(out));
    QTest::keyClick(edit, Qt::Key_Return);
  });
  dialogs_.Play([&](TDialogForm& dialog) {
    auto* form = dynamic_cast<TPasswordForm*>(&dialog);
    ASSERT_NE(form, nullptr);
    form->PasswordEdit->setFocus();
    QTest::keyClicks(form->PasswordEdit, "pass");
    QTest::keyClick(form->PasswordEdit, Qt::Key_Return);
  });
  window->MainMenu().Item("ExtractFilesMenuItem")->trigger();
  EXPECT_EQ(dialogs_.PendingScripts(), 0u);
  EXPECT_EQ(ReadFile(out + "secret.txt"), "the secret");
}

// The window offers Add and Delete for an archive exactly when they work: a
// kind the command line writes has Add in the window, and where Delete is
// offered, deleting a member picked in the list takes it out.
TEST_F(MainFormInputTest, AddAndDeleteAreOfferedWhereTheyWork) {
  const std::string a = work_ + "a.txt";
  const std::string b = work_ + "b.txt";
  ASSERT_TRUE(WriteFile(a, "first"));
  ASSERT_TRUE(WriteFile(b, "second"));
  const struct {
    const char* name;
    bool deletes;
    bool one_file;  // a coded file holds one file
  } kinds[] = {{"k.tar", true, false}, {"k.tgz", true, false}, {"k.tbz", true, false},
               {"k.cab", false, false}, {"k.rs", false, false}, {"k.uue", false, true}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::string archive = work_ + kind.name;
    std::ostringstream out, errors;
    std::vector<std::string> args{"quarno", "/a", archive, a};
    if (!kind.one_file) args.push_back(b);
    ASSERT_EQ(ProcessCommandLine(args, out, errors).exit_code, 0) << errors.str();
    auto window = Started(archive);
    ASSERT_TRUE(window->ArchiveMode());
    EXPECT_TRUE(window->ToolBars().Button("AddAquaButton")->Enabled());
    EXPECT_TRUE(window->MainMenu().Item("AddFilesMenuItem")->isEnabled());
    EXPECT_EQ(window->ToolBars().Button("DeleteAquaButton")->Enabled(), kind.deletes);
    EXPECT_EQ(window->MainMenu().Item("DeleteFilesMenuItem")->isEnabled(), kind.deletes);
    if (!kind.deletes) continue;
    TArkListView* list = window->ArkListView1();
    ASSERT_GE(list->RowCount(), 2);
    ClickRow(*list, 0);
    const std::string gone = list->CellText(0, TArkListView::kNameColumn);
    answers_.Answer(mrYes);
    window->MainMenu().Item("DeleteFilesMenuItem")->trigger();
    window->ArkDir1().List(0, 0);
    std::vector<std::string> left;
    for (int i = 0; i < window->ArkDir1().ContentCount; ++i) left.push_back(window->ArkDir1().Contents[i].Name);
    EXPECT_EQ(left.size(), 1u);
    EXPECT_EQ(std::find(left.begin(), left.end(), gone), left.end());
  }
}

// An add that moves files and fails on one it cannot read (a fifo) still
// stores the others and takes them from disk: the list shows the archive as it
// is now and the fifo stays. F5 reads the archive on show again, after an add
// that made nothing as well.
TEST_F(MainFormInputTest, AfterAFailedAddTheListShowsTheArchiveAndF5ReadsItAgain) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "kept.zip", {{"old.txt", "old"}});
  ASSERT_FALSE(zip.empty());
  const std::string pick = work_ + "pick/";
  ASSERT_TRUE(WriteFile(pick + "one.txt", "one"));
  ASSERT_TRUE(WriteFile(pick + "two.txt", "two"));
  ASSERT_EQ(::mkfifo((pick + "pipe").c_str(), 0600), 0);
  auto window = Started(zip);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_EQ(Names(*window), std::vector<std::string>{"old.txt"});

  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TAddForm&>(dialog);
    form.ActionAquaComboList1->SetItemIndex(3);  // Move Files
    form.DropPaths({pick});
    Press(form.OkButton());
  });
  window->MainMenu().Item("AddFilesMenuItem")->trigger();
  ASSERT_FALSE(answers_.Questions().empty());
  EXPECT_NE(answers_.Questions().back().text.find("pipe"), std::string::npos) << answers_.Questions().back().text;
  EXPECT_NE(window->StatusText(), "Done");
  const std::vector<std::string> stored{"old.txt", "one.txt", "two.txt"};
  EXPECT_EQ(Names(*window), stored);
  EXPECT_FALSE(fs::exists(pick + "one.txt"));
  EXPECT_FALSE(fs::exists(pick + "two.txt"));
  EXPECT_TRUE(fs::is_fifo(pick + "pipe"));

  // Another program adds a member; F5 shows it.
  ASSERT_TRUE(WriteFile(work_ + "late.txt", "late"));
  ASSERT_EQ(std::system(("cd '" + work_ + "' && zip -q '" + zip + "' late.txt").c_str()), 0);
  // Back at the window once the box is answered.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window->ArkListView1(), Qt::Key_F5);
  EXPECT_EQ(Names(*window), (std::vector<std::string>{"late.txt", "old.txt", "one.txt", "two.txt"}));

  // A new archive of nothing but the fifo is never made; the window keeps
  // showing the archive it showed, and F5 reads that one.
  const size_t asked = answers_.Questions().size();
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TAddForm&>(dialog);
    SetTextOf(form.ArchiveNameEdit, work_ + "never.zip");
    form.DropPaths({pick + "pipe"});
    Press(form.OkButton());
  });
  window->MainMenu().Item("NewArchiveMenuItem")->trigger();
  EXPECT_GT(answers_.Questions().size(), asked);
  EXPECT_FALSE(fs::exists(work_ + "never.zip"));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window->ArkListView1(), Qt::Key_F5);
  EXPECT_TRUE(window->ArchiveMode());
  EXPECT_EQ(window->windowTitle().toStdString(), "Quarno 1.2 - " + zip);
  EXPECT_EQ(Names(*window), (std::vector<std::string>{"late.txt", "old.txt", "one.txt", "two.txt"}));
  ASSERT_EQ(window->ARKTreeView1()->topLevelItemCount(), 1);
  EXPECT_EQ(window->ARKTreeView1()->topLevelItem(0)->text(0), "kept.zip");
}

// Truncating the names of the archive on show lists it again: the rows are
// the members the archive now holds, not the names it held before.
TEST_F(MainFormInputTest, TruncatingTheNamesOfTheArchiveOnShowListsItAgain) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "long.zip", {{"averylongname.text", "long"}});
  ASSERT_FALSE(zip.empty());
  auto window = Started(zip);
  ASSERT_EQ(Names(*window), std::vector<std::string>{"averylongname.text"});
  dialogs_.Play([](TDialogForm& dialog) { Press(static_cast<TTruncateForm&>(dialog).OkButton()); });
  window->MainMenu().Item("TruncateFilenamesMenuItem")->trigger();
  ASSERT_EQ(window->StatusText(), "Done");
  const std::string stored = testing::CommandOutput("unzip -Z1 '" + zip + "'");
  ASSERT_NE(stored, "averylongname.text\n");
  EXPECT_EQ(Names(*window), std::vector<std::string>{stored.substr(0, stored.find('\n'))});
}

// Edit > Create Shortcut asks for the file the shortcut opens and makes a
// desktop entry for it in the folder selected in the tree; one that cannot be
// made is named in an error box.
TEST_F(MainFormInputTest, CreateShortcutMakesADesktopEntryInTheTreesFolder) {
  const std::string target = work_ + "notes.txt";
  ASSERT_TRUE(WriteFile(target, "notes"));
  const std::string here = work_ + "links/";
  fs::create_directories(here);
  auto window = Started();
  ASSERT_FALSE(window->ArchiveMode());
  QAction* item = window->MainMenu().Item("CreateShortcutMenuItem");
  ASSERT_TRUE(item->isEnabled());
  window->ShellExplorerTreeView1()->SelectPath(here);

  dialogs_.AnswerFile(target);
  item->trigger();
  ASSERT_FALSE(dialogs_.FileRequests().empty());
  EXPECT_EQ(dialogs_.FileRequests().back().title, "Create Shortcut");
  const std::string entry = ReadFile(here + "notes.txt.desktop");
  EXPECT_NE(entry.find("[Desktop Entry]"), std::string::npos);
  EXPECT_NE(entry.find(target), std::string::npos);
  EXPECT_EQ(window->StatusText(), "Done");
  EXPECT_TRUE(answers_.Questions().empty());

  // A cancelled choice makes nothing; an entry that cannot be written (a
  // folder stands in its place) is named in an error box and nothing says Done.
  dialogs_.AnswerFile("", false);
  item->trigger();
  EXPECT_TRUE(answers_.Questions().empty());
  fs::create_directories(here + "other.txt.desktop");
  window->SetStatusText("");
  dialogs_.AnswerFile(work_ + "other.txt");
  item->trigger();
  ASSERT_EQ(answers_.Questions().size(), 1u);
  EXPECT_NE(answers_.Questions()[0].text.find("other.txt.desktop"), std::string::npos)
      << answers_.Questions()[0].text;
  EXPECT_TRUE(fs::is_directory(here + "other.txt.desktop"));
  EXPECT_NE(window->StatusText(), "Done");
}


// The view bar's styles are drawn in the member list: picked with the mouse,
// a member is chosen where its icon stands and opened by a double-click, and
// the style last picked is drawn again when the program next starts.
TEST_F(MainFormInputTest, ViewStylesAreDrawnUsedAndKeptForTheNextStart) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "styles.zip", {{"a.txt", "A"}, {"b.txt", "B"}, {"c.txt", "C"}});
  ASSERT_FALSE(zip.empty());
  OpenedFiles opened;
  {
    auto window = Started(zip);
    QApplication::setActiveWindow(window.get());
    TArkListView* list = window->ArkListView1();
    ASSERT_EQ(list->RowCount(), 3);
    TListStyleView& drawn = *list->StyleView();
    EXPECT_FALSE(drawn.isVisible());  // report, as at a first start

    PickViewStyle(*window, "Large Icons");
    ASSERT_TRUE(drawn.isVisible());
    EXPECT_EQ(drawn.viewMode(), QListView::IconMode);
    EXPECT_EQ(drawn.iconSize(), QSize(32, 32));
    const QPoint at = drawn.visualRect(list->model()->index(Row(*window, "b.txt"), 0)).center();
    QTest::mouseClick(drawn.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(window->SelectedMembers().size(), 1u);
    EXPECT_EQ(window->SelectedMembers().front().name, "b.txt");
    testing::DoubleClick(*drawn.viewport(), at);
    ASSERT_EQ(opened.files.size(), 1u);
    EXPECT_EQ(opened.contents.front(), "B");

    PickViewStyle(*window, "List");
    EXPECT_EQ(drawn.viewMode(), QListView::ListMode);
    EXPECT_EQ(drawn.flow(), QListView::TopToBottom);
    PickViewStyle(*window, "Details");
    EXPECT_FALSE(drawn.isVisible());
    PickViewStyle(*window, "Small Icons");
    EXPECT_EQ(drawn.flow(), QListView::LeftToRight);
    EXPECT_EQ(drawn.iconSize(), QSize(16, 16));
    window->close();
  }
  auto again = Started(zip);
  const TListStyleView& drawn = *again->ArkListView1()->StyleView();
  EXPECT_TRUE(drawn.isVisible());
  EXPECT_EQ(drawn.Style(), TListStyle::SmallIcon);
  EXPECT_EQ(again->ShellExplorerListView1()->ViewStyleEx(), gvsSmallIcon);
  EXPECT_EQ(again->ToolBars().views->Text(), "Small Icons");
}

}  // namespace
}  // namespace quarno
