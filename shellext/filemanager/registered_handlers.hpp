// The context-menu handlers registered in the classes root of the registry store,
// as the shell finds them: "*\shellex\ContextMenuHandlers\<name>" for every file,
// "Folder\shellex\ContextMenuHandlers\<name>" for folders, each naming a class by
// its identifier, whose "CLSID\{...}\InprocServer32" names the library file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shellext/com_types.hpp"

namespace quarno::filemanager {

struct RegisteredHandler {
  std::string name;  // the handler's key name, for messages
  CLSID class_id{};
  std::string library;
};

// The handlers for a selection holding files, folders or both: those of "*"
// first, then those of "Folder", each class once. A registration whose class
// identifier does not parse or whose class names no library is left out. A
// store that cannot be read gives none.
std::vector<RegisteredHandler> RegisteredHandlers(bool has_files, bool has_folders);

// "{5E1B7C42-9A3D-4F60-8C21-D7E4A0B39F15}" (hex digits of either case); false for
// anything else.
bool ParseClassId(std::string_view text, CLSID& class_id);

}  // namespace quarno::filemanager
