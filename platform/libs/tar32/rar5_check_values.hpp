// The CRC-32 values RAR 5 headers give for stored members. The reader does not check
// the data of a stored RAR 5 member against its header, so a damaged one came out as
// whole; the libraries check it themselves with these values.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace quarno::arclib {

// Member name ('/' separated, as stored) -> the CRC-32 of its data, for the members of
// a RAR 5 file that are stored, whole in this file (not split across volumes), and
// carry a CRC-32. Empty for anything else, or where the headers cannot be followed.
std::map<std::string, std::uint32_t> Rar5StoredCrcs(const std::string& path);

}  // namespace quarno::arclib
