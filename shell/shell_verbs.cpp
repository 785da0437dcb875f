/*
 * Runs shell commands on items through the folder's context menu handler, either one given verb or
 * the one picked from a shown menu. Both routes first fill a QMenu through QueryContextMenu and
 * run the verb in RunCommand, which asks the view's callback before the command and tells it
 * afterwards. One tracker, shared by the whole process, can replace the way a shown menu is
 * answered.
 */
#include "shell/shell_verbs.hpp"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "platform/base/message_box.hpp"
#include "platform/base/strings.hpp"
#include "platform/shellns/item_context_menu.hpp"

namespace quarno {
namespace {

ShellMenuTracker& Tracker() {
  static ShellMenuTracker tracker;
  return tracker;
}

int TrackMenu(QMenu& menu, QPoint point) {
  if (Tracker()) return Tracker()(menu, point);
  QAction* chosen = menu.exec(point);
  return chosen ? chosen->data().toInt() : 0;
}

// Runs the command between the two OnContextCommand calls; a veto still
// gets the second call.
bool RunCommand(ItemContextMenu& menu, const std::string& verb, const TShellCommandHandler& on_command) {
  bool execute = true;
  bool ok = false;
  if (on_command) on_command(verb, csBeforeCommand, execute);
  // A veto skips the command and makes the result false; a failure without LastError text shows no
  // message.
  if (execute) {
    ok = menu.InvokeCommand(verb);
    if (!ok && !menu.LastError.empty()) MessageDlg(menu.LastError, mtError, TMsgDlgButtons{mbOK});
  }
  if (on_command) on_command(verb, csAfterCommand, execute);
  return ok;
}

}  // namespace

ShellMenuTracker SetShellMenuTracker(ShellMenuTracker tracker) {
  ShellMenuTracker previous = std::move(Tracker());
  // A moved-from function has unspecified content, so it is assigned again at once.
  Tracker() = std::move(tracker);
  return previous;
}

QWidget* GetOwnerWindow(QWidget* view) {
  return view && view->parentWidget() ? view->parentWidget() : view;
}

bool InvokeShellVerb(QWidget* owner, const std::string& verb, const TShellCommandHandler& on_command,
                     const std::vector<PCItemIDList>& items, const ShellFolderPtr& folder) {
  if (!folder) return false;
  std::unique_ptr<ItemContextMenu> handler = folder->GetContextMenu(items);
  if (!handler) return false;
  handler->Owner = owner;
  QMenu menu;  // filled as for a shown menu, so the handler knows its verbs
  handler->QueryContextMenu(menu, kFirstShellMenuId);
  return RunCommand(*handler, verb, on_command);
}

void ShowShellContextMenu(QWidget* menu_window, QWidget* owner, QPoint screen_point,
                          const TShellCommandHandler& on_command, const std::function<void()>& on_rename,
                          ItemContextMenu*& context_menu, const std::vector<PCItemIDList>& items,
                          const ShellFolderPtr& folder) {
  if (!folder) return;
  std::unique_ptr<ItemContextMenu> handler = folder->GetContextMenu(items);
  if (!handler) return;
  handler->Owner = owner;
  QMenu menu(menu_window);
  int used = handler->QueryContextMenu(menu, kFirstShellMenuId);
  if (!on_rename) {
    // Without a rename callback the menu offers no rename.
    for (QAction* action : menu.actions()) {
      // Ids start at 1 and the handler counts from 0, so id 1 is offset 0. The loop runs over a
      // copy of the action list, which removal does not disturb.
      int offset = action->data().toInt() - kFirstShellMenuId;
      if (!action->isSeparator() && handler->GetCommandString(offset) == "rename") menu.removeAction(action);
    }
  }
  // Lent to the caller only while the menu is up: it is cleared before the command runs and before
  // the handler is destroyed.
  context_menu = handler.get();
  int id = used > 0 ? TrackMenu(menu, screen_point) : 0;
  context_menu = nullptr;
  // An id of 0, nothing chosen, falls below the range and ends here without any callback.
  if (id < kFirstShellMenuId || id > kLastShellMenuId) return;
  std::string verb = handler->GetCommandString(id - kFirstShellMenuId);
  if (verb.empty()) return;
  // The view's rename replaces the command entirely, so on_command is not told of it.
  if (SameText(verb, "rename") && on_rename) {
    on_rename();
    return;
  }
  RunCommand(*handler, verb, on_command);
}

}  // namespace quarno
