// The file manager's side of its menu module, for the tests: the module loaded
// through a type module of ours as the file manager loads it, its menu provider,
// file records of real (or remote) files, and the menu items a selection gets.
#pragma once

#include <nautilus-extension.h>

#include <string>
#include <vector>

namespace quarno::test {

// The module's one menu provider, made on first use (the module stays loaded).
NautilusMenuProvider* MenuProvider();
// The types the module listed after it was initialised.
std::vector<GType> ModuleTypes();

// A file record as the file manager hands it to a provider; `directory` as the
// file manager found the file.
NautilusFileInfo* NewFileInfo(const std::string& uri, bool directory);

// The items the provider gives for a selection of local paths (folders are
// told by the file system), in the provider's order; freed with the object.
class MenuItems {
 public:
  explicit MenuItems(const std::vector<std::string>& paths);
  // For a selection given by URIs (as for a remote place).
  static MenuItems ForUris(const std::vector<std::string>& uris);
  MenuItems(const MenuItems&) = delete;
  MenuItems& operator=(const MenuItems&) = delete;
  MenuItems(MenuItems&& other) noexcept;
  ~MenuItems();

  std::vector<std::string> Labels() const;
  // The tooltip of the item with this label.
  std::string Tip(const std::string& label) const;
  // The labels of the items the file manager shows greyed.
  std::vector<std::string> InsensitiveLabels() const;
  // Activates the item with this label, as the file manager does on a click;
  // false when there is none.
  bool Activate(const std::string& label) const;
  // Gives the items back, as the file manager does when its menu goes.
  void Free();

 private:
  MenuItems() = default;
  GList* items_ = nullptr;
};

}  // namespace quarno::test
