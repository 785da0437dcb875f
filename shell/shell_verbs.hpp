// Running the shell's own commands on items of one folder. The views never
// copy, move or delete items themselves: cut, copy, paste, delete and
// properties, and every command of the right-click menu, go through the
// folder's context menu. Around each command the view's OnContextCommand may
// veto it and learns when it has run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QPoint>

#include "platform/shellns/item_id_list.hpp"
#include "shell/shell_utils.hpp"

class QMenu;
class QObject;
class QWidget;

namespace quarno {

class ItemContextMenu;

// Told before a command runs, and again after it ran (or was vetoed).
enum TShellCommandStatus { csBeforeCommand, csAfterCommand };

// (Sender, Command, Status, Execute): setting Execute false before the
// command stops it.
using TShellContextCommand =
    std::function<void(QObject* sender, const std::string& command, TShellCommandStatus status, bool& execute)>;
// A view's DoContextCommand, with the view already bound as the sender.
using TShellCommandHandler =
    std::function<void(const std::string& command, TShellCommandStatus status, bool& execute)>;

// Menu ids handed to the context menu: 1 .. 32767.
inline constexpr int kFirstShellMenuId = 1;
inline constexpr int kLastShellMenuId = 0x7FFF;

// Runs one verb ("cut", "copy", "paste", "delete", "properties"...) on
// `items` (relative to `folder`) without a menu. True when the command ran and
// succeeded; a failure is told through the message-box seam.
bool InvokeShellVerb(QWidget* owner, const std::string& verb, const TShellCommandHandler& on_command,
                     const std::vector<PCItemIDList>& items, const ShellFolderPtr& folder);

// Shows the items' context menu at `screen_point` and runs the command
// chosen. "rename" calls `on_rename` (when given) instead of the shell's own
// rename. `context_menu` holds the open menu's handler while the menu is up.
void ShowShellContextMenu(QWidget* menu_window, QWidget* owner, QPoint screen_point,
                          const TShellCommandHandler& on_command, const std::function<void()>& on_rename,
                          ItemContextMenu*& context_menu, const std::vector<PCItemIDList>& items,
                          const ShellFolderPtr& folder);

// How a shown menu is answered: the id of the action taken, 0 for none.
// QMenu::exec by default; tests put in a chooser of their own.
using ShellMenuTracker = std::function<int(QMenu& menu, QPoint screen_point)>;
// Installs a tracker (empty: the real one) and gives back the previous one.
ShellMenuTracker SetShellMenuTracker(ShellMenuTracker tracker);

// The owner a view hands the shell: its parent widget, else the view.
QWidget* GetOwnerWindow(QWidget* view);

}  // namespace quarno
