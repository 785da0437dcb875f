// One call of the unzip library: extracts or tests the entries of one archive as the
// command record asks, talking to the component through the callback record.
#pragma once

#include <cstdint>

#include "platform/libs/zipdll/zip_lib_records.hpp"

namespace quarno::ziplib {

// Runs the command; returns the number of entries extracted or tested good.
int32_t RunUnzipCommand(const UnzCommandRecord& command);

}  // namespace quarno::ziplib
