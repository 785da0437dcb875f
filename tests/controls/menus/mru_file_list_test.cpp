/*
 * Checks the list of recently used files from four sides: the order of its paths, the captions
 * built from them, their place in a menu, and their storage in the registry or an INI file. The
 * fixture gives each test a scratch settings folder and a File menu of three items, one of which
 * marks where entries go. Tests add paths, then compare the list with the menu's texts or with the
 * stored values. A list with automatic saving writes when it is destroyed, so storage tests fill
 * it in an inner scope and read afterwards. Removed menu objects go through deferred deletion,
 * which a test must run itself.
 */
#include "controls/menus/mru_file_list.hpp"

#include <cstdlib>

#include <QCoreApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include "platform/base/ini_file.hpp"
#include "platform/base/registry.hpp"
#include "platform/gui/fonts.hpp"
#include "platform/gui/gui_environment.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

class MruFileListTest : public ::testing::Test {
 protected:
  MruFileListTest() {
    // Set before any test opens a key, so that settings are kept in this test's scratch folder.
    setenv("QUARNO_CONFIG_HOME", folder_.c_str(), 1);
    file_menu_ = new QMenu("&File", &window_);
    open_ = file_menu_->addAction("&Open...");
    close_ = file_menu_->addAction("&Close");
    exit_ = file_menu_->addAction("E&xit");
  }
  ~MruFileListTest() override {
    // Later tests in the same process must not inherit a path to this test's folder.
    unsetenv("QUARNO_CONFIG_HOME");
  }

  // The list as the main window's history list is set up.
  std::unique_ptr<TfxMRUFileList> History() {
    auto list = std::make_unique<TfxMRUFileList>();
    // Without automatic saving, a test that only looks at menus leaves nothing in the store.
    list->SetAutoSave(false);
    list->SetMaximum(10);
    list->SetRemoveOnClick(false);
    list->SetUseSubmenu(true);
    list->SetSubmenuName("Reopen Archive");
    list->SetClearItemName("&Clear History");
    list->SetAutoSaveName("\\Software\\Quarno");
    list->SetAutoSaveKey("History");
    // Entries are placed before this item. The list is still empty, so the menu does not change
    // yet.
    list->SetFileMenu(close_);
    return list;
  }

  // Gives a menu as plain strings, with "-" for a separator, so that a whole menu can be compared
  // in one line.
  static QStringList Texts(const QMenu& menu) {
    QStringList texts;
    for (QAction* action : menu.actions()) texts << (action->isSeparator() ? "-" : action->text());
    return texts;
  }

  ScopedGuiServices services_;
  // Declared before folder_, whose initialiser calls Bare() on it; members are built in the order
  // of declaration.
  testing::ScratchFolder scratch_{"mru-"};
  std::string folder_ = scratch_.Bare();
  QWidget window_;
  QMenu* file_menu_;
  QAction* open_;
  QAction* close_;
  QAction* exit_;
};

TEST_F(MruFileListTest, AddingKeepsOrderCaseAndMaximum) {
  TfxMRUFileList list;
  list.SetAutoSave(false);
  list.SetMaximum(10);
  // Eleven additions to a list of ten: each goes to the front, and the last one pushes out the
  // first.
  for (int i = 1; i <= 11; ++i) list.AddItem("/a/" + std::to_string(i) + ".zip");
  ASSERT_EQ(list.Items().size(), 10u);
  EXPECT_EQ(list.Items().front(), "/a/11.zip");
  EXPECT_EQ(list.Items().back(), "/a/2.zip");  // the oldest went

  // Matching ignores case, and the entry moves to the front with the spelling it already had.
  list.AddItem("/A/5.ZIP");  // already there in other letters
  EXPECT_EQ(list.Items().front(), "/a/5.zip");
  EXPECT_EQ(list.Items().size(), 10u);

  list.ReplaceItem("/a/7.zip", "/b/7.zip");
  // The order is now 5, 11, 10, 9, 8, 7, so index 5 is the replaced path: a replacement keeps its
  // place.
  EXPECT_EQ(list.Items()[5], "/b/7.zip");
  // Replacing a path that is not in the list adds nothing.
  list.ReplaceItem("/missing", "/x");
  EXPECT_EQ(list.Items().size(), 10u);

  list.SetMaximum(3);
  // A smaller maximum cuts from the end and keeps the three newest.
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"/a/5.zip", "/a/11.zip", "/a/10.zip"}));

  TfxMRUFileList bottom;
  bottom.SetAutoSave(false);
  // Adding at the bottom reverses the roles: overflow drops the first entry, and a path added
  // again moves to the end.
  bottom.SetAddToTop(false);
  bottom.SetMaximum(2);
  for (const char* p : {"/1", "/2", "/3"}) bottom.AddItem(p);
  EXPECT_EQ(bottom.Items(), (std::vector<std::string>{"/2", "/3"}));
  bottom.AddItem("/2");
  EXPECT_EQ(bottom.Items(), (std::vector<std::string>{"/3", "/2"}));
}

TEST_F(MruFileListTest, AcceleratorsRunThroughDigitsThenLetters) {
  TfxMRUFileList list;
  list.SetAutoSave(false);
  list.SetMaximum(40);
  // Appending makes the index equal to the number in the path.
  list.SetAddToTop(false);
  list.SetMaxCaptionWidth(0);
  // Ten digits and 26 letters give 36 accelerators, so 38 entries go two past the last one. The
  // digits run 1 to 9 and then 0, so index 9 gets 0 and index 10 gets A.
  for (int i = 0; i < 38; ++i) list.AddItem("/f" + std::to_string(i));
  EXPECT_EQ(list.ItemCaption(0), "&1 /f0");
  EXPECT_EQ(list.ItemCaption(9), "&0 /f9");
  EXPECT_EQ(list.ItemCaption(10), "&A /f10");
  EXPECT_EQ(list.ItemCaption(35), "&Z /f35");
  EXPECT_EQ(list.ItemCaption(36), "/f36");  // the 37th has no accelerator
}

TEST_F(MruFileListTest, DisplayForms) {
  TfxMRUFileList list;
  list.SetAutoSave(false);
  list.AddItem("/home/user/archives/backup.tar.gz");
  // The full path has 33 characters, 198 wide, and does not fit in 120. Shortened it has 18, or
  // 108, and the file name stays whole.
  list.SetMaxCaptionWidth(20 * 6);  // twenty characters of the fixed measurer
  EXPECT_EQ(list.ItemCaption(0), "&1 /.../backup.tar.gz");
  // A width of 0 switches shortening off.
  list.SetMaxCaptionWidth(0);
  EXPECT_EQ(list.ItemCaption(0), "&1 /home/user/archives/backup.tar.gz");
  list.SetMRUDisplay(TfxMRUFileList::mdFileNameExt);
  // The forms that show only the file name carry no accelerator prefix.
  EXPECT_EQ(list.ItemCaption(0), "backup.tar.gz");
  list.SetMRUDisplay(TfxMRUFileList::mdFileNameOnly);
  // Only the last extension is removed, so ".tar" stays.
  EXPECT_EQ(list.ItemCaption(0), "backup.tar");
  list.SetMRUDisplay(TfxMRUFileList::mdCustom);
  list.OnGetDisplayName = [](QObject*, const std::string& path, std::string& caption) {
    caption = "Archive " + std::to_string(path.size());
  };
  EXPECT_EQ(list.ItemCaption(0), "Archive 33");
}

TEST_F(MruFileListTest, EntriesGoIntoASubmenuBeforeTheFileMenuItem) {
  auto list = History();
  EXPECT_EQ(Texts(*file_menu_), (QStringList{"&Open...", "&Close", "E&xit"}));  // empty list
  list->SetMaxCaptionWidth(0);
  list->AddItem("/a.zip");
  list->AddItem("/b.zip");
  EXPECT_EQ(Texts(*file_menu_), (QStringList{"&Open...", "-", "Reopen Archive", "&Close", "E&xit"}));
  // Index 2 is the sub-menu's item: Open is 0 and the separator is 1.
  QMenu* reopen = file_menu_->actions()[2]->menu();
  ASSERT_NE(reopen, nullptr);
  EXPECT_EQ(Texts(*reopen),
            (QStringList{"&1 /b.zip", "&2 /a.zip", "-", "&Clear History", "&Remove Obsolete"}));

  // Clearing takes everything out again.
  list->Clear();
  // No event loop runs in a test, so objects waiting for deferred deletion are released by hand
  // before the menu is read.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Texts(*file_menu_), (QStringList{"&Open...", "&Close", "E&xit"}));
  EXPECT_TRUE(list->Items().empty());
}

TEST_F(MruFileListTest, WithoutSubmenuOrCommandsOnlyTheEntries) {
  TfxMRUFileList list;
  list.SetAutoSave(false);
  list.SetMaxCaptionWidth(0);
  list.SetShowClearItem(false);
  list.SetShowRemoveObsolete(false);
  list.SetFileMenu(close_);
  list.AddItem("/x.zip");
  EXPECT_EQ(Texts(*file_menu_), (QStringList{"&Open...", "-", "&1 /x.zip", "&Close", "E&xit"}));

  // A menu item with sub-items takes the entries at its end.
  QMenu recent("Recent");
  recent.addAction("Pinned");
  // Moving to another menu takes the entries and their separator out of the File menu, as the
  // second check shows.
  list.SetFileMenu(recent.menuAction());
  EXPECT_EQ(Texts(recent), (QStringList{"Pinned", "-", "&1 /x.zip"}));
  EXPECT_EQ(Texts(*file_menu_), (QStringList{"&Open...", "&Close", "E&xit"}));

  QMenu popup;
  popup.addAction("Properties");
  list.SetPopupMenu(&popup);
  // In a popup menu the entries go to the top, and here without a separator.
  EXPECT_EQ(Texts(popup), (QStringList{"&1 /x.zip", "Properties"}));
  // Both menus are locals declared after the list and so are destroyed before it; the list lets go
  // of them first.
  list.SetFileMenu(nullptr);
  list.SetPopupMenu(nullptr);
}

TEST_F(MruFileListTest, ClickedEntryStaysUsableInsideItsOwnHandler) {
  TfxMRUFileList list;
  list.SetAutoSave(false);
  list.SetMaxCaptionWidth(0);
  list.SetFileMenu(close_);
  list.AddItem("/first.zip");
  list.AddItem("/second.zip");
  TMRUMenuItem* clicked = list.MenuItems()[0];
  // A QPointer turns null when its object is destroyed, which lets the test see whether the entry
  // is still alive without touching freed memory.
  QPointer<TMRUMenuItem> watch = clicked;
  std::string got;
  bool alive_in_handler = false;
  list.OnMRUItemClick = [&](QObject*, const std::string& path) {
    got = path;
    alive_in_handler = !watch.isNull() && watch->Path() == "/second.zip";
  };
  // The click removes the path from the list, but the menu item is the sender of the signal being
  // handled. It has to outlive the handler, so its deletion is deferred until the posted events
  // run below.
  clicked->trigger();
  EXPECT_EQ(got, "/second.zip");
  EXPECT_TRUE(alive_in_handler);
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"/first.zip"}));  // RemoveOnClick
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
  ASSERT_EQ(list.MenuItems().size(), 1u);
  // The remaining entry is renumbered from 2 to 1.
  EXPECT_EQ(list.MenuItems()[0]->Position(), 1);
  list.SetFileMenu(nullptr);
}

// The menus as they are drawn, with the real menu font: the history sub-menu in
// list order, long paths shortened to the caption width. With
// QUARNO_SNAPSHOT_DIR set the pictures are written there to be looked at.
TEST_F(MruFileListTest, DrawnMenusKeepTheListOrderAndShortCaptions) {
  // Replaces the fixture's fixed-width measurer for this test, so that captions are shortened by
  // the real font's widths.
  ScopedGuiServices real_text(GuiServices{.text = std::make_shared<QtTextMeasurer>()});
  auto list = History();
  // Eleven long paths and a short one make twelve for a maximum of ten, so 0 and 1 drop out and
  // the last entry shown is 2.
  for (int i = 0; i <= 10; ++i) {
    list->AddItem("/home/user/projects/archives/deep/folder/" + std::to_string(i) + ".zip");
  }
  list->AddItem("/short.zip");
  QMenu* reopen = file_menu_->actions()[2]->menu();
  ASSERT_NE(reopen, nullptr);
  const QStringList texts = Texts(*reopen);
  ASSERT_EQ(texts.size(), 13);  // ten entries, a separator and the two commands
  EXPECT_EQ(texts[0], "&1 /short.zip");
  EXPECT_TRUE(texts[1].startsWith("&2 /")) << texts[1].toStdString();
  EXPECT_TRUE(texts[1].endsWith("/10.zip")) << texts[1].toStdString();
  EXPECT_TRUE(texts[9].startsWith("&0 /")) << texts[9].toStdString();
  EXPECT_TRUE(texts[9].endsWith("/2.zip")) << texts[9].toStdString();
  const QFontMetrics metrics(ToQFont(MenuFont()));
  // Starts at 1 because the short path at index 0 fits without dots.
  for (int i = 1; i < 10; ++i) {
    const QString shown = texts[i].mid(3);  // without "&n "
    EXPECT_TRUE(shown.contains("...")) << shown.toStdString();
    // Measured without the accelerator prefix, against the list's default width of 200 pixels.
    EXPECT_LE(metrics.horizontalAdvance(shown), 200) << shown.toStdString();
  }

  for (QMenu* menu : {file_menu_, reopen}) {
    menu->ensurePolished();
    menu->adjustSize();
    const QImage picture = menu->grab().toImage();
    EXPECT_GT(picture.width(), 0);
    if (const char* dir = std::getenv("QUARNO_SNAPSHOT_DIR")) {
      picture.save(QString(dir) + (menu == reopen ? "/mru_reopen_menu.png" : "/mru_file_menu.png"));
    }
  }
  list->SetFileMenu(nullptr);
}

TEST_F(MruFileListTest, StoredAsFNumbersInListOrder) {
  {
    auto list = History();
    // Eleven entries are needed to reach F10, which sorting by name would put between F1 and F2.
    list->SetMaximum(11);
    list->SetAutoSave(true);
    // Appending makes each F number equal to the number in its path.
    list->SetAddToTop(false);
    for (int i = 0; i <= 10; ++i) list->AddItem("/arc/" + std::to_string(i) + ".zip");
    list->SetFileMenu(nullptr);
  }  // saved when it goes
  TRegistry key;
  ASSERT_TRUE(key.OpenKey("Software\\Quarno\\History", false));
  EXPECT_EQ(key.ValueNames(), (std::vector<std::string>{"F0", "F1", "F2", "F3", "F4", "F5", "F6",
                                                       "F7", "F8", "F9", "F10"}));
  EXPECT_EQ(key.ReadString("F10"), "/arc/10.zip");

  auto again = History();
  again->SetMaximum(11);
  // This list still adds at the top by default, yet loading has to keep the stored order and not
  // reverse it.
  again->LoadFromStore();
  ASSERT_EQ(again->Items().size(), 11u);
  EXPECT_EQ(again->Items()[2], "/arc/2.zip");
  EXPECT_EQ(again->Items()[10], "/arc/10.zip");  // not sorted after F1
}

TEST_F(MruFileListTest, AHandEditedListLoadsWhatCanBeRead) {
  {
    TRegistry key;
    ASSERT_TRUE(key.OpenKey("Software\\Quarno\\History", true));
    key.WriteString("F0", "/keep/one.zip");
    key.WriteInteger("F1", 42);  // no path
    key.WriteString("F2", "");
    key.WriteString("F3", "/KEEP/ONE.ZIP");  // the same path again
    // Of these 26 values only the first nine fit behind the one path kept from F0 to F3, so F4
    // lands at index 1.
    for (int i = 4; i < 30; ++i) key.WriteString("F" + std::to_string(i), "/n/" + std::to_string(i));
  }
  auto list = History();
  list->LoadFromStore();
  ASSERT_EQ(list->Items().size(), 10u);  // never more than Maximum
  EXPECT_EQ(list->Items()[0], "/keep/one.zip");
  EXPECT_EQ(list->Items()[1], "/n/4");

  TfxMRUFileList absent;
  absent.SetAutoSaveName("\\Software\\Nothing");
  // Keeps the destructor from writing the key whose absence is checked below.
  absent.SetAutoSave(false);
  absent.LoadFromStore();
  EXPECT_TRUE(absent.Items().empty());
  EXPECT_FALSE(TRegistry().KeyExists("\\Software\\Nothing"));  // reading made no key
  list->SetFileMenu(nullptr);
}

TEST_F(MruFileListTest, IniFileStore) {
  const std::string ini_name = folder_ + "/mru.ini";
  {
    TfxMRUFileList list;
    list.SetUseRegistry(false);
    // Without the registry, the save name is the path of the INI file. No key name is set, and the
    // entries go under "MRU Items".
    list.SetAutoSaveName(QString::fromStdString(ini_name));
    list.AddItem("/one.zip");
    list.AddItem("/two.zip");
  }
  TIniFile ini(ini_name);
  EXPECT_EQ(ini.ReadString("MRU Items", "F0", ""), "/two.zip");
  TfxMRUFileList list;
  list.SetUseRegistry(false);
  list.SetAutoSaveName(QString::fromStdString(ini_name));
  // Loaded() reads the stored entries by itself when automatic saving is on, as it is here by
  // default.
  list.Loaded();
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"/two.zip", "/one.zip"}));

  // Eleven entries come back in list order: "F10" is not read after "F1".
  list.SetMaximum(11);
  list.SetAddToTop(false);
  // The two older paths stand in front, so appending eleven more pushes both out and leaves
  // exactly /arc/0 to /arc/10.
  for (int i = 0; i <= 10; ++i) list.AddItem("/arc/" + std::to_string(i) + ".zip");
  list.SaveToStore();
  TfxMRUFileList again;
  again.SetAutoSave(false);
  again.SetUseRegistry(false);
  again.SetMaximum(11);
  again.SetAutoSaveName(QString::fromStdString(ini_name));
  again.LoadFromStore();
  ASSERT_EQ(again.Items().size(), 11u);
  EXPECT_EQ(again.Items()[1], "/arc/1.zip");
  EXPECT_EQ(again.Items()[2], "/arc/2.zip");
  EXPECT_EQ(again.Items()[10], "/arc/10.zip");
  // The file has already been written by SaveToStore, so the destructor need not save again.
  list.SetAutoSave(false);
}

TEST_F(MruFileListTest, RemoveObsoleteDropsMissingFiles) {
  const std::string present = folder_ + "/present.zip";
  testing::WriteFile(present, "x");
  TfxMRUFileList list;
  list.SetAutoSave(false);
  list.SetAddToTop(false);
  // The last two files do not exist; only the handler's answer tells them apart.
  for (const std::string& p : {present, folder_ + "/gone.zip", std::string("/keep/me.zip")}) {
    list.AddItem(p);
  }
  std::vector<std::string> asked;
  // The remove flag arrives as true for a missing file: the handler leaves it alone for gone.zip,
  // which is dropped, and clears it to keep me.zip.
  list.OnRemoveObsolete = [&](QObject*, const std::string& path, bool& remove) {
    asked.push_back(path);
    if (path == "/keep/me.zip") remove = false;
  };
  list.RemoveObsolete();
  EXPECT_EQ(list.Items(), (std::vector<std::string>{present, "/keep/me.zip"}));
  // Working from the end means that a removal does not shift the entries still to be visited.
  EXPECT_EQ(asked.front(), "/keep/me.zip");  // from the last entry to the first
  EXPECT_EQ(list.Version(), "TfxMRUFileList v2.66");
}

}  // namespace
}  // namespace quarno
