// Writes a new archive front to back, each entry as it comes: its local header and
// data go out through one buffer, and all that is kept of it until the end is its
// central directory record, appended to blocks of records. An add of many small
// files so holds a few dozen bytes an entry instead of a library's entry objects.
//
// The records are those the libzip road writes for the same entries (same fields,
// no extra fields, zip64 end records once the entries outgrow the plain end record),
// so an archive made either way reads alike. Entries are never zip64: the caller
// takes this road only for files that fit the plain fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarno::ziplib {

struct StreamEntry {
  std::string_view name;   // UTF-8; folders end with "/"
  uint16_t method = 0;     // 0 stored, 8 deflated
  uint16_t flags = 0;      // general purpose bits (the UTF-8 bit is set here)
  uint32_t dos_time = 0;   // DosTimeOf the file's time
  uint32_t crc = 0;
  uint64_t packed_size = 0;
  uint64_t size = 0;
  uint16_t made_by = 0;    // version made by, with the system in the high byte
  uint32_t external = 0;   // external attributes
};

class StreamWriter {
 public:
  explicit StreamWriter(int fd);
  StreamWriter(const StreamWriter&) = delete;
  StreamWriter& operator=(const StreamWriter&) = delete;

  // An entry whose sizes and CRC are known: its header, then `data` (the bytes as
  // stored).
  bool AddWhole(const StreamEntry& entry, std::string_view data);
  // An entry whose data follows through Append, the sizes and CRC of its header
  // filled in by FinishEntry.
  bool BeginEntry(const StreamEntry& entry);
  bool Append(const void* data, size_t length);
  bool FinishEntry(uint32_t crc, uint64_t packed_size, uint64_t size);
  // The central directory and the end records; false when a write failed.
  bool Finish(std::string_view comment);

  // The errno of the write that failed.
  int error() const { return error_; }
  uint64_t entries() const { return entries_; }

 private:
  void PutHeader(std::string& out, const StreamEntry& entry, bool central, uint64_t offset);
  void PutCentral(const StreamEntry& entry, uint64_t offset);
  bool Put(const void* data, size_t length);
  bool Flush();
  bool WriteAt(const char* data, size_t length, uint64_t offset);

  int fd_;
  int error_ = 0;
  std::string buffer_;     // bytes not yet written, from buffer_start_
  uint64_t buffer_start_ = 0;
  uint64_t position_ = 0;  // the size of the archive so far
  // The central directory records so far, in blocks.
  std::vector<std::string> central_;
  uint64_t central_size_ = 0;
  uint64_t entries_ = 0;
  StreamEntry open_;       // the entry Append writes to, its name in open_name_
  std::string open_name_;
  uint64_t open_offset_ = 0;
};

// The DOS date (high half) and time (low half) of a time stamp in local time, as
// the records hold them; times before 1980 become its first day.
uint32_t DosTimeOf(int64_t unix_time);

// Writes all of `data` at `offset`; 0, or the errno of the write that failed.
int WriteAllAt(int fd, const char* data, size_t length, uint64_t offset);

}  // namespace quarno::ziplib
