// What RAR 5 headers tell that the reader does not check: the CRC-32 values of stored
// members (the reader does not check a stored member's data against its header, so a
// damaged one came out as whole), and members split over volumes of which a part is
// missing. The libraries check these themselves.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quarno::arclib {

struct Rar5SetChecks {
  // Member name ('/' separated, as stored) -> the CRC-32 of its data, for the members
  // that are stored and carry a CRC-32, members split over volumes included.
  std::map<std::string, std::uint32_t> crcs;
  // Members split over volumes of which a part is missing from the set: the reader
  // passes over one continued from a volume it was not given without a word, so the
  // libraries tell of it themselves.
  std::set<std::string> cut_off;
};

// The checks for a RAR 5 file or volume set (volumes first to last). Empty for
// anything else; members after where the headers cannot be followed are left out.
Rar5SetChecks Rar5CheckValues(const std::vector<std::string>& volumes);

}  // namespace quarno::arclib
