// Byte-exact builders of the archive layouts the engine's own readers take:
// game packages of every layout, ZOO directories and ARC members, for tests
// and fuzz seeds. Members are (stored name, data) pairs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_bytes.hpp"

namespace quarno::testing {

using Members = std::vector<std::pair<std::string, std::string>>;

// "PACK" (56-byte names) or "SPAK" (120-byte names).
std::string BuildPack(const Members& members, bool spak = false);
// "WAD2" or "WAD3": 32-byte entries, 16-byte names.
std::string BuildWad2(const Members& members, const std::string& magic = "WAD2");
// "IWAD" or "PWAD": 16-byte entries, 8-byte names.
std::string BuildIwad(const Members& members, const std::string& magic = "PWAD");
// The "PFF" layout with records of `record_size` bytes (at least 32).
std::string BuildPff(const Members& members, uint32_t record_size = 32);

// One ARC member as stored (method 2, or the short header of method 1).
struct ArcMember {
  std::string name;
  std::string data;
  int method = 2;
  uint16_t dos_date = 0x5A8C;  // 2025-04-12
  uint16_t dos_time = 0x6000;  // 12:00:00
  bool wrong_crc = false;
};
// The members followed by the end marker (unless `end_marker` is false).
std::string BuildArc(const std::vector<ArcMember>& members, bool end_marker = true);

struct ZooMember {
  std::string name;
  uint32_t size = 0;
  uint32_t packed = 0;
  uint16_t crc = 0;
  uint16_t dos_date = 0x5A8C;
  uint16_t dos_time = 0x6000;
};
// A ZOO directory chain over the members plus its end entry (no member data;
// the readers list only). `next_override` (index, offset) forges one entry's
// next-entry offset.
std::string BuildZoo(const std::vector<ZooMember>& members,
                     std::pair<int, uint32_t> next_override = {-1, 0});

// A zip archive of stored members under exactly the given names (including
// names no zip tool would write, such as "../x"), DOS date 2025-04-12 12:00.
std::string BuildStoredZip(const Members& members);

}  // namespace quarno::testing
