// An independent look at a zip archive's central directory before any entry is
// read: every offset and size is checked against the file, and entries whose data
// overlap (the trick behind small archives that expand without end) are refused.
// It also gives each entry's name bytes and flags in directory order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarno::ziplib {

// Kept small, with the names apart: an archive of a hundred thousand entries holds
// as many of these in memory.
struct ZipLayoutEntry {
  uint64_t local_offset = 0;  // position of the local header in the file
  uint64_t data_offset = 0;   // first byte of the entry's data
  uint64_t packed_size = 0;
  uint64_t size = 0;
  uint32_t external_attributes = 0;
  uint32_t crc = 0;
  uint32_t dos_time = 0;   // DOS date in the high half, time in the low half
  int32_t unix_time = 0;   // the directory's extended timestamp, when has_unix_time
  uint32_t name_start = 0;  // the name's bytes in ZipLayout::names
  uint16_t name_length = 0;
  uint16_t flags = 0;      // general purpose flags (bit 0: encrypted, bit 11: UTF-8 name)
  uint16_t made_by = 0;    // version made by (high byte: host system)
  uint16_t method = 0;     // compression method
  bool has_unix_time = false;
};

struct ZipLayout {
  bool ok = false;
  bool unsupported = false;  // valid but not readable here (e.g. a spanned set)
  std::string problem;       // why not ok, for the message
  std::vector<ZipLayoutEntry> entries;
  std::string names;  // every entry's name bytes as stored, one after the other
  uint64_t directory_offset = 0;
  uint64_t directory_size = 0;
  uint64_t zip64_end_offset = 0;  // 0: no zip64 end record
  uint64_t end_offset = 0;        // the end record
  // Added to the stored offsets to find things in the file: non-zero when a program
  // was put in front of the archive without its offsets being moved.
  uint64_t offset_shift = 0;
  // Bytes in front of the zip data (a self-extractor's program part).
  uint64_t PrefixSize() const;
  std::string_view RawName(const ZipLayoutEntry& entry) const {
    return std::string_view(names).substr(entry.name_start, entry.name_length);
  }
};

// Reads the directory of the open file `fd` of `file_size` bytes.
ZipLayout ReadZipLayout(int fd, uint64_t file_size);

// Writes the zip data of `in` (laid out as `layout`, from `start` on) to `out` with
// every offset moved by `shift`: the local header offsets in the directory, the
// directory offset and the zip64 records. So a self-extractor's program part can be
// taken off before an update and put back after it. False with `problem` set when
// reading or writing fails or an offset would no longer fit.
bool CopyShifted(int in, const ZipLayout& layout, uint64_t start, int out, int64_t shift,
                 std::string& problem);

}  // namespace quarno::ziplib
