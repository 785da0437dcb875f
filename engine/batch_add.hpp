// Batch add: every file gets an archive of its own beside it.
#pragma once

#include <string>

#include "platform/base/string_list.hpp"

namespace quarno {

class TArkDir;

// For each file in order: a new archive named the file with its extension
// changed to `extension` (given with its dot; its type comes from it), holding
// that file alone. A file that already carries the extension (any case) is
// skipped (it would be packed into itself), as is a missing file. An archive
// of the name that exists already is left alone: the new one gets the first
// free name with a number before the extension (as conversion does). Returns
// how many archives were made.
int BatchAdd(TArkDir& engine, const TStrings& files, const std::string& extension);

}  // namespace quarno
