// One node of the explorer tree: a shell item with the folder that holds it,
// its own folder (bound when first needed) and its identifiers relative to
// that folder and from the desktop.
#pragma once

#include <QStandardItem>

#include "platform/shellns/item_id_list.hpp"
#include "shell/shell_utils.hpp"

namespace quarno {

class TShellTreeNode : public QStandardItem {
 public:
  TShellTreeNode() = default;
  int type() const override { return QStandardItem::UserType + 1; }
  // Sibling order (CompareTreeNodes), for sorting a node's children.
  bool operator<(const QStandardItem& other) const override;

  bool Compressed = false;
  ShellFolderPtr ParentFolder;
  ShellFolderPtr Folder;
  PidlPtr RelativePIDL;
  PidlPtr AbsolutePIDL;
  int ImageIndex = -1;
  int SelectedIndex = -1;
  int OverlayIndex = -1;  // -1 none, 0 shared, 1 link
  // The node shows an expand button before its children are read.
  bool HasChildren = false;
  // The item was a folder when the node was made. Sibling order goes by
  // this: asked again, a folder that has just gone would be no folder and
  // move to the end before its node is removed.
  bool IsFolder = false;

  // The item's own folder, bound on first use; raises "Invalid Folder" when
  // the item is no folder.
  const ShellFolderPtr& GetFolder();
  // The folder that holds the item: the parent node's folder, or for a top
  // node the folder of its list without the last item (the desktop for the
  // desktop itself and for items directly below it).
  void InitParentFolder();

  TShellTreeNode* ParentNode() const;
  TShellTreeNode* ChildNode(int row) const;
  int ChildCount() const { return rowCount(); }
  // Removes every child node.
  void DeleteChildren();
  // Puts this node's own children in sibling order; the levels below keep
  // theirs.
  void SortChildNodes();
};

// Sibling order: folders first (as the nodes were made), then the item
// names as the holding folder orders them, the texts breaking ties (and
// deciding alone when the identifiers are missing). Null equals null.
int CompareTreeNodes(const TShellTreeNode* a, const TShellTreeNode* b);

}  // namespace quarno
