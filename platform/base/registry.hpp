// The class library's registry wrapper over the file-backed registry store: one
// open key at a time under a root key, typed values, enumeration in the order the
// keys and values were made. Error texts are the class library's. Any call that
// meets a damaged store file raises ERegistryException (the file is set aside).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/registry_store.hpp"

namespace quarno {

class TStrings;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegistry {
 public:
  // The store under RegistryStore::DefaultFolder(); root key HKEY_CURRENT_USER.
  TRegistry();
  // The store under another folder.
  explicit TRegistry(std::string config_folder);
  virtual ~TRegistry() = default;

  HKEY RootKey() const { return root_; }
  // Closes the open key first.
  void SetRootKey(HKEY root);
  // Not 0 while a key is open.
  HKEY CurrentKey() const;
  const std::string& CurrentPath() const { return current_path_; }

  // A key name starting with "\" is taken from the root key, any other from the open
  // key (or the root key when none is open). Returns false when the key does not
  // exist (and may not be made) or its name cannot be a key name.
  bool OpenKey(const std::string& key, bool can_create);
  // Opens an existing key for reading; writes to it raise.
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  // Returns true, or raises ERegistryException "Failed to create key <key>".
  bool CreateKey(const std::string& key);
  // Removes the key with all its subkeys and values; false for a missing key or an
  // empty name.
  bool DeleteKey(const std::string& key);
  bool KeyExists(const std::string& key);
  bool HasSubKeys();

  bool ValueExists(const std::string& name);
  bool DeleteValue(const std::string& name);
  TRegDataType GetDataType(const std::string& name);
  // Bytes of the data (texts count their closing zero); -1 for a missing value.
  int GetDataSize(const std::string& name);

  // Empty for a missing value; raises "Invalid data type for '<name>'" for a value
  // that is no text.
  std::string ReadString(const std::string& name);
  // Raise "Failed to get data for '<name>'" for a missing value and
  // "Invalid data type for '<name>'" for a value that is no integer.
  int ReadInteger(const std::string& name);
  bool ReadBool(const std::string& name);
  // Copies the value into `buffer` and returns its size; 0 for a missing value;
  // raises "Invalid data type for '<name>'" for a text or integer value or when the
  // buffer is too small.
  int ReadBinaryData(const std::string& name, void* buffer, int buffer_size);
  // The whole binary value; empty for a missing value.
  std::string ReadBinaryData(const std::string& name);

  // Writes raise "Failed to set data for '<name>'" when no key is open, the key was
  // opened read-only or no longer exists.
  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, int value);
  void WriteBool(const std::string& name, bool value);
  void WriteBinaryData(const std::string& name, const void* buffer, int size);
  void WriteBinaryData(const std::string& name, std::string_view data);

  void GetKeyNames(TStrings& strings);
  void GetValueNames(TStrings& strings);
  std::vector<std::string> KeyNames();
  std::vector<std::string> ValueNames();

  RegistryStore& Store() { return store_; }

 protected:
  struct KeyState {
    bool open = false;
    bool read_only = false;
    std::vector<std::string> parts;
    std::string path;
  };
  KeyState SaveKey() const { return {open_, read_only_, current_, current_path_}; }
  void RestoreKey(KeyState state);

 private:
  std::vector<std::string> Resolve(const std::string& key) const;
  bool ValidKeyNames(const std::vector<std::string>& parts) const;
  const RegistryValue* FindValue(const std::string& name,
                                 std::shared_ptr<const RegistryKeyNode>& keep);
  void PutValue(const std::string& name, std::uint32_t type, std::string data);

  RegistryStore store_;
  HKEY root_ = HKEY_CURRENT_USER;
  bool open_ = false;
  bool read_only_ = false;
  std::vector<std::string> current_;
  std::string current_path_;
};

}  // namespace quarno
