// The directory of a ZOO archive, read by following its chain of
// directory entries. At byte 20 of the file stand the tag 0xFDC4A7DC and the
// offset of the first entry; each entry holds the tag, its type and method,
// the offset of the next entry (0 in the end entry, which is not a member),
// the data offset, DOS date and time, CRC-16, unpacked and packed size and,
// at byte 38, the name (13 bytes, NUL-terminated). ZOO archives are listed
// only.
#pragma once

#include "formats/packages/directory_listing.hpp"

namespace quarno {

inline constexpr uint32_t kZooTag = 0xFDC4A7DC;

// The members of the ZOO archive in `file`. The chain is walked forward only:
// every next offset must lie beyond the entry before it, so a damaged chain
// cannot loop; an entry that leaves the file ends the walk with a problem.
ReaderListing ReadZooListing(TStream& file);

}  // namespace quarno
