// LZH archives around streams the codec made, for the peers to read: level-0 member
// headers, each with its method, sizes, name and the CRC-16 of the original bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/arc/arc_crc16.hpp"
#include "platform/base/little_endian.hpp"

namespace quarno::testing {

struct LzhMember {
  std::string name;
  std::string method;  // "-lh5-", "-lh6-", "-lh7-"
  std::string original;
  std::string packed;
};

inline std::string LzhArchive(const std::vector<LzhMember>& members) {
  std::string out;
  auto append_le32 = [](std::string& to, std::uint32_t value) {
    char bytes[4];
    WriteLe32(bytes, value);
    to.append(bytes, 4);
  };
  for (const LzhMember& member : members) {
    std::string body = member.method;
    append_le32(body, static_cast<std::uint32_t>(member.packed.size()));
    append_le32(body, static_cast<std::uint32_t>(member.original.size()));
    append_le32(body, 0x5A8C6000);  // 2025-04-12 12:00
    body += '\x20';                 // attribute: archive
    body += '\0';                   // header level 0
    body += static_cast<char>(member.name.size());
    body += member.name;
    const std::uint16_t crc = ArcCrc16(
        0, reinterpret_cast<const std::uint8_t*>(member.original.data()), member.original.size());
    body += static_cast<char>(crc & 0xFF);
    body += static_cast<char>(crc >> 8);
    unsigned sum = 0;
    for (unsigned char byte : body) sum += byte;
    out += static_cast<char>(body.size());
    out += static_cast<char>(sum & 0xFF);
    out += body;
    out += member.packed;
  }
  out += '\0';
  return out;
}

}  // namespace quarno::testing
