/*
 * Lists the handlers by walking the classes root once per kind of selection. For each entry
 * AddHandlersOf parses the class identifier, drops classes already listed, then looks up the
 * library; both passes append to one vector, which gives the order and lets duplicates be found
 * across them.
 */
#include "shellext/filemanager/registered_handlers.hpp"

#include <cstdio>
#include <exception>

#include "platform/base/registry_store.hpp"

namespace quarno::filemanager {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number in `digits` hex digits at `at`; false when any is no hex digit.
template <typename T>
bool ReadHex(std::string_view text, size_t at, size_t digits, T& value) {
  // There is no bounds check here, so the caller must have settled the text's length. Each digit
  // shifts the earlier ones up by four bits: "5E1B" goes 0x5, 0x5E, 0x5E1, 0x5E1B.
  value = 0;
  for (size_t i = 0; i < digits; ++i) {
    const int digit = HexDigit(text[at + i]);
    if (digit < 0) return false;
    value = static_cast<T>((value << 4) | static_cast<T>(digit));
  }
  return true;
}

// The default value is the one with the empty name. The result points into the key's own data, so
// it must not outlive the tree that was read.
const std::string* DefaultText(const RegistryKeyNode* key) {
  if (key == nullptr) return nullptr;
  const RegistryValue* value = key->FindValue("");
  if (value == nullptr || value->type != REG_SZ || value->data.empty()) return nullptr;
  return &value->data;
}

void AddHandlersOf(const RegistryKeyNode& root, const char* class_key,
                   std::vector<RegisteredHandler>& handlers) {
  const RegistryKeyNode* list =
      root.Find(SplitRegistryPath(std::string(class_key) + "\\shellex\\ContextMenuHandlers"));
  if (list == nullptr) return;
  for (const auto& entry : list->subkeys) {
    const std::string* id_text = DefaultText(entry.get());
    RegisteredHandler handler;
    handler.name = entry->name;
    if (id_text == nullptr || !ParseClassId(*id_text, handler.class_id)) continue;
    bool known = false;
    // Compares the parsed identifiers, so two spellings that differ only in the case of their
    // digits count as one class.
    for (const RegisteredHandler& other : handlers) known = known || other.class_id == handler.class_id;
    if (known) continue;
    const std::string* library =
        DefaultText(root.Find({"CLSID", *id_text, "InprocServer32"}));
    if (library == nullptr) continue;
    handler.library = *library;
    handlers.push_back(std::move(handler));
  }
}

}  // namespace

// The length is tested first because the character tests after it index up to position 24: 32
// digits, 4 dashes and 2 braces make 38. `class_id` is written only once everything has parsed.
bool ParseClassId(std::string_view text, CLSID& class_id) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' ||
      text[14] != '-' || text[19] != '-' || text[24] != '-') {
    return false;
  }
  CLSID parsed{};
  if (!ReadHex(text, 1, 8, parsed.Data1) || !ReadHex(text, 10, 4, parsed.Data2) ||
      !ReadHex(text, 15, 4, parsed.Data3) || !ReadHex(text, 20, 2, parsed.Data4[0]) ||
      !ReadHex(text, 22, 2, parsed.Data4[1])) {
    return false;
  }
  // The last group fills Data4[2] to Data4[7]: i = 0 reads positions 25 and 26, i = 5 reads 35 and
  // 36, just before the closing brace.
  for (size_t i = 0; i < 6; ++i) {
    if (!ReadHex(text, 25 + 2 * i, 2, parsed.Data4[2 + i])) return false;
  }
  class_id = parsed;
  return true;
}

std::vector<RegisteredHandler> RegisteredHandlers(bool has_files, bool has_folders) {
  std::vector<RegisteredHandler> handlers;
  try {
    RegistryStore store;
    const auto root = store.Read(HKEY_CLASSES_ROOT);
    if (has_files) AddHandlersOf(*root, "*", handlers);
    if (has_folders) AddHandlersOf(*root, "Folder", handlers);
  } catch (const std::exception& error) {
    // The store says what is wrong with it; the menu just goes without handlers.
    std::fprintf(stderr, "quarno-filemanager-menu: %s\n", error.what());
    // Handlers already gathered are dropped too, so a failure in the second pass does not leave
    // half a list.
    return {};
  }
  return handlers;
}

}  // namespace quarno::filemanager
