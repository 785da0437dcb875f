/*
 * Keeps a list of recently used file paths and shows it as items in a file menu, a popup menu or
 * both. The paths in items_ are the master copy: after a change the old menu items are thrown away
 * and new ones made, at once or, while an update is open, when the last EndUpdate comes. A click
 * on an entry comes back through EntryClicked, which reports its path to OnMRUItemClick. With
 * auto-save on, Loaded reads the list from an ini file or the registry and the destructor writes
 * it back. Paths that differ only in letter case count as the same.
 */
#include "controls/menus/mru_file_list.hpp"

#include <algorithm>
#include <memory>

#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/ini_file.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/reg_ini_file.hpp"
#include "platform/base/string_list.hpp"
#include "platform/base/strings.hpp"
#include "platform/gui/fonts.hpp"
#include "platform/gui/minimize_name.hpp"

namespace quarno {

namespace {

constexpr char kAccelerators[] = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// sizeof counts the closing null too, hence the minus one: 10 digits and 26 letters make 36.
constexpr int kAcceleratorCount = sizeof kAccelerators - 1;

HKEY RootKeyOf(TfxMRUFileList::TRootKey key) {
  switch (key) {
    case TfxMRUFileList::rkClassesRoot: return HKEY_CLASSES_ROOT;
    case TfxMRUFileList::rkCurrentUser: return HKEY_CURRENT_USER;
    case TfxMRUFileList::rkLocalMachine: return HKEY_LOCAL_MACHINE;
    case TfxMRUFileList::rkUsers: return HKEY_USERS;
    case TfxMRUFileList::rkCurrentConfig: return HKEY_CURRENT_CONFIG;
    case TfxMRUFileList::rkDynData: return HKEY_DYN_DATA;
  }
  // A value that matches no case counts as the current user.
  return HKEY_CURRENT_USER;
}

// Takes an action out of every menu that shows it.
void Detach(QAction* action) {
  // associatedObjects returns its list by value, so removing the action does not disturb the loop.
  for (QObject* object : action->associatedObjects()) {
    if (auto* widget = qobject_cast<QWidget*>(object)) widget->removeAction(action);
  }
}

// A menu bar is not a QMenu: an action that stands only in a bar gives null, and BuildFileMenu
// then adds nothing unless the action has a menu of its own.
QMenu* MenuHolding(QAction* action) {
  for (QObject* object : action->associatedObjects()) {
    if (auto* menu = qobject_cast<QMenu*>(object)) return menu;
  }
  return nullptr;
}

int IndexOfPath(const std::vector<std::string>& items, const std::string& path) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (AnsiSameText(items[i], path)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

TMRUMenuItem::TMRUMenuItem(TfxMRUFileList& list, int position, std::string path, QObject* parent)
    : QAction(parent), list_(list), position_(position), path_(std::move(path)) {}

TfxMRUFileList::TfxMRUFileList(QObject* owner) : QObject(owner) {}

TfxMRUFileList::~TfxMRUFileList() {
  if (auto_save_) SaveToStore();
  // The entries refer to this list: none may outlive it.
  for (auto& action : made_actions_) delete action.data();
  for (auto& menu : made_menus_) delete menu.data();
}

void TfxMRUFileList::Changed() {
  if (!updating_) RebuildMenu();
}

void TfxMRUFileList::EndUpdate() {
  // Updates nest, and only the last one rebuilds. A call without an open update does nothing, so
  // the count cannot fall below zero.
  if (updating_ > 0 && --updating_ == 0) RebuildMenu();
}

void TfxMRUFileList::TrimToMaximum() {
  while (static_cast<int>(items_.size()) > maximum_) {
    // The oldest entry goes: it is at the back when new ones come in at the top, otherwise at the
    // front. With a maximum of 2, C, B, A becomes C, B.
    if (add_to_top_) items_.pop_back();
    else items_.erase(items_.begin());
  }
}

void TfxMRUFileList::AddItem(const std::string& path) {
  const int index = IndexOfPath(items_, path);
  if (index < 0) {
    if (add_to_top_) items_.insert(items_.begin(), path);
    else items_.push_back(path);
    // Trimmed after the insertion, so with a maximum of 0 the new path goes again at once.
    TrimToMaximum();
  } else {
    // The entry moves and keeps the letter case it was stored with.
    std::string existing = items_[static_cast<size_t>(index)];
    // A move leaves the length as it was and needs no trimming.
    items_.erase(items_.begin() + index);
    if (add_to_top_) items_.insert(items_.begin(), existing);
    else items_.push_back(existing);
  }
  Changed();
}

void TfxMRUFileList::ReplaceItem(const std::string& old_path, const std::string& new_path) {
  const int index = IndexOfPath(items_, old_path);
  if (index < 0) return;
  // The new path takes over the old one's position in the list.
  items_[static_cast<size_t>(index)] = new_path;
  Changed();
}

void TfxMRUFileList::RemoveItem(const std::string& path) {
  const int index = IndexOfPath(items_, path);
  if (index < 0) return;
  items_.erase(items_.begin() + index);
  Changed();
}

void TfxMRUFileList::SetMaximum(int maximum) {
  // 300 becomes 255 and -1 becomes 0; a maximum of 0 empties the list.
  maximum = std::clamp(maximum, 0, 255);
  if (maximum_ == maximum) return;
  maximum_ = maximum;
  TrimToMaximum();
  Changed();
}

void TfxMRUFileList::Clear() {
  // No rebuild is needed, since an empty list shows nothing in the menus. The clear command goes
  // away too, even while its own click is running, because the deletion is put off.
  RemoveMenuItems();
  items_.clear();
}

void TfxMRUFileList::RemoveObsolete() {
  bool removed = false;
  // Backwards, so that erasing an entry does not shift those still to be checked.
  for (int i = static_cast<int>(items_.size()) - 1; i >= 0; --i) {
    const std::string path = items_[static_cast<size_t>(i)];
    bool remove = !FileExists(path);
    // The handler has the last word: it can keep a missing file or drop one that exists.
    if (OnRemoveObsolete) OnRemoveObsolete(this, path, remove);
    if (remove) {
      items_.erase(items_.begin() + i);
      removed = true;
    }
  }
  if (removed) Changed();
}

void TfxMRUFileList::SetFileMenu(QAction* item) {
  if (file_menu_ == item) return;
  // This empties the popup menu as well; Changed fills both again. During an open update they stay
  // empty until it ends.
  RemoveMenuItems();
  file_menu_ = item;
  Changed();
}

void TfxMRUFileList::SetPopupMenu(QMenu* menu) {
  if (popup_menu_ == menu) return;
  RemoveMenuItems();
  popup_menu_ = menu;
  Changed();
}

std::string TfxMRUFileList::DisplayText(int index, const std::string& prefix) const {
  const std::string& path = items_[static_cast<size_t>(index)];
  switch (display_) {
    case mdFullPath:
      // A width of 0 means no shortening. The prefix is added afterwards and is not counted in the
      // width.
      return prefix + (max_caption_width_ != 0 ? MinimizeName(path, MenuFont(), max_caption_width_)
                                               : path);
    case mdFileNameExt:
      return ExtractFileName(prefix + path);
    case mdFileNameOnly:
      return ChangeFileExt(ExtractFileName(prefix + path), "");
    case mdCustom: {
      std::string caption = path;
      // The handler starts from the full path. No prefix is added, so an accelerator is up to the
      // handler.
      if (OnGetDisplayName) OnGetDisplayName(const_cast<TfxMRUFileList*>(this), path, caption);
      return caption;
    }
  }
  return path;
}

std::string TfxMRUFileList::ItemCaption(int index) const {
  std::string prefix;
  // Index 0 gives "&1 ", index 9 "&0 " and index 10 "&A ". From index 36 on there is no
  // accelerator.
  if (index < kAcceleratorCount) prefix = std::string("&") + kAccelerators[index] + " ";
  return DisplayText(index, prefix);
}

std::vector<TMRUMenuItem*> TfxMRUFileList::MenuItems() const {
  std::vector<TMRUMenuItem*> items;
  for (const auto& entry : entries_) {
    if (entry) items.push_back(entry);
  }
  return items;
}

void TfxMRUFileList::RemoveMenuItems() {
  for (auto& action : made_actions_) {
    if (!action) continue;
    // The event comes while the action still stands in its menu.
    if (OnDestroyMRUItem) OnDestroyMRUItem(this, action);
    // Taken out at once, because the deletion waits for the event loop and the rebuild must not
    // find old items in the menu.
    Detach(action);
    // Later, not now: the item being clicked may be one of them.
    action->deleteLater();
  }
  for (auto& menu : made_menus_) {
    if (!menu) continue;
    // A submenu stands in its container through its menuAction, so that is what has to be removed.
    Detach(menu->menuAction());
    menu->deleteLater();
  }
  made_actions_.clear();
  made_menus_.clear();
  entries_.clear();
}

QAction* TfxMRUFileList::MakeEntry(int index, QObject* parent) {
  // The position counts from 1, the index from 0.
  auto* item = new TMRUMenuItem(*this, index + 1, items_[static_cast<size_t>(index)], parent);
  item->setText(QString::fromStdString(ItemCaption(index)));
  connect(item, &QAction::triggered, this, [this, item] { EntryClicked(item); });
  // entries_ holds the file items alone. The caller also adds them to made_actions_, where the
  // separators and commands are kept for removal.
  entries_.emplace_back(item);
  return item;
}

void TfxMRUFileList::EntryClicked(TMRUMenuItem* item) {
  // The item is freed by the rebuild below: keep its path first.
  const std::string path = item->Path();
  if (remove_on_click_) {
    // Looked up by path and not by position, as the list may have changed during an open update.
    const int index = IndexOfPath(items_, path);
    if (index >= 0) items_.erase(items_.begin() + index);
    Changed();
  }
  // Called last, so with removal on click the handler finds the path already gone and can add it
  // again.
  if (OnMRUItemClick) OnMRUItemClick(this, path);
}

void TfxMRUFileList::BuildFileMenu() {
  QMenu* container = nullptr;
  // Left null, it makes the insertions below append at the end of the menu.
  QAction* before = nullptr;
  if (file_menu_->menu()) {
    container = file_menu_->menu();  // appended inside it
  } else {
    container = MenuHolding(file_menu_);
    before = file_menu_;  // inserted where it stands
  }
  if (!container) return;
  // Whatever is not noted here or in made_menus_ would stay in the menu at the next rebuild.
  auto made = [&](QAction* action) {
    made_actions_.emplace_back(action);
    if (OnCreateMRUItem) OnCreateMRUItem(this, action);
  };
  auto separator = [&](QMenu* menu, QAction* position) {
    auto* line = new QAction(menu);
    line->setSeparator(true);
    menu->insertAction(position, line);
    made(line);
  };
  if (insert_separator_) separator(container, before);
  QMenu* target = container;
  QAction* target_before = before;
  if (use_submenu_) {
    auto* submenu = new QMenu(submenu_name_, container);
    container->insertMenu(before, submenu);
    // Kept apart from the actions: the submenu owns its menuAction, so RemoveMenuItems deletes the
    // menu and not the action.
    made_menus_.emplace_back(submenu);
    if (OnCreateMRUItem) OnCreateMRUItem(this, submenu->menuAction());
    target = submenu;
    // The submenu is new and empty, so its items are simply appended.
    target_before = nullptr;
  }
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    QAction* entry = MakeEntry(i, target);
    // Each item goes in before the same action, so they end up in the order of the list.
    target->insertAction(target_before, entry);
    made(entry);
  }
  if (show_clear_item_ || show_remove_obsolete_) {
    separator(target, target_before);
    if (show_clear_item_) {
      // An empty name setting falls back to the built-in caption.
      auto* clear = new QAction(clear_item_name_.isEmpty() ? QStringLiteral("&Clear MRU List")
                                                           : clear_item_name_,
                                target);
      connect(clear, &QAction::triggered, this, [this] { Clear(); });
      target->insertAction(target_before, clear);
      made(clear);
    }
    if (show_remove_obsolete_) {
      auto* obsolete =
          new QAction(remove_obsolete_name_.isEmpty() ? QStringLiteral("&Remove Obsolete")
                                                      : remove_obsolete_name_,
                      target);
      connect(obsolete, &QAction::triggered, this, [this] { RemoveObsolete(); });
      target->insertAction(target_before, obsolete);
      made(obsolete);
    }
  }
}

void TfxMRUFileList::BuildPopupMenu() {
  const QList<QAction*> existing = popup_menu_->actions();
  // The list goes above what the popup already holds. The first action is looked up once, before
  // the loop, so the entries keep their order. The popup gets the file entries alone, with no
  // separator, submenu or commands.
  QAction* before = existing.isEmpty() ? nullptr : existing.first();
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    QAction* entry = MakeEntry(i, popup_menu_);
    popup_menu_->insertAction(before, entry);
    made_actions_.emplace_back(entry);
    if (OnCreateMRUItem) OnCreateMRUItem(this, entry);
  }
}

void TfxMRUFileList::RebuildMenu() {
  if (updating_) return;
  RemoveMenuItems();
  // With no paths there is no separator, submenu or command either.
  if (items_.empty()) return;
  if (file_menu_) BuildFileMenu();
  if (popup_menu_) BuildPopupMenu();
}

void TfxMRUFileList::Loaded() {
  // The store's name, section and root key and the maximum are used as they are now, so they must
  // be set before this call.
  if (auto_save_) LoadFromStore();
}

void TfxMRUFileList::LoadFromStore() {
  const std::string name = auto_save_name_.toStdString();
  const std::string section = auto_save_key_.toStdString();
  // Collected apart from items_ and moved there only at the end, so a failure halfway changes
  // nothing.
  std::vector<std::string> loaded;
  try {
    std::unique_ptr<TCustomIniFile> ini;
    if (use_registry_) {
      const HKEY root = RootKeyOf(root_key_);
      TRegistry probe;
      probe.SetRootKey(root);
      if (!probe.KeyExists(name)) return;  // nothing stored, and no key made
      auto reg = std::make_unique<TRegIniFile>(name);
      // For another root the key is opened again under it; false means that a missing key is not
      // created.
      if (root != HKEY_CURRENT_USER) {
        reg->SetRootKey(root);
        if (!reg->OpenKey(name, false)) return;
      }
      ini = std::move(reg);
    } else {
      ini = std::make_unique<TIniFile>(name);
    }
    TStringList names;
    ini->ReadSection(section, names);
    // The order the store keeps ("F0", "F1", ... "F10"), never sorted.
    for (int i = 0; i < names.Count(); ++i) {
      // Skipped values do not count: with a maximum of 2, the values "", "A", "a", "B" give A and
      // B.
      if (static_cast<int>(loaded.size()) >= maximum_) break;
      std::string path;
      try {
        path = ini->ReadString(section, names[i], "");
      } catch (const Exception&) {
        continue;  // a value of another type: not a path
      }
      if (path.empty() || IndexOfPath(loaded, path) >= 0) continue;
      loaded.push_back(path);
    }
  } catch (const Exception&) {
    return;  // an unreadable store leaves the list as it is
  }
  // A store that opens but holds no paths replaces the list with an empty one.
  items_ = std::move(loaded);
  Changed();
}

void TfxMRUFileList::SaveToStore() {
  const std::string name = auto_save_name_.toStdString();
  const std::string section = auto_save_key_.toStdString();
  // The destructor calls this, so an Exception from the store must not get out.
  try {
    std::unique_ptr<TCustomIniFile> ini;
    if (use_registry_) {
      auto reg = std::make_unique<TRegIniFile>(name);
      const HKEY root = RootKeyOf(root_key_);
      if (root != HKEY_CURRENT_USER) {
        reg->SetRootKey(root);
        // Unlike loading, saving creates a missing key.
        if (!reg->OpenKey(name, true)) return;
      }
      ini = std::move(reg);
    } else {
      ini = std::make_unique<TIniFile>(name);
    }
    // Erased first, because a shorter list would leave old values behind: after three paths and
    // then two, F2 would come back at the next load.
    ini->EraseSection(section);
    for (size_t i = 0; i < items_.size(); ++i) {
      // The numbers follow the list's order, and the values are written in that order for
      // LoadFromStore to find.
      ini->WriteString(section, "F" + std::to_string(i), items_[i]);
    }
    ini->UpdateFile();
  } catch (const Exception&) {
    // A store that cannot be written keeps its old list.
  }
}

}  // namespace quarno
