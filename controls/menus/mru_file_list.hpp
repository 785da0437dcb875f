// A most-recently-used list of file paths, shown as menu items in a window's
// menu (and optionally a pop-up menu) and kept in the registry store or an INI
// file: values "F0", "F1", ... in list order in the section AutoSaveKey.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>

namespace quarno {

class TfxMRUFileList;

// One entry in a menu: its list, its 1-based position and its path.
class TMRUMenuItem : public QAction {
  Q_OBJECT

 public:
  TMRUMenuItem(TfxMRUFileList& list, int position, std::string path, QObject* parent);
  TfxMRUFileList& List() const { return list_; }
  int Position() const { return position_; }
  const std::string& Path() const { return path_; }

 private:
  TfxMRUFileList& list_;
  int position_;
  std::string path_;
};

class TfxMRUFileList : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool AddToTop READ AddToTop WRITE SetAddToTop)
  Q_PROPERTY(int Maximum READ Maximum WRITE SetMaximum)
  Q_PROPERTY(bool RemoveOnClick READ RemoveOnClick WRITE SetRemoveOnClick)
  Q_PROPERTY(bool UseSubmenu READ UseSubmenu WRITE SetUseSubmenu)
  Q_PROPERTY(bool InsertSeparator READ InsertSeparator WRITE SetInsertSeparator)
  Q_PROPERTY(QString SubmenuName READ SubmenuName WRITE SetSubmenuName)
  Q_PROPERTY(QString ClearItemName READ ClearItemName WRITE SetClearItemName)
  Q_PROPERTY(bool ShowClearItem READ ShowClearItem WRITE SetShowClearItem)
  Q_PROPERTY(QString RemoveObsoleteName READ RemoveObsoleteName WRITE SetRemoveObsoleteName)
  Q_PROPERTY(bool ShowRemoveObsolete READ ShowRemoveObsolete WRITE SetShowRemoveObsolete)
  Q_PROPERTY(QAction* FileMenu READ FileMenu WRITE SetFileMenu)
  Q_PROPERTY(QMenu* PopupMenu READ PopupMenu WRITE SetPopupMenu)
  Q_PROPERTY(bool AutoSave READ AutoSave WRITE SetAutoSave)
  Q_PROPERTY(bool UseRegistry READ UseRegistry WRITE SetUseRegistry)
  Q_PROPERTY(QString AutoSaveName READ AutoSaveName WRITE SetAutoSaveName)
  Q_PROPERTY(QString AutoSaveKey READ AutoSaveKey WRITE SetAutoSaveKey)
  Q_PROPERTY(TRootKey AutoSaveRootKey READ AutoSaveRootKey WRITE SetAutoSaveRootKey)
  Q_PROPERTY(int MaxCaptionWidth READ MaxCaptionWidth WRITE SetMaxCaptionWidth)
  Q_PROPERTY(TMRUDisplay MRUDisplay READ MRUDisplay WRITE SetMRUDisplay)
  Q_PROPERTY(QString Version READ Version STORED false)

 public:
  enum TRootKey { rkClassesRoot, rkCurrentUser, rkLocalMachine, rkUsers, rkCurrentConfig, rkDynData };
  Q_ENUM(TRootKey)
  enum TMRUDisplay { mdFullPath, mdFileNameExt, mdFileNameOnly, mdCustom };
  Q_ENUM(TMRUDisplay)

  explicit TfxMRUFileList(QObject* owner = nullptr);
  // Saves the list when AutoSave is on.
  ~TfxMRUFileList() override;

  std::function<void(QObject* sender, const std::string& path)> OnMRUItemClick;
  std::function<void(QObject* sender, const std::string& path, bool& remove)> OnRemoveObsolete;
  std::function<void(QObject* sender, const std::string& path, std::string& caption)>
      OnGetDisplayName;
  std::function<void(QObject* sender, QAction* item)> OnCreateMRUItem;
  std::function<void(QObject* sender, QAction* item)> OnDestroyMRUItem;

  // The paths, first to last.
  const std::vector<std::string>& Items() const { return items_; }

  void AddItem(const std::string& path);
  void ReplaceItem(const std::string& old_path, const std::string& new_path);
  void RemoveItem(const std::string& path);
  // Removes the menu items and empties the list.
  void Clear();
  // Drops, from the last entry to the first, each whose file is gone (or that
  // OnRemoveObsolete says to drop).
  void RemoveObsolete();

  // Holds back menu rebuilding until the matching EndUpdate.
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  void RebuildMenu();

  // With AutoSave, reads the stored list (the owner calls it once the
  // properties are set, as a loaded component).
  void Loaded();
  void LoadFromStore();
  void SaveToStore();

  // The caption of the entry at `index` (from 0): accelerator and display text.
  std::string ItemCaption(int index) const;
  // The menu items made for the entries (in FileMenu, then PopupMenu).
  std::vector<TMRUMenuItem*> MenuItems() const;

  bool AddToTop() const { return add_to_top_; }
  void SetAddToTop(bool v) { add_to_top_ = v; }
  int Maximum() const { return maximum_; }
  void SetMaximum(int maximum);
  bool RemoveOnClick() const { return remove_on_click_; }
  void SetRemoveOnClick(bool v) { remove_on_click_ = v; }
  bool UseSubmenu() const { return use_submenu_; }
  void SetUseSubmenu(bool v) { use_submenu_ = v; Changed(); }
  bool InsertSeparator() const { return insert_separator_; }
  void SetInsertSeparator(bool v) { insert_separator_ = v; Changed(); }
  QString SubmenuName() const { return submenu_name_; }
  void SetSubmenuName(const QString& v) { submenu_name_ = v; Changed(); }
  QString ClearItemName() const { return clear_item_name_; }
  void SetClearItemName(const QString& v) { clear_item_name_ = v; Changed(); }
  bool ShowClearItem() const { return show_clear_item_; }
  void SetShowClearItem(bool v) { show_clear_item_ = v; Changed(); }
  QString RemoveObsoleteName() const { return remove_obsolete_name_; }
  void SetRemoveObsoleteName(const QString& v) { remove_obsolete_name_ = v; Changed(); }
  bool ShowRemoveObsolete() const { return show_remove_obsolete_; }
  void SetShowRemoveObsolete(bool v) { show_remove_obsolete_ = v; Changed(); }
  QAction* FileMenu() const { return file_menu_; }
  void SetFileMenu(QAction* item);
  QMenu* PopupMenu() const { return popup_menu_; }
  void SetPopupMenu(QMenu* menu);
  bool AutoSave() const { return auto_save_; }
  void SetAutoSave(bool v) { auto_save_ = v; }
  bool UseRegistry() const { return use_registry_; }
  void SetUseRegistry(bool v) { use_registry_ = v; }
  QString AutoSaveName() const { return auto_save_name_; }
  void SetAutoSaveName(const QString& v) { auto_save_name_ = v; }
  QString AutoSaveKey() const { return auto_save_key_; }
  void SetAutoSaveKey(const QString& v) { auto_save_key_ = v; }
  TRootKey AutoSaveRootKey() const { return root_key_; }
  void SetAutoSaveRootKey(TRootKey v) { root_key_ = v; }
  int MaxCaptionWidth() const { return max_caption_width_; }
  void SetMaxCaptionWidth(int v) { max_caption_width_ = v; Changed(); }
  TMRUDisplay MRUDisplay() const { return display_; }
  void SetMRUDisplay(TMRUDisplay v) { display_ = v; Changed(); }
  QString Version() const { return QStringLiteral("TfxMRUFileList v2.66"); }

 private:
  void Changed();
  void TrimToMaximum();
  void RemoveMenuItems();
  void BuildFileMenu();
  void BuildPopupMenu();
  QAction* MakeEntry(int index, QObject* parent);
  void EntryClicked(TMRUMenuItem* item);
  std::string DisplayText(int index, const std::string& prefix) const;

  std::vector<std::string> items_;
  // Everything this list put into menus, to be taken out again on a rebuild.
  std::vector<QPointer<QAction>> made_actions_;
  std::vector<QPointer<QMenu>> made_menus_;
  std::vector<QPointer<TMRUMenuItem>> entries_;
  int updating_ = 0;

  bool add_to_top_ = true;
  int maximum_ = 5;
  bool remove_on_click_ = true;
  bool use_submenu_ = false;
  bool insert_separator_ = true;
  QString submenu_name_ = QStringLiteral("Reopen");
  QString clear_item_name_ = QStringLiteral("&Clear MRU List");
  bool show_clear_item_ = true;
  QString remove_obsolete_name_ = QStringLiteral("&Remove Obsolete");
  bool show_remove_obsolete_ = true;
  QPointer<QAction> file_menu_;
  QPointer<QMenu> popup_menu_;
  bool auto_save_ = true;
  bool use_registry_ = true;
  QString auto_save_name_ = QStringLiteral("\\Software\\My Application");
  QString auto_save_key_ = QStringLiteral("MRU Items");
  TRootKey root_key_ = rkCurrentUser;
  int max_caption_width_ = 200;
  TMRUDisplay display_ = mdFullPath;
};

}  // namespace quarno
