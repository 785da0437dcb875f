// The CRC-32 values RAR 5 headers give for stored members. The reader does not check
// the data of a stored RAR 5 member against its header, so a damaged one came out as
// whole; the libraries check it themselves with these values.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quarno::arclib {

// Member name ('/' separated, as stored) -> the CRC-32 of its data, for the members of
// a RAR 5 file or volume set (volumes first to last) that are stored and carry a
// CRC-32, members split over volumes included. Empty for anything else; members after
// where the headers cannot be followed are left out.
std::map<std::string, std::uint32_t> Rar5StoredCrcs(const std::vector<std::string>& volumes);

}  // namespace quarno::arclib
