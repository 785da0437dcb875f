// What the handler reads of the program's settings in the registry store (current
// user): the supported archive extensions and the program's path under "Common",
// and the menu definitions under "ShellExtension". Nothing here creates a key.
// A damaged store file reads as missing keys.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quarno::shellext {

// The supported extensions when the "Common" key is missing.
inline constexpr const char* kBuiltInSupport = ".ZIP .CAB";

// The value `Support` of "Software\Quarno\Common" ("" when the value is missing),
// or kBuiltInSupport when the key itself is missing.
std::string ReadSupportList();

// The value `Path` of "Software\Quarno\Common", made absolute; "" when missing.
std::string ReadProgramPath();

// One menu definition: the value's name is the caption template, its text the
// command template (empty for a value that holds no text).
struct MenuDefinition {
  std::string caption_template;
  std::string command_template;
};

// The selection's kind as the classification left it.
struct SelectionKind {
  bool is_archive = false;
  bool is_file = false;
  bool is_folder = false;
};

// The definitions of the menu key the selection's kind picks: "Archive", then
// "File", then "Folder", a later existing key replacing an earlier one. Nothing
// when none of them exists.
std::optional<std::vector<MenuDefinition>> ReadMenuDefinitions(const SelectionKind& kind);

}  // namespace quarno::shellext
