// The folder tree of the shell namespace. A root node for the chosen root
// folder (the desktop by default) whose children are read when a node is
// first expanded. It follows changes (our own operations through the change
// bus, other programs' through watches on the expanded folders), offers the
// shell's context menu and verbs on nodes, renames by label editing, drags
// nodes out, takes drops onto nodes through the folders' own drop targets,
// and makes a linked list view show the selected folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QColor>
#include <QPersistentModelIndex>
#include <QStandardItemModel>

#include "shell/shell_custom_tree_view.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "shell/shell_file_notifier.hpp"
#include "shell/shell_pidl_manager.hpp"
#include "shell/shell_tree_node.hpp"
#include "shell/shell_verbs.hpp"

namespace quarno {

class ItemContextMenu;
class TShellExplorerTreeView;

// The nodes as the view reads them: an expand button before the children are
// read, icons fetched when first shown, compressed items in their colour, and
// label edits handed to the tree.
class ShellTreeModel : public QStandardItemModel {
  Q_OBJECT

 public:
  explicit ShellTreeModel(TShellExplorerTreeView* tree);
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  TShellExplorerTreeView* tree_;
};

class TShellExplorerTreeView : public TShellCustomTreeView {
  Q_OBJECT

 public:
  explicit TShellExplorerTreeView(QWidget* parent = nullptr);
  ~TShellExplorerTreeView() override;

  // ---- what the windows call ----
  // The path of the selected node; "" with no selection or no path.
  std::string GetSelectedPath() const;
  // Selects the node of a path (building the missing nodes) and scrolls it
  // to the top; a path that does not parse leaves the selection.
  void SelectPath(const std::string& path);
  // Reads the node's children again, keeping the ones still there.
  void RefreshNode(TShellTreeNode* node);
  bool CanDelete(TShellTreeNode* node) const;
  bool CanCopy(TShellTreeNode* node) const;
  bool CanCut(TShellTreeNode* node) const;
  bool CanPaste(TShellTreeNode* node) const;
  bool CanRename(TShellTreeNode* node) const;
  bool DeleteNode(TShellTreeNode* node);
  bool CopyNode(TShellTreeNode* node);
  bool CutNode(TShellTreeNode* node);
  bool PasteIntoNode(TShellTreeNode* node);
  bool ShowNodeProperties(TShellTreeNode* node);
  // The node of an absolute list; with `create`, the nodes missing below
  // its deepest listed ancestor are added. Null when none.
  TShellTreeNode* GetNodeFromPIDL(PCItemIDList pidl, bool create);
  TShellTreeNode* AddNewNode(TShellTreeNode* parent, PCItemIDList absolute);

  // ---- nodes ----
  TShellTreeNode* Selected() const;
  void SetSelected(TShellTreeNode* node);
  TShellTreeNode* FirstNode() const;
  TShellTreeNode* NodeAt(QPoint viewport_point) const;
  bool IsExpanded(TShellTreeNode* node) const;
  void Expand(TShellTreeNode* node);
  // Rebuilds the tree from its root.
  void InitialLoad();
  ShellTreeModel* Model() const { return model_; }
  // A node shown as cut (after CutNode).
  const TShellTreeNode* CutNodeShown() const { return cut_node_; }

  // ---- properties ----
  TShellRootFolder RootFolder() const { return root_folder_; }
  void SetRootFolder(TShellRootFolder root);
  const std::string& CustomRootDirectory() const { return custom_root_; }
  void SetCustomRootDirectory(const std::string& path);
  // A root for rCustom without a directory; the tree takes it and forgets
  // it once built.
  void SetCustomRootPIDL(PidlPtr pidl) { handed_root_ = std::move(pidl); }
  const std::string& RootAlias() const { return root_alias_; }
  void SetRootAlias(const std::string& alias);
  TShellFolderTypes FolderTypes() const { return folder_types_; }
  void SetFolderTypes(TShellFolderTypes types);
  TShellETVOptions Options() const { return options_; }
  void SetOptions(TShellETVOptions options);
  bool HasOption(TShellETVOption option) const { return options_ & (1u << option); }
  TShellExplorerListView* ListView() const { return list_view_; }
  void SetListView(TShellExplorerListView* list);
  bool AutoRefresh() const { return auto_refresh_; }
  void SetAutoRefresh(bool on);
  bool InfoTips() const { return info_tips_; }
  void SetInfoTips(bool on) { info_tips_ = on; }
  bool Checkmarks() const { return checkmarks_; }
  void SetCheckmarks(bool on);
  QColor CompressedColor() const { return compressed_color_; }
  void SetCompressedColor(const QColor& colour);
  int ChangeDelay = 0;
  // Buttons beside the top nodes (off by default).
  bool ShowRoot() const { return rootIsDecorated(); }
  void SetShowRoot(bool on) { setRootIsDecorated(on); }
  // True while a label is being edited.
  bool IsEditing() const { return state() == EditingState; }
  // No label editing at all.
  bool ReadOnly() const { return editTriggers() == NoEditTriggers; }
  void SetReadOnly(bool on) { setEditTriggers(on ? NoEditTriggers : EditKeyPressed | SelectedClicked); }

  TShellContextCommand OnContextCommand;
  std::function<void()> OnStartOLEDrag;
  std::function<void()> OnEndOLEDrag;
  // After the selection changed (and the list view followed).
  std::function<void(TShellTreeNode* node)> OnChange;
  // Asked before a label edit starts; false refuses it.
  std::function<bool(TShellTreeNode* node)> OnEditing;
  void DoContextCommand(const std::string& verb, TShellCommandStatus status, bool& execute);
  ItemContextMenu* ContextMenu2 = nullptr;

  // ---- what the model, the watchers and the tests call ----
  // A label edit: renames the item; false keeps the old label.
  bool RenameNode(TShellTreeNode* node, const std::string& new_name);
  void FileChange(std::uint32_t kinds, PCItemIDList pidl1, PCItemIDList pidl2);
  void FolderChanged(std::uint32_t filters, const std::string& folder);
  TShellFileNotifier* ShellNotifier() const { return notifier_; }
  TShellThreadFileNotifier* FolderWatcher() const { return watcher_; }
  // Drags the selected node out; `button` 0 left, 1 right, 2 middle.
  std::uint32_t BeginOLEDrag(int button = 0);
  // The node's icon, closed or open, read when first asked.
  int NodeImage(TShellTreeNode* node, bool open) const;
  // The node drawn as the target of a drag or of an open menu.
  void SetDropHighlight(TShellTreeNode* node);

 protected:
  void startDrag(Qt::DropActions actions) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  using TShellCustomTreeView::edit;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

 private:
  friend class ShellTreeModel;
  friend class TreeDropTarget;

  // Expands a node the first time: reads its children.
  bool CanExpand(TShellTreeNode* node);
  void PopulateNode(TShellTreeNode* node);
  TShellTreeNode* NewChild(TShellTreeNode* parent, PCItemIDList relative);
  void SortChildren(TShellTreeNode* node);
  void FinishChildren(TShellTreeNode* node);
  bool InvokeNodeVerb(TShellTreeNode* node, const std::string& verb);
  // The first node in tree order whose list equals `pidl`, expanding nothing.
  TShellTreeNode* FindNode(PCItemIDList pidl) const;
  void DeleteNodeAndKeepSelection(TShellTreeNode* node);
  void SelectionChanged();
  // SelectionChanged when the selected node is not the one last followed.
  void FollowSelection();
  void WatchNode(TShellTreeNode* node, bool on);

  ShellTreeModel* model_;
  TShellFileNotifier* notifier_;
  TShellThreadFileNotifier* watcher_;
  TShellRootFolder root_folder_ = rDesktop;
  std::string custom_root_;
  PidlPtr handed_root_;
  std::string root_alias_;
  TShellFolderTypes folder_types_ = SetOf({ftFolders, ftIncludeSystem});
  TShellETVOptions options_ = 0;
  TShellExplorerListView* list_view_ = nullptr;
  QMetaObject::Connection list_gone_;
  bool auto_refresh_ = true;
  bool info_tips_ = false;
  bool checkmarks_ = false;
  QColor compressed_color_;
  bool refreshing_ = false;
  bool renaming_ = false;
  bool loading_ = false;
  const TShellTreeNode* cut_node_ = nullptr;
  TShellTreeNode* drop_highlight_ = nullptr;
  // The node the list and OnChange were last told of.
  QPersistentModelIndex followed_;
  bool followed_any_ = false;
};

}  // namespace quarno
