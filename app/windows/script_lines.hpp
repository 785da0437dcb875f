// The ready-made lines the script editor's "Action" menu appends, one for
// every command and variable of the script language, by menu group.
#pragma once

#include <vector>

namespace quarno {

struct TScriptInsertion {
  const char* group;    // "Archives", "Options", ...
  const char* caption;  // the menu item
  const char* line;     // appended as it stands
};

const std::vector<TScriptInsertion>& ScriptInsertions();

}  // namespace quarno
