#include "shell/shell_tree_node.hpp"

#include <cstring>

#include "platform/base/exceptions.hpp"

namespace quarno {

namespace {

// The node whose children SortChildNodes is ordering. QStandardItem sorts a
// whole subtree; the levels below it were ordered when they were read and
// re-sorting them would look at every item on disk again, where a folder
// that has gone since (its node not yet removed) sorts as no folder, at the
// end, and takes the selection's "node above" with it.
const QStandardItem* sorting_parent = nullptr;

}  // namespace

const ShellFolderPtr& TShellTreeNode::GetFolder() {
  if (!Folder) {
    if (IsDesktopPIDL(AbsolutePIDL.get())) Folder = ShellFolder::Desktop();
    else if (ParentFolder && RelativePIDL) Folder = ParentFolder->BindToObject(RelativePIDL.get());
    if (!Folder) throw Exception("Invalid Folder");
  }
  return Folder;
}

void TShellTreeNode::InitParentFolder() {
  if (TShellTreeNode* parent = ParentNode()) {
    ParentFolder = parent->GetFolder();
    return;
  }
  if (IsDesktopPIDL(AbsolutePIDL.get())) {
    ParentFolder = ShellFolder::Desktop();
    return;
  }
  PidlPtr parent(ILCloneParent(AbsolutePIDL.get()));
  ParentFolder = ILIsEmpty(parent.get()) ? ShellFolder::Desktop() : ShellFolder::Bind(parent.get());
}

TShellTreeNode* TShellTreeNode::ParentNode() const {
  QStandardItem* up = parent();
  return up && up->type() == type() ? static_cast<TShellTreeNode*>(up) : nullptr;
}

TShellTreeNode* TShellTreeNode::ChildNode(int row) const {
  QStandardItem* item = child(row);
  return item && item->type() == type() ? static_cast<TShellTreeNode*>(item) : nullptr;
}

bool TShellTreeNode::operator<(const QStandardItem& other) const {
  if (sorting_parent && parent() != sorting_parent) return row() < other.row();  // keeps the order it has
  if (other.type() != type()) return QStandardItem::operator<(other);
  return CompareTreeNodes(this, static_cast<const TShellTreeNode*>(&other)) < 0;
}

void TShellTreeNode::DeleteChildren() {
  if (rowCount() > 0) removeRows(0, rowCount());
}

void TShellTreeNode::SortChildNodes() {
  const QStandardItem* outer = sorting_parent;
  sorting_parent = this;
  sortChildren(0);
  sorting_parent = outer;
}

int CompareTreeNodes(const TShellTreeNode* a, const TShellTreeNode* b) {
  if (!a || !b || a == b) return 0;
  int by_text = std::strcmp(a->text().toUtf8().constData(), b->text().toUtf8().constData());
  by_text = by_text < 0 ? -1 : by_text > 0 ? 1 : 0;
  if (a->RelativePIDL && b->RelativePIDL && a->ParentFolder) {
    if (a->IsFolder != b->IsFolder) return a->IsFolder ? -1 : 1;
    int order = CompareItemNames(a->RelativePIDL.get(), b->RelativePIDL.get());
    order = order < 0 ? -1 : order > 0 ? 1 : 0;
    return order != 0 ? order : by_text;
  }
  return by_text;
}

}  // namespace quarno
