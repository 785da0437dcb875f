// Lists an ARJ archive from its headers: each member's name, sizes, CRC-32, DOS
// date-time and garbled (encrypted) flag. Every length and offset is checked against
// the file; a damaged header ends the listing with a code.
#pragma once

#include <string>

#include "platform/libs/tar32/arc_library_core.hpp"

namespace quarno::arclib {

// False when the file holds no ARJ main header (not an ARJ archive).
bool ListArjArchive(const std::string& path, Listing& listing);
// The same over bytes in memory (the fuzz target's way in).
bool ListArjBytes(const std::string& bytes, Listing& listing);

}  // namespace quarno::arclib
