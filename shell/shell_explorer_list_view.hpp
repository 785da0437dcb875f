// The file list of the shell browser: shows the items of one folder of the
// namespace (a file-system folder or a virtual one such as Computer or the
// Trash) as a virtual list. Only identifiers, kinds and sizes are read when
// a folder is filled; names, icons and detail columns are fetched for the rows
// on screen. It follows changes through two watchers, renames in place, makes
// new folders and opens items with the desktop's opener.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>

#include "platform/gui/list_style_view.hpp"
#include "platform/ole/drag_drop.hpp"
#include "platform/shellns/file_info.hpp"
#include "shell/shell_custom_list_view.hpp"
#include "shell/shell_file_notifier.hpp"
#include "shell/shell_file_operation.hpp"
#include "shell/shell_item_data.hpp"
#include "shell/shell_thumb_thread.hpp"
#include "shell/shell_verbs.hpp"

namespace quarno {

class ItemContextMenu;
class TShellExplorerTreeView;
class TShellPathComboBox;

enum TShellFolderType { ftFolders, ftNonFolders, ftIncludeHidden, ftIncludeSystem };
enum TShellETVOption {
  tvoContextMenu, tvoAllowRename, tvoAllowDelete, tvoAllowCopy, tvoAllowCut, tvoAllowPaste,
  tvoAllowExecute, tvoDragDrop
};
enum TShellViewStyle { gvsIcon, gvsSmallIcon, gvsList, gvsReport, gvsThumb };
enum TShellRefreshType { rtNone, rtNormal, rtAggressive };
enum TShellSizeStyle { ssAbbreviated, ssFull };
enum TShellFilterOption { foFilterFolders };

// Sets of the enumerations above, one bit per member.
using TShellFolderTypes = unsigned;
using TShellETVOptions = unsigned;
template <typename E>
constexpr unsigned SetOf(std::initializer_list<E> members) {
  unsigned bits = 0;
  for (E m : members) bits |= 1u << m;
  return bits;
}
// The namespace's enumeration flags for the folder types a view shows.
unsigned EnumFlagsOf(TShellFolderTypes types);

class TShellExplorerListView;

// The rows the view shows, read from the item store without fetching.
class ShellListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ShellListModel(TShellExplorerListView* view);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  // Tells attached views that the rows or columns changed wholesale.
  void Reset();

 private:
  friend class TShellExplorerListView;
  TShellExplorerListView* view_;
};

class TShellExplorerListView : public TShellCustomListView {
  Q_OBJECT

 public:
  struct Column {
    std::string caption;
    int width = 100;
    bool right_aligned = false;
  };

  explicit TShellExplorerListView(QWidget* parent = nullptr);
  ~TShellExplorerListView() override;

  // ---- the shown folder ----
  std::string Directory() const;
  // Shows a folder; raises "Directory does not exist" for a path that is no
  // folder (the shown folder stays).
  void SetDirectory(const std::string& path);
  void SetFolderandPIDL(const ShellFolderPtr& folder, PCItemIDList pidl);
  void CloseFolder(bool clear_list);
  PCItemIDList CurrentPIDL() const { return current_pidl_.get(); }
  const ShellFolderPtr& CurrentFolder() const { return current_folder_; }
  bool IsFileSystem() const { return is_file_system_; }
  void RefreshItems() { FillView(); }
  // Brings the list in line with the folder without clearing it: rows gone
  // are taken out, new ones added at the end; the rest keep their places.
  void SyncWithFolder();
  // Reads the detail texts of the rows on screen again.
  void RefreshVisibleDetails();
  void FetchAllItems();
  void FetchRange(int first, int last);

  // ---- selection ----
  void SelectAll();
  void ClearSelection();
  void InvertSelection();
  std::vector<int> SelectedRows() const;

  // ---- editing ----
  bool CanEdit(int row) const;
  bool CanRename() const;
  // True while a caption is being edited.
  bool IsEditing() const {
    return state() == QAbstractItemView::EditingState || styles_->Editing();
  }
  bool RenameItem(int row, const std::string& new_name);
  void CreateNewFolder(const std::string& base_name);
  // What a double-click or Enter on the current row does.
  void OpenItem(int row);
  // Drags the selected items out as the shell's own items (with
  // tvoDragDrop); `button` 0 left, 1 right, 2 middle. Gives the effect taken.
  std::uint32_t BeginOLEDrag(int button = 0);
  // The picture that goes with a drag: the row itself for one item, a stack
  // of pages and "N objects" for several.
  virtual ole::DragPicture BuildDragImage();
  // True while a drag out of this list runs.
  bool Dragging = false;
  std::function<void()> OnStartOLEDrag;
  std::function<void()> OnEndOLEDrag;
  // Type-to-select: names are fetched first, so rows not yet shown are found.
  void keyboardSearch(const QString& search) override;
  // Opens a document; the program's opener by default (xdg-open), a seam for
  // tests.
  std::function<bool(const std::string& path)> OpenDocumentHook;

  // ---- shell commands on the selection ----
  // Whether every selected row allows the action (never while a caption is
  // being edited); false with nothing selected.
  bool CanCut() const;
  bool CanCopy() const;
  bool CanDelete() const;
  // The shown folder takes pasted items.
  bool CanPaste() const;
  bool CutToClipboard();
  bool CopyToClipboard();
  // Pastes into the shown folder.
  bool PasteFromClipboard();
  // Deletes the selected rows, then clears the selection.
  bool DeleteSelection();
  bool ShowProperties();
  TShellContextCommand OnContextCommand;
  void DoContextCommand(const std::string& verb, TShellCommandStatus status, bool& execute);
  // The handler of the context menu while it is open.
  ItemContextMenu* ContextMenu2 = nullptr;
  // The tree that shows this list's folder (set by the tree).
  TShellExplorerTreeView* TreeView = nullptr;

  // ---- properties ----
  TShellFolderTypes FolderTypes() const { return folder_types_; }
  void SetFolderTypes(TShellFolderTypes types);
  TShellETVOptions Options = 0;
  bool HasOption(TShellETVOption option) const { return Options & (1u << option); }
  TShellViewStyle ViewStyleEx() const { return view_style_; }
  void SetViewStyleEx(TShellViewStyle style);
  // What draws every style but report, over the same rows and selection.
  TListStyleView* StyleView() const { return styles_; }
  TShellRefreshType AutoRefreshType() const { return refresh_type_; }
  void SetAutoRefreshType(TShellRefreshType type);
  TShellSizeStyle SizeStyle() const { return size_style_; }
  void SetSizeStyle(TShellSizeStyle style);
  bool SortByExtension() const { return ItemList.SortByExtension; }
  void SetSortByExtension(bool on);
  bool AlwaysShowExtension() const { return always_show_extension_; }
  void SetAlwaysShowExtension(bool on);
  bool ShowImages() const { return show_images_; }
  void SetShowImages(bool on);
  bool FastScroll = true;
  bool Scrolling = false;
  bool StickySelect = false;
  bool InfoTips = false;
  bool ColumnDragDrop = false;
  QColor CompressedColor = Qt::black;
  const std::vector<std::string>& Filters() const { return filters_; }
  void SetFilters(std::vector<std::string> masks);
  unsigned FilterOptions() const { return filter_options_; }
  void SetFilterOptions(unsigned options);
  int ThumbWidth = 60, ThumbHeight = 80, ThumbSpaceWidth = 40, ThumbSpaceHeight = 40;
  // The thumbnails made so far; 0 is the blank frame shown until an item's
  // own is ready.
  const std::vector<QPixmap>& ThumbImages() const { return thumb_images_; }
  // Asks for an entry's thumbnail (in thumbnail view, once per entry).
  void QueueThumbnail(TShellItemData& entry);
  TShellThumbThread* ThumbThread() const { return thumb_thread_; }
  std::int64_t TotalSize() const { return total_size_; }
  void SetSortColumn(int column) override;
  void SetSortDirection(TShellSortDirection direction) override;
  TShellPathComboBox* PathComboBox() const { return path_combo_; }
  void SetPathComboBox(TShellPathComboBox* combo);

  std::function<void()> OnTotalSizeChange;
  std::function<void()> OnColumnCreate;
  std::function<void(int row, bool selected)> OnSelectItem;

  // Holds fills back until the last EndUpdate.
  void BeginUpdate() { ++update_count_; }
  void EndUpdate();

  // ---- what the model and the store read ----
  TShellItemDataList ItemList;
  int ItemCount() const { return item_count_; }
  const std::vector<Column>& Columns() const { return columns_; }
  bool ShellColumns() const { return shell_columns_; }
  const std::vector<std::string> ColumnCaptions = {"Name", "Size", "Type", "Modified",
                                                   "Attributes"};
  void FetchDetails(TShellItemData& entry);
  ShellListModel* Model() const { return model_; }
  TShellFileNotifier* ShellNotifier() const { return shell_notifier_; }
  TShellThreadFileNotifier* FolderWatcher() const { return folder_watcher_; }
  TShellFileOperation* FileOperation() const { return file_operation_; }
  int GetFirstVisibleIndex() const;
  int GetLastVisibleIndex() const;

 protected:
  void FillView();
  void SetupColumns();
  void SaveColumnLayout();
  void RestoreColumnLayout();
  void ClearItems();
  void GetItemData(PCItemIDList relative, TShellItemData& entry, const FindData* known);
  bool MatchFilter(const std::string& path, bool folder) const;
  // Whether an item (its path, if it has one) is listed: through the filters
  // when a file-system folder has them, else every item with a path and
  // those without one when system items are shown.
  bool Listed(const std::optional<std::string>& path, bool folder) const;
  void ComputeTotalSize();
  void AddNewItem(PCItemIDList pidl);
  int FindItemByPIDL(PCItemIDList pidl) const;
  void SetWatching(bool on);
  void FileChange(std::uint32_t kinds, PCItemIDList pidl1, PCItemIDList pidl2);
  void FolderChanged(std::uint32_t filters);
  // Takes a row out; a selected row tells OnSelectItem that nothing is.
  void RemoveRow(int row);

  void paintEvent(QPaintEvent* event) override;
  void startDrag(Qt::DropActions actions) override;
  using TShellCustomListView::edit;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void ShowError(const std::string& message) const;
  // A double-click on a row: its properties with Alt, else it is opened.
  void DoubleClicked(int row, Qt::KeyboardModifiers modifiers);
  bool SelectionHasAttributes(std::uint32_t mask) const;
  // Sorts the store; the selected items stay selected at their new rows.
  void SortKeepingSelection();
  // Shows a folder; with a linked tree, by selecting its node there.
  void ShowFolder(const ShellFolderPtr& folder, PCItemIDList pidl);
  bool InvokeVerbOnSelection(const std::string& verb);

  ShellFolderPtr current_folder_;
  PidlPtr current_pidl_;
  bool is_file_system_ = false;
  bool shell_columns_ = false;
  std::vector<Column> columns_;
  int item_count_ = 0;
  std::int64_t total_size_ = 0;
  int update_count_ = 0;
  bool refill_pending_ = false;

  TShellFolderTypes folder_types_ = SetOf({ftFolders, ftNonFolders, ftIncludeSystem});
  TShellViewStyle view_style_ = gvsReport;
  TShellRefreshType refresh_type_ = rtAggressive;
  TShellSizeStyle size_style_ = ssAbbreviated;
  bool always_show_extension_ = false;
  bool show_images_ = true;
  std::vector<std::string> filters_;
  unsigned filter_options_ = 0;

  ShellListModel* model_;
  TListStyleView* styles_;
  TShellFileNotifier* shell_notifier_;
  TShellThreadFileNotifier* folder_watcher_;
  TShellFileOperation* file_operation_;
  TShellPathComboBox* path_combo_ = nullptr;
  TShellThumbThread* thumb_thread_ = nullptr;
  std::vector<QPixmap> thumb_images_;
  std::uint64_t thumb_generation_ = 0;
  std::set<std::string> thumbs_queued_;

  void StoreThumbnail(std::uint64_t generation, const std::string& key, const QImage& thumbnail);
  void ResetThumbnails();
};

}  // namespace quarno
