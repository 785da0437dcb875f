/*
 * Presents a tree of keys and typed values through one open position, kept as path parts and not
 * as a node pointer. Reads take a shared snapshot of the tree from store_ and look the position up
 * again, so a key removed elsewhere shows up as missing. Changes go through store_.Update, whose
 * callback edits a freshly loaded tree and returns whether it must be written. Methods that
 * create, delete or write check a snapshot first and repeat the check in the callback, because the
 * tree may change in between.
 */
#include "platform/base/registry.hpp"

#include <algorithm>
#include <cstring>

#include "platform/base/exceptions.hpp"
#include "platform/base/string_list.hpp"

namespace quarno {
namespace {

[[noreturn]] void ReadError(const std::string& name) {
  throw ERegistryException("Invalid data type for '" + name + "'");
}

// Being noreturn, these helpers let a caller use the value pointer right after its null check, as
// ReadInteger does.
[[noreturn]] void GetDataError(const std::string& name) {
  throw ERegistryException("Failed to get data for '" + name + "'");
}

[[noreturn]] void SetDataError(const std::string& name) {
  throw ERegistryException("Failed to set data for '" + name + "'");
}

// Lowest byte first, whatever the machine's byte order: 258 (0x102) becomes 02 01 00 00.
// ReadInteger puts the bytes together the same way.
std::string DwordBytes(std::uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// What the class library reads as binary data: anything but texts and integers.
bool IsBinaryValue(const RegistryValue& value) {
  // A REG_DWORD whose data are not four bytes long counts as binary, so it can still be read as
  // raw bytes although ReadInteger refuses it.
  return value.type != REG_SZ && value.type != REG_EXPAND_SZ &&
         !(value.type == REG_DWORD && value.data.size() == 4);
}

std::string JoinPath(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += '\\';
    out += part;
  }
  return out;
}

}  // namespace

TRegistry::TRegistry() : store_(RegistryStore::DefaultFolder()) {}

TRegistry::TRegistry(std::string config_folder) : store_(std::move(config_folder)) {}

void TRegistry::SetRootKey(HKEY root) {
  // The open path belongs to the old root and would point at an unrelated key under the new one.
  CloseKey();
  root_ = root;
}

// The value is the root key, not a handle of the open key, so it serves to tell open from closed
// but not one key from another.
HKEY TRegistry::CurrentKey() const { return open_ ? root_ : 0; }

// Puts the saved position back without checking that the key still exists. The root key is not
// part of the state, so it must stay the same between SaveKey and RestoreKey.
void TRegistry::RestoreKey(KeyState state) {
  open_ = state.open;
  read_only_ = state.read_only;
  current_ = std::move(state.parts);
  current_path_ = std::move(state.path);
}

// With a\b open, "c" gives a, b, c, while "\c" gives just c and "" gives a, b. With no key open,
// "c" and "\c" give the same path.
std::vector<std::string> TRegistry::Resolve(const std::string& key) const {
  const bool relative = key.empty() || key[0] != '\\';
  std::vector<std::string> parts = relative && open_ ? current_ : std::vector<std::string>{};
  for (auto& part : SplitRegistryPath(key)) parts.push_back(std::move(part));
  return parts;
}

bool TRegistry::ValidKeyNames(const std::vector<std::string>& parts) const {
  if (static_cast<int>(parts.size()) > kMaxRegistryKeyDepth) return false;
  // A key line of the file cannot hold control characters.
  return std::none_of(parts.begin(), parts.end(), [](const std::string& part) {
    // The cast to unsigned char matters: where char is signed, UTF-8 bytes from 0x80 up would be
    // negative and be refused as control characters.
    return std::any_of(part.begin(), part.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
  });
}

bool TRegistry::OpenKey(const std::string& key, bool can_create) {
  std::vector<std::string> parts = Resolve(key);
  if (!RegistryStore::HasFile(root_) || !ValidKeyNames(parts)) return false;
  if (!store_.Read(root_)->Find(parts)) {
    if (!can_create) return false;
    store_.Update(root_, [&](RegistryKeyNode& root) {
      // Another process may have made the key since the snapshot was read; returning false then
      // spares a needless write of the file.
      if (root.Find(parts)) return false;
      root.FindOrCreate(parts);
      return true;
    });
  }
  // The position moves only from here on, so a failed or throwing open leaves the earlier key
  // open.
  open_ = true;
  read_only_ = false;
  current_ = std::move(parts);
  current_path_ = JoinPath(current_);
  return true;
}

// Names are not checked as in OpenKey, since nothing is created: a name that cannot exist is just
// not found.
bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  std::vector<std::string> parts = Resolve(key);
  if (!RegistryStore::HasFile(root_) || !store_.Read(root_)->Find(parts)) return false;
  open_ = true;
  read_only_ = true;
  current_ = std::move(parts);
  current_path_ = JoinPath(current_);
  return true;
}

void TRegistry::CloseKey() {
  open_ = false;
  read_only_ = false;
  current_.clear();
  current_path_.clear();
}

// Makes the key without moving the open position. A key that exists already counts as success.
bool TRegistry::CreateKey(const std::string& key) {
  const std::vector<std::string> parts = Resolve(key);
  if (!RegistryStore::HasFile(root_) || !ValidKeyNames(parts)) {
    throw ERegistryException("Failed to create key " + key);
  }
  if (store_.Read(root_)->Find(parts)) return true;
  store_.Update(root_, [&](RegistryKeyNode& root) {
    if (root.Find(parts)) return false;
    root.FindOrCreate(parts);
    return true;
  });
  return true;
}

bool TRegistry::DeleteKey(const std::string& key) {
  // An empty name would be the open key itself, which is not removed from under it.
  if (SplitRegistryPath(key).empty() || !RegistryStore::HasFile(root_)) return false;
  std::vector<std::string> parts = Resolve(key);
  if (!store_.Read(root_)->Find(parts)) return false;
  bool removed = false;
  // The removal is done by the parent, so the last part is split off. There is one, as an empty
  // name was turned away above. A path from the root may name the open key or one above it; reads
  // then find nothing there and writes raise.
  const std::string last = parts.back();
  parts.pop_back();
  store_.Update(root_, [&](RegistryKeyNode& root) {
    RegistryKeyNode* parent = root.Find(parts);
    removed = parent && parent->RemoveSubkey(last);
    return removed;
  });
  return removed;
}

bool TRegistry::KeyExists(const std::string& key) {
  return RegistryStore::HasFile(root_) && store_.Read(root_)->Find(Resolve(key)) != nullptr;
}

bool TRegistry::HasSubKeys() { return !KeyNames().empty(); }

// The pointer returned lies inside the tree that `keep` owns. The caller must hold `keep` for as
// long as it uses the value, because an update may put another tree in the cache and drop this
// one.
const RegistryValue* TRegistry::FindValue(const std::string& name,
                                          std::shared_ptr<const RegistryKeyNode>& keep) {
  if (!open_) return nullptr;
  keep = store_.Read(root_);
  const RegistryKeyNode* node = keep->Find(current_);
  return node ? node->FindValue(name) : nullptr;
}

bool TRegistry::ValueExists(const std::string& name) {
  std::shared_ptr<const RegistryKeyNode> keep;
  return FindValue(name, keep) != nullptr;
}

bool TRegistry::DeleteValue(const std::string& name) {
  // A closed or read-only key gives false here, unlike the writes, which raise.
  if (!open_ || read_only_ || !ValueExists(name)) return false;
  bool removed = false;
  store_.Update(root_, [&](RegistryKeyNode& root) {
    RegistryKeyNode* node = root.Find(current_);
    removed = node && node->RemoveValue(name);
    return removed;
  });
  return removed;
}

TRegDataType TRegistry::GetDataType(const std::string& name) {
  std::shared_ptr<const RegistryKeyNode> keep;
  const RegistryValue* value = FindValue(name, keep);
  if (!value) return rdUnknown;
  switch (value->type) {
    case REG_SZ: return rdString;
    case REG_EXPAND_SZ: return rdExpandString;
    case REG_DWORD: return value->data.size() == 4 ? rdInteger : rdUnknown;
    case REG_BINARY: return rdBinary;
    default: return rdUnknown;
  }
}

int TRegistry::GetDataSize(const std::string& name) {
  std::shared_ptr<const RegistryKeyNode> keep;
  const RegistryValue* value = FindValue(name, keep);
  if (!value) return -1;
  const int size = static_cast<int>(value->data.size());
  // "abc" as REG_SZ is stored as three bytes and reported as 4. An expandable text already holds
  // its closing zero, so nothing is added for it.
  return value->type == REG_SZ ? size + 1 : size;
}

std::string TRegistry::ReadString(const std::string& name) {
  std::shared_ptr<const RegistryKeyNode> keep;
  const RegistryValue* value = FindValue(name, keep);
  if (!value) return {};
  if (value->type == REG_SZ) return value->data;
  if (value->type == REG_EXPAND_SZ) {
    // Stored with its closing zero.
    return value->data.substr(0, value->data.find('\0'));
  }
  ReadError(name);
}

int TRegistry::ReadInteger(const std::string& name) {
  std::shared_ptr<const RegistryKeyNode> keep;
  const RegistryValue* value = FindValue(name, keep);
  if (!value) GetDataError(name);
  if (value->type != REG_DWORD || value->data.size() != 4) ReadError(name);
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(value->data[i])) << (8 * i);
  }
  // The bytes FF FF FF FF give -1, which is what WriteInteger stored for -1.
  return static_cast<int>(v);
}

bool TRegistry::ReadBool(const std::string& name) { return ReadInteger(name) != 0; }

int TRegistry::ReadBinaryData(const std::string& name, void* buffer, int buffer_size) {
  std::shared_ptr<const RegistryKeyNode> keep;
  const RegistryValue* value = FindValue(name, keep);
  if (!value) return 0;
  const int size = static_cast<int>(value->data.size());
  const bool binary = IsBinaryValue(*value);
  // The size is checked before anything is copied, so a buffer that is too small raises and stays
  // untouched.
  if (!binary || size > buffer_size) ReadError(name);
  if (size > 0) std::memcpy(buffer, value->data.data(), static_cast<size_t>(size));
  return size;
}

std::string TRegistry::ReadBinaryData(const std::string& name) {
  std::shared_ptr<const RegistryKeyNode> keep;
  const RegistryValue* value = FindValue(name, keep);
  if (!value) return {};
  const bool binary = IsBinaryValue(*value);
  if (!binary) ReadError(name);
  return value->data;
}

void TRegistry::PutValue(const std::string& name, std::uint32_t type, std::string data) {
  if (!open_ || read_only_ || !RegistryStore::HasFile(root_)) SetDataError(name);
  // A value that already holds these data is left as it is without taking the
  // lock: every start records the program's path and most find it there.
  if (const RegistryKeyNode* node = store_.Read(root_)->Find(current_)) {
    const RegistryValue* old = node->FindValue(name);
    if (old && old->type == type && old->data == data) return;
  }
  // Carries the callback's finding out to the check after Update: the key may have been deleted
  // since it was opened, and a write does not make it again.
  bool key_found = true;
  store_.Update(root_, [&](RegistryKeyNode& root) {
    RegistryKeyNode* node = root.Find(current_);
    if (!node) {
      key_found = false;
      return false;
    }
    // Compared once more on the tree loaded under the lock, as another process may have stored the
    // same data after the first look.
    const RegistryValue* old = node->FindValue(name);
    if (old && old->type == type && old->data == data) return false;
    node->SetValue(name, type, std::move(data));
    return true;
  });
  if (!key_found) SetDataError(name);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  // The text goes in without a closing zero; GetDataSize adds it to the count.
  PutValue(name, REG_SZ, value);
}

void TRegistry::WriteInteger(const std::string& name, int value) {
  PutValue(name, REG_DWORD, DwordBytes(static_cast<std::uint32_t>(value)));
}

void TRegistry::WriteBool(const std::string& name, bool value) {
  WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteBinaryData(const std::string& name, const void* buffer, int size) {
  // A negative size would turn into a huge length in the cast to size_t. Null is accepted with
  // size 0, which stores an empty binary value.
  if (size < 0 || (size > 0 && !buffer)) SetDataError(name);
  PutValue(name, REG_BINARY,
           std::string(static_cast<const char*>(buffer), static_cast<size_t>(size)));
}

void TRegistry::WriteBinaryData(const std::string& name, std::string_view data) {
  PutValue(name, REG_BINARY, std::string(data));
}

std::vector<std::string> TRegistry::KeyNames() {
  std::vector<std::string> names;
  if (!open_) return names;
  // The local pointer keeps the tree alive while its nodes are walked. A key deleted since it was
  // opened gives an empty list.
  const auto tree = store_.Read(root_);
  if (const RegistryKeyNode* node = tree->Find(current_)) {
    for (const auto& sub : node->subkeys) names.push_back(sub->name);
  }
  return names;
}

std::vector<std::string> TRegistry::ValueNames() {
  std::vector<std::string> names;
  if (!open_) return names;
  const auto tree = store_.Read(root_);
  if (const RegistryKeyNode* node = tree->Find(current_)) {
    for (const auto& value : node->values) names.push_back(value.name);
  }
  return names;
}

void TRegistry::GetKeyNames(TStrings& strings) {
  strings.Clear();
  for (const auto& name : KeyNames()) strings.Add(name);
}

void TRegistry::GetValueNames(TStrings& strings) {
  strings.Clear();
  for (const auto& name : ValueNames()) strings.Add(name);
}

}  // namespace quarno
