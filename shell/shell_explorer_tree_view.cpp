/*
 * Fills the tree on demand: InitialLoad makes the root node, and expanding a node reads its folder
 * the first time and compares it with the folder on later expansions. Nodes are matched by their
 * absolute id list, and the changes that the two notifiers report are turned into a refresh, a new
 * node or a removal. The selection drives the linked list view: FollowSelection sorts out the
 * selection signals, and SelectionChanged hands the folder to the list and then tells OnChange.
 * The cut node and the drop highlight are plain pointers into the model, so they have to be
 * cleared before the node they name is deleted. Commands first check the options and the item's
 * attributes, then go to the node's parent folder as shell verbs.
 */
#include "shell/shell_explorer_tree_view.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>

#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/ole/drag_drop.hpp"
#include "platform/shellns/file_info.hpp"
#include "shell/shell_drag_source.hpp"
#include "shell/view_drop_target.hpp"

namespace quarno {

namespace {

// Shows the wait cursor for as long as the object lives, also when the scope is left by an
// exception. Qt keeps override cursors on a stack, so guards may be nested as long as each one
// restores exactly what it set.
struct CursorGuard {
  CursorGuard() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CursorGuard() { QApplication::restoreOverrideCursor(); }
};

// The attributes read for a new node: has sub-folders, file system, folder,
// file-system ancestor, compressed, shared, link.
constexpr std::uint32_t kNodeAttributes = 0xF4030000u;

// Empty names are dropped, so leading, doubled and trailing slashes do no harm: "/a//b/" gives "a"
// and "b", and an empty string gives an empty vector.
std::vector<std::string> SplitNames(const std::string& relative) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    if (end > start) names.push_back(relative.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// Whether the holding folder orders the item among its folders: a path that
// is a directory on disk, as its own comparison sees it.
bool SortsAsFolder(const ShellFolderPtr& folder, PCItemIDList relative) {
  // An item without a path, such as a virtual folder, counts as no folder here, whatever its
  // attributes say.
  std::optional<std::string> path = folder->ItemPath(relative);
  FindData data;
  return path && FindFileData(*path, data) && data.found && (data.attributes & kFileAttributeDirectory);
}

}  // namespace

// Drops onto a node go to that node's folder through the folder's own drop
// target, asked afresh at every step as the pointer moves between nodes.
class TreeDropTarget : public TViewDropTarget<TShellTreeNode> {
 public:
  explicit TreeDropTarget(TShellExplorerTreeView* tree) : TViewDropTarget(*tree), tree_(tree) {}

 private:
  std::shared_ptr<ole::IDropTarget> TargetAt(QPoint at, TShellTreeNode*& node) override {
    // The node is handed back even when no target is found for it, and is null over empty space.
    node = tree_->NodeAt(at);
    if (!node) return nullptr;
    // A child is reached through its parent's folder with its relative list. The root has no
    // parent node, so its target comes from its absolute list instead.
    if (node->ParentNode() && node->ParentFolder) return node->ParentFolder->GetDropTarget(node->RelativePIDL.get());
    return GetFolderDropTarget(node->AbsolutePIDL.get());
  }
  void Highlight(TShellTreeNode* node) override { tree_->SetDropHighlight(node); }
  void Dropped() override { tree_->viewport()->update(); }

  TShellExplorerTreeView* tree_;
};

// ---- the model --------------------------------------------------------------

ShellTreeModel::ShellTreeModel(TShellExplorerTreeView* tree) : QStandardItemModel(tree), tree_(tree) {}

// Lets an unread node pass for a parent, so that the view draws a button and sends `expanded`,
// whose handler then reads the children. The type is tested before a node field is read; for an
// invalid index or another kind of item the base class answers.
bool ShellTreeModel::hasChildren(const QModelIndex& parent) const {
  auto* node = static_cast<TShellTreeNode*>(itemFromIndex(parent));
  if (node && node->type() == QStandardItem::UserType + 1 && node->HasChildren) return true;
  return QStandardItemModel::hasChildren(parent);
}

QVariant ShellTreeModel::data(const QModelIndex& index, int role) const {
  auto* node = static_cast<TShellTreeNode*>(itemFromIndex(index));
  if (!node || node->type() != QStandardItem::UserType + 1) return QStandardItemModel::data(index, role);
  switch (role) {
    case Qt::DecorationRole: {
      // Icons are looked up when the view first asks for them, not when the node is made, so
      // filling a large folder costs no icon lookups.
      int closed = tree_->NodeImage(node, false);
      int open = tree_->NodeImage(node, true);
      QIcon icon = IconAt(closed);
      // The open icon is added as the pixmap for the selected state, and only when it differs from
      // the closed one and can be loaded; otherwise the closed icon serves both states.
      if (open != closed && !IconAt(open).isNull()) {
        icon.addPixmap(IconAt(open).pixmap(16, 16), QIcon::Selected);
      }
      return icon;
    }
    case Qt::ForegroundRole:
      // The cut colour is tested first, so a compressed item that has been cut shows as cut.
      if (node == tree_->CutNodeShown()) return tree_->palette().color(QPalette::Disabled, QPalette::Text);
      if (node->Compressed) return tree_->CompressedColor();
      return {};
    case Qt::BackgroundRole:
      if (node == tree_->drop_highlight_) return tree_->palette().color(QPalette::Highlight).lighter(160);
      return {};
    case Qt::ToolTipRole:
      if (!tree_->InfoTips() || !node->ParentFolder || !node->RelativePIDL) return {};
      return QString::fromStdString(node->ParentFolder->GetInfoTip(node->RelativePIDL.get()));
    default:
      return QStandardItemModel::data(index, role);
  }
}

// The in-place editor commits here. RenameNode renames the item itself and sets the caption, so
// the base class is not called; on false the old caption stays.
bool ShellTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  auto* node = static_cast<TShellTreeNode*>(itemFromIndex(index));
  if (role == Qt::EditRole && node && node->type() == QStandardItem::UserType + 1) {
    return tree_->RenameNode(node, value.toString().toStdString());
  }
  return QStandardItemModel::setData(index, value, role);
}

// ---- the tree ---------------------------------------------------------------

TShellExplorerTreeView::TShellExplorerTreeView(QWidget* parent)
    : TShellCustomTreeView(parent),
      model_(new ShellTreeModel(this)),
      notifier_(new TShellFileNotifier(this)),
      watcher_(new TShellThreadFileNotifier(this)) {
  setModel(model_);
  setHeaderHidden(true);
  setRootIsDecorated(false);  // the root node has no button of its own
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setSortingEnabled(false);
  compressed_color_ = palette().color(QPalette::WindowText);
  notifier_->ConcatenateEvents = true;
  notifier_->OnNotify = [this](std::uint32_t kinds, PCItemIDList a, PCItemIDList b) {
    try {
      FileChange(kinds, a, b);
    } catch (const std::exception&) {
      // A change to an item that went meanwhile: the next report puts it right.
    }
  };
  // The watcher reports paths while nodes are found by id list, so both handlers convert first. A
  // folder that is not in the tree gives a null node, which DeleteNodeAndKeepSelection ignores.
  watcher_->OnChange = [this](std::uint32_t filters, const std::string& folder) { FolderChanged(filters, folder); };
  watcher_->OnFolderGone = [this](std::uint32_t, const std::string& folder) {
    PidlPtr pidl(IDListFromPath(folder));
    DeleteNodeAndKeepSelection(FindNode(pidl.get()));
  };
  // Reading happens after the view has already opened the node. When there is nothing to read, or
  // reading throws, the node is closed again so that it does not stand open without content.
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    auto* node = static_cast<TShellTreeNode*>(model_->itemFromIndex(index));
    if (!node) return;
    bool ok = false;
    try {
      ok = CanExpand(node);
    } catch (const std::exception&) {
    }
    if (!ok) collapse(index);
  });
  // A collapsed node is no longer watched. Changes missed meanwhile are picked up because
  // CanExpand refreshes a node that already has children.
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
    WatchNode(static_cast<TShellTreeNode*>(model_->itemFromIndex(index)), false);
  });
  // A mouse press makes the node current before it selects it, a key does it
  // the other way round: follow whichever comes last, once per node.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { FollowSelection(); });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { FollowSelection(); });
  // The target is registered on the viewport, not on the widget, because indexAt, and with it
  // NodeAt, expects viewport coordinates.
  ole::RegisterDragDrop(viewport(), std::make_shared<TreeDropTarget>(this));
  SetOptions(0);
  // This has to come after the connections above: the root is filled by the `expanded` handler
  // when InitialLoad expands it.
  InitialLoad();
}

TShellExplorerTreeView::~TShellExplorerTreeView() {
  // The order matters: the list loses its pointer to this tree first, then the watches and the
  // drop target go. The selection signals are cut before the model is cleared, so SelectionChanged
  // does not run on nodes that are being destroyed.
  SetListView(nullptr);
  watcher_->RemoveAllFolders();
  ole::RevokeDragDrop(viewport());
  disconnect(selectionModel(), nullptr, this, nullptr);
  model_->clear();
}

// ---- building ---------------------------------------------------------------

void TShellExplorerTreeView::InitialLoad() {
  ShellFolderPtr desktop = ShellFolder::Desktop();
  PidlPtr root;
  // The root comes from one of three places: a special folder, a ready-made list handed over when
  // the custom path is empty, or the custom path itself. A path that cannot be resolved throws
  // before the old nodes are touched, so they stay on show.
  if (root_folder_ != rCustom) {
    root.reset(SpecialFolderLocation(RootFolderToCSIDL(root_folder_)));
  } else if (custom_root_.empty() && handed_root_) {
    root = std::move(handed_root_);
  } else if (!GetItemIDFromPath(desktop, custom_root_, root)) {
    throw Exception("Could not retrieve PIDL for custom folder");
  }
  handed_root_.reset();
  // Both pointers may name nodes that model_->clear() is about to delete, so they are reset first.
  SetDropHighlight(nullptr);
  cut_node_ = nullptr;
  watcher_->RemoveAllFolders();
  selectionModel()->clearSelection();
  model_->clear();
  if (!root) return;  // a root this system has no place for: an empty tree
  auto* node = new TShellTreeNode;
  node->setText(QString::fromStdString(GetPIDLDisplayName(root.get())));
  // The last item and the bound folder are taken from `root` before it is moved into the node;
  // after the move it is null.
  node->RelativePIDL.reset(ILCloneFirst(ILFindLastID(root.get())));
  node->Folder = root_folder_ == rDesktop ? desktop : ShellFolder::Bind(root.get());
  node->AbsolutePIDL = std::move(root);
  model_->appendRow(node);
  node->InitParentFolder();
  // The desktop is left out because it is not an item of a parent folder whose attributes could be
  // asked for.
  if (node->ParentFolder && node->ParentNode() == nullptr && !IsDesktopPIDL(node->AbsolutePIDL.get())) {
    std::uint32_t mask = SFGAO_COMPRESSED | SFGAO_FILESYSTEM;
    node->Compressed = node->ParentFolder->GetAttributesOf({node->RelativePIDL.get()}, mask) &&
                       mask == (SFGAO_COMPRESSED | SFGAO_FILESYSTEM);
  }
  // Set without looking, so that CanExpand accepts the unread root. If the folder turns out to be
  // empty, FinishChildren takes it back.
  node->HasChildren = true;
  if (!root_alias_.empty()) node->setText(QString::fromStdString(root_alias_));
  // This sends `expanded`, and the handler connected in the constructor reads the first level
  // through CanExpand.
  expand(model_->indexFromItem(node));
}

// The first expansion reads the folder. Later ones compare, which keeps the child nodes and their
// own subtrees. An exception from either is left to the `expanded` handler, which closes the node.
bool TShellExplorerTreeView::CanExpand(TShellTreeNode* node) {
  if (!node->HasChildren && node->rowCount() == 0) return false;
  if (node->rowCount() > 0) RefreshNode(node);
  else PopulateNode(node);
  WatchNode(node, true);
  return true;
}

// Takes ownership of `relative`, so callers pass a released pointer. The child is appended
// unsorted; callers run FinishChildren once after the last one instead of sorting for each item.
TShellTreeNode* TShellExplorerTreeView::NewChild(TShellTreeNode* parent, PCItemIDList relative) {
  const ShellFolderPtr& folder = parent->GetFolder();
  auto* child = new TShellTreeNode;
  child->RelativePIDL.reset(const_cast<PItemIDList>(relative));
  child->AbsolutePIDL.reset(ILCombine(parent->AbsolutePIDL.get(), relative));
  child->ParentFolder = folder;
  child->setText(QString::fromStdString(folder->GetDisplayNameOf(relative, SHGDN_NORMAL)));
  // The mask works both ways: it goes in as the attributes asked for and comes back as those the
  // item has. If the query fails it is set to 0, so the item counts as plain.
  std::uint32_t mask = kNodeAttributes;
  if (!folder->GetAttributesOf({relative}, mask)) mask = 0;
  // There is room for one overlay, and the link mark wins over the share mark.
  if (mask & SFGAO_LINK) child->OverlayIndex = 1;
  else if (mask & SFGAO_SHARE) child->OverlayIndex = 0;
  child->Compressed = mask & SFGAO_COMPRESSED;
  child->IsFolder = SortsAsFolder(folder, relative);
  // Only folders get a button: with files listed, any folder may hold some.
  bool with_files = folder_types_ & (1u << ftNonFolders);
  child->HasChildren = (mask & SFGAO_HASSUBFOLDER) || (with_files && (mask & SFGAO_FOLDER));
  parent->appendRow(child);
  return child;
}

void TShellExplorerTreeView::PopulateNode(TShellTreeNode* node) {
  std::vector<PidlPtr> items;
  const ShellFolderPtr& folder = node->GetFolder();
  // A failed read returns before FinishChildren, so HasChildren stays set and a later expansion
  // tries again.
  if (!folder->EnumObjects(EnumFlagsOf(folder_types_), items)) return;
  CursorGuard cursor;
  bool system = folder_types_ & (1u << ftIncludeSystem);
  for (PidlPtr& item : items) {
    // Without system items, those that have no file-system path are skipped.
    if (!system && !folder->ItemPath(item.get())) continue;
    NewChild(node, item.release());
  }
  FinishChildren(node);
}

void TShellExplorerTreeView::SortChildren(TShellTreeNode* node) { node->SortChildNodes(); }

void TShellExplorerTreeView::FinishChildren(TShellTreeNode* node) {
  // Clearing HasChildren makes the model stop reporting children, so the button of an empty folder
  // goes away.
  if (node->rowCount() == 0) node->HasChildren = false;
  else SortChildren(node);
  scheduleDelayedItemsLayout();  // the expand button may have gone
}

// Compares the node with its folder rather than rebuilding it, so that unchanged children keep
// their expansion, selection and subtrees. A null node stands for the selected one, so callers for
// whom "not found" must mean "do nothing" have to test for null first.
void TShellExplorerTreeView::RefreshNode(TShellTreeNode* node) {
  if (!node) node = Selected();
  // Deleting a child below can move the selection and so run OnChange. The flag turns away a
  // nested refresh that would alter the rows while they are being compared.
  if (!node || refreshing_) return;
  ShellFolderPtr folder;
  try {
    folder = node->GetFolder();
  } catch (const std::exception&) {
    return;
  }
  std::vector<PidlPtr> items;
  if (!folder->EnumObjects(EnumFlagsOf(folder_types_), items)) return;  // left as it is
  refreshing_ = true;
  CursorGuard cursor;
  bool system = folder_types_ & (1u << ftIncludeSystem);
  std::vector<PidlPtr> fresh;
  for (PidlPtr& item : items) {
    if (system || folder->ItemPath(item.get())) fresh.push_back(std::move(item));
  }
  // Rows are visited from the last to the first, so a removal does not shift those still to come.
  // With children a, b, c and a folder now holding a, c, d: c is matched, b is deleted, a is
  // matched, and d is left in `fresh` to be added.
  for (int row = node->rowCount() - 1; row >= 0; --row) {
    TShellTreeNode* child = node->ChildNode(row);
    auto found = std::find_if(fresh.begin(), fresh.end(), [&](const PidlPtr& item) {
      return child && ILIsSameBytes(item.get(), child->RelativePIDL.get());
    });
    // A matched item is taken out of `fresh`, so whatever remains after the loop is new. An item
    // whose bytes changed finds no match: its node is deleted with its subtree and a new one is
    // made.
    if (found != fresh.end()) fresh.erase(found);
    else DeleteNodeAndKeepSelection(child);
  }
  for (PidlPtr& item : fresh) NewChild(node, item.release());
  FinishChildren(node);
  refreshing_ = false;
  // The list showing this folder catches up too.
  if (list_view_ && node == Selected() && list_view_->CurrentPIDL() &&
      ILIsEqual(list_view_->CurrentPIDL(), node->AbsolutePIDL.get())) {
    list_view_->SyncWithFolder();
  }
}

// ---- finding nodes ----------------------------------------------------------

TShellTreeNode* TShellExplorerTreeView::FirstNode() const {
  QStandardItem* item = model_->item(0);
  return item ? static_cast<TShellTreeNode*>(item) : nullptr;
}

// The current node counts only if it is selected too. Between the two signals of a mouse press the
// new node is current but not selected yet, and this gives null.
TShellTreeNode* TShellExplorerTreeView::Selected() const {
  QModelIndex index = currentIndex();
  if (!index.isValid() || !selectionModel()->isSelected(index)) return nullptr;
  return static_cast<TShellTreeNode*>(model_->itemFromIndex(index.siblingAtColumn(0)));
}

void TShellExplorerTreeView::SetSelected(TShellTreeNode* node) {
  // Clearing the selection alone would leave the old index current, so both are reset. In the
  // other case setCurrentIndex also selects the node, as the view is in single selection mode.
  if (!node) {
    selectionModel()->clearSelection();
    setCurrentIndex(QModelIndex());
    return;
  }
  setCurrentIndex(model_->indexFromItem(node));
}

TShellTreeNode* TShellExplorerTreeView::NodeAt(QPoint viewport_point) const {
  QModelIndex index = indexAt(viewport_point);
  return index.isValid() ? static_cast<TShellTreeNode*>(model_->itemFromIndex(index)) : nullptr;
}

bool TShellExplorerTreeView::IsExpanded(TShellTreeNode* node) const {
  return node && isExpanded(model_->indexFromItem(node));
}

void TShellExplorerTreeView::Expand(TShellTreeNode* node) {
  if (node) expand(model_->indexFromItem(node));
}

// Searches only nodes that have been read and reads none itself, so null can also mean that the
// item lies below an unread node. Rows are pushed last first, so nodes are visited from top to
// bottom as in the tree.
TShellTreeNode* TShellExplorerTreeView::FindNode(PCItemIDList pidl) const {
  if (!pidl) return nullptr;
  std::vector<QStandardItem*> stack;
  for (int row = model_->rowCount() - 1; row >= 0; --row) stack.push_back(model_->item(row));
  while (!stack.empty()) {
    auto* node = static_cast<TShellTreeNode*>(stack.back());
    stack.pop_back();
    if (ILIsEqual(node->AbsolutePIDL.get(), pidl)) return node;
    for (int row = node->rowCount() - 1; row >= 0; --row) stack.push_back(node->child(row));
  }
  return nullptr;
}

// Unlike FindNode, this reads unread folders on the way down. With `create` it also makes the
// nodes that are missing below the deepest ancestor found; it does not check that these items
// exist.
TShellTreeNode* TShellExplorerTreeView::GetNodeFromPIDL(PCItemIDList pidl, bool create) {
  TShellTreeNode* first = FirstNode();
  if (!first || !pidl) return nullptr;
  if (ILIsEqual(first->AbsolutePIDL.get(), pidl)) return first;
  TShellTreeNode* ancestor = nullptr;
  if (ILIsParent(first->AbsolutePIDL.get(), pidl, false)) {
    ancestor = first;
    if (first->rowCount() == 0) PopulateNode(first);
  }
  // The root's children are tried even when the root itself is no ancestor of the item, since one
  // of them may be.
  TShellTreeNode* node = first->ChildNode(0);
  while (node) {
    PCItemIDList mine = node->AbsolutePIDL.get();
    if (ILIsEqual(mine, pidl)) return node;
    // Once an ancestor is found the search goes down into it and does not come back up: at the end
    // of a level the loop stops, and `ancestor` holds the deepest match.
    if (ILIsParent(mine, pidl, false)) {
      ancestor = node;
      if (node->rowCount() == 0) {
        try {
          PopulateNode(node);
        } catch (const std::exception&) {
        }
      }
      node = node->ChildNode(0);
      continue;
    }
    TShellTreeNode* up = node->ParentNode();
    node = up ? up->ChildNode(node->row() + 1) : nullptr;
  }
  if (!create || !ancestor) return nullptr;
  // The missing nodes below the deepest listed ancestor, one per item. An
  // ancestor reached through another branch (Home rather than the volume)
  // does not share the list's leading items, so paths decide where both have
  // one.
  std::string from = PIDLToString(ancestor->AbsolutePIDL.get());
  // From "/srv/data" to "/srv/data/a/b" the remainder is "/a/b", which gives the steps "a" and
  // "b". From "/" to "/usr/lib" it is "usr/lib", without a leading slash, which SplitNames accepts
  // as well.
  std::string to = PIDLToString(pidl);
  std::vector<PidlPtr> steps;
  if (!from.empty() && !to.empty() && to.size() > from.size()) {
    for (const std::string& name : SplitNames(to.substr(from.size()))) steps.emplace_back(MakeEntryItem(name));
  } else {
    PCItemIDList rest = pidl;
    // Without usable paths the lists are compared by length: with two items in the ancestor and
    // four in the target, two are skipped and the last two become steps.
    for (size_t skip = ILItemCount(ancestor->AbsolutePIDL.get()); skip > 0 && rest; --skip) rest = ILGetNext(rest);
    for (; rest && !ILIsEmpty(rest); rest = ILGetNext(rest)) steps.emplace_back(ILCloneFirst(rest));
  }
  TShellTreeNode* last = ancestor;
  for (const PidlPtr& step : steps) {
    PidlPtr absolute(ILCombine(last->AbsolutePIDL.get(), step.get()));
    // Each new node is the parent of the next, so the absolute list grows by one item per step.
    last = AddNewNode(last, absolute.get());
    if (!last) return nullptr;
  }
  // With no steps nothing was added, and returning the ancestor would pass it off as the item
  // asked for.
  return last == ancestor ? nullptr : last;
}

// Adds one item without reading the parent's folder. Unlike NewChild it copies the list, which
// stays the caller's, and sorts at once.
TShellTreeNode* TShellExplorerTreeView::AddNewNode(TShellTreeNode* parent, PCItemIDList absolute) {
  if (!parent || !absolute) return nullptr;
  auto* node = new TShellTreeNode;
  node->setText(QString::fromStdString(GetPIDLDisplayName(absolute)));
  node->Folder = ShellFolder::Bind(absolute);
  node->RelativePIDL.reset(ILCloneFirst(ILFindLastID(absolute)));
  node->AbsolutePIDL.reset(ILClone(absolute));
  // If the parent's folder cannot be had, ParentFolder stays null. The node is still shown, but
  // deleting, renaming and the context menu are refused for it.
  try {
    node->ParentFolder = parent->GetFolder();
  } catch (const std::exception&) {
  }
  if (node->ParentFolder) {
    std::uint32_t mask = kNodeAttributes;
    if (!node->ParentFolder->GetAttributesOf({node->RelativePIDL.get()}, mask)) mask = 0;
    if (mask & SFGAO_LINK) node->OverlayIndex = 1;
    else if (mask & SFGAO_SHARE) node->OverlayIndex = 0;
    node->Compressed = mask & SFGAO_COMPRESSED;
    node->IsFolder = SortsAsFolder(node->ParentFolder, node->RelativePIDL.get());
  }
  node->HasChildren = node->Folder != nullptr;  // read when first expanded
  parent->HasChildren = true;
  parent->appendRow(node);
  SortChildren(parent);
  return node;
}

// ---- the windows' operations --------------------------------------------------

std::string TShellExplorerTreeView::GetSelectedPath() const {
  TShellTreeNode* node = Selected();
  return node ? PIDLToString(node->AbsolutePIDL.get()) : std::string();
}

void TShellExplorerTreeView::SelectPath(const std::string& path) {
  TShellTreeNode* first = FirstNode();
  if (!first || path.empty()) return;
  ShellFolderPtr folder;
  try {
    folder = first->GetFolder();
  } catch (const std::exception&) {
    return;
  }
  PidlPtr pidl;
  if (path.front() == '/') {
    // A full path names the same item whatever the root: its one canonical
    // list, when something is there.
    if (!ShellDirectoryExists(path) && !FileExists(path)) return;
    pidl.reset(IDListFromPath(path));
  } else {
    // A name relative to the root's folder.
    if (!GetItemIDFromPath(folder, path, pidl) || !pidl) return;
    // Below another root the parsed list starts at that root, so the root's own list is put in
    // front; under the desktop it is used as it is.
    if (!IsDesktopPIDL(first->AbsolutePIDL.get())) pidl.reset(ILCombine(first->AbsolutePIDL.get(), pidl.get()));
  }
  TShellTreeNode* node = GetNodeFromPIDL(pidl.get(), false);
  if (!node) node = GetNodeFromPIDL(pidl.get(), true);
  if (!node) return;
  SetSelected(node);
  scrollTo(model_->indexFromItem(node), QAbstractItemView::PositionAtTop);
}

// As in the other checks, a null node stands for the selected one. Deleting needs the item's own
// attribute as well as the option, is refused for drive roots and while a caption is being edited.
bool TShellExplorerTreeView::CanDelete(TShellTreeNode* node) const {
  if (!node) node = Selected();
  return node && node->ParentFolder && !IsDriveRoot(node->AbsolutePIDL.get()) &&
         HasAttributes(SFGAO_CANDELETE, node->ParentFolder, node->RelativePIDL.get()) &&
         HasOption(tvoAllowDelete) && state() != EditingState;
}

// A drive root can be copied without asking for its attributes. The option is not looked at here;
// CopyNode tests it.
bool TShellExplorerTreeView::CanCopy(TShellTreeNode* node) const {
  if (!node) node = Selected();
  return node && (IsDriveRoot(node->AbsolutePIDL.get()) ||
                  HasAttributes(SFGAO_CANCOPY, node->ParentFolder, node->RelativePIDL.get()));
}

bool TShellExplorerTreeView::CanCut(TShellTreeNode* node) const {
  if (!node) node = Selected();
  return node && !IsDriveRoot(node->AbsolutePIDL.get()) &&
         HasAttributes(SFGAO_CANMOVE, node->ParentFolder, node->RelativePIDL.get()) && HasOption(tvoAllowCut) &&
         state() != EditingState;
}

bool TShellExplorerTreeView::CanPaste(TShellTreeNode* node) const {
  if (!node) node = Selected();
  if (!node) return false;
  // The desktop root and drive roots take pastes without the drop-target attribute; other nodes
  // need it.
  bool target = (node == FirstNode() && root_folder_ == rDesktop) || IsDriveRoot(node->AbsolutePIDL.get()) ||
                HasAttributes(SFGAO_DROPTARGET, node->ParentFolder, node->RelativePIDL.get());
  return target && HasOption(tvoAllowPaste) && state() != EditingState;
}

bool TShellExplorerTreeView::CanRename(TShellTreeNode* node) const {
  if (!node) node = Selected();
  if (!node || IsDriveRoot(node->AbsolutePIDL.get())) return false;
  if (!HasAttributes(SFGAO_CANRENAME, node->ParentFolder, node->RelativePIDL.get())) return false;
  // OnEditing is asked last, once the item itself allows a rename, and can still refuse; without a
  // handler the rename is allowed. The tvoAllowRename option is left to the callers.
  return !OnEditing || OnEditing(node);
}

void TShellExplorerTreeView::DoContextCommand(const std::string& verb, TShellCommandStatus status, bool& execute) {
  if (OnContextCommand) OnContextCommand(this, verb, status, execute);
}

bool TShellExplorerTreeView::InvokeNodeVerb(TShellTreeNode* node, const std::string& verb) {
  if (!node || !node->ParentFolder) return false;
  return InvokeShellVerb(GetOwnerWindow(this), verb,
                         [this](const std::string& v, TShellCommandStatus s, bool& e) { DoContextCommand(v, s, e); },
                         {node->RelativePIDL.get()}, node->ParentFolder);
}

// Runs the verb but does not touch the node, which goes when a change report or a refresh finds
// the item missing.
bool TShellExplorerTreeView::DeleteNode(TShellTreeNode* node) {
  if (!node) node = Selected();
  return HasOption(tvoAllowDelete) && CanDelete(node) && InvokeNodeVerb(node, "delete");
}

bool TShellExplorerTreeView::CopyNode(TShellTreeNode* node) {
  if (!node) node = Selected();
  return HasOption(tvoAllowCopy) && CanCopy(node) && InvokeNodeVerb(node, "copy");
}

bool TShellExplorerTreeView::CutNode(TShellTreeNode* node) {
  if (!node) node = Selected();
  if (!HasOption(tvoAllowCut) || !CanCut(node) || !InvokeNodeVerb(node, "cut")) return false;
  // Remembered only after the verb has succeeded, so a refused cut does not grey the node.
  cut_node_ = node;
  viewport()->update();
  return true;
}

bool TShellExplorerTreeView::PasteIntoNode(TShellTreeNode* node) {
  if (!node) node = Selected();
  if (!HasOption(tvoAllowPaste) || !CanPaste(node)) return false;
  if (IsDesktopPIDL(node->AbsolutePIDL.get())) {
    // The desktop takes pastes into its own folder.
    ShellFolderPtr parent;
    PidlPtr item;
    if (!GetTrueDesktopFolderandPIDL(parent, item)) return false;
    return InvokeShellVerb(GetOwnerWindow(this), "paste",
                           [this](const std::string& v, TShellCommandStatus s, bool& e) { DoContextCommand(v, s, e); },
                           {item.get()}, parent);
  }
  return InvokeNodeVerb(node, "paste");
}

bool TShellExplorerTreeView::ShowNodeProperties(TShellTreeNode* node) {
  if (!node) node = Selected();
  if (!node || !node->ParentFolder || IsDesktopPIDL(node->AbsolutePIDL.get())) return false;
  if (!HasAttributes(SFGAO_HASPROPSHEET, node->ParentFolder, node->RelativePIDL.get())) return false;
  return InvokeNodeVerb(node, "properties");
}

// ---- properties ---------------------------------------------------------------

void TShellExplorerTreeView::SetRootFolder(TShellRootFolder root) {
  // There is no test for an unchanged value, so setting the same root again reloads the tree.
  root_folder_ = root;
  InitialLoad();
}

void TShellExplorerTreeView::SetCustomRootDirectory(const std::string& path) {
  if (path == custom_root_) return;
  custom_root_ = path;
  root_folder_ = rCustom;
  InitialLoad();
}

void TShellExplorerTreeView::SetRootAlias(const std::string& alias) {
  root_alias_ = alias;
  TShellTreeNode* first = FirstNode();
  if (first && !alias.empty()) first->setText(QString::fromStdString(alias));
}

void TShellExplorerTreeView::SetFolderTypes(TShellFolderTypes types) {
  if (types == folder_types_) return;
  folder_types_ = types;
  // Painting is held back while several nodes are refreshed. Collapsed nodes that already have
  // children are left alone, since CanExpand refreshes them when they are next opened.
  setUpdatesEnabled(false);
  std::vector<TShellTreeNode*> expanded;
  std::vector<QStandardItem*> stack;
  for (int row = 0; row < model_->rowCount(); ++row) stack.push_back(model_->item(row));
  while (!stack.empty()) {
    auto* node = static_cast<TShellTreeNode*>(stack.back());
    stack.pop_back();
    if (IsExpanded(node)) expanded.push_back(node);
    for (int row = 0; row < node->rowCount(); ++row) stack.push_back(node->child(row));
  }
  // Parents before children: a refresh may remove a child that was listed.
  for (size_t i = 0; i < expanded.size(); ++i) {
    if (FindNode(expanded[i]->AbsolutePIDL.get()) == expanded[i]) RefreshNode(expanded[i]);
  }
  setUpdatesEnabled(true);
}

// Dragging is the one option the view has to be told about; the others are tested when they are
// used.
void TShellExplorerTreeView::SetOptions(TShellETVOptions options) {
  options_ = options;
  setDragEnabled(HasOption(tvoDragDrop));
}

void TShellExplorerTreeView::SetListView(TShellExplorerListView* list) {
  if (list == list_view_) return;
  if (list_view_) {
    list_view_->TreeView = nullptr;
    // Without this, destroying the former list later would clear the pointer to the new one.
    disconnect(list_gone_);
  }
  list_view_ = list;
  if (!list) return;
  list_gone_ = connect(list, &QObject::destroyed, this, [this] { list_view_ = nullptr; });
  list->TreeView = this;
  // A newly linked list shows the selected folder at once instead of waiting for the next change
  // of selection.
  if (TShellTreeNode* node = Selected()) {
    try {
      list->SetFolderandPIDL(node->GetFolder(), node->AbsolutePIDL.get());
    } catch (const std::exception&) {
      list->CloseFolder(true);
    }
  }
}

void TShellExplorerTreeView::SetAutoRefresh(bool on) {
  auto_refresh_ = on;
  notifier_->SetActive(on);
  watcher_->SetActive(on);
}

void TShellExplorerTreeView::SetCheckmarks(bool on) {
  checkmarks_ = on;
  std::vector<QStandardItem*> stack;
  for (int row = 0; row < model_->rowCount(); ++row) stack.push_back(model_->item(row));
  while (!stack.empty()) {
    QStandardItem* node = stack.back();
    stack.pop_back();
    node->setCheckable(on);
    for (int row = 0; row < node->rowCount(); ++row) stack.push_back(node->child(row));
  }
}

void TShellExplorerTreeView::SetCompressedColor(const QColor& colour) {
  compressed_color_ = colour;
  viewport()->update();
}

void TShellExplorerTreeView::SetDropHighlight(TShellTreeNode* node) {
  // A drag reports many moves over the same node, and this spares a repaint for each of them.
  if (node == drop_highlight_) return;
  drop_highlight_ = node;
  viewport()->update();
}

// Both indices are kept on the node, and a negative value means not looked up yet; FileChange and
// RenameNode set them to -1 to force a new lookup. The parent's folder is asked first, then the
// absolute list.
int TShellExplorerTreeView::NodeImage(TShellTreeNode* node, bool open) const {
  if (node->ImageIndex < 0) {
    node->ImageIndex = GetShellIconIndex(node->ParentFolder, node->RelativePIDL.get(), false);
    if (node->ImageIndex < 0) node->ImageIndex = GetPIDLIconIndex(node->AbsolutePIDL.get(), false);
  }
  if (node->SelectedIndex < 0) {
    // Only folders have an open icon of their own. Other items, and folders for which none is
    // found, use the closed icon for both.
    bool folder = node->Folder != nullptr ||
                  HasAttributes(SFGAO_FOLDER, node->ParentFolder, node->RelativePIDL.get());
    if (folder) {
      node->SelectedIndex = GetShellIconIndex(node->ParentFolder, node->RelativePIDL.get(), true);
      if (node->SelectedIndex < 0) node->SelectedIndex = GetPIDLIconIndex(node->AbsolutePIDL.get(), true);
    }
    if (node->SelectedIndex < 0) node->SelectedIndex = node->ImageIndex;
  }
  return open ? node->SelectedIndex : node->ImageIndex;
}

// ---- following changes ----------------------------------------------------------

void TShellExplorerTreeView::DeleteNodeAndKeepSelection(TShellTreeNode* node) {
  if (!node) return;
  QModelIndex index = model_->indexFromItem(node);
  TShellTreeNode* selected = Selected();
  bool was_selected = false;
  // Walks from the selected node up to the root, so this is also true when the selection lies
  // anywhere below the node being deleted.
  for (TShellTreeNode* n = selected; n; n = n->ParentNode()) was_selected |= (n == node);
  if (was_selected) {
    // The selection moves to the row above while the node still exists, so the selection handlers
    // meet no deleted node. Without a row above, nothing is selected.
    QModelIndex above = indexAbove(index);
    SetSelected(above.isValid() ? static_cast<TShellTreeNode*>(model_->itemFromIndex(above)) : nullptr);
  }
  WatchNode(node, false);
  // The cut node goes with the deleted subtree, so its ancestors are searched as well.
  for (const TShellTreeNode* n = cut_node_; n; n = n->ParentNode()) {
    if (n == node) cut_node_ = nullptr;
  }
  drop_highlight_ = nullptr;
  if (TShellTreeNode* parent = node->ParentNode()) {
    parent->removeRow(node->row());
    if (parent->rowCount() == 0) parent->HasChildren = false;
  } else {
    model_->removeRow(node->row());
  }
  // The move above may already have been reported through the signals; this call makes sure that
  // the list and OnChange hear of the selection after the node is gone.
  if (was_selected) SelectionChanged();
}

// One report can carry several kinds as bits, so the blocks below are independent tests, not
// alternatives. Changes to files count only when the tree lists files.
void TShellExplorerTreeView::FileChange(std::uint32_t kinds, PCItemIDList pidl1, PCItemIDList pidl2) {
  auto has = [kinds](int kind) { return (kinds & KindBit(kind)) != 0; };
  bool with_files = folder_types_ & (1u << ftNonFolders);
  if ((has(kKindFolderRenamed) || (has(kKindItemRenamed) && with_files)) && pidl1 && pidl2) {
    PidlPtr old_parent(ILCloneParent(pidl1));
    PidlPtr new_parent(ILCloneParent(pidl2));
    // Different parents mean a move: for /a/x to /b/x the node under /a goes and /b is read again.
    // From /a/x to /a/y a refresh of /a replaces the old node with a new one.
    if (!ILIsEqual(old_parent.get(), new_parent.get())) {
      DeleteNodeAndKeepSelection(FindNode(pidl1));
      RefreshNode(FindNode(new_parent.get()));
    } else if (TShellTreeNode* parent = FindNode(old_parent.get())) {
      RefreshNode(parent);
    }
  }
  if (has(kKindDriveRemoved) || has(kKindFolderRemoved) || (has(kKindItemDeleted) && with_files)) {
    DeleteNodeAndKeepSelection(FindNode(pidl1));
  }
  if ((has(kKindItemCreated) && with_files) || has(kKindFolderCreated) || has(kKindDriveAddedShell) ||
      has(kKindDriveAdded)) {
    PidlPtr parent_pidl(ILCloneParent(pidl1));
    TShellTreeNode* parent = FindNode(parent_pidl.get());
    // The item may already be listed, for example after a refresh, and must not appear twice.
    if (pidl1 && !FindNode(pidl1) && parent) {
      // An open parent gets the node now. A closed one without rows only gets a button, and its
      // folder is read when it is opened; a closed one with rows needs nothing, because opening it
      // refreshes it.
      if (IsExpanded(parent)) {
        AddNewNode(parent, pidl1);
      } else if (parent->rowCount() == 0) {
        parent->HasChildren = true;
        scheduleDelayedItemsLayout();
      }
    }
  }
  for (int kind : {kKindMediaRemoved, kKindMediaInserted}) {
    if (!has(kind)) continue;
    TShellTreeNode* node = FindNode(pidl1);
    if (node && IsDriveRoot(node->AbsolutePIDL.get())) {
      FlushCache();
      // -1 makes NodeImage look the icons up again, which would give the old ones if the cache had
      // not been flushed first.
      node->ImageIndex = node->SelectedIndex = -1;
      node->setText(QString::fromStdString(GetPIDLDisplayName(node->AbsolutePIDL.get())));
    }
  }
  constexpr int kKindFreeSpace = 18;
  for (int kind : {kKindFreeSpace, kKindFolderUpdated}) {
    if (!has(kind)) continue;
    TShellTreeNode* node = FindNode(pidl1);
    if (node && isValidPIDL(node->AbsolutePIDL.get())) RefreshNode(node);
  }
}

void TShellExplorerTreeView::FolderChanged(std::uint32_t filters, const std::string& folder) {
  bool with_files = folder_types_ & (1u << ftNonFolders);
  // A change of file names matters only when the tree lists files; with folders alone it is
  // dropped here, before the search for a node.
  if (!(filters & (kWatchFolderNames | (with_files ? kWatchFileNames : 0u)))) return;
  PidlPtr pidl(IDListFromPath(folder));
  // The test for null is needed: RefreshNode would take null as the selected node and refresh the
  // wrong folder.
  if (TShellTreeNode* node = FindNode(pidl.get())) RefreshNode(node);
}

void TShellExplorerTreeView::WatchNode(TShellTreeNode* node, bool on) {
  if (!node) return;
  std::string path = PIDLToString(node->AbsolutePIDL.get());
  // An item without a path cannot be watched.
  if (path.empty()) return;
  // Adding depends on auto_refresh_ but removing does not, so a folder watched earlier is still
  // released after refreshing has been switched off.
  if (on && auto_refresh_) watcher_->AddFolder(path);
  else if (!on) watcher_->RemoveFolder(path);
}

void TShellExplorerTreeView::FollowSelection() {
  QModelIndex current = currentIndex();
  // Current but not yet selected: the selection is on its way.
  if (current.isValid() && !selectionModel()->isSelected(current)) return;
  TShellTreeNode* node = Selected();
  // A followed node that was deleted leaves an invalid index behind, which
  // is not the same as having followed no node.
  bool same = node ? followed_any_ && QModelIndex(followed_) == model_->indexFromItem(node) : !followed_any_;
  // A persistent index follows its node when rows are inserted or removed above it, so such a
  // shift is not taken for a new selection.
  if (!same) SelectionChanged();
}

void TShellExplorerTreeView::SelectionChanged() {
  TShellTreeNode* node = Selected();
  // The followed node is recorded before the list and OnChange are called, so a selection signal
  // raised by them for the same node is not reported twice.
  followed_any_ = node != nullptr;
  followed_ = node ? QPersistentModelIndex(model_->indexFromItem(node)) : QPersistentModelIndex();
  if (list_view_) {
    if (!node) {
      list_view_->CloseFolder(true);
    } else {
      try {
        list_view_->SetFolderandPIDL(node->GetFolder(), node->AbsolutePIDL.get());
      } catch (const std::exception&) {
        list_view_->CloseFolder(true);  // a file node shows no list
      }
    }
  }
  // Called after the list has been switched, with null when nothing is selected.
  if (OnChange) OnChange(node);
}

// ---- editing, menus, keys, dragging ---------------------------------------------

bool TShellExplorerTreeView::RenameNode(TShellTreeNode* node, const std::string& new_name) {
  if (!node || !HasOption(tvoAllowRename) || !node->ParentFolder) return false;
  // An unchanged caption ends the edit without touching the item.
  if (QString::fromStdString(new_name) == node->text()) return false;
  TShellTreeNode* parent = node->ParentNode();
  PidlPtr renamed;
  std::string error;
  renaming_ = true;
  bool ok = node->ParentFolder->SetNameOf(node->RelativePIDL.get(), new_name, &renamed, &error);
  renaming_ = false;
  if (!ok) {
    MessageDlg(error.empty() ? "The item could not be renamed." : error, mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  // WatchNode derives the path from AbsolutePIDL, so the old watch must be removed before that
  // list is replaced.
  WatchNode(node, false);
  // The order matters: the new absolute list is built from the new relative one, and the folder is
  // bound from the absolute list.
  node->RelativePIDL = std::move(renamed);
  node->AbsolutePIDL.reset(
      ILCombine(parent ? parent->AbsolutePIDL.get() : nullptr, node->RelativePIDL.get()));
  node->Folder = ShellFolder::Bind(node->AbsolutePIDL.get());
  node->setText(QString::fromStdString(node->ParentFolder->GetDisplayNameOf(node->RelativePIDL.get(),
                                                                             SHGDN_NORMAL)));
  // The new name may call for another icon, so both are looked up again.
  node->ImageIndex = node->SelectedIndex = -1;
  // The children's lists named the old path: they are read again on expand.
  if (node->rowCount() > 0) {
    collapse(model_->indexFromItem(node));
    node->DeleteChildren();
    node->HasChildren = true;
  }
  if (parent) SortChildren(parent);
  // The node is the same, so no selection signal comes; the list is told directly because it still
  // shows the folder under its old name.
  if (node == Selected()) SelectionChanged();
  return true;
}

bool TShellExplorerTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // Qt passes AllEditTriggers when edit(index) is called from code. The view also calls this for
  // events that start no edit, and testing the trigger first keeps OnEditing from being asked for
  // those.
  bool starts = trigger == AllEditTriggers || (editTriggers() & trigger);
  if (index.isValid() && starts) {
    auto* node = static_cast<TShellTreeNode*>(model_->itemFromIndex(index));
    if (!HasOption(tvoAllowRename) || !CanRename(node)) return false;
  }
  return TShellCustomTreeView::edit(index, trigger, event);
}

void TShellExplorerTreeView::contextMenuEvent(QContextMenuEvent* event) {
  TShellTreeNode* node = NodeAt(event->pos());
  if (!HasOption(tvoContextMenu) || !node || !node->ParentFolder) {
    TShellCustomTreeView::contextMenuEvent(event);
    return;
  }
  // The menu belongs to the node under the pointer, which need not be the selected one, so it is
  // marked while the menu is open.
  SetDropHighlight(node);
  std::function<void()> rename;
  // `rename` stays empty unless the node is selected and may be renamed; it then opens the
  // in-place editor.
  if (node == Selected() && HasOption(tvoAllowRename) && CanRename(node)) {
    rename = [this, node] { edit(model_->indexFromItem(node)); };
  }
  ShowShellContextMenu(this, GetOwnerWindow(this), event->globalPos(),
                       [this](const std::string& v, TShellCommandStatus s, bool& e) { DoContextCommand(v, s, e); },
                       rename, ContextMenu2, {node->RelativePIDL.get()}, node->ParentFolder);
  SetDropHighlight(nullptr);
  event->accept();
}

void TShellExplorerTreeView::keyPressEvent(QKeyEvent* event) {
  bool keypad = event->modifiers() & Qt::KeypadModifier;
  TShellTreeNode* node = Selected();
  if (keypad && node && state() != EditingState && event->key() == Qt::Key_Plus) {
    Expand(node);
    return;
  }
  if (keypad && node && state() != EditingState && event->key() == Qt::Key_Minus) {
    // The node and everything below it close.
    std::vector<QStandardItem*> stack{node};
    while (!stack.empty()) {
      QStandardItem* item = stack.back();
      stack.pop_back();
      // The nodes below are closed as well, so opening this one again shows a single level. Each
      // open node that closes sends `collapsed`, which ends its watch.
      collapse(model_->indexFromItem(item));
      for (int row = 0; row < item->rowCount(); ++row) stack.push_back(item->child(row));
    }
    return;
  }
  TShellCustomTreeView::keyPressEvent(event);
}

void TShellExplorerTreeView::startDrag(Qt::DropActions) { BeginOLEDrag(0); }

std::uint32_t TShellExplorerTreeView::BeginOLEDrag(int button) {
  TShellTreeNode* node = Selected();
  if (!HasOption(tvoDragDrop) || !node || IsDesktopPIDL(node->AbsolutePIDL.get())) return ole::DROPEFFECT_NONE;
  SetDropHighlight(node);
  PidlPtr parent(ILCloneParent(node->AbsolutePIDL.get()));
  auto data = std::make_shared<TShellDataObject>(parent.get(), std::vector<PCItemIDList>{node->RelativePIDL.get()});
  std::uint32_t rights = ole::DROPEFFECT_COPY | ole::DROPEFFECT_MOVE | ole::DROPEFFECT_LINK;
  // The bits for copy, move and link have the same values as drop effects and as item attributes,
  // so one mask serves for both. A result of 5 allows copy and link, and none of the three leaves
  // link alone; if the query fails, all three stay allowed.
  std::uint32_t mask = rights;
  if (node->ParentFolder && node->ParentFolder->GetAttributesOf({node->RelativePIDL.get()}, mask)) {
    rights = (mask & 7) ? (mask & 7) : ole::DROPEFFECT_LINK;
  }
  auto source = std::make_shared<TShellDropSource>(button);
  ole::DragPicture picture;
  QRect rect = visualRect(model_->indexFromItem(node));
  if (rect.isValid()) {
    picture.picture = viewport()->grab(rect);
    // The hot spot is relative to the picture: a row of 200 by 20 pixels is held at (50, 10).
    picture.hot_spot = QPoint(rect.width() / 4, rect.height() / 2);
  }
  if (OnStartOLEDrag) OnStartOLEDrag();
  std::uint32_t effect = ole::DROPEFFECT_NONE;
  // Returns when the drag is over, with the effect taken in `effect`, so the end handler and the
  // clearing of the highlight come after it.
  ole::DoDragDrop(data, source, rights, effect, this, picture);
  if (OnEndOLEDrag) OnEndOLEDrag();
  SetDropHighlight(nullptr);
  return effect;
}

}  // namespace quarno
