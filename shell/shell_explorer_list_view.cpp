/*
 * Shows one shell folder as a table: FillView enumerates the folder into ItemList, filters and
 * sorts it and resets the model, which answers Qt from the entries by row. Names, icons, details
 * and thumbnails stay pending until FetchRange reaches their rows, normally just before painting.
 * SetFolderandPIDL switches folders, and CloseFolder first saves the column layout of the old one.
 * Drops and change notices mostly lead to SyncWithFolder, which patches rows instead of refilling.
 * item_count_ is brought level with ItemList between the model's begin and end calls, or just
 * before a reset; code that adds or removes entries must keep to that.
 */
#include "shell/shell_explorer_list_view.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "platform/base/exceptions.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/open_document.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"
#include "platform/shellns/change_bus.hpp"
#include "platform/shellns/file_info.hpp"
#include "platform/ole/drag_drop.hpp"
#include "platform/shellns/folder_drop_target.hpp"
#include "shell/shell_column_sizes.hpp"
#include "shell/shell_explorer_tree_view.hpp"
#include "shell/shell_drag_source.hpp"
#include "shell/shell_path_combo_box.hpp"
#include "shell/shell_pidl_manager.hpp"
#include "shell/view_drop_target.hpp"

namespace quarno {
namespace {

// Override cursors form a stack, so guards may nest, and the destructor takes its cursor off on
// whichever return leaves the block.
struct CursorGuard {
  CursorGuard() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CursorGuard() { QApplication::restoreOverrideCursor(); }
};

// Drops on a row go to that item's own drop target (a folder row takes
// them, a file row does not); drops on empty space go to the shown folder.
class ListDropTarget : public TViewDropTarget<TShellItemData> {
 public:
  // `shown` is the view the pointer is over: the list itself or the view
  // that draws its other styles.
  ListDropTarget(TShellExplorerListView* view, QAbstractItemView* shown)
      : TViewDropTarget(*shown), view_(view), shown_(shown) {}

 private:
  // Finds who takes a drop at this point. The row number of either view indexes ItemList directly,
  // since the two show the same rows. A null entry with a target means empty space, where the
  // shown folder itself takes the drop; a null target means no drop is possible here.
  std::shared_ptr<ole::IDropTarget> TargetAt(QPoint at, TShellItemData*& entry) override {
    if (!view_->HasOption(tvoDragDrop) || !view_->CurrentFolder()) return nullptr;
    QModelIndex index = shown_->indexAt(at);
    entry = index.isValid() ? view_->ItemList.GetItem(index.row()) : nullptr;
    return entry ? view_->CurrentFolder()->GetDropTarget(entry->RelativePIDL.get())
                 : GetFolderDropTarget(view_->CurrentPIDL());
  }
  void Highlight(TShellItemData* entry) override {
    // The pointer moves many times over one row; the early return repaints only when the marked
    // entry changes.
    if (view_->ItemList.DropTarget == entry) return;
    view_->ItemList.SetDropTarget(entry);
    shown_->viewport()->update();
  }
  // The target has changed the folder on disk by itself, so the rows are brought in line
  // afterwards.
  void Dropped() override { view_->SyncWithFolder(); }

  TShellExplorerListView* view_;
  QAbstractItemView* shown_;
};

}  // namespace

// Turns a set of folder types, one bit per enumerator, into the flags for enumeration.
// ftIncludeSystem has no flag here: Listed tests it after the enumeration.
unsigned EnumFlagsOf(TShellFolderTypes types) {
  unsigned flags = 0;
  if (types & (1u << ftFolders)) flags |= SHCONTF_FOLDERS;
  if (types & (1u << ftNonFolders)) flags |= SHCONTF_NONFOLDERS;
  if (types & (1u << ftIncludeHidden)) flags |= SHCONTF_INCLUDEHIDDEN;
  return flags;
}

// ---- the model --------------------------------------------------------------

ShellListModel::ShellListModel(TShellExplorerListView* view) : QAbstractTableModel(view), view_(view) {}

int ShellListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : view_->ItemCount();
}

int ShellListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(view_->Columns().size());
}

QVariant ShellListModel::data(const QModelIndex& index, int role) const {
  TShellItemData* entry = view_->ItemList.GetItem(index.row());
  if (!entry) return {};
  int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
      // Column 0 is the caption, and column n after it reads SubItems[n - 1], so column 2 is
      // SubItems[1]. A row whose details are not fetched yet has fewer sub-items and gives an
      // empty cell.
      if (column == 0) {
        std::string caption = entry->DisplayName;
        // The edit role keeps DisplayName even when extensions are shown. setData compares the
        // edited text with DisplayName, so an edit closed without a change is seen as no rename.
        if (view_->AlwaysShowExtension() && role == Qt::DisplayRole) {
          std::string path = entry->GetPath();
          if (!path.empty()) caption = ShowableName(ExtractFileName(path));
        }
        return QString::fromStdString(caption);
      }
      size_t sub = static_cast<size_t>(column - 1);
      if (view_->ViewStyleEx() != gvsReport || sub >= entry->SubItems.size()) return {};
      return QString::fromStdString(entry->SubItems[sub]);
    }
    case Qt::DecorationRole:
      if (column != 0 || !view_->ShowImages()) return {};
      if (view_->ViewStyleEx() == gvsThumb) {
        const auto& thumbs = view_->ThumbImages();
        // The cast turns a negative index into a huge one, so the single comparison covers both
        // ends of the range and gives an empty picture outside it.
        size_t at = static_cast<size_t>(entry->ThumbIndex);
        return at < thumbs.size() ? thumbs[at] : QPixmap();
      }
      if (entry->IconIndex < 0) return {};
      return IconAt(entry->IconIndex);
    case Qt::ForegroundRole:
      // The order matters for an entry that is both: the disabled colour wins over
      // CompressedColor.
      if (entry->Ghosted) return view_->palette().color(QPalette::Disabled, QPalette::Text);
      if (entry->Compressed) return view_->CompressedColor;
      return {};
    case Qt::TextAlignmentRole: {
      const auto& columns = view_->Columns();
      if (column < static_cast<int>(columns.size()) && columns[static_cast<size_t>(column)].right_aligned) {
        return int(Qt::AlignRight | Qt::AlignVCenter);
      }
      return {};
    }
    case Qt::BackgroundRole:
      if (entry->DropHighlighted) return view_->palette().color(QPalette::Highlight);
      return {};
    case Qt::ToolTipRole:
      if (!view_->InfoTips || column != 0 || !view_->CurrentFolder()) return {};
      return QString::fromStdString(view_->CurrentFolder()->GetInfoTip(entry->RelativePIDL.get()));
  }
  return {};
}

QVariant ShellListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  const auto& columns = view_->Columns();
  if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns.size())) {
    return {};
  }
  if (role == Qt::DisplayRole) return QString::fromStdString(columns[static_cast<size_t>(section)].caption);
  if (role == Qt::TextAlignmentRole && columns[static_cast<size_t>(section)].right_aligned) {
    return int(Qt::AlignRight | Qt::AlignVCenter);
  }
  return {};
}

Qt::ItemFlags ShellListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  // Asking the disk here would cost a look-up per row on every layout: the
  // item's own rights are checked when an edit begins.
  if (index.column() == 0 && view_->HasOption(tvoAllowRename)) flags |= Qt::ItemIsEditable;
  // Without it a press-and-move on selected rows selects instead of dragging.
  if (index.isValid() && view_->HasOption(tvoDragDrop)) flags |= Qt::ItemIsDragEnabled;
  return flags;
}

// Commits an in-place edit by renaming the item on disk. False leaves the old caption: for another
// column or role, for a missing entry, for unchanged text, which never reaches the disk, and for a
// rename that failed, which RenameItem has already reported.
bool ShellListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || index.column() != 0) return false;
  std::string text = value.toString().toStdString();
  TShellItemData* entry = view_->ItemList.GetItem(index.row());
  if (!entry || text == entry->DisplayName) return false;
  if (!view_->RenameItem(index.row(), text)) return false;
  // The whole row is announced, not just the caption, because a rename marks icon and details as
  // pending again.
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
  return true;
}

// A reset makes the views drop their selection and current index. Code that wants to keep them
// must save them first, as SortKeepingSelection does.
void ShellListModel::Reset() {
  beginResetModel();
  endResetModel();
}

// ---- construction -----------------------------------------------------------

TShellExplorerListView::TShellExplorerListView(QWidget* parent)
    : TShellCustomListView(parent), ItemList(this) {
  model_ = new ShellListModel(this);
  shell_notifier_ = new TShellFileNotifier(this);
  shell_notifier_->OnNotify = [this](std::uint32_t kinds, PCItemIDList a, PCItemIDList b) {
    FileChange(kinds, a, b);
  };
  folder_watcher_ = new TShellThreadFileNotifier(this);
  folder_watcher_->OnChange = [this](std::uint32_t filters, const std::string&) { FolderChanged(filters); };
  folder_watcher_->OnFolderGone = [this](std::uint32_t, const std::string&) { CloseFolder(true); };
  file_operation_ = new TShellFileOperation(this);
  OpenDocumentHook = [](const std::string& path) { return OpenDocument(path); };
  setModel(model_);
  setDragEnabled(true);
  ole::RegisterDragDrop(viewport(), std::make_shared<ListDropTarget>(this, this));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setIconSize(QSize(16, 16));
  // The second view draws the styles other than the report. It has its own viewport and so needs a
  // drop target of its own, and its drags and double clicks are led back to the same methods the
  // list uses.
  styles_ = new TListStyleView(this);
  ole::RegisterDragDrop(styles_->viewport(), std::make_shared<ListDropTarget>(this, styles_));
  styles_->OnStartDrag = [this] { BeginOLEDrag(0); };
  styles_->OnDoubleClick = [this](const QModelIndex& index, Qt::KeyboardModifiers modifiers) {
    DoubleClicked(index.row(), modifiers);
    return true;
  };
  // The names and icons of the rows in view are read as they come into view.
  styles_->OnBeforePaint = [this] { FetchRange(GetFirstVisibleIndex(), GetLastVisibleIndex()); };
  // setModel creates the selection model, so this connection has to come after it. A selected row
  // arrives as one index per column; taking column 0 alone gives the handler one call per row.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& on, const QItemSelection& off) {
            if (!OnSelectItem) return;
            for (const QModelIndex& i : on.indexes()) {
              if (i.column() == 0) OnSelectItem(i.row(), true);
            }
            for (const QModelIndex& i : off.indexes()) {
              if (i.column() == 0) OnSelectItem(i.row(), false);
            }
          });
  // While the slider is held with FastScroll on, FetchRange queues no thumbnails for the rows
  // flying past. Letting go fetches the rows where the list came to rest.
  connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] {
    if (FastScroll) Scrolling = true;
  });
  connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
    Scrolling = false;
    FetchRange(GetFirstVisibleIndex(), GetLastVisibleIndex());
    viewport()->update();
  });
}

TShellExplorerListView::~TShellExplorerListView() {
  // The worker goes first: nothing it hands back may reach a half-gone list.
  delete thumb_thread_;
  thumb_thread_ = nullptr;
  // The combo's callback holds a pointer to this list, and the combo may outlive it.
  if (path_combo_) path_combo_->OnPathSelected = nullptr;
  if (is_file_system_ && current_pidl_) SaveColumnLayout();
  folder_watcher_->RemoveAllFolders();
}

void TShellExplorerListView::ShowError(const std::string& message) const {
  MessageDlg(message, mtError, TMsgDlgButtons{mbOK});
}

// ---- showing a folder -------------------------------------------------------

std::string TShellExplorerListView::Directory() const { return PIDLToString(current_pidl_.get()); }

// Shows a folder given by its path; an empty path is ignored. The checks that throw come before
// CloseFolder, so a bad path leaves the folder on show untouched. CloseFolder(false) leaves the
// old rows standing; SetFolderandPIDL clears them, and its own close saves no second layout
// because current_pidl_ is null by then.
void TShellExplorerListView::SetDirectory(const std::string& path) {
  if (path.empty()) return;
  if (!ShellDirectoryExists(path)) throw Exception("Directory does not exist");
  PidlPtr pidl;
  if (!GetItemIDFromPath(ShellFolder::Desktop(), path, pidl)) {
    throw Exception("Directory does not exist");
  }
  ShellFolderPtr folder = ShellFolder::Bind(pidl.get());
  if (!folder) throw Exception("Directory does not exist");
  CloseFolder(false);
  ShowFolder(folder, pidl.get());
}

// Goes to a folder by way of the attached tree when there is one, so that tree and list stay on
// the same folder. If selecting the node has already brought the list there, nothing is left to
// do; if there is no such node, it is already selected, or the tree did not lead here, the list
// switches by itself.
void TShellExplorerListView::ShowFolder(const ShellFolderPtr& folder, PCItemIDList pidl) {
  if (TreeView) {
    TShellTreeNode* node = TreeView->GetNodeFromPIDL(pidl, true);
    if (node && node != TreeView->Selected()) {
      TreeView->SetSelected(node);  // the tree's selection change shows it here
      if (current_pidl_ && ILIsEqual(current_pidl_.get(), pidl)) return;
    }
  }
  SetFolderandPIDL(folder, pidl);
}

// Makes a folder the shown one; a null folder is bound from the list. The list passed in must not
// belong to this view: CloseFolder frees current_pidl_ and the entries before the copy below is
// taken. Callers therefore pass their own copies.
void TShellExplorerListView::SetFolderandPIDL(const ShellFolderPtr& folder, PCItemIDList pidl) {
  // A refill asked for between here and EndUpdate is held back, so nothing is filled while folder,
  // list and columns do not match yet.
  BeginUpdate();
  CloseFolder(true);
  current_folder_ = folder ? folder : ShellFolder::Bind(pidl);
  current_pidl_.reset(ShellPidlManager().CopyPIDL(pidl, "ShellExplorerListView: SetFolderandPIDL"));
  // A file-system folder is one with a path that is not the desktop itself.
  is_file_system_ = current_folder_ && current_folder_->IsFileSystem();
  // Needs is_file_system_ to choose the kind of columns and current_pidl_ to find the stored
  // layout. It comes before FillView because the restored sort column decides the order of the new
  // rows.
  SetupColumns();
  EndUpdate();
  FillView();
  if (path_combo_) path_combo_->SetPIDL(current_pidl_.get());
  std::string path = Directory();
  // Only a folder with a path can be watched on disk; the others rely on the shell notifier.
  if (!path.empty() && refresh_type_ == rtAggressive && folder_watcher_->Active()) {
    folder_watcher_->AddFolder(path);
  }
}

// Lets the current folder go. The order counts: Directory() and the saved layout both need
// current_pidl_, so the watch is removed and the columns are stored before it is reset. Calling it
// with no folder open saves nothing. With clear_list false the rows stay on show, and the caller
// has to replace them.
void TShellExplorerListView::CloseFolder(bool clear_list) {
  folder_watcher_->RemoveFolder(Directory());
  if (current_pidl_) SaveColumnLayout();
  if (clear_list) ClearItems();
  total_size_ = 0;
  current_pidl_.reset();
  current_folder_.reset();
}

// Ties a path combo box to the list in both directions, or unties it with null. The former combo
// loses its callback first, so it no longer steers this list. A folder already on show is pushed
// into the new combo, unless it holds that folder already.
void TShellExplorerListView::SetPathComboBox(TShellPathComboBox* combo) {
  if (path_combo_) path_combo_->OnPathSelected = nullptr;
  path_combo_ = combo;
  if (!combo) return;
  combo->OnPathSelected = [this, combo] {
    // A copy, because ShowFolder can end in SetPIDL on this same combo while the list is still in
    // use.
    PidlPtr pidl(ShellPidlManager().CopyPIDL(combo->PIDL(), "ShellExplorerListView: PathComboChange"));
    ShellFolderPtr folder = ShellFolder::Bind(pidl.get());
    if (folder) ShowFolder(folder, pidl.get());
  };
  if (current_pidl_ && !ILIsEqual(combo->PIDL(), current_pidl_.get())) combo->SetPIDL(current_pidl_.get());
}

// ---- columns ----------------------------------------------------------------

void TShellExplorerListView::SetupColumns() {
  if (!current_folder_) return;
  std::vector<Column> shell;
  ShellDetails details;
  // A null item asks for the column titles. The loop ends at the first column the folder does not
  // know or leaves unnamed, and after 100 at the latest. Widths come in characters: 20 characters
  // at 7 pixels for an 'e' make 140 pixels.
  for (int i = 0; i < 100 && current_folder_->GetDetailsOf(nullptr, i, details); ++i) {
    if (details.text.empty()) break;
    int char_width = fontMetrics().horizontalAdvance('e');
    shell.push_back({details.text, details.width_chars * char_width, details.right_aligned});
  }
  if (is_file_system_ || shell.empty()) {
    // Going from one file-system folder to the next keeps the columns as they are, with the widths
    // the user gave them, unless the new folder has a stored layout. They are rebuilt when the
    // last folder used shell columns or there are none yet.
    if (shell_columns_ || columns_.empty()) {
      shell_columns_ = false;
      columns_ = {{ColumnCaptions[0], 200, false},
                  {ColumnCaptions[1], 50, true},
                  {ColumnCaptions[2], 120, false},
                  {ColumnCaptions[3], 120, false},
                  {ColumnCaptions[4], 100, false}};
      model_->Reset();
      for (size_t i = 0; i < columns_.size(); ++i) header()->resizeSection(static_cast<int>(i), columns_[i].width);
    }
  } else {
    // Tells FetchDetails to ask the shell folder for the cells too, so that they match these
    // titles.
    shell_columns_ = true;
    columns_ = std::move(shell);
    model_->Reset();
    for (size_t i = 0; i < columns_.size(); ++i) header()->resizeSection(static_cast<int>(i), columns_[i].width);
  }
  // Has to follow the model reset: the header must already have the new number of sections for
  // widths and order to fit.
  RestoreColumnLayout();
  // The last folder may have had more columns. With five columns now and column 7 sorted before,
  // column 4 takes over; being a new column, it keeps the direction.
  if (SortColumn() >= static_cast<int>(columns_.size())) {
    SetSortColumn(static_cast<int>(columns_.size()) - 1);
  }
  if (OnColumnCreate) OnColumnCreate();
}

void TShellExplorerListView::SaveColumnLayout() {
  // Stores the header as it stands, so it must run while the header still shows the columns of
  // current_pidl_.
  if (current_pidl_) ShellColumnSizeManager().StoreColumns(current_pidl_.get(), *this);
}

void TShellExplorerListView::RestoreColumnLayout() {
  TShellColumnSizes* entry = ShellColumnSizeManager().Find(current_pidl_.get());
  if (entry) ShellColumnSizeManager().RestoreColumns(*entry, *this);
}

// ---- filling ----------------------------------------------------------------

void TShellExplorerListView::EndUpdate() {
  // The test lets an EndUpdate without its BeginUpdate pass without driving the count below zero.
  // With nested updates the last EndUpdate does the one refill, however many were asked for.
  if (update_count_ > 0) --update_count_;
  if (update_count_ == 0 && refill_pending_) {
    refill_pending_ = false;
    FillView();
  }
}

// Empties the list. The selection goes first, while its rows still exist for the handlers it
// calls. ResetThumbnails raises the generation, so pictures still being made for the old entries
// are turned away when they arrive.
void TShellExplorerListView::ClearItems() {
  if (selectionModel()) selectionModel()->clear();
  ResetThumbnails();
  ItemList.Clear();
  item_count_ = 0;
  total_size_ = 0;
  model_->Reset();
}

// Reads the shown folder anew into an emptied list, so selection and scroll position are lost;
// SyncWithFolder is the way to keep them. Inside BeginUpdate it only notes the wish. Without a
// folder the list ends up empty.
void TShellExplorerListView::FillView() {
  if (update_count_ >= 1) {
    refill_pending_ = true;
    return;
  }
  CursorGuard cursor;
  ClearItems();
  if (!current_folder_) return;
  const unsigned flags = EnumFlagsOf(folder_types_);
  std::vector<PidlPtr> items;
  std::string error;
  if (!current_folder_->EnumObjects(flags, items, &error)) {
    // The folder is shown empty and says why; the view stays usable.
    model_->Reset();
    ShowError(error);
    return;
  }
  ItemList.Items.reserve(items.size());
  for (PidlPtr& item : items) {
    std::optional<std::string> path = current_folder_->ItemPath(item.get());
    FindData data;
    bool found = path && FindFileData(*path, data);
    // What the disk says comes first. Without it, an item without a path counts as a folder, and
    // one whose path cannot be looked up counts as a file.
    bool folder = found ? (data.attributes & kFileAttributeDirectory) != 0 : !path;
    if (!Listed(path, folder)) continue;
    TShellItemData* entry = ItemList.Add();
    // release() hands the identifier list over to the entry. Passing item.get() instead would free
    // it twice.
    GetItemData(item.release(), *entry, found ? &data : nullptr);
    // Overrides what GetItemData asked the shell: an item without a path is opened as a folder and
    // never as a document.
    if (!path) entry->ItemKind = 0;
  }
  // Sorting and the new count come before the reset, so the views see the finished order at once.
  ItemList.Sort();
  item_count_ = ItemList.Count();
  model_->Reset();
  ComputeTotalSize();
  shell_columns_ = !is_file_system_ && shell_columns_;
}

// Fills an entry from its relative list and takes ownership of that list, although it comes in as
// a const pointer: pass a released or cloned one. known saves a second look at the disk; with null
// the item is looked up here. ItemKind becomes 0 for a folder and 1 for anything else, and folders
// count as size 0.
void TShellExplorerListView::GetItemData(PCItemIDList relative, TShellItemData& entry,
                                         const FindData* known) {
  entry.RelativePIDL.reset(const_cast<PItemIDList>(relative));
  entry.AbsolutePIDL.reset(ShellPidlManager().ConcatPIDLs(current_pidl_.get(), relative,
                                                          "ShellExplorerListView: GetItemData"));
  FindData data;
  if (!known) {
    std::optional<std::string> path = current_folder_->ItemPath(relative);
    if (path && FindFileData(*path, data)) known = &data;
  }
  bool folder = known && (known->attributes & kFileAttributeDirectory);
  if (!known) {
    // Nothing on disk to go by, so the shell folder is asked whether the item is a folder. A
    // failed question counts as no.
    std::uint32_t mask = SFGAO_FOLDER;
    folder = current_folder_->GetAttributesOf({relative}, mask) && (mask & SFGAO_FOLDER);
  }
  entry.ItemKind = folder ? 0 : 1;
  entry.Size = (!folder && known) ? AbbreviatedKilobytes(known->size) : 0;
  entry.ModifiedTime = known ? known->modified : 0;
}

bool TShellExplorerListView::Listed(const std::optional<std::string>& path, bool folder) const {
  // With filters set in a file-system folder, an item needs a path and a matching name. In other
  // folders the filters play no part, and items without a path are listed only with
  // ftIncludeSystem.
  if (is_file_system_ && !filters_.empty()) return path && MatchFilter(*path, folder);
  return path || (folder_types_ & (1u << ftIncludeSystem));
}

bool TShellExplorerListView::MatchFilter(const std::string& path, bool folder) const {
  if (folder && !(filter_options_ & (1u << foFilterFolders))) return true;
  std::string name = ExtractFileName(path);
  bool any_include = false, included = false;
  for (const std::string& mask : filters_) {
    if (!mask.empty() && mask[0] == '-') {
      if (TShellColumnSizeManager::FileMatches(mask.substr(1), name)) return false;
    } else {
      any_include = true;
      included = included || TShellColumnSizeManager::FileMatches(mask, name);
    }
  }
  return any_include ? included : true;
}

void TShellExplorerListView::ComputeTotalSize() {
  total_size_ = 0;
  // Adds up what the entries hold at this moment, so it has to run again after rows come or go.
  // The handler is called even when the sum stays the same.
  for (const auto& entry : ItemList.Items) total_size_ += entry->Size;
  if (OnTotalSizeChange) OnTotalSizeChange();
}

// ---- fetching ---------------------------------------------------------------

void TShellExplorerListView::FetchRange(int first, int last) {
  // Accepts the results of the two visible-index methods as they are: -1 from an empty list means
  // nothing to do, and a last row past the end is cut back.
  if (first < 0 || ItemList.Count() == 0) return;
  last = std::min(last, ItemList.Count() - 1);
  for (int i = first; i <= last; ++i) {
    TShellItemData* entry = ItemList.GetItem(i);
    bool thumbs = view_style_ == gvsThumb;
    // Outside the thumbnail style the thumbnail bit is masked out. Otherwise it would stay set,
    // and the row would be fetched again at each paint.
    std::uint8_t pending = thumbs ? entry->Pending : (entry->Pending & ~kPendingThumbnail);
    if (pending != 0) ItemList.EnsureFetched(*entry);
    // Queued after EnsureFetched, because the job carries the entry's icon along. The bit stays
    // set until StoreThumbnail clears it; repeated calls in between are stopped in QueueThumbnail.
    if (thumbs && (entry->Pending & kPendingThumbnail) && !Scrolling) QueueThumbnail(*entry);
  }
}

void TShellExplorerListView::FetchAllItems() { FetchRange(0, ItemList.Count() - 1); }

// Rebuilds the sub-items of one entry. They are pushed in the order of the columns after the
// caption: for file columns that is size, type, modified and attributes, so a change here must go
// with one in SetupColumns. A part that is unknown is still pushed as an empty string, or the
// later cells would slide to the left.
void TShellExplorerListView::FetchDetails(TShellItemData& entry) {
  entry.SubItems.clear();
  if (!is_file_system_ && shell_columns_ && current_folder_) {
    ShellDetails details;
    // Starts at 1 because column 0 is the caption, and ends at the first column the folder has no
    // answer for.
    for (int column = 1; current_folder_->GetDetailsOf(entry.RelativePIDL.get(), column, details); ++column) {
      entry.SubItems.push_back(details.text);
    }
    return;
  }
  std::string path = entry.GetPath();
  FindData data;
  bool found = !path.empty() && FindFileData(path, data);
  bool folder = found && (data.attributes & kFileAttributeDirectory);
  std::string size_text;
  if (!found) {
    entry.Size = 0;
  } else if (size_style_ == ssFull) {
    // ssFull keeps the size in bytes, the other style the shortened number of kilobytes with "KB"
    // after it. Folders keep size 0 and an empty cell.
    entry.Size = folder ? 0 : data.size;
    if (!folder) size_text = InsertThousandSeparators(std::to_string(data.size));
  } else {
    entry.Size = folder ? 0 : AbbreviatedKilobytes(data.size);
    if (!folder) size_text = InsertThousandSeparators(std::to_string(entry.Size)) + "KB";
  }
  entry.SubItems.push_back(size_text);
  std::string type = found ? TypeNameOfPath(path, folder) : std::string();
  // When the system names no type, the extension has to do: note.xyz becomes "xyz File". An
  // extension that is just a dot leaves the cell empty.
  if (type.empty()) {
    std::string ext = ExtractFileExt(EntryName(entry.RelativePIDL.get()));
    if (ext.size() > 1) type = ShowableName(ext.substr(1)) + " File";
  }
  entry.SubItems.push_back(type);
  entry.ModifiedTime = found ? data.modified : 0;
  entry.SubItems.push_back(found ? FormatFileTime(data.modified) : std::string());
  std::string attributes;
  // The letters come in the fixed order R, H, S, A, C; a read-only file with the archive bit shows
  // "RA". A hidden file is also marked Ghosted here, which data() turns into the disabled text
  // colour.
  if (found) {
    if (data.attributes & kFileAttributeReadOnly) attributes += "R";
    if (data.attributes & kFileAttributeHidden) {
      attributes += "H";
      entry.Ghosted = true;
    }
    if (data.attributes & kFileAttributeSystem) attributes += "S";
    if (data.attributes & kFileAttributeArchive) attributes += "A";
    if (entry.Compressed) attributes += "C";
  }
  entry.SubItems.push_back(attributes);
}

// Gives -1 for an empty list, which callers test for. The point (1, 1) lies just inside the top
// row; if no row is found there, the first row is assumed.
int TShellExplorerListView::GetFirstVisibleIndex() const {
  if (item_count_ == 0) return -1;
  if (styles_->Active()) return styles_->VisibleRows().first;
  QModelIndex top = indexAt(QPoint(1, 1));
  return top.isValid() ? top.row() : 0;
}

int TShellExplorerListView::GetLastVisibleIndex() const {
  int first = GetFirstVisibleIndex();
  if (first < 0) return -1;
  if (styles_->Active()) return std::min(styles_->VisibleRows().second, ItemList.Count() - 1);
  // sizeHintForRow can give -1, so the height is held at 1 or more before dividing by it.
  int row_height = std::max(1, sizeHintForRow(0));
  int rows = viewport()->height() / row_height;
  // One row more than fits is added for a partly visible one. A viewport 205 high with rows of 20
  // fits 10, so with row 5 on top the answer is 16, or the last row if that comes earlier.
  return std::min(first + rows + 1, ItemList.Count() - 1);
}

void TShellExplorerListView::paintEvent(QPaintEvent* event) {
  // The rows about to be painted are fetched first: the cache hint of a
  // virtual list.
  FetchRange(GetFirstVisibleIndex(), GetLastVisibleIndex());
  TShellCustomListView::paintEvent(event);
}

// ---- thumbnails ---------------------------------------------------------------

void TShellExplorerListView::ResetThumbnails() {
  ++thumb_generation_;  // what the worker still has in hand is for the old list
  if (thumb_thread_) thumb_thread_->ClearQueue();
  thumbs_queued_.clear();
  // Slot 0 holds the empty picture. Entries with ThumbIndex 0 show it until their own is ready, so
  // real pictures begin at 1.
  thumb_images_.assign(1, QPixmap::fromImage(MakeThumbnail({}, {}, QSize(ThumbWidth, ThumbHeight), {})));
  for (auto& entry : ItemList.Items) {
    entry->ThumbIndex = 0;
    entry->Pending |= kPendingThumbnail;
  }
}

// Hands one entry to the thumbnail worker. The job is known by the bytes of the item's relative
// list and not by its row, since rows can move while it is being made. An item queued since the
// last reset is not queued again. The worker is created when first needed.
void TShellExplorerListView::QueueThumbnail(TShellItemData& entry) {
  if (view_style_ != gvsThumb || !(entry.Pending & kPendingThumbnail)) return;
  std::string key = ILToBytes(entry.RelativePIDL.get());
  if (!thumbs_queued_.insert(key).second) return;
  if (!thumb_thread_) {
    thumb_thread_ = new TShellThumbThread(
        [this](std::uint64_t generation, const std::string& k, const QImage& image) {
          StoreThumbnail(generation, k, image);
        },
        this);
  }
  TShellThumbThread::Job job;
  // Compared again when the picture comes back; ClearQueue cannot recall a job that is already
  // running.
  job.generation = thumb_generation_;
  job.key = key;
  job.path = entry.GetPath();
  // Turned into a QImage here because a QPixmap belongs to the GUI thread, while the job is worked
  // on elsewhere.
  if (entry.IconIndex >= 0) job.icon = IconAt(entry.IconIndex).pixmap(32, 32).toImage();
  job.size = QSize(ThumbWidth, ThumbHeight);
  job.colors.face = palette().color(QPalette::Button);
  job.colors.highlight = palette().color(QPalette::Light);
  job.colors.shadow = palette().color(QPalette::Dark);
  thumb_thread_->Queue(std::move(job));
}

// Takes a finished picture from the worker and gives it to the row that now holds the item. If the
// item has left the list in the meantime, no key matches and the picture is dropped.
void TShellExplorerListView::StoreThumbnail(std::uint64_t generation, const std::string& key, const QImage& image) {
  if (generation != thumb_generation_) return;  // made for a list no longer shown
  for (int row = 0; row < ItemList.Count(); ++row) {
    TShellItemData* entry = ItemList.GetItem(row);
    if (ILToBytes(entry->RelativePIDL.get()) != key) continue;
    // A null image means none could be made. The entry then keeps slot 0, but its bit is cleared
    // below all the same, so it is not asked for again.
    if (!image.isNull()) {
      thumb_images_.push_back(QPixmap::fromImage(image));
      entry->ThumbIndex = static_cast<std::int32_t>(thumb_images_.size()) - 1;
    }
    entry->Pending &= ~kPendingThumbnail;
    emit model_->dataChanged(model_->index(row, 0), model_->index(row, 0));
    return;
  }
}

// ---- properties -------------------------------------------------------------

void TShellExplorerListView::SetFolderTypes(TShellFolderTypes types) {
  folder_types_ = types;
  // Patches the rows instead of refilling: kinds no longer wanted are taken out, and newly wanted
  // ones are added at the end.
  if (current_folder_) SyncWithFolder();
}

void TShellExplorerListView::SetViewStyleEx(TShellViewStyle style) {
  view_style_ = style;
  bool report = style == gvsReport;
  setHeaderHidden(!report);
  // The caption in column 0 stays visible in all styles; the other columns exist only in the
  // report.
  for (int c = 1; c < static_cast<int>(columns_.size()); ++c) setColumnHidden(c, !report);
  setIconSize(style == gvsThumb   ? QSize(ThumbWidth, ThumbHeight)
              : style == gvsIcon ? QSize(32, 32)
                                 : QSize(16, 16));
  if (style == gvsThumb) {
    // Pictures already made may have another size, so they are thrown away and the entries marked
    // as pending; painting then queues those in view.
    ResetThumbnails();
    // Thumbnails are icons of their own size, each in a cell that leaves the
    // spacing around it.
    styles_->SetStyle(TListStyle::Icon, QSize(ThumbWidth, ThumbHeight),
                      QSize(ThumbWidth + ThumbSpaceWidth, ThumbHeight + ThumbSpaceHeight));
  } else {
    // The cast relies on both enumerations giving the same style the same number. A style added to
    // one must be added to the other at the same place.
    styles_->SetStyle(static_cast<TListStyle>(style));
  }
  viewport()->update();
}

void TShellExplorerListView::SetAutoRefreshType(TShellRefreshType type) {
  refresh_type_ = type;
  SetWatching(true);
}

// Turns change notices on or off without losing the chosen refresh type. The shell notifier runs
// for each type but rtNone, the folder watcher for rtAggressive alone. RenameItem and
// CreateNewFolder switch both off around their own changes, which they show in the list
// themselves.
void TShellExplorerListView::SetWatching(bool on) {
  bool aggressive = on && refresh_type_ == rtAggressive;
  folder_watcher_->SetActive(aggressive);
  shell_notifier_->SetActive(on && refresh_type_ != rtNone);
  std::string path = Directory();
  // The folder may have been opened while the watcher was off, so it is added here if it is
  // missing.
  if (aggressive && !path.empty() && !folder_watcher_->IsWatching(path)) folder_watcher_->AddFolder(path);
}

void TShellExplorerListView::SetSizeStyle(TShellSizeStyle style) {
  size_style_ = style;
  // The size is worked out when an entry is filled and fetched, so a new style needs new entries.
  FillView();
}

void TShellExplorerListView::SetSortByExtension(bool on) {
  ItemList.SortByExtension = on;
  SortKeepingSelection();
}

// Sorts the entries in place while selection and current row follow their items. Row numbers mean
// nothing after the sort and the reset drops the selection, so both are kept as marks in the
// entries and gathered again from the new rows.
void TShellExplorerListView::SortKeepingSelection() {
  int current = currentIndex().isValid() ? currentIndex().row() : -1;
  for (int i = 0; i < ItemList.Count(); ++i) {
    TShellItemData* entry = ItemList.GetItem(i);
    entry->SavedSelected = selectionModel()->isRowSelected(i, QModelIndex());
    entry->SavedFocus = i == current;
  }
  ItemList.Sort();
  model_->Reset();
  // The same items stay selected at their new rows; the mark follows its item.
  QItemSelection selection;
  int focus = -1;
  for (int i = 0; i < ItemList.Count(); ++i) {
    TShellItemData* entry = ItemList.GetItem(i);
    if (entry->SavedSelected) selection.select(model_->index(i, 0), model_->index(i, model_->columnCount() - 1));
    if (entry->SavedFocus) focus = i;
    entry->SavedSelected = entry->SavedFocus = false;
  }
  // The current index is set first, with NoUpdate, so that it selects nothing; the saved selection
  // then goes in as a whole.
  if (focus >= 0) selectionModel()->setCurrentIndex(model_->index(focus, 0), QItemSelectionModel::NoUpdate);
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TShellExplorerListView::SetAlwaysShowExtension(bool on) {
  always_show_extension_ = on;
  viewport()->update();
}

void TShellExplorerListView::SetShowImages(bool on) {
  show_images_ = on;
  FillView();
}

void TShellExplorerListView::SetFilters(std::vector<std::string> masks) {
  filters_ = std::move(masks);
  FillView();
}

void TShellExplorerListView::SetFilterOptions(unsigned options) {
  filter_options_ = options;
  // The options only say how the masks apply, so without masks nothing would change on screen.
  if (!filters_.empty()) FillView();
}

// Passes the sort on to ItemList and sorts the rows. For the column already sorted, the base class
// goes through the virtual SetSortDirection, so SortDirection() is already turned when it is
// copied here. While Loading is set, the values are just recorded and the rows stay put.
void TShellExplorerListView::SetSortColumn(int column) {
  TShellCustomListView::SetSortColumn(column);
  ItemList.SortColumn = SortColumn();
  ItemList.SortDirection = SortDirection() == sdDesc ? 1 : 0;
  if (Loading) return;
  SortKeepingSelection();
}

void TShellExplorerListView::SetSortDirection(TShellSortDirection direction) {
  TShellCustomListView::SetSortDirection(direction);
  ItemList.SortDirection = direction == sdDesc ? 1 : 0;
  if (Loading) return;
  SortKeepingSelection();
}

// ---- selection --------------------------------------------------------------

void TShellExplorerListView::SelectAll() { selectAll(); }
void TShellExplorerListView::ClearSelection() { selectionModel()->clearSelection(); }

void TShellExplorerListView::InvertSelection() {
  QItemSelection all(model_->index(0, 0), model_->index(item_count_ - 1, model_->columnCount() - 1));
  // The test keeps an empty list out: there the range above would run to row -1.
  if (item_count_ > 0) selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

std::vector<int> TShellExplorerListView::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  // selectedRows() follows the order of selecting. Sorting puts the rows in list order, which
  // drags and shell commands then use for their items.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// ---- editing ----------------------------------------------------------------

bool TShellExplorerListView::CanEdit(int row) const {
  TShellItemData* entry = ItemList.GetItem(row);
  if (!entry) return true;
  // This is the check that flags() leaves out; it is made once, when an edit is about to begin.
  return HasAttributes(SFGAO_CANRENAME, current_folder_, entry->RelativePIDL.get());
}

bool TShellExplorerListView::CanRename() const {
  if (state() == QAbstractItemView::EditingState) return false;
  std::vector<int> rows = SelectedRows();
  return rows.size() == 1 && HasOption(tvoAllowRename) && CanEdit(rows[0]);
}

// Renames an item on disk and updates its entry in place, so the row keeps its position even if
// the new name would sort elsewhere. False when renaming is not allowed, the row is missing or the
// shell refuses; in the last case the user has seen the reason.
bool TShellExplorerListView::RenameItem(int row, const std::string& new_name) {
  TShellItemData* entry = ItemList.GetItem(row);
  if (!entry || !HasOption(tvoAllowRename) || !current_folder_) return false;
  // Off during the change, or the notice of the list's own rename would come back and be handled
  // as a change from outside.
  SetWatching(false);
  PidlPtr renamed;
  std::string error;
  bool ok = current_folder_->SetNameOf(entry->RelativePIDL.get(), new_name, &renamed, &error);
  if (ok) {
    // The shell gives the item a new identifier list, and the absolute one is built from it again.
    // Later look-ups by list would miss the row if either kept the old name.
    entry->RelativePIDL = std::move(renamed);
    entry->AbsolutePIDL.reset(ShellPidlManager().ConcatPIDLs(current_pidl_.get(), entry->RelativePIDL.get(),
                                                             "ShellExplorerListView: RenameItem"));
    entry->DisplayName = current_folder_->GetDisplayNameOf(entry->RelativePIDL.get(), SHGDN_NORMAL);
    entry->Pending = kPendingIcon | kPendingDetails;
    // The cached folder was bound under the old name.
    entry->Folder.reset();
  }
  // Runs on success and failure alike, and before the message box holds things up.
  SetWatching(true);
  if (!ok) ShowError(error);
  return ok;
}

// Makes a folder inside the shown one and opens its caption for editing. A folder without a path
// is left alone. Throws EInOutError when the directory cannot be made.
void TShellExplorerListView::CreateNewFolder(const std::string& base_name) {
  SetWatching(false);
  struct Restore {
    TShellExplorerListView* view;
    // Turns watching on again on each way out, the exception included.
    ~Restore() { view->SetWatching(true); }
  } restore{this};
  std::string folder = Directory();
  if (folder.empty()) return;
  folder = AddBackslash(folder);
  // Any entry takes a name, not only folders: a file of that name would make
  // the new folder fail.
  auto taken = [&](const std::string& name) {
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts as a taken name.
    return ::lstat((folder + name).c_str(), &st) == 0;
  };
  // Counting starts at 2: if "Docs" and "Docs (2)" exist, the new one becomes "Docs (3)".
  std::string name = base_name;
  for (int n = 2; taken(name); ++n) name = base_name + " (" + std::to_string(n) + ")";
  std::string path = folder + name;
  if (::mkdir(path.c_str(), 0777) != 0) {
    throw EInOutError("Cannot create the folder \"" + ShowableName(path) + "\". " + std::strerror(errno));
  }
  // Tells the other views; this one is not listening now and adds the row itself below.
  ShellChangeNotifyPath(SHCNE_MKDIR, path);
  PidlPtr pidl(IDListFromPath(path));
  AddNewItem(pidl.get());
  int row = FindItemByPIDL(pidl.get());
  if (row < 0) return;
  setFocus();
  QModelIndex index = model_->index(row, 0);
  setCurrentIndex(index);
  scrollTo(index);
  edit(index);
}

// Adds a row for an absolute list at the end, without sorting, and does nothing if the item is
// already listed. It does not check that the item belongs to the shown folder or passes the
// filters: that is up to the caller.
void TShellExplorerListView::AddNewItem(PCItemIDList pidl) {
  PidlPtr last(ShellPidlManager().CopyFirstID(ILFindLastID(pidl), "ShellExplorerListView: AddNewItem"));
  if (FindItemByPIDL(pidl) >= 0) return;
  TShellItemData* entry = ItemList.Add();
  GetItemData(last.release(), *entry, nullptr);
  std::string path = entry->GetPath();
  // An entry taken for a file whose path is a directory is put right as a folder. Its icon is read
  // at once, so only the name stays pending.
  if (entry->ItemKind != 0 && ShellDirectoryExists(path)) {
    entry->ItemKind = 0;
    entry->Size = 0;
    entry->Pending = kPendingName;
    entry->IconIndex = GetPathIconIndex(path, false);
  }
  total_size_ += entry->Size;
  if (OnTotalSizeChange) OnTotalSizeChange();
  int row = ItemList.Count() - 1;
  // The entry is already in ItemList, but the row count the views go by rises between these two
  // calls, as Qt asks for.
  model_->beginInsertRows(QModelIndex(), row, row);
  item_count_ = ItemList.Count();
  model_->endInsertRows();
  scrollTo(model_->index(row, 0));
}

// Walks the rows comparing absolute lists, and gives -1 if none is equal. A relative list would
// match nothing useful.
int TShellExplorerListView::FindItemByPIDL(PCItemIDList pidl) const {
  for (int i = 0; i < ItemList.Count(); ++i) {
    if (ILIsEqual(ItemList.GetItem(i)->AbsolutePIDL.get(), pidl)) return i;
  }
  return -1;
}

bool TShellExplorerListView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  if (index.isValid() && !CanEdit(index.row())) return false;
  // In the other styles the caption is edited where it is drawn, when asked
  // for (the list also offers every change of the current row here).
  if (styles_->Active() && index.isValid()) {
    // A plain edit(index) call arrives with AllEditTriggers and passes; triggers from keys or
    // mouse must be among those that were set.
    if (trigger != AllEditTriggers && !(editTriggers() & trigger)) return false;
    return styles_->EditIndex(index);
  }
  return TShellCustomListView::edit(index, trigger, event);
}

// Opens folders in the list and hands other items to OpenDocumentHook. A .zip item goes to the
// hook even when the shell calls it a folder. An item without a path, or a list without
// tvoAllowExecute, opens nothing and shows no message.
void TShellExplorerListView::OpenItem(int row) {
  TShellItemData* entry = ItemList.GetItem(row);
  if (!entry) return;
  std::string path = entry->GetPath();
  if (entry->ItemKind == 0 && UpperCase(ExtractFileExt(path)) != ".ZIP") {
    // Showing the folder clears the list and frees this entry, so its identifier list has to be
    // copied first.
    PidlPtr pidl(ShellPidlManager().CopyPIDL(entry->AbsolutePIDL.get(), "ShellExplorerListView: DblClick"));
    ShellFolderPtr folder = ShellFolder::Bind(pidl.get());
    if (folder) ShowFolder(folder, pidl.get());
    return;
  }
  if (HasOption(tvoAllowExecute) && !path.empty() && OpenDocumentHook && !OpenDocumentHook(path)) {
    ShowError("\"" + ShowableName(path) + "\" could not be opened.");
  }
}

// ---- shell commands on the selection -----------------------------------------

bool TShellExplorerListView::SelectionHasAttributes(std::uint32_t mask) const {
  std::vector<int> rows = SelectedRows();
  if (rows.empty() || !current_folder_) return false;
  std::vector<PCItemIDList> items;
  for (int row : rows) items.push_back(ItemList.GetItem(row)->RelativePIDL.get());
  // Goes in as the question and comes back as the answer. One shared bit is enough for true, which
  // is exact as long as callers ask for a single right, as those here do.
  std::uint32_t result = mask;
  return current_folder_->GetAttributesOf(items, result) && (result & mask);
}

bool TShellExplorerListView::CanCut() const {
  return !IsEditing() && HasOption(tvoAllowCut) && SelectionHasAttributes(SFGAO_CANMOVE);
}

bool TShellExplorerListView::CanCopy() const {
  return !IsEditing() && HasOption(tvoAllowCopy) && SelectionHasAttributes(SFGAO_CANCOPY);
}

bool TShellExplorerListView::CanDelete() const { return SelectionHasAttributes(SFGAO_CANDELETE); }

bool TShellExplorerListView::CanPaste() const {
  if (!current_pidl_ || IsEditing() || !HasOption(tvoAllowPaste)) return false;
  if (IsDesktopPIDL(current_pidl_.get())) return true;
  // Whether something can be pasted is a property of the shown folder as an item, so its parent is
  // asked about the last identifier.
  PidlPtr parent(ILCloneParent(current_pidl_.get()));
  ShellFolderPtr folder;
  if (!BindFolder(parent.get(), folder)) return false;
  return HasAttributes(SFGAO_DROPTARGET, folder, ILFindLastID(current_pidl_.get()));
}

void TShellExplorerListView::DoContextCommand(const std::string& verb, TShellCommandStatus status,
                                              bool& execute) {
  if (OnContextCommand) OnContextCommand(this, verb, status, execute);
}

// Runs a shell verb on the selected items. The pointers in items belong to the entries, which must
// stay in the list until the call returns. An empty selection gives false without calling the
// shell.
bool TShellExplorerListView::InvokeVerbOnSelection(const std::string& verb) {
  std::vector<PCItemIDList> items;
  for (int row : SelectedRows()) items.push_back(ItemList.GetItem(row)->RelativePIDL.get());
  if (items.empty()) return false;
  return InvokeShellVerb(GetOwnerWindow(this), verb,
                         [this](const std::string& v, TShellCommandStatus s, bool& e) { DoContextCommand(v, s, e); },
                         items, current_folder_);
}

bool TShellExplorerListView::CutToClipboard() { return CanCut() && InvokeVerbOnSelection("cut"); }
bool TShellExplorerListView::CopyToClipboard() { return CanCopy() && InvokeVerbOnSelection("copy"); }
bool TShellExplorerListView::ShowProperties() { return InvokeVerbOnSelection("properties"); }

bool TShellExplorerListView::DeleteSelection() {
  if (!CanDelete()) return false;
  bool ok = InvokeVerbOnSelection("delete");
  // Cleared whatever the outcome. The rows themselves go when the change is noticed, not here.
  ClearSelection();
  return ok;
}

bool TShellExplorerListView::PasteFromClipboard() {
  if (!CanPaste()) return false;
  // The verb runs on the shown folder as an item of its own parent.
  ShellFolderPtr parent;
  PidlPtr item;
  if (IsDesktopPIDL(current_pidl_.get())) {
    // The desktop has no parent to bind, so the pair of folder and item is fetched specially.
    if (!GetTrueDesktopFolderandPIDL(parent, item)) return false;
  } else {
    PidlPtr parent_pidl(ILCloneParent(current_pidl_.get()));
    if (!BindFolder(parent_pidl.get(), parent)) return false;
    item.reset(ILCloneFirst(ILFindLastID(current_pidl_.get())));
  }
  return InvokeShellVerb(GetOwnerWindow(this), "paste",
                         [this](const std::string& v, TShellCommandStatus s, bool& e) { DoContextCommand(v, s, e); },
                         {item.get()}, parent);
}

void TShellExplorerListView::contextMenuEvent(QContextMenuEvent* event) {
  std::vector<int> rows = SelectedRows();
  // Without a selection, a folder or the option, the base class gets the event.
  if (!HasOption(tvoContextMenu) || rows.empty() || !current_folder_) {
    TShellCustomListView::contextMenuEvent(event);
    return;
  }
  std::vector<PCItemIDList> items;
  for (int row : rows) items.push_back(ItemList.GetItem(row)->RelativePIDL.get());
  std::function<void()> rename;
  // Rename is offered for one item that may be renamed; otherwise the callback stays empty. It
  // keeps the row number and not the entry.
  if (rows.size() == 1 && CanEdit(rows[0])) {
    int row = rows[0];
    rename = [this, row] { edit(model_->index(row, 0)); };
  }
  ShowShellContextMenu(this, GetOwnerWindow(this), event->globalPos(),
                       [this](const std::string& v, TShellCommandStatus s, bool& e) { DoContextCommand(v, s, e); },
                       rename, ContextMenu2, items, current_folder_);
  event->accept();
}

// ---- dragging ---------------------------------------------------------------

void TShellExplorerListView::startDrag(Qt::DropActions) { BeginOLEDrag(0); }

std::uint32_t TShellExplorerListView::BeginOLEDrag(int button) {
  std::vector<int> rows = SelectedRows();
  if (!HasOption(tvoDragDrop) || rows.empty() || !current_pidl_) return ole::DROPEFFECT_NONE;
  // The data object keeps pointers: the entries and the folder's list stay
  // alive for the drag, which runs to its end before this returns.
  std::vector<PCItemIDList> children;
  for (int row : rows) children.push_back(ItemList.GetItem(row)->RelativePIDL.get());
  PidlPtr parent(ILClone(current_pidl_.get()));
  auto data = std::make_shared<TShellDataObject>(parent.get(), children);
  auto source = std::make_shared<TShellDropSource>(button);
  // What the items allow, cut down to the effects a drag can have; a target cannot be granted more
  // than this.
  std::uint32_t rights = GetDataObjectEffects(data) &
                         (ole::DROPEFFECT_COPY | ole::DROPEFFECT_MOVE | ole::DROPEFFECT_LINK);
  // Set until the drag has ended, because DoDragDrop runs events of its own and other code may
  // need to know. The two handlers are called in pairs around it.
  Dragging = true;
  if (OnStartOLEDrag) OnStartOLEDrag();
  std::uint32_t effect = ole::DROPEFFECT_NONE;
  ole::DoDragDrop(data, source, rights, effect, this, BuildDragImage());
  if (OnEndOLEDrag) OnEndOLEDrag();
  Dragging = false;
  return effect;
}

// Builds the picture that follows the pointer: a grab of the row for one item, a drawn stack with
// a count for several, and an empty one for no selection or a row that is not laid out.
ole::DragPicture TShellExplorerListView::BuildDragImage() {
  ole::DragPicture picture;
  std::vector<int> rows = SelectedRows();
  if (rows.size() == 1) {
    // The row itself, as it looks on screen.
    QAbstractItemView* shown = styles_->Active() ? static_cast<QAbstractItemView*>(styles_) : this;
    QRect rect = shown->visualRect(model_->index(rows[0], 0));
    if (rect.isValid()) picture.picture = shown->viewport()->grab(rect);
    return picture;
  }
  if (rows.empty()) return picture;
  // Several items: a small stack of pages and how many there are.
  QString text = QString::number(rows.size()) + " objects";
  QFontMetrics metrics = fontMetrics();
  int height = std::max(16, metrics.height());
  QPixmap pixmap(metrics.horizontalAdvance(text) + 20, height);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  int top = (height - 16) / 2;
  // Drawn from back to front, so the nearer page covers the one behind: page 2 at x 5, page 1 at x
  // 3, page 0 at x 1, each 2 pixels lower than the last.
  for (int page = 2; page >= 0; --page) {
    QRect sheet(1 + page * 2, top + 4 - page * 2, 9, 11);
    painter.fillRect(sheet, Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(sheet);
  }
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(QRect(18, 0, pixmap.width() - 18, height), Qt::AlignVCenter | Qt::AlignLeft, text);
  // The painter must let go of the pixmap before it is copied into the result.
  painter.end();
  picture.picture = pixmap;
  return picture;
}

// ---- keeping current --------------------------------------------------------

void TShellExplorerListView::SyncWithFolder() {
  if (!current_folder_) return;
  const unsigned flags = EnumFlagsOf(folder_types_);
  std::vector<PidlPtr> items;
  if (!current_folder_->EnumObjects(flags, items)) return;  // left as it is
  CursorGuard cursor;
  // Maps the bytes of each item's list to its place in items. The walk below resets an item once
  // its row is found, so what remains afterwards is new.
  std::map<std::string, size_t> fresh;
  for (size_t i = 0; i < items.size(); ++i) fresh.emplace(ILToBytes(items[i].get()), i);
  bool changed = false;
  // Rows still there stay where they are, with their selection; rows gone
  // are taken out one by one.
  for (int row = ItemList.Count() - 1; row >= 0; --row) {
    TShellItemData* entry = ItemList.GetItem(row);
    auto found = fresh.find(ILToBytes(entry->RelativePIDL.get()));
    if (found != fresh.end() && items[found->second]) {
      items[found->second].reset();
      // The row keeps its old cells until the next fetch replaces them.
      entry->Pending |= kPendingDetails;  // its details may have changed
      continue;
    }
    RemoveRow(row);
    changed = true;
  }
  // New items go at the end, unsorted, until the next full fill.
  for (PidlPtr& item : items) {
    if (!item) continue;
    std::optional<std::string> path = current_folder_->ItemPath(item.get());
    FindData data;
    bool got = path && FindFileData(*path, data);
    bool folder = got && (data.attributes & kFileAttributeDirectory);
    if (!Listed(path, folder)) continue;
    int row = ItemList.Count();
    model_->beginInsertRows(QModelIndex(), row, row);
    TShellItemData* entry = ItemList.Add();
    // Ownership passes to the entry. Null for data that was not found makes GetItemData look the
    // item up itself.
    GetItemData(item.release(), *entry, got ? &data : nullptr);
    entry->IsNew = true;
    item_count_ = ItemList.Count();
    model_->endInsertRows();
    changed = true;
  }
  if (changed) ComputeTotalSize();
}

// Takes one row out, with the entry behind it. The row is deselected while it still exists, so the
// selection handler can still look it up. The total size is not touched here; callers run
// ComputeTotalSize when they are done.
void TShellExplorerListView::RemoveRow(int row) {
  bool was_selected = selectionModel()->isRowSelected(row, QModelIndex());
  if (was_selected) selectionModel()->select(model_->index(row, 0), QItemSelectionModel::Deselect |
                                                                        QItemSelectionModel::Rows);
  model_->beginRemoveRows(QModelIndex(), row, row);
  ItemList.Delete(row);
  item_count_ = ItemList.Count();
  model_->endRemoveRows();
  // Row -1 tells the handler that the selection changed by a removal, with no row to name.
  if (was_selected && OnSelectItem) OnSelectItem(-1, true);
}

// Marks the details of all entries as out of date, but rereads at once only the rows in view, and
// only in the report, where details are drawn. The others are read when they come into view.
void TShellExplorerListView::RefreshVisibleDetails() {
  for (auto& entry : ItemList.Items) entry->Pending |= kPendingDetails;
  if (view_style_ != gvsReport || ItemList.Count() == 0) return;
  int first = GetFirstVisibleIndex(), last = GetLastVisibleIndex();
  for (int row = std::max(first, 0); row <= last && row < ItemList.Count(); ++row) {
    TShellItemData* entry = ItemList.GetItem(row);
    std::vector<std::string> old = entry->SubItems;
    FetchDetails(*entry);
    // Rows whose cells came out the same are not repainted.
    if (entry->SubItems != old) {
      emit model_->dataChanged(model_->index(row, 0), model_->index(row, model_->columnCount() - 1));
    }
  }
}

void TShellExplorerListView::FolderChanged(std::uint32_t filters) {
  QWidget* owner = GetOwnerWindow(this);
  // The owner window is disabled while a modal dialog is open over it; the list is then left as it
  // is.
  if (owner && !owner->isEnabled()) return;
  // A change of names means rows come or go; anything else can only alter the details of rows
  // already there.
  if (filters & (kWatchFileNames | kWatchFolderNames)) SyncWithFolder();
  else RefreshVisibleDetails();
}

// Handles a notice from the shell notifier. kinds is a set of bits and may hold several at once.
// For a rename pidl1 is the old item and pidl2 the new one; the other branches use pidl1 alone.
// Notices about other folders fall through without effect, since each branch compares the item or
// its parent with the shown folder.
void TShellExplorerListView::FileChange(std::uint32_t kinds, PCItemIDList pidl1, PCItemIDList pidl2) {
  if (!current_pidl_) return;
  auto has = [kinds](int kind) { return (kinds & KindBit(kind)) != 0; };
  auto parent_is_shown = [this](PCItemIDList pidl) {
    if (!pidl) return false;
    PidlPtr parent(ILCloneParent(pidl));
    return ILIsEqual(parent.get(), current_pidl_.get());
  };
  // An item another program (or another view) made is shown as new.
  auto add_new = [this](PCItemIDList pidl) {
    AddNewItem(pidl);
    if (TShellItemData* entry = ItemList.GetItem(FindItemByPIDL(pidl))) entry->IsNew = true;
  };
  // What the folder watcher sees is not handled twice.
  bool local = (!is_file_system_ && !IsDesktopPIDL(current_pidl_.get())) || folder_watcher_->FolderCount() == 0;
  bool with_files = folder_types_ & (1u << ftNonFolders);
  if (local && (has(kKindFolderRenamed) || (has(kKindItemRenamed) && with_files)) && pidl1 && pidl2) {
    if (ILIsEqual(pidl1, current_pidl_.get()) && !TreeView) {
      // The shown folder itself was renamed: follow it.
      PidlPtr renamed(ILClone(pidl2));
      // Bound from a clone, because SetFolderandPIDL clears the list before it takes its own copy.
      ShellFolderPtr folder = ShellFolder::Bind(renamed.get());
      if (folder) SetFolderandPIDL(folder, renamed.get());
      return;
    }
    int row = FindItemByPIDL(pidl1);
    if (row >= 0) {
      // The item was moved to another folder, so its row goes. When the parent is the shown
      // folder, it was renamed in place and the row is updated where it stands.
      if (!parent_is_shown(pidl2)) {
        RemoveRow(row);
        ComputeTotalSize();
        return;
      }
      TShellItemData* entry = ItemList.GetItem(row);
      entry->AbsolutePIDL.reset(ILClone(pidl2));
      entry->RelativePIDL.reset(ILCloneFirst(ILFindLastID(pidl2)));
      entry->Folder.reset();
      entry->DisplayName = current_folder_->GetDisplayNameOf(entry->RelativePIDL.get(), SHGDN_NORMAL);
      // An icon may depend on the extension, so it is read again for files but kept for folders.
      entry->Pending = kPendingName | kPendingDetails | (entry->ItemKind != 0 ? kPendingIcon : 0);
      emit model_->dataChanged(model_->index(row, 0), model_->index(row, model_->columnCount() - 1));
      return;
    }
    // No row had the old name, but the new place is here: the item was moved in from elsewhere.
    if (parent_is_shown(pidl2) && FindItemByPIDL(pidl2) < 0) add_new(pidl2);
    return;
  }
  if (local && (has(kKindItemUpdated) || (has(kKindFolderUpdated) && !(IsDesktopPIDL(current_pidl_.get()) &&
                                                                      IsEditing())))) {
    // A folder notice counts when it is about the shown folder or a folder in it; an item notice
    // when the item lies in it.
    bool updated = has(kKindFolderUpdated) ? ILIsEqual(pidl1, current_pidl_.get()) || parent_is_shown(pidl1)
                                           : parent_is_shown(pidl1);
    if (updated) SyncWithFolder();
    return;
  }
  // Drive notices are handled even when the folder watcher is at work. There is no return
  // afterwards, so a notice that holds both a removal and a creation goes on to the next test.
  if (has(kKindDriveRemoved) || (local && (has(kKindItemDeleted) || has(kKindFolderRemoved)))) {
    int row = FindItemByPIDL(pidl1);
    if (row >= 0) {
      RemoveRow(row);
      ComputeTotalSize();
    }
  }
  if (has(kKindDriveAddedShell) || (local && (has(kKindItemCreated) || has(kKindFolderCreated)))) {
    if (parent_is_shown(pidl1) && FindItemByPIDL(pidl1) < 0) add_new(pidl1);
    return;
  }
  constexpr int kKindFreeSpace = 18;
  if (has(kKindFreeSpace) && isRecycleBin(current_pidl_.get())) SyncWithFolder();
}

// ---- keys and mouse ---------------------------------------------------------

void TShellExplorerListView::keyPressEvent(QKeyEvent* event) {
  bool editing = state() == QAbstractItemView::EditingState;
  // While a caption is being edited, Enter belongs to the editor and must not open the item.
  if (!editing && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    if (!(event->modifiers() & Qt::AltModifier)) OpenItem(currentIndex().row());
    event->accept();
    return;
  }
  if (!editing && event->key() == Qt::Key_F2 && HasOption(tvoAllowRename) && currentIndex().isValid()) {
    edit(model_->index(currentIndex().row(), 0));
    return;
  }
  if (!editing && event->key() == Qt::Key_Plus && (event->modifiers() & Qt::ControlModifier) &&
      (event->modifiers() & Qt::KeypadModifier) && view_style_ == gvsReport) {
    CursorGuard cursor;
    // The widths should suit the whole list, so rows that have not been in view are fetched too.
    // In a large folder this is the slow part, hence the wait cursor.
    FetchAllItems();
    for (int column = 0; column < std::min<int>(static_cast<int>(columns_.size()), 11); ++column) {
      int widest = 0;
      for (const auto& entry : ItemList.Items) {
        std::string text = column == 0 ? entry->DisplayName
                           : static_cast<size_t>(column - 1) < entry->SubItems.size()
                               ? entry->SubItems[static_cast<size_t>(column - 1)]
                               : std::string();
        widest = std::max(widest, fontMetrics().horizontalAdvance(QString::fromStdString(text)));
      }
      // Room around the widest text, with more on the caption column: a widest text of 100 pixels
      // gives 124 there and 120 elsewhere.
      header()->resizeSection(column, widest + (column == 0 ? 24 : 20));
    }
    return;
  }
  TShellCustomListView::keyPressEvent(event);
}

void TShellExplorerListView::keyboardSearch(const QString& search) {
  CursorGuard cursor;
  // Names are fetched as rows come into view, so those further down may still be missing, and the
  // search would pass over them.
  for (auto& entry : ItemList.Items) ItemList.FetchName(*entry);
  TShellCustomListView::keyboardSearch(search);
}

void TShellExplorerListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid()) {
    // The base class is skipped for a row, so its own signals and edit triggers do not run on top
    // of opening the item.
    DoubleClicked(index.row(), event->modifiers());
    return;
  }
  TShellCustomListView::mouseDoubleClickEvent(event);
}

void TShellExplorerListView::DoubleClicked(int row, Qt::KeyboardModifiers modifiers) {
  if (modifiers & Qt::AltModifier) {
    ShowProperties();
    return;
  }
  OpenItem(row);
}

void TShellExplorerListView::mousePressEvent(QMouseEvent* event) {
  if (StickySelect && event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier)) {
    // Adds Ctrl to a plain left click, so it toggles the row and leaves the others selected. With
    // Shift held the event goes on unchanged, and ranges work as usual.
    QMouseEvent sticky(event->type(), event->position(), event->globalPosition(), event->button(),
                       event->buttons(), event->modifiers() | Qt::ControlModifier);
    TShellCustomListView::mousePressEvent(&sticky);
    return;
  }
  TShellCustomListView::mousePressEvent(event);
}

void TShellExplorerListView::mouseReleaseEvent(QMouseEvent* event) {
  if (StickySelect && event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier)) {
    // The release needs the same Ctrl as the press. Without it, Qt takes the release on a selected
    // row as a plain click and clears the other rows.
    QMouseEvent sticky(event->type(), event->position(), event->globalPosition(), event->button(),
                       event->buttons(), event->modifiers() | Qt::ControlModifier);
    TShellCustomListView::mouseReleaseEvent(&sticky);
    return;
  }
  TShellCustomListView::mouseReleaseEvent(event);
}

}  // namespace quarno
