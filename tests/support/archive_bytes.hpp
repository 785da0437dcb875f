// The base of the tests' archive builders: headers written byte by byte, with
// little-endian fields appended or set in place, and the CRC-32 that zip, RAR
// and the other formats' headers carry. A builder writes exactly what it is
// told, so tests can make the damaged and hostile archives no tool would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/little_endian.hpp"

namespace quarno::testing {

inline void AppendLe16(std::string& out, std::uint32_t value) {
  out.resize(out.size() + 2);
  WriteLe16(out.data() + out.size() - 2, static_cast<std::uint16_t>(value & 0xFFFF));
}

inline void AppendLe32(std::string& out, std::uint32_t value) {
  out.resize(out.size() + 4);
  WriteLe32(out.data() + out.size() - 4, value);
}

inline void AppendLe64(std::string& out, std::uint64_t value) {
  AppendLe32(out, static_cast<std::uint32_t>(value));
  AppendLe32(out, static_cast<std::uint32_t>(value >> 32));
}

// A field `bytes` wide (1 to 8), for layouts written out as a table of widths.
inline void AppendLe(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Sets a field at `at`, first growing the buffer with zeros when it is short.
inline void PutLe16(std::string& out, std::size_t at, std::uint16_t value) {
  if (out.size() < at + 2) out.resize(at + 2, '\0');
  WriteLe16(out.data() + at, value);
}

inline void PutLe32(std::string& out, std::size_t at, std::uint32_t value) {
  if (out.size() < at + 4) out.resize(at + 4, '\0');
  WriteLe32(out.data() + at, value);
}

// The CRC-32 of zip and gzip (reflected 0xEDB88320, all ones in and out).
inline std::uint32_t Crc32(std::string_view data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace quarno::testing
