// What the directory readers of the package, ZOO and similar formats hand back:
// the entries they could trust and the problems they found, with the small
// field helpers they share. Nothing here trusts an offset or a length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/little_endian.hpp"
#include "platform/base/streams.hpp"

namespace quarno {

// One directory entry as a reader found it. Offsets and sizes are checked
// against the file before an entry is kept.
struct ReaderEntry {
  std::string stored_name;     // as stored, '/' already turned into '\'
  int64_t position = 0;        // the member's data (or header) in the file
  int64_t size = 0;            // unpacked
  int64_t packed_size = 0;
  uint16_t dos_date = 0;       // 0 with 0 time: no date stored
  uint16_t dos_time = 0;
  std::string crc;             // hexadecimal digits, "" for none
};

// A reader's result for one file: the entries it could trust, and what it
// found wrong (each problem is one message; the entries before and after a
// damaged one are still listed where the format allows).
struct ReaderListing {
  std::vector<ReaderEntry> entries;
  std::vector<std::string> problems;
  bool Damaged() const { return !problems.empty(); }
};

// Reads exactly count bytes at offset; false (and nothing read) when the file
// is shorter.
bool ReadAt(TStream& file, int64_t file_size, int64_t offset, void* buffer, int64_t count);

// A name field: the bytes up to the first NUL (or the field's end), '/' turned
// into '\'.
std::string NameFromField(const uint8_t* field, size_t width);

// A CRC-16 as four upper-case hexadecimal digits.
std::string Crc16Text(uint16_t crc);

}  // namespace quarno
