/*
 * Reads the settings from the registry store anew on each call, so a change takes effect at the
 * next one. Each reader fetches the user's keys, looks up its key in that tree and copies the
 * texts out before the tree is let go. A failed read gives a null tree, which the lookup passes on
 * as a missing key.
 */
#include "shellext/shell_settings.hpp"

#include <memory>

#include "platform/base/exceptions.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/registry_store.hpp"

namespace quarno::shellext {
namespace {

constexpr const char* kCommonKey = "Software\\Quarno\\Common";
constexpr const char* kMenuKeyArchive = "Software\\Quarno\\ShellExtension\\Archive";
constexpr const char* kMenuKeyFile = "Software\\Quarno\\ShellExtension\\File";
constexpr const char* kMenuKeyFolder = "Software\\Quarno\\ShellExtension\\Folder";

// The current user's keys as they are now; null when the store cannot be read.
std::shared_ptr<const RegistryKeyNode> CurrentUserKeys() {
  try {
    RegistryStore store;
    return store.Read(HKEY_CURRENT_USER);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The result points into the tree of `root`: the caller must hold its shared pointer for as long
// as it uses the key.
const RegistryKeyNode* FindKey(const RegistryKeyNode* root, const char* path) {
  return root == nullptr ? nullptr : root->Find(SplitRegistryPath(path));
}

bool IsText(const RegistryValue& value) {
  return value.type == REG_SZ || value.type == REG_EXPAND_SZ;
}

}  // namespace

std::string ReadSupportList() {
  const auto keys = CurrentUserKeys();
  const RegistryKeyNode* common = FindKey(keys.get(), kCommonKey);
  if (common == nullptr) return kBuiltInSupport;
  const RegistryValue* support = common->FindValue("Support");
  // A key without a text `Support` gives an empty list, which no extension matches.
  return support != nullptr && IsText(*support) ? support->data : std::string();
}

std::string ReadProgramPath() {
  const auto keys = CurrentUserKeys();
  const RegistryKeyNode* common = FindKey(keys.get(), kCommonKey);
  if (common == nullptr) return {};
  const RegistryValue* path = common->FindValue("Path");
  // StartProgram answers an empty path with ENOENT.
  if (path == nullptr || !IsText(*path) || path->data.empty()) return {};
  return ExpandFileName(path->data);
}

std::optional<std::vector<MenuDefinition>> ReadMenuDefinitions(const SelectionKind& kind) {
  const auto keys = CurrentUserKeys();
  const RegistryKeyNode* menu_key = nullptr;
  if (kind.is_archive) {
    if (const RegistryKeyNode* key = FindKey(keys.get(), kMenuKeyArchive)) menu_key = key;
  }
  if (kind.is_file) {
    if (const RegistryKeyNode* key = FindKey(keys.get(), kMenuKeyFile)) menu_key = key;
  }
  // The tests are not exclusive: for a folder named "x.zip" the Archive key is found first, then
  // Folder replaces it, or Archive stays when there is no Folder key.
  if (kind.is_folder) {
    if (const RegistryKeyNode* key = FindKey(keys.get(), kMenuKeyFolder)) menu_key = key;
  }
  if (menu_key == nullptr) return std::nullopt;
  std::vector<MenuDefinition> definitions;
  for (const RegistryValue& value : menu_key->values) {
    definitions.push_back({value.name, IsText(value) ? value.data : std::string()});
  }
  // An existing key without values gives an empty list, distinct from nullopt.
  return definitions;
}

}  // namespace quarno::shellext
