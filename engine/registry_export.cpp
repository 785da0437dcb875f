/*
 * Turns stored registry values into REGEDIT4 text and appends them to a file. BackupReg finds the
 * key in a tree read from the store, then writes either one value or, through the recursive
 * ExportKey, the whole branch. Both ways end in AppendValue, which opens the file anew for each
 * value and repeats the key line, so no state is kept between values. A key without values gets no
 * line of its own.
 */
#include "engine/registry_export.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/registry_helpers.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"

namespace quarno {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Both the backslash and the quote get a backslash in front: C:\a"b becomes "C:\\a\"b".
std::string QuotedText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string HexBytes(const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); ++i) {
    if (i > 0) out += ',';
    // The cast keeps bytes above 0x7F from becoming negative indexes where char is signed. Byte
    // 0xA5 gives digits 10 and 5, "a5".
    const auto c = static_cast<unsigned char>(data[i]);
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 15];
  }
  return out;
}

// A quoted text cannot hold line breaks and other control bytes.
bool PlainText(const std::string& text) {
  for (char c : text) {
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control bytes.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

std::string JoinKey(const std::vector<std::string>& parts) {
  std::string key;
  for (const std::string& part : parts) key += (key.empty() ? "" : "\\") + part;
  return key;
}

void AppendValue(HKEY root, const std::string& key, const RegistryValue& value,
                 const std::string& file) {
  // Must be asked before the stream is opened, because append mode creates the file and the header
  // would then never be written.
  const bool is_new = !FileExists(file);
  std::ofstream out(file, std::ios::binary | std::ios::app);
  if (!out) throw EFCreateError("Cannot create file \"" + file + "\": " + std::strerror(errno) + ".");
  // Cleared so that a later failure does not report an old error; if the stream fails without
  // setting errno, EIO is reported.
  errno = 0;
  if (is_new) out << "REGEDIT4\n\n";
  out << "[" << RootKeyName(root) << (key.empty() ? "" : "\\") << key << "]\n";
  out << RegValueLine(value) << "\n\n";
  // Forces buffered text out now, because an error met while the destructor closes the file would
  // go unnoticed.
  out.flush();
  if (!out) {
    throw EWriteError("Cannot write file \"" + file + "\": " + std::strerror(errno != 0 ? errno : EIO) +
                      ".");
  }
}

void ExportKey(HKEY root, const RegistryKeyNode& node, const std::string& key,
               const std::string& file, int depth) {
  for (const RegistryValue& value : node.values) AppendValue(root, key, value, file);
  // depth counts from the root, not from the exported key: BackupReg starts it at the number of
  // path parts. At the limit a key's values are still written, but its sub-keys are not visited.
  if (depth >= kMaxRegistryKeyDepth) return;
  for (const auto& sub : node.subkeys) {
    ExportKey(root, *sub, key.empty() ? sub->name : key + "\\" + sub->name, file, depth + 1);
  }
}

}  // namespace

std::string RegValueLine(const RegistryValue& value) {
  std::string line = value.name.empty() ? "@=" : QuotedText(value.name) + "=";
  // A text with control bytes fails this test and ends in the last branch as hex(type), as does a
  // DWORD whose data is not 4 bytes long.
  if (value.type == REG_SZ && PlainText(value.data)) {
    line += QuotedText(value.data);
  } else if (value.type == REG_DWORD && value.data.size() == 4) {
    std::uint32_t v = 0;
    // The data is little-endian, so the last byte goes in first: bytes 10 00 00 00 give 0x10,
    // written as dword:00000010.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(value.data[i]);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "dword:%08x", v);
    line += buffer;
  } else if (value.type == REG_BINARY) {
    line += "hex:" + HexBytes(value.data);
  } else {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "hex(%x):", value.type);
    line += buffer + HexBytes(value.data);
  }
  return line;
}

void BackupReg(RegistryStore& store, HKEY root, const std::string& key,
               const std::string& value_name, const std::string& file) {
  // node and value point into this tree, so it has to stay alive until the writing is done.
  const auto tree = store.Read(root);
  const std::vector<std::string> parts = SplitRegistryPath(key);
  const RegistryKeyNode* node = tree->Find(parts);
  if (node == nullptr) return;
  const std::string clean_key = JoinKey(parts);
  if (value_name.empty()) {
    ExportKey(root, *node, clean_key, file, static_cast<int>(parts.size()));
    return;
  }
  const RegistryValue* value = node->FindValue(value_name);
  if (value != nullptr) AppendValue(root, clean_key, *value, file);
}

void BackupReg(HKEY root, const std::string& key, const std::string& value_name,
               const std::string& file) {
  RegistryStore store;
  BackupReg(store, root, key, value_name, file);
}

}  // namespace quarno
