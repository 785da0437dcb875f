/*
 * Builds the window's menus from one constant table and indexes them for lookup. The constructor
 * walks the table in order, so table order is screen order, and records each menu under its
 * caption and each action under its name. The shortcuts and the two option items are set up
 * afterwards, because they fetch their actions from that index. Apart from the picture change on
 * those options, no command is attached here: the window connects to the actions it gets through
 * Item.
 */
#include "app/main_menu.hpp"

#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "app/menu_images.hpp"
#include "controls/menus/flat_main_menu.hpp"

namespace quarno {

namespace {

// One row of a menu. The name serves as both object name and lookup key, so it must be unique
// across all menus: a repeated name would still show both items, but the index would keep only the
// later one.
struct Entry {
  const char* name;     // "" for a separator
  const char* caption;
  int image = -1;       // in the menu's image list; -1: none
};

// The caption is also the key for Menu, so rewording it means changing callers such as the one
// asking for "Edit". This must stay a plain aggregate: that is what lets the arrays behind the
// initializer lists live as long as kMenus, whereas a constructor taking the list would leave it
// dangling.
struct MenuDef {
  const char* caption;
  std::initializer_list<Entry> entries;
};

const MenuDef kMenus[] = {
    {"File",
     {{"NewArchiveMenuItem", "New Archive...", kImgNewArchive},
      {"OpenArchiveMenuItem", "Open Archive...", kImgOpenArchive},
      {"CloseArchiveMenuItem", "Close Archive", kImgCloseArchive},
      {"", ""},
      {"MoveArchiveMenuItem", "Move Archive...", kImgMoveArchive},
      {"CopyArchiveMenuItem", "Copy Archive...", kImgCopyArchive},
      {"RenameArchiveMenuItem", "Rename Archive..."},
      {"DeleteArchiveMenuItem", "Delete Archive...", kImgDelete},
      {"WipeArchiveMenuItem", "Wipe Archive...", kImgWipe},
      {"", ""},
      {"MailArchiveMenuItem", "Mail Archive", kImgMail},
      {"ExportContentsMenuItem", "Export Contents As...", kImgExport},
      {"PrintContentsMenuItem", "Print Contents...", kImgPrint},
      {"PrintPreviewMenuItem", "Print Preview...", kImgPrintPreview},
      {"", ""},
      {"ExitMenuItem", "Exit", kImgExit}}},
    {"Edit",
     {{"CutMenuItem", "Cut", kImgCut},
      {"CopyMenuItem", "Copy", kImgCopy},
      {"PasteMenuItem", "Paste", kImgPaste},
      {"RenameMenuItem", "Rename"},
      {"DeleteMenuItem", "Delete", kImgDelete},
      {"WipeMenuItem", "Wipe", kImgWipe},
      {"PropertiesMenuItem", "Properties", kImgProperties},
      {"", ""},
      {"CreateNewFolderMenuItem", "Create New Folder", kImgNewFolder},
      {"CreateShortcutMenuItem", "Create Shortcut", kImgShortcut},
      {"", ""},
      {"SelectAllMenuItem", "Select All", kImgSelectAll},
      {"InvertSelectionMenuItem", "Invert Selection"},
      {"SelectGroupMenuItem", "Select Group..."},
      {"DeselectGroupMenuItem", "Deselect Group..."},
      {"ClearSelectionMenuItem", "Clear Selection"},
      {"", ""},
      {"RefreshMenuItem", "Refresh", kImgRefresh}}},
    {"Actions",
     {{"AddFilesMenuItem", "Add Files...", kImgAddFiles},
      {"ExtractFilesMenuItem", "Extract Files...", kImgExtract},
      {"DeleteFilesMenuItem", "Delete Files", kImgDelete},
      {"ViewMenuItem", "View", kImgView},
      {"RunMenuItem", "Run...", kImgRun},
      {"InstallMenuItem", "Install"},
      {"CheckoutMenuItem", "Checkout"},
      {"TestMenuItem", "Test", kImgTest},
      {"ScanMenuItem", "Scan", kImgScan},
      {"HotEditMenuItem", "Hot Edit"},
      {"", ""},
      {"ZipToExeMenuItem", "Zip to Exe"},
      {"ExeToZipMenuItem", "Exe to Zip"},
      {"ConvertArchiveMenuItem", "Convert Archive..."},
      {"", ""},
      {"BatchAddMenuItem", "Batch Add"},
      {"BatchExtractMenuItem", "Batch Extract"},
      {"MergeArchivesMenuItem", "Merge Archives"}}},
    {"Tools",
     {{"CZipProtectionMenuItem", "CZip Protection..."},
      {"RemoveKnownPasswordMenuItem", "Remove Known Password"},
      {"RepairZipMenuItem", "Repair Zip"},
      {"TruncateFilenamesMenuItem", "Truncate Filenames"},
      {"", ""},
      {"WriteDiskSpanMenuItem", "Write Disk Span"},
      {"ReadDiskSpanMenuItem", "Read Disk Span"},
      {"WriteZipSpanMenuItem", "Write Zip Span"},
      {"ReadZipSpanMenuItem", "Read Zip Span"},
      {"", ""},
      {"RunScriptMenuItem", "Run script...", kImgScript},
      {"CopyDiskMenuItem", "Copy Disk"},
      {"FtpMenuItem", "FTP"},
      {"FindFilesMenuItem", "Find Files"},
      {"FindOnFtpMenuItem", "Find on FTP"},
      {"EncodeMenuItem", "Encode"}}},
    {"Configuration",
     {{"OptionsMenuItem", "Options...", kImgOptions},
      {"AssociationsMenuItem", "Windows Associations...", kImgAssociations},
      {"", ""},
      {"AlwaysOnTopMenuItem", "Always on top"},
      {"RestorePathsOnDropMenuItem", "Restore paths on drop"}}},
    {"Bookmarks",
     {{"AddBookmarkMenuItem", "Add Bookmark", kImgBookmark}}},
    {"Help",
     {{"HelpTopicsMenuItem", "Help Topics", kImgHelp},
      {"WebSiteMenuItem", "Web Site", kImgWebSite},
      {"ForumMenuItem", "Forum"},
      {"", ""},
      {"AboutMenuItem", "About Quarno", kImgAbout}}},
};

}  // namespace

TMainMenu::TMainMenu(QMenuBar* bar) : bar_(bar) {
  bar->setObjectName("MainMenu1");
  for (const MenuDef& def : kMenus) {
    QMenu* menu = bar->addMenu(QString::fromLatin1(def.caption));
    menus_[def.caption] = menu;
    for (const Entry& entry : def.entries) {
      // Tests for an empty string, not a null pointer, so a separator row needs "" as its name.
      // Separators never enter items_, which is why many rows can share that name.
      if (!*entry.name) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(QString::fromLatin1(entry.caption));
      action->setObjectName(entry.name);
      // Rows without a picture pass -1 here; "Rename", for example, leaves its image at the
      // default.
      TFlatMainMenu::SetImageIndex(action, entry.image);
      items_[entry.name] = action;
    }
  }
  // F7 makes a folder in the file pane as the item does, and only while the
  // item is enabled (no archive open).
  items_.at("CreateNewFolderMenuItem")->setShortcut(QKeySequence(Qt::Key_F7));
  // F5 reads again what is on show: the archive, or the file pane's folder.
  items_.at("RefreshMenuItem")->setShortcut(QKeySequence(Qt::Key_F5));
  // The two options show the tick picture while they are on: the drawn menu
  // shows no check marks of its own.
  for (const char* option : {"AlwaysOnTopMenuItem", "RestorePathsOnDropMenuItem"}) {
    // Both rows have no picture in the table, which matches their initial unchecked state.
    QAction* action = items_.at(option);
    action->setCheckable(true);
    // The toggled signal follows each change of the check state, whether by a click or by
    // setChecked in code, so the picture stays in step with both. With the action as context
    // object, the connection ends when the action is destroyed, and the captured pointer is not
    // used after that.
    QObject::connect(action, &QAction::toggled, action, [action](bool on) {
      TFlatMainMenu::SetImageIndex(action, on ? kImgChecked : -1);
    });
  }
}

}  // namespace quarno
