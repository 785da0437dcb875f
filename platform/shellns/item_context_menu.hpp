// The context menu of items in a folder, with fixed verbs: open, cut, copy,
// paste, delete (to the trash), rename and properties. The menu is filled
// into a QMenu (each command an id from a first id on), a command id gives
// its verb, and a verb is invoked by name.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace quarno {

class ItemContextMenu {
 public:
  // `folder` is where pasted files go; `items` are the selected items' paths
  // (none for the folder's own background menu).
  ItemContextMenu(std::string folder, std::vector<std::string> items);

  // Adds the verbs that apply; returns how many ids were used.
  int QueryContextMenu(QMenu& menu, int first_id);
  // The verb of a command, by its offset from the first id ("" past the end).
  std::string GetCommandString(int offset) const;
  // Runs a verb; false, with LastError set, when it failed or is unknown.
  bool InvokeCommand(const std::string& verb);

  std::string LastError;
  // Seams: opening a file (xdg-open by default), starting an in-place rename
  // in the view, and showing the properties (a small window by default).
  std::function<bool(const std::string& path)> Opener;
  std::function<void()> OnRename;
  std::function<void(const std::vector<std::string>& paths)> ShowProperties;
  QWidget* Owner = nullptr;

 private:
  std::vector<std::string> Verbs() const;

  std::string folder_;
  std::vector<std::string> items_;
  std::vector<std::string> offered_;
};

}  // namespace quarno
