// The base of the tests' archive builders: headers written byte by byte, with
// little-endian fields appended or set in place, and the CRC-32 that zip, RAR
// and the other formats' headers carry. A builder writes exactly what it is
// told, so tests can make the damaged and hostile archives no tool would.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// One tar header block ("ustar" magic) of the given type with `data` after it,
// padded to whole blocks. Type '0' is a file, 'x' pax records, 'L' a GNU long name.
inline std::string TarBlock(const std::string& name, char type, const std::string& data) {
  std::string header(512, '\0');
  header.replace(0, std::min<std::size_t>(name.size(), 100), name.substr(0, 100));
  char number[13];
  std::snprintf(number, sizeof number, "%07o", 0644u);
  header.replace(100, 7, number, 7);
  std::snprintf(number, sizeof number, "%011o", static_cast<unsigned>(data.size()));
  header.replace(124, 11, number, 11);
  std::snprintf(number, sizeof number, "%011o", 1700000000u);
  header.replace(136, 11, number, 11);
  header[156] = type;
  header.replace(257, 6, std::string("ustar\0", 6));
  header.replace(263, 2, "00");
  header.replace(148, 8, 8, ' ');
  unsigned sum = 0;
  for (unsigned char byte : header) sum += byte;
  std::snprintf(number, sizeof number, "%06o", sum);
  header.replace(148, 7, number, 7);  // six digits and a NUL, then the space
  return header + data + std::string((512 - data.size() % 512) % 512, '\0');
}

// A pax record, "LEN key=value\n", the length counting itself.
inline std::string PaxRecord(const std::string& key, const std::string& value) {
  const std::string body = " " + key + "=" + value + "\n";
  std::size_t length = body.size() + 1;
  while (std::to_string(length).size() + body.size() != length) ++length;
  return std::to_string(length) + body;
}

}  // namespace quarno::testing
