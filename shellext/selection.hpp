// The selection a context menu is built for: what kind it is, and whether its
// names can be handed to the program at all.
#pragma once

#include <string>
#include <vector>

#include "shellext/shell_settings.hpp"

namespace quarno::shellext {

// Whether `path` carries one of the blank-separated extensions of `support`
// (".ZIP .CAB"): its extension, upper-cased, must be one of the list's words.
bool HasSupportedExtension(const std::string& path, const std::string& support);

// A folder when the first path is an existing folder; archives when every path
// has a supported extension; plain files when it is neither. An empty selection
// is of no kind.
SelectionKind ClassifySelection(const std::vector<std::string>& paths,
                                const std::string& support);

// The program takes the names as lines of the parameter file: a line break
// cannot stand in one.
bool IsPassableName(const std::string& path);

}  // namespace quarno::shellext
