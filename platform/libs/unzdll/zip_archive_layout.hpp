// An independent look at a zip archive's central directory before any entry is
// read: every offset and size is checked against the file, and entries whose data
// overlap (the trick behind small archives that expand without end) are refused.
// The directory is read one header at a time and nothing is kept per entry, so an
// archive of a million entries costs no more memory than one of ten: a job walks
// the directory again with a ZipDirectoryCursor for each entry's name and flags.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarno::ziplib {

struct ZipLayoutEntry {
  uint64_t local_offset = 0;  // position of the local header in the file
  uint64_t data_offset = 0;   // first byte of the entry's data, once its local header is read
  uint64_t packed_size = 0;
  uint64_t size = 0;
  uint32_t external_attributes = 0;
  uint32_t crc = 0;
  uint32_t dos_time = 0;   // DOS date in the high half, time in the low half
  int32_t unix_time = 0;   // the directory's extended timestamp, when has_unix_time
  uint16_t flags = 0;      // general purpose flags (bit 0: encrypted, bit 11: UTF-8 name)
  uint16_t made_by = 0;    // version made by (high byte: host system)
  uint16_t method = 0;     // compression method
  bool has_unix_time = false;
};

struct ZipLayout {
  bool ok = false;
  bool unsupported = false;  // valid but not readable here (e.g. a spanned set)
  std::string problem;       // why not ok, for the message
  uint64_t entry_count = 0;
  uint64_t lowest_local_offset = 0;  // the first local header in the file
  uint64_t directory_offset = 0;
  uint64_t directory_size = 0;
  uint64_t zip64_end_offset = 0;  // 0: no zip64 end record
  uint64_t end_offset = 0;        // the end record
  // Added to the stored offsets to find things in the file: non-zero when a program
  // was put in front of the archive without its offsets being moved.
  uint64_t offset_shift = 0;
  // Damaged directory headers are passed over (to the next header signature) rather
  // than ending the read, and how many were.
  bool passes_damaged = false;
  uint64_t damaged_headers = 0;
  // Bytes in front of the zip data (a self-extractor's program part).
  uint64_t PrefixSize() const;
};

// Told each entry in directory order as the check reads it (its data_offset set),
// with its name's bytes as stored.
using ZipLayoutVisitor = std::function<void(const ZipLayoutEntry& entry, std::string_view name)>;

// Reads the directory of the open file `fd` of `file_size` bytes and checks where
// every entry lies; `visit` (may be empty) sees each entry as it passes. With
// `pass_damaged`, a damaged directory header costs its own entry only (a reader;
// a writer, which would drop it, refuses the archive instead).
ZipLayout ReadZipLayout(int fd, uint64_t file_size, const ZipLayoutVisitor& visit = {},
                        bool pass_damaged = false);

// The end records alone, for a directory the caller has checked already: where the
// directory is and how many entries it holds (ok set when they hang together; the
// lowest local header is not known and left at the directory).
ZipLayout ReadZipEnd(int fd, uint64_t file_size);

// The entries of a directory ReadZipLayout found sound, one after the other, read
// afresh from the file in blocks.
class ZipDirectoryCursor {
 public:
  ZipDirectoryCursor(int fd, const ZipLayout& layout);
  ~ZipDirectoryCursor();
  ZipDirectoryCursor(const ZipDirectoryCursor&) = delete;
  ZipDirectoryCursor& operator=(const ZipDirectoryCursor&) = delete;

  // The next entry (its data_offset left 0: see PlaceEntryData); false after the
  // last one, or with problem() set when the directory no longer reads as it did.
  // In a layout that passes damaged headers, a damaged one is given too: damage()
  // then says what is wrong and name() is its local name (or empty).
  bool Next(ZipLayoutEntry& entry);
  // The name's bytes as stored, of the entry Next gave last (valid until the next call).
  std::string_view name() const { return name_; }
  const std::string& problem() const { return problem_; }
  const std::string& damage() const { return damage_; }

 private:
  class Reader;
  std::unique_ptr<Reader> reader_;
  const ZipLayout& layout_;
  int fd_;
  uint64_t given_ = 0;
  std::string_view name_;
  std::string problem_;
  std::string damage_;
  std::string damaged_name_;
};

// Size of a local header without its name and extra fields.
inline constexpr size_t kZipLocalHeaderSize = 30;

// Checks the local header `local` (kZipLocalHeaderSize bytes, read at the entry's
// local_offset) of `entry` and sets its data_offset. Returns why it cannot (no local
// header, or the entry's data would run into the directory at `directory_offset`),
// nullptr when it can.
const char* PlaceEntryData(ZipLayoutEntry& entry, const unsigned char* local,
                           uint64_t directory_offset);

// The parts of the file that entries' headers and data cover, for finding entries
// that overlap. Neighbours closer than the smallest entry are joined (no entry fits
// between them: one starting there runs into the next), so an archive written in
// order, with or without data descriptors behind its entries, holds one range.
class CoveredRanges {
 public:
  // Adds [start, end); false when it overlaps what is covered already.
  bool Add(uint64_t start, uint64_t end);
  size_t size() const { return ranges_.size(); }

 private:
  std::map<uint64_t, uint64_t> ranges_;  // start -> end
};

// Writes the zip data of `in` (laid out as `layout`, from `start` on) to `out` with
// every offset moved by `shift`: the local header offsets in the directory, the
// directory offset and the zip64 records. So a self-extractor's program part can be
// taken off before an update and put back after it. False with `problem` set when
// reading or writing fails or an offset would no longer fit.
bool CopyShifted(int in, const ZipLayout& layout, uint64_t start, int out, int64_t shift,
                 std::string& problem);

}  // namespace quarno::ziplib
