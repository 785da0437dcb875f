// The registry the program and the context-menu library share: one text file per
// root key (REGEDIT4 style) under the user's configuration folder. Keys and value
// names are found without regard to ASCII case and keep the case they were made
// with; keys and values stay in the order they were made.
//
// Every change takes an advisory lock, reads the file again, applies the change and
// renames a complete new file into place, so concurrent writers keep each other's
// changes and a crash leaves the old file or the new one, never a part.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/atomic_file.hpp"

namespace quarno {

// The predefined root keys.
using HKEY = std::uintptr_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;
inline constexpr HKEY HKEY_DYN_DATA = 0x80000006u;

// Value types as the registry numbers them.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

// Deeper paths are refused (the registry's own limit), which also bounds recursion.
inline constexpr int kMaxRegistryKeyDepth = 512;

struct RegistryValue {
  std::string name;   // "" is the key's default value
  std::uint32_t type = REG_SZ;
  std::string data;   // REG_SZ: the text; REG_DWORD: 4 bytes, little-endian; else bytes
};

class RegistryKeyNode {
 public:
  RegistryKeyNode() = default;
  explicit RegistryKeyNode(std::string key_name) : name(std::move(key_name)) {}

  std::string name;
  // In the order they were made. Read them freely; change them only through the
  // functions below, which keep the lookup by name in step.
  std::vector<RegistryValue> values;
  std::vector<std::unique_ptr<RegistryKeyNode>> subkeys;

  RegistryKeyNode* FindSubkey(std::string_view key_name);
  const RegistryKeyNode* FindSubkey(std::string_view key_name) const;
  // The existing subkey (keeping its spelling) or a new one at the end.
  RegistryKeyNode& SubkeyOrNew(std::string_view key_name);
  bool RemoveSubkey(std::string_view key_name);

  const RegistryKeyNode* Find(const std::vector<std::string>& path) const;
  RegistryKeyNode* Find(const std::vector<std::string>& path);
  RegistryKeyNode& FindOrCreate(const std::vector<std::string>& path);

  const RegistryValue* FindValue(std::string_view value_name) const;
  // Replaces the data of an existing value in place (its name keeps its spelling),
  // or adds the value at the end.
  void SetValue(std::string_view value_name, std::uint32_t type, std::string data);
  bool RemoveValue(std::string_view value_name);

 private:
  // Where each value and subkey is, by its name with ASCII letters in lower case: a
  // key of many thousand values is read, looked up and changed without going
  // through them all for each name.
  using NameIndex = std::unordered_map<std::string, std::size_t>;
  const std::size_t* FindValueIndex(std::string_view value_name) const;
  const std::size_t* FindSubkeyIndex(std::string_view key_name) const;

  mutable NameIndex value_index_;
  mutable NameIndex subkey_index_;
};

// Whether two key or value names are the same: ASCII letters without regard to case,
// every other byte exactly.
bool SameRegistryName(std::string_view a, std::string_view b);

// Splits "Software\Quarno\Config" into its names; empty parts (doubled, leading or
// trailing "\") are dropped.
std::vector<std::string> SplitRegistryPath(std::string_view path);

// "HKEY_CURRENT_USER" etc.; "??" for a handle that is no root key.
std::string RegistryRootName(HKEY root);

// Reads the text of a root's file into `root` (emptied first). Returns false and a
// message naming the line when the text is damaged.
bool ParseRegistryText(std::string_view text, std::string_view root_name,
                       RegistryKeyNode& root, std::string& error);
// The text of a root's file.
std::string FormatRegistryText(const RegistryKeyNode& root, std::string_view root_name);

class RegistryStore {
 public:
  // QUARNO_CONFIG_HOME when set, else $XDG_CONFIG_HOME/quarno, else ~/.config/quarno.
  static std::string DefaultFolder();

  explicit RegistryStore(std::string folder = DefaultFolder());

  const std::string& Folder() const { return folder_; }
  // Only the current user's and the classes root have a file; other roots have none.
  static bool HasFile(HKEY root);
  // The file of a root ("" when it has none).
  std::string FileOf(HKEY root) const;

  // The root's keys as they are now (an empty root when there is no file yet).
  // A damaged file raises ERegistryException after it was renamed aside to
  // "<file>.damaged" (or ".damaged.1", ...), so the next access starts afresh.
  std::shared_ptr<const RegistryKeyNode> Read(HKEY root);

  // Applies `edit` to the current keys under the lock; when it returns true the
  // result is written. Raises ERegistryException when the root has no file, the file
  // is damaged (set aside as above, nothing written) or cannot be written.
  void Update(HKEY root, const std::function<bool(RegistryKeyNode&)>& edit);

 private:
  std::shared_ptr<RegistryKeyNode> LoadLocked(HKEY root, const std::string& file,
                                              std::string& text);

  std::string folder_;
};

}  // namespace quarno
