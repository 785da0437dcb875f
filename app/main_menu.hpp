// The main menu of the window: "File", "Edit", "Actions", "Tools",
// "Configuration", "Bookmarks", "Help", each item an action named after its
// command (NewArchiveMenuItem, ...), found again by that name.
#pragma once

#include <map>
#include <string>

class QAction;
class QMenu;
class QMenuBar;

namespace quarno {

class TMainMenu {
 public:
  // Fills the bar; the actions are owned by the bar's menus.
  explicit TMainMenu(QMenuBar* bar);

  QMenuBar* Bar() const { return bar_; }
  // The item of that name; raises std::out_of_range for a name not built.
  QAction* Item(const std::string& name) const { return items_.at(name); }
  QMenu* Menu(const std::string& caption) const { return menus_.at(caption); }
  const std::map<std::string, QAction*>& Items() const { return items_; }

 private:
  QMenuBar* bar_;
  std::map<std::string, QAction*> items_;
  std::map<std::string, QMenu*> menus_;
};

}  // namespace quarno
