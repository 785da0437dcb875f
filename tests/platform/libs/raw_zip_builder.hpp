// Builds small zip archives byte by byte (stored or deflated entries), so tests can
// make the damaged and hostile archives no ordinary tool would write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarno::ziplib_test {

struct RawZipEntry {
  std::string name;
  std::string data;
  uint16_t flags = 0;
  uint16_t made_by = 0x0314;           // Unix, 2.0
  uint32_t external = 0100644u << 16;  // a regular file
  int64_t declared_size = -1;          // what the directory claims; -1: the truth
  bool share_previous_data = false;    // point at the previous entry's local header
  int share_data_of = -1;              // point at this earlier entry's local header
  bool data_descriptor = false;        // flag 3: sizes and CRC in a descriptor after the data
  bool zip64_offset = false;           // the offset in a zip64 extra field
  bool deflate = false;                // the data deflated (method 8) rather than stored
  std::string packed;                  // when set, written in place of the packed data
  std::string local_extra;             // extra fields of the local header
  std::string central_extra;           // extra fields of the directory header
  uint16_t dos_time = 0x6000;          // 12:00
  uint16_t dos_date = 0x5A21;          // 2025-01-01
};

struct RawZipOptions {
  int64_t declared_count = -1;         // entries the end record claims
  int64_t directory_offset_shift = 0;  // added to the stored directory offset
  std::string prefix;                  // bytes in front; offsets count them
  bool directory_backwards = false;    // the directory lists the last entry first
  std::vector<size_t> directory_order;  // the entries' order in the directory (empty: as given)
};

std::string BuildRawZip(const std::vector<RawZipEntry>& entries, const RawZipOptions& options = {});

// Raw deflate data (no zlib header), as zip entries hold it.
std::string RawDeflate(const std::string& data);

inline RawZipEntry SymlinkEntry(std::string name, std::string target) {
  RawZipEntry entry;
  entry.name = std::move(name);
  entry.data = std::move(target);
  entry.external = 0120777u << 16;
  return entry;
}

}  // namespace quarno::ziplib_test
