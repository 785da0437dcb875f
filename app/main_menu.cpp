#include "app/main_menu.hpp"

#include <QMenu>
#include <QMenuBar>

namespace quarno {

namespace {

struct Entry {
  const char* name;     // "" for a separator
  const char* caption;
};

struct MenuDef {
  const char* caption;
  std::initializer_list<Entry> entries;
};

const MenuDef kMenus[] = {
    {"File",
     {{"NewArchiveMenuItem", "New Archive..."},
      {"OpenArchiveMenuItem", "Open Archive..."},
      {"CloseArchiveMenuItem", "Close Archive"},
      {"", ""},
      {"MoveArchiveMenuItem", "Move Archive..."},
      {"CopyArchiveMenuItem", "Copy Archive..."},
      {"RenameArchiveMenuItem", "Rename Archive..."},
      {"DeleteArchiveMenuItem", "Delete Archive..."},
      {"WipeArchiveMenuItem", "Wipe Archive..."},
      {"", ""},
      {"MailArchiveMenuItem", "Mail Archive"},
      {"ExportContentsMenuItem", "Export Contents As..."},
      {"PrintContentsMenuItem", "Print Contents..."},
      {"PrintPreviewMenuItem", "Print Preview..."},
      {"", ""},
      {"ExitMenuItem", "Exit"}}},
    {"Edit",
     {{"CutMenuItem", "Cut"},
      {"CopyMenuItem", "Copy"},
      {"PasteMenuItem", "Paste"},
      {"RenameMenuItem", "Rename"},
      {"DeleteMenuItem", "Delete"},
      {"WipeMenuItem", "Wipe"},
      {"PropertiesMenuItem", "Properties"},
      {"", ""},
      {"CreateNewFolderMenuItem", "Create New Folder"},
      {"CreateShortcutMenuItem", "Create Shortcut"},
      {"", ""},
      {"SelectAllMenuItem", "Select All"},
      {"InvertSelectionMenuItem", "Invert Selection"},
      {"SelectGroupMenuItem", "Select Group..."},
      {"DeselectGroupMenuItem", "Deselect Group..."},
      {"ClearSelectionMenuItem", "Clear Selection"},
      {"", ""},
      {"RefreshMenuItem", "Refresh"}}},
    {"Actions",
     {{"AddFilesMenuItem", "Add Files..."},
      {"ExtractFilesMenuItem", "Extract Files..."},
      {"DeleteFilesMenuItem", "Delete Files"},
      {"ViewMenuItem", "View"},
      {"RunMenuItem", "Run..."},
      {"InstallMenuItem", "Install"},
      {"CheckoutMenuItem", "Checkout"},
      {"TestMenuItem", "Test"},
      {"ScanMenuItem", "Scan"},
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
      {"RunScriptMenuItem", "Run script..."},
      {"CopyDiskMenuItem", "Copy Disk"},
      {"FtpMenuItem", "FTP"},
      {"FindFilesMenuItem", "Find Files"},
      {"FindOnFtpMenuItem", "Find on FTP"},
      {"EncodeMenuItem", "Encode"}}},
    {"Configuration",
     {{"OptionsMenuItem", "Options..."},
      {"AssociationsMenuItem", "Windows Associations..."},
      {"", ""},
      {"AlwaysOnTopMenuItem", "Always on top"},
      {"RestorePathsOnDropMenuItem", "Restore paths on drop"}}},
    {"Bookmarks",
     {{"AddBookmarkMenuItem", "Add Bookmark"}}},
    {"Help",
     {{"HelpTopicsMenuItem", "Help Topics"},
      {"WebSiteMenuItem", "Web Site"},
      {"ForumMenuItem", "Forum"},
      {"", ""},
      {"AboutMenuItem", "About Quarno"}}},
};

}  // namespace

TMainMenu::TMainMenu(QMenuBar* bar) : bar_(bar) {
  bar->setObjectName("MainMenu1");
  for (const MenuDef& def : kMenus) {
    QMenu* menu = bar->addMenu(QString::fromLatin1(def.caption));
    menus_[def.caption] = menu;
    for (const Entry& entry : def.entries) {
      if (!*entry.name) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(QString::fromLatin1(entry.caption));
      action->setObjectName(entry.name);
      items_[entry.name] = action;
    }
  }
  items_.at("AlwaysOnTopMenuItem")->setCheckable(true);
  items_.at("RestorePathsOnDropMenuItem")->setCheckable(true);
}

}  // namespace quarno
