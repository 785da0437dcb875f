// LZH archives whose level-2 headers keep no CRC of their own, made from whole ones:
// the header-CRC record (extended header 0x00) is taken out and the header's size
// field set to match. The record is optional, and some writers leave it out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace quarno::testing {

// `strip` picks the members (by index) that lose the record; all when not given.
// Every member must have a level-2 header.
inline std::string WithoutHeaderCrc(const std::string& archive,
                                    const std::function<bool(size_t)>& strip = {}) {
  const auto get16 = [](const std::string& b, size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
  };
  std::string out;
  size_t pos = 0;
  for (size_t index = 0; pos + 26 <= archive.size() && archive[pos] != 0; ++index) {
    const size_t total = get16(archive, pos);
    EXPECT_EQ(archive[pos + 20], 2) << "member " << index << " is not level 2";
    std::uint32_t packed = 0;
    for (int i = 3; i >= 0; --i) packed = packed << 8 | static_cast<unsigned char>(archive[pos + 7 + i]);
    std::string header = archive.substr(pos, total);
    if (!strip || strip(index)) {
      // Each extended header is its size, its type and data; the chain ends at size 0.
      std::string rebuilt = header.substr(0, 24);
      size_t at = 24;
      for (size_t size = get16(header, at); size != 0;) {
        const std::string record = header.substr(at + 2, size - 2);  // type and data
        if (record[0] != 0x00) {
          rebuilt += static_cast<char>((record.size() + 2) & 0xFF);
          rebuilt += static_cast<char>((record.size() + 2) >> 8);
          rebuilt += record;
        }
        at += size;
        size = get16(header, at);
      }
      rebuilt += std::string(2, '\0');
      rebuilt[0] = static_cast<char>(rebuilt.size() & 0xFF);
      rebuilt[1] = static_cast<char>(rebuilt.size() >> 8);
      header = rebuilt;
    }
    out += header + archive.substr(pos + total, packed);
    pos += total + packed;
  }
  return out + archive.substr(pos);
}

}  // namespace quarno::testing
