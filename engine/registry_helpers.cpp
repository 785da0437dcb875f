/*
 * Wraps the registry class in single calls that each open a key, do one thing and let the object
 * go. Keys are made absolute by FromRoot, and roots for which the store has no file are turned
 * away before any key is opened. Only writing treats that as an error; reading, listing and
 * deleting give an empty result or do nothing.
 */
#include "engine/registry_helpers.hpp"

#include "platform/base/exceptions.hpp"
#include "platform/base/registry.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

// Keys are taken from the root, whatever the caller wrote in front.
std::string FromRoot(const std::string& key) {
  // "Software\X" becomes "\Software\X", a key that already starts with '\' is unchanged, and an
  // empty key becomes "\", the root itself.
  return key.empty() || key.front() != '\\' ? "\\" + key : key;
}

}  // namespace

void RegWriteString(HKEY root, const std::string& key, const std::string& data,
                    const std::string& value_name) {
  TRegistry registry;
  registry.SetRootKey(root);
  // HasFile is tested first, so OpenKey, which may create the key, is not called for a root
  // without a file.
  if (!RegistryStore::HasFile(root) || !registry.OpenKey(FromRoot(key), true)) {
    throw ERegistryException("Failed to create key " + key);
  }
  registry.WriteString(value_name, data);
}

std::string RegReadString(HKEY root, const std::string& key, const std::string& value_name) {
  TRegistry registry;
  registry.SetRootKey(root);
  // A root kept nowhere has no values: reading it gives empty text. A missing
  // key reads as empty too; reading never writes to the store.
  if (!RegistryStore::HasFile(root)) return {};
  if (!registry.OpenKeyReadOnly(FromRoot(key))) return {};
  // Values of other types, such as numbers or binary data, give empty text and do not reach
  // ReadString.
  if (registry.GetDataType(value_name) != rdString &&
      registry.GetDataType(value_name) != rdExpandString) {
    return {};
  }
  return registry.ReadString(value_name);
}

void RegDeleteValue(HKEY root, const std::string& key, const std::string& value_name) {
  TRegistry registry;
  registry.SetRootKey(root);
  if (!RegistryStore::HasFile(root)) return;
  // Opened with false, so deleting from a missing key does not create it.
  if (registry.OpenKey(FromRoot(key), false) && registry.ValueExists(value_name)) {
    registry.DeleteValue(value_name);
  }
}

void RegDeleteKeyTree(HKEY root, const std::string& key) {
  // An empty key is refused because FromRoot would turn it into the root, and everything below
  // would be the target.
  if (!RegistryStore::HasFile(root) || key.empty()) return;
  TRegistry registry;
  registry.SetRootKey(root);
  // The store removes a key with everything below it in one change.
  registry.DeleteKey(FromRoot(key));
}

// The list is never null; a missing key or a root without a file gives an empty one, so callers
// can loop without a check.
std::unique_ptr<TStringList> RegKeyNames(HKEY root, const std::string& key) {
  auto names = std::make_unique<TStringList>();
  if (!RegistryStore::HasFile(root)) return names;
  TRegistry registry;
  registry.SetRootKey(root);
  if (registry.OpenKeyReadOnly(FromRoot(key))) registry.GetKeyNames(*names);
  return names;
}

std::unique_ptr<TStringList> RegValueNames(HKEY root, const std::string& key) {
  auto names = std::make_unique<TStringList>();
  if (!RegistryStore::HasFile(root)) return names;
  TRegistry registry;
  registry.SetRootKey(root);
  if (registry.OpenKeyReadOnly(FromRoot(key))) registry.GetValueNames(*names);
  return names;
}

// Matches short names only. A long name such as HKEY_CURRENT_USER falls through to the last line
// and gives the classes root.
HKEY RootKeyByName(const std::string& text) {
  const std::string name = UpperCase(text);
  if (name == "HKCR") return HKEY_CLASSES_ROOT;
  if (name == "HKCU") return HKEY_CURRENT_USER;
  if (name == "HKLL") return HKEY_LOCAL_MACHINE;
  if (name == "HKU") return HKEY_USERS;
  if (name == "HKCC") return HKEY_CURRENT_CONFIG;
  if (name == "HKDD") return HKEY_DYN_DATA;
  return HKEY_CLASSES_ROOT;
}

std::string RootKeyName(HKEY root) { return RegistryRootName(root); }

bool ConfigChecked(const std::string& value_name) {
  try {
    TRegistry registry;
    // No root is set here: the registry class starts at the current user's root.
    if (!registry.OpenKeyReadOnly("\\Software\\Quarno\\Config")) return false;
    if (registry.GetDataType(value_name) != rdString) return false;
    // The comparison is case-sensitive, so "true" or "1" counts as not checked.
    return registry.ReadString(value_name) == "True";
  } catch (const ERegistryException&) {
    // A damaged store was set aside; the defaults apply.
    return false;
  }
}

}  // namespace quarno
