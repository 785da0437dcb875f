/*
 * Routes the edit commands to whichever pane holds the keyboard focus, the file list or the folder
 * tree. Within a pane, cut, copy and paste go first to an open caption editor and otherwise to the
 * selected items. UpdateEditMenu uses the same focus and editor tests to enable the menu items, so
 * the two must be changed together.
 */
#include "app/edit_commands.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>

#include "app/main_form.hpp"
#include "platform/base/message_box.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "shell/shell_explorer_tree_view.hpp"
#include "shell/shell_tree_node.hpp"

namespace quarno {

namespace {

// The hourglass while an action runs.
struct Hourglass {
  // Qt keeps override cursors on a stack, so each set needs its own restore. Doing that in the
  // destructor covers every early return of the action.
  Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

// Focus often sits on a child, such as a caption's edit box, so descendants count as well as the
// pane itself. With no focused widget the answer is false.
bool HasFocusIn(const QWidget* pane) {
  const QWidget* focus = QApplication::focusWidget();
  return focus && (focus == pane || pane->isAncestorOf(focus));
}

// The edit box of a caption being edited in the pane, if any.
QLineEdit* CaptionEditor(const QWidget* pane) {
  // Any line edit in the application can have the focus; the ancestor test accepts only one that
  // belongs to this pane.
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  return editor && pane->isAncestorOf(editor) ? editor : nullptr;
}

bool ClipboardHoldsFiles() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data && data->hasUrls();
}

// Cut, copy and paste go to the caption's edit box while one is open.
bool SendToEditor(QLineEdit* editor, EditAction action) {
  if (!editor) return false;
  switch (action) {
    case EditAction::kCut: editor->cut(); return true;
    case EditAction::kCopy: editor->copy(); return true;
    case EditAction::kPaste: editor->paste(); return true;
    default: return false;
  }
}

void ListAction(TShellExplorerListView* list, EditAction action) {
  if (SendToEditor(CaptionEditor(list), action)) return;
  // Paste works without a selection, since it needs only the target folder. For the other actions
  // this check also guarantees that rows.front() exists when renaming.
  const std::vector<int> rows = list->SelectedRows();
  if (action != EditAction::kPaste && rows.empty()) {
    ShowMessage("Select some files or directories first!");
    return;
  }
  switch (action) {
    case EditAction::kCut: list->CutToClipboard(); break;
    case EditAction::kCopy: list->CopyToClipboard(); break;
    case EditAction::kPaste: list->PasteFromClipboard(); break;
    case EditAction::kDelete: list->DeleteSelection(); break;
    // Of several selected rows only the first is renamed. The cast selects the base view's
    // edit(index), which opens the caption editor on column 0.
    case EditAction::kRename: static_cast<QAbstractItemView*>(list)->edit(list->model()->index(rows.front(), 0)); break;
  }
}

void TreeAction(TShellExplorerTreeView* tree, EditAction action) {
  if (SendToEditor(CaptionEditor(tree), action)) return;
  TShellTreeNode* node = tree->Selected();
  // Without a node, cut, copy and paste end silently; only delete and rename tell the user what to
  // select.
  if (!node) {
    if (action == EditAction::kDelete || action == EditAction::kRename) ShowMessage("Select a directory first!");
    return;
  }
  switch (action) {
    case EditAction::kCut: tree->CutNode(node); break;
    case EditAction::kCopy: tree->CopyNode(node); break;
    case EditAction::kPaste: tree->PasteIntoNode(node); break;
    case EditAction::kDelete: tree->DeleteNode(node); break;
    case EditAction::kRename: static_cast<QAbstractItemView*>(tree)->edit(node->index()); break;
  }
}

}  // namespace

// If neither pane has the focus, the command does nothing.
void RunEditAction(TMainForm& window, EditAction action) {
  Hourglass hourglass;
  if (HasFocusIn(window.ShellExplorerListView1())) {
    ListAction(window.ShellExplorerListView1(), action);
  } else if (HasFocusIn(window.ShellExplorerTreeView1())) {
    TreeAction(window.ShellExplorerTreeView1(), action);
  }
}

void UpdateEditMenu(TMainForm& window) {
  TShellExplorerListView* list = window.ShellExplorerListView1();
  TShellExplorerTreeView* tree = window.ShellExplorerTreeView1();
  // Gives the list the focus when neither pane has it, so that the menu has a pane to describe. A
  // hidden list is left alone.
  if (!HasFocusIn(list) && !HasFocusIn(tree) && list->isVisible()) list->setFocus();
  const TMainMenu& menu = window.MainMenu();
  // Paste is not a parameter because it depends on the clipboard alone, whatever is selected.
  auto set = [&menu](bool cut, bool copy, bool rename, bool del, bool wipe) {
    menu.Item("CutMenuItem")->setEnabled(cut);
    menu.Item("CopyMenuItem")->setEnabled(copy);
    menu.Item("RenameMenuItem")->setEnabled(rename);
    menu.Item("DeleteMenuItem")->setEnabled(del);
    menu.Item("WipeMenuItem")->setEnabled(wipe);
    menu.Item("PasteMenuItem")->setEnabled(ClipboardHoldsFiles());
  };
  // With the focus in neither pane, set is not called and the items keep their earlier state. In
  // the list, wiping is allowed exactly when deleting is; from the tree it is always disabled.
  if (HasFocusIn(list)) {
    if (CaptionEditor(list)) {
      set(true, true, false, true, false);
    } else if (list->SelectedRows().empty()) {
      set(false, false, false, false, false);
    } else {
      set(list->CanCut(), list->CanCopy(), list->CanRename(), list->CanDelete(), list->CanDelete());
    }
  } else if (HasFocusIn(tree)) {
    TShellTreeNode* node = tree->Selected();
    if (CaptionEditor(tree)) {
      set(true, true, false, true, false);
    } else if (node && !list->SelectedRows().empty()) {
      set(tree->CanCut(node), tree->CanCopy(node), tree->CanRename(node), tree->CanDelete(node), false);
    } else {
      set(false, false, false, false, false);
    }
  }
}

}  // namespace quarno
