// LZH archives around streams the codec made, for the peers to read: level-0 member
// headers, each with its method, sizes, name and the CRC-16 of the original bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/arc/arc_crc16.hpp"
#include "platform/base/little_endian.hpp"

namespace quarno::testing {

// One member's level-0 header; `method` is "-lh5-", "-lh6-" or "-lh7-".
inline std::string LzhLevel0Header(const std::string& name, const std::string& method,
                                   std::uint32_t original_size, std::uint32_t packed_size,
                                   std::uint16_t crc) {
  std::string body = method;
  char number[4];
  for (std::uint32_t value : {packed_size, original_size, std::uint32_t{0x5A8C6000}}) {
    WriteLe32(number, value);  // the last is the time stamp, 2025-04-12 12:00
    body.append(number, 4);
  }
  body += '\x20';  // attribute: archive
  body += '\0';    // header level 0
  body += static_cast<char>(name.size());
  body += name;
  body += static_cast<char>(crc & 0xFF);
  body += static_cast<char>(crc >> 8);
  unsigned sum = 0;
  for (unsigned char byte : body) sum += byte;
  std::string header;
  header += static_cast<char>(body.size());
  header += static_cast<char>(sum & 0xFF);
  return header + body;
}

inline std::uint16_t LzhCrc16(const std::string& bytes) {
  return ArcCrc16(0, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

struct LzhMember {
  std::string name;
  std::string method;
  std::string original;
  std::string packed;
};

inline std::string LzhArchive(const std::vector<LzhMember>& members) {
  std::string out;
  for (const LzhMember& member : members) {
    out += LzhLevel0Header(
        member.name, member.method, static_cast<std::uint32_t>(member.original.size()),
        static_cast<std::uint32_t>(member.packed.size()), LzhCrc16(member.original));
    out += member.packed;
  }
  out += '\0';  // end of the archive
  return out;
}

}  // namespace quarno::testing
