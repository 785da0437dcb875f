// One call of the zip library: adds files to an archive or deletes entries from it,
// as the command record asks. The archive is rewritten through a temporary file in
// its own folder that replaces it only when complete, so a failed call leaves the
// archive exactly as it was.
#pragma once

#include <cstdint>

#include "platform/libs/zipdll/zip_lib_records.hpp"

namespace quarno::ziplib {

// Runs the command; returns the number of files added or entries deleted.
int32_t RunZipCommand(const ZipCommandRecord& command);

}  // namespace quarno::ziplib
