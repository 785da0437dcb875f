#include "platform/libs/unzdll/zip_archive_layout.hpp"
#include "platform/base/little_endian.hpp"
#include "platform/base/zip_central_headers.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <span>

namespace quarno::ziplib {
namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = kZipLocalHeaderSize;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kMaxComment = 0xFFFF;

bool ReadAt(int fd, uint64_t offset, void* buffer, size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    const ssize_t n = pread(fd, out, count, static_cast<off_t>(offset));
    if (n <= 0) return false;
    out += n;
    offset += uint64_t(n);
    count -= size_t(n);
  }
  return true;
}

ZipLayout Fail(std::string problem, bool unsupported = false) {
  ZipLayout layout;
  layout.problem = std::move(problem);
  layout.unsupported = unsupported;
  return layout;
}

// Reads the central directory sequentially in blocks, so a huge directory never
// has to sit in memory at once. Each header is handed out in one piece from the
// block, not copied field by field.
class BlockReader {
 public:
  // The buffer is there from the start: even no bytes are handed out from it.
  BlockReader(int fd, uint64_t start, uint64_t end)
      : fd_(fd), position_(start), end_(end), buffer_(kBlock) {}
  // The next `count` bytes, in one piece and valid until the next call; nullptr
  // when they run past the end or cannot be read.
  const unsigned char* Take(size_t count) {
    if (count > end_ - position_) return nullptr;
    if (count > filled_ - at_ && !Refill(count)) return nullptr;
    const unsigned char* bytes = buffer_.data() + at_;
    at_ += count;
    position_ += count;
    return bytes;
  }
  // The `count` bytes `offset` ahead of the position, without passing them;
  // nullptr when they run past the end or cannot be read.
  const unsigned char* Peek(uint64_t offset, size_t count) {
    if (offset > end_ - position_ || count > end_ - position_ - offset) return nullptr;
    const size_t need = size_t(offset) + count;
    if (need > filled_ - at_ && !Refill(need)) return nullptr;
    return buffer_.data() + at_ + offset;
  }
  uint64_t Remaining() const { return end_ - position_; }

 private:
  static constexpr size_t kBlock = 1 << 16;
  // Keeps what is left of the block and reads on behind it, the buffer made large
  // enough for `count` bytes.
  bool Refill(size_t count) {
    const size_t left = filled_ - at_;
    std::memmove(buffer_.data(), buffer_.data() + at_, left);
    if (buffer_.size() < std::max(kBlock, count)) buffer_.resize(std::max(kBlock, count));
    const uint64_t next = position_ + left;
    const size_t more = size_t(std::min<uint64_t>(buffer_.size() - left, end_ - next));
    at_ = 0;
    filled_ = left;
    if (!ReadAt(fd_, next, buffer_.data() + left, more)) return false;
    filled_ = left + more;
    return filled_ >= count;
  }

  int fd_;
  uint64_t position_;  // of the next byte handed out
  uint64_t end_;
  std::vector<unsigned char> buffer_;
  size_t at_ = 0;      // next byte handed out in the buffer
  size_t filled_ = 0;  // bytes in the buffer
};

// Serves small reads that mostly move forward (the local headers, in directory
// order) from one window of the file: one read call per window instead of one per
// header. The window starts small, so that headers far apart cost no more than
// one read each, and grows while the headers follow each other closely.
class WindowReader {
 public:
  WindowReader(int fd, uint64_t limit) : fd_(fd), limit_(limit) {}
  bool Read(uint64_t offset, void* out, size_t count) {
    if (offset < start_ || count > length_ || offset - start_ > length_ - count) {
      if (offset > limit_ || count > kSmallest || limit_ - offset < count) return false;
      // Close behind the window: the headers are packed, so a larger one pays.
      const bool close = offset >= start_ && offset - start_ < 2 * uint64_t(length_);
      want_ = close ? std::min(want_ * 2, kLargest) : kSmallest;
      length_ = size_t(std::min<uint64_t>(want_, limit_ - offset));
      start_ = offset;
      if (!ReadAt(fd_, offset, window_.get(), length_)) {
        length_ = 0;
        return false;
      }
    }
    std::memcpy(out, window_.get() + (offset - start_), count);
    return true;
  }

 private:
  static constexpr size_t kSmallest = 8192;
  static constexpr size_t kLargest = 1 << 16;
  int fd_;
  uint64_t limit_;
  uint64_t start_ = 0;
  size_t length_ = 0;
  size_t want_ = kSmallest;
  std::unique_ptr<unsigned char[]> window_{new unsigned char[kLargest]};
};

// Finds the end record: the last signature whose comment length fits the file.
bool FindEndRecord(int fd, uint64_t file_size, uint64_t& end_offset, unsigned char* record) {
  if (file_size < kEndSize) return false;
  const uint64_t tail = std::min<uint64_t>(file_size, kEndSize + kMaxComment);
  std::vector<unsigned char> buffer(tail);
  const uint64_t base = file_size - tail;
  if (!ReadAt(fd, base, buffer.data(), tail)) return false;
  for (size_t i = tail - kEndSize + 1; i-- > 0;) {
    if (ReadLe32(&buffer[i]) != kEndSignature) continue;
    const uint64_t comment = ReadLe16(&buffer[i + 20]);
    if (base + i + kEndSize + comment > file_size) continue;
    end_offset = base + i;
    std::memcpy(record, &buffer[i], kEndSize);
    return true;
  }
  return false;
}

// The end records: where the directory is and how many entries it holds.
ZipLayout ReadEndRecords(int fd, uint64_t file_size) {
  unsigned char end[kEndSize];
  uint64_t end_offset = 0;
  if (!FindEndRecord(fd, file_size, end_offset, end))
    return Fail("no end of central directory: not a zip archive or truncated");

  uint32_t this_disk = ReadLe16(end + 4);
  uint32_t directory_disk = ReadLe16(end + 6);
  uint64_t disk_entries = ReadLe16(end + 8);
  uint64_t total_entries = ReadLe16(end + 10);
  uint64_t directory_size = ReadLe32(end + 12);
  uint64_t directory_offset = ReadLe32(end + 16);
  uint64_t directory_end = end_offset;

  // A count of 0xFFFF with no zip64 record is the count itself: writers that add
  // that record only above 65,535 entries leave it so (the count is still checked
  // against the directory's size below).
  const bool needs_zip64 = this_disk == 0xFFFF || directory_disk == 0xFFFF ||
                           directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF;
  unsigned char locator[kZip64LocatorSize];
  if (end_offset >= kZip64LocatorSize &&
      ReadAt(fd, end_offset - kZip64LocatorSize, locator, kZip64LocatorSize) &&
      ReadLe32(locator) == kZip64LocatorSignature) {
    const uint64_t zip64_offset = ReadLe64(locator + 8);
    unsigned char record[kZip64EndSize];
    if (zip64_offset > end_offset - kZip64LocatorSize ||
        end_offset - kZip64LocatorSize - zip64_offset < kZip64EndSize ||
        !ReadAt(fd, zip64_offset, record, kZip64EndSize) || ReadLe32(record) != kZip64EndSignature)
      return Fail("the zip64 end of central directory is missing or out of place");
    this_disk = ReadLe32(record + 16);
    directory_disk = ReadLe32(record + 20);
    disk_entries = ReadLe64(record + 24);
    total_entries = ReadLe64(record + 32);
    directory_size = ReadLe64(record + 40);
    directory_offset = ReadLe64(record + 48);
    directory_end = zip64_offset;
  } else if (needs_zip64) {
    if (this_disk == 0xFFFF || directory_disk == 0xFFFF)
      return Fail("archive is part of a spanned set", true);
    return Fail("the end record needs a zip64 record that is missing");
  }
  if (this_disk != 0 || directory_disk != 0 || disk_entries != total_entries)
    return Fail("archive is part of a spanned set", true);
  if (directory_size > directory_end || directory_offset > directory_end - directory_size)
    return Fail("the central directory does not end where the end record starts");
  // A program put in front of an archive without moving its offsets: every stored
  // offset is short by the program's size. Taken when the directory really starts
  // where the end record says it ends.
  uint64_t offset_shift = 0;
  if (directory_offset != directory_end - directory_size) {
    unsigned char signature[4];
    offset_shift = directory_end - directory_size - directory_offset;
    if (directory_size == 0 ||
        !ReadAt(fd, directory_end - directory_size, signature, sizeof(signature)) ||
        ReadLe32(signature) != kCentralSignature)
      return Fail("the central directory does not end where the end record starts");
    directory_offset += offset_shift;
  }
  // Each directory header takes at least 46 bytes, so the count cannot be larger.
  if (total_entries > directory_size / kCentralSize)
    return Fail("the entry count does not fit the central directory");

  ZipLayout layout;
  layout.entry_count = total_entries;
  layout.lowest_local_offset = directory_offset;
  layout.directory_offset = directory_offset;
  layout.offset_shift = offset_shift;
  layout.directory_size = directory_size;
  layout.zip64_end_offset = directory_end != end_offset ? directory_end : 0;
  layout.end_offset = end_offset;
  return layout;
}

// One directory header from `reader` into `entry` and `name`, its offset moved by
// `offset_shift`. False with `problem` (and `unsupported`) set when it is damaged.
bool ReadCentralHeader(BlockReader& reader, uint64_t offset_shift, ZipLayoutEntry& entry,
                       std::string_view& name, std::string& problem, bool& unsupported) {
  const unsigned char* header = reader.Take(kCentralSize);
  if (header == nullptr || ReadLe32(header) != kCentralSignature) {
    problem = "a central directory header is damaged";
    return false;
  }
  entry = ZipLayoutEntry{};
  entry.made_by = ReadLe16(header + 4);
  entry.flags = ReadLe16(header + 8);
  entry.method = ReadLe16(header + 10);
  entry.dos_time = (uint32_t(ReadLe16(header + 14)) << 16) | ReadLe16(header + 12);
  entry.crc = ReadLe32(header + 16);
  entry.packed_size = ReadLe32(header + 20);
  entry.size = ReadLe32(header + 24);
  const size_t name_length = ReadLe16(header + 28);
  const size_t extra_length = ReadLe16(header + 30);
  const size_t comment_length = ReadLe16(header + 32);
  const uint32_t start_disk = ReadLe16(header + 34);
  entry.external_attributes = ReadLe32(header + 38);
  entry.local_offset = ReadLe32(header + 42);
  const unsigned char* rest = reader.Take(name_length + extra_length + comment_length);
  if (rest == nullptr) {
    problem = "a central directory header runs past the directory";
    return false;
  }
  name = std::string_view(reinterpret_cast<const char*>(rest), name_length);
  const std::span<const unsigned char> extra(rest + name_length, extra_length);
  // The extended timestamp's modification time (UTC), when the directory has one.
  for (size_t p = 0; p + 4 <= extra.size();) {
    const uint16_t id = ReadLe16(&extra[p]);
    const size_t length = ReadLe16(&extra[p + 2]);
    if (p + 4 + length > extra.size()) break;
    if (id == 0x5455) {
      if (length >= 5 && (extra[p + 4] & 1) != 0) {
        entry.unix_time = int32_t(ReadLe32(&extra[p + 5]));
        entry.has_unix_time = true;
      }
      break;
    }
    p += 4 + length;
  }

  // The zip64 extra field holds, in this order, only the values marked as too large.
  const bool big_size = entry.size == 0xFFFFFFFF;
  const bool big_packed = entry.packed_size == 0xFFFFFFFF;
  const bool big_offset = entry.local_offset == 0xFFFFFFFF;
  if (big_size || big_packed || big_offset) {
    bool found = false;
    for (size_t p = 0; p + 4 <= extra.size();) {
      const uint16_t id = ReadLe16(&extra[p]);
      const size_t length = ReadLe16(&extra[p + 2]);
      if (p + 4 + length > extra.size()) break;
      if (id == 0x0001) {
        const unsigned char* field = &extra[p + 4];
        size_t left = length;
        auto take = [&](uint64_t& value) {
          if (left < 8) return false;
          value = ReadLe64(field);
          field += 8;
          left -= 8;
          return true;
        };
        found = (!big_size || take(entry.size)) && (!big_packed || take(entry.packed_size)) &&
                (!big_offset || take(entry.local_offset));
        break;
      }
      p += 4 + length;
    }
    if (!found) {
      problem = "a zip64 entry lacks its zip64 sizes";
      return false;
    }
  }
  if (start_disk != 0 && start_disk != 0xFFFF) {
    problem = "archive is part of a spanned set";
    unsupported = true;
    return false;
  }
  if (entry.local_offset > UINT64_MAX - offset_shift) {
    problem = "an entry's local header is out of place: " + std::string(name);
    return false;
  }
  entry.local_offset += offset_shift;
  return true;
}

// The local name of the entry a damaged directory header puts at `local_offset`,
// for naming it; empty when no local header is there.
std::string LocalNameAt(int fd, uint64_t local_offset, uint64_t offset_shift,
                        uint64_t directory_offset) {
  if (local_offset == UINT64_MAX || local_offset > UINT64_MAX - offset_shift) return {};
  const uint64_t at = local_offset + offset_shift;
  unsigned char local[kLocalSize];
  if (at > directory_offset || directory_offset - at < kLocalSize ||
      !ReadAt(fd, at, local, kLocalSize) || ReadLe32(local) != kLocalSignature)
    return {};
  const size_t length = std::min<size_t>(ReadLe16(local + 26), 255);
  if (length == 0 || directory_offset - at - kLocalSize < length) return {};
  char name[255];
  if (!ReadAt(fd, at + kLocalSize, name, length)) return {};
  return ZipNameForMessage(name, length);
}

// The next directory header, when damaged headers are passed over: false with
// `damage` set (and `name` the damaged entry's local name, or empty) for one that is
// damaged, which the reader has passed; else ReadCentralHeader's answer.
bool ReadOrPassHeader(BlockReader& reader, int fd, const ZipLayout& layout, bool last,
                      ZipLayoutEntry& entry, std::string_view& name, std::string& damaged_name,
                      std::string& damage, std::string& problem, bool& unsupported) {
  damage.clear();
  // A directory whose bytes end before its count does is no damaged header: it is
  // refused whole, as a directory that breaks off.
  if (layout.passes_damaged && reader.Remaining() > 0) {
    const ZipCentralHeaderCheck check = CheckZipCentralHeader(
        [&](uint64_t offset, size_t count) { return reader.Peek(offset, count); },
        reader.Remaining(), last);
    if (!check.damage.empty()) {
      damage = "its central directory header is damaged (" + check.damage + ")";
      damaged_name = LocalNameAt(fd, check.local_offset, layout.offset_shift,
                                 layout.directory_offset);
      // Passed over in pieces the buffer holds at once.
      for (uint64_t left = check.skip; left > 0;) {
        const size_t piece = size_t(std::min<uint64_t>(left, 1 << 16));
        reader.Take(piece);
        left -= piece;
      }
      return false;
    }
  }
  return ReadCentralHeader(reader, layout.offset_shift, entry, name, problem, unsupported);
}

}  // namespace

const char* PlaceEntryData(ZipLayoutEntry& entry, const unsigned char* local,
                           uint64_t directory_offset) {
  if (ReadLe32(local) != kLocalSignature) return "its local header's signature is damaged";
  if (entry.local_offset > directory_offset || directory_offset - entry.local_offset < kLocalSize)
    return "its local header lies past the archive's data";
  const uint64_t header_end =
      entry.local_offset + kLocalSize + ReadLe16(local + 26) + ReadLe16(local + 28);
  if (header_end > directory_offset || entry.packed_size > directory_offset - header_end)
    return "its local header puts the data past the archive's data";
  entry.data_offset = header_end;
  return nullptr;
}

bool CoveredRanges::Add(uint64_t start, uint64_t end) {
  // Entries written in order land behind the last range: no search.
  auto next = ranges_.end();
  if (ranges_.empty() || start < ranges_.rbegin()->second) next = ranges_.upper_bound(start);
  auto previous = next == ranges_.begin() ? ranges_.end() : std::prev(next);
  if (previous != ranges_.end() && previous->second > start) return false;
  if (next != ranges_.end() && next->first < end) return false;
  const bool join_previous = previous != ranges_.end() && start - previous->second < kLocalSize;
  const bool join_next = next != ranges_.end() && next->first - end < kLocalSize;
  if (join_previous) {
    previous->second = join_next ? next->second : end;
    if (join_next) ranges_.erase(next);
  } else if (join_next) {
    const uint64_t next_end = next->second;
    ranges_.emplace_hint(ranges_.erase(next), start, next_end);
  } else {
    ranges_.emplace_hint(next, start, end);
  }
  return true;
}

ZipLayout ReadZipEnd(int fd, uint64_t file_size) {
  ZipLayout layout = ReadEndRecords(fd, file_size);
  layout.ok = layout.problem.empty();
  return layout;
}

ZipLayout ReadZipLayout(int fd, uint64_t file_size, const ZipLayoutVisitor& visit,
                        bool pass_damaged) {
  ZipLayout layout = ReadEndRecords(fd, file_size);
  if (!layout.problem.empty()) return layout;
  layout.passes_damaged = pass_damaged;
  BlockReader reader(fd, layout.directory_offset, layout.directory_offset + layout.directory_size);
  // Each entry's local header and data must lie before the directory, and no entry
  // may overlap another's.
  WindowReader local_headers(fd, layout.directory_offset);
  CoveredRanges covered;
  ZipLayoutEntry entry;
  std::string_view name;
  std::string problem;
  bool unsupported = false;
  std::string damage;
  std::string damaged_name;
  for (uint64_t i = 0; i < layout.entry_count; ++i) {
    if (!ReadOrPassHeader(reader, fd, layout, i + 1 == layout.entry_count, entry, name,
                          damaged_name, damage, problem, unsupported)) {
      if (damage.empty()) return Fail(std::move(problem), unsupported);
      // Told by name when the walk reaches it; the entries behind it still count.
      ++layout.damaged_headers;
      continue;
    }
    // Where the directory puts an entry must lie before the directory: when it does
    // not, the directory itself lies.
    if (entry.local_offset > layout.directory_offset ||
        layout.directory_offset - entry.local_offset < kLocalSize ||
        entry.packed_size > layout.directory_offset - entry.local_offset - kLocalSize)
      return Fail("an entry lies outside the archive's data: " + std::string(name));
    // A damaged local header costs its own entry only, refused by name when its
    // turn comes; it still covers what the directory says it does, so no other
    // entry may lie over it.
    unsigned char local[kLocalSize];
    const bool placed = local_headers.Read(entry.local_offset, local, kLocalSize) &&
                        PlaceEntryData(entry, local, layout.directory_offset) == nullptr;
    const uint64_t end = placed ? entry.data_offset + entry.packed_size
                                : entry.local_offset + kLocalSize + entry.packed_size;
    if (!covered.Add(entry.local_offset, end))
      return Fail("entries overlap each other (" + std::string(name) +
                  " lies over an earlier entry): the archive is damaged or built to exhaust "
                  "the disk");
    layout.lowest_local_offset = std::min(layout.lowest_local_offset, entry.local_offset);
    if (visit) visit(entry, name);
  }
  layout.ok = true;
  return layout;
}

uint64_t ZipLayout::PrefixSize() const { return std::min(directory_offset, lowest_local_offset); }

class ZipDirectoryCursor::Reader : public BlockReader {
 public:
  using BlockReader::BlockReader;
};

ZipDirectoryCursor::ZipDirectoryCursor(int fd, const ZipLayout& layout)
    : reader_(std::make_unique<Reader>(fd, layout.directory_offset,
                                       layout.directory_offset + layout.directory_size)),
      layout_(layout),
      fd_(fd) {}

ZipDirectoryCursor::~ZipDirectoryCursor() = default;

bool ZipDirectoryCursor::Next(ZipLayoutEntry& entry) {
  if (given_ >= layout_.entry_count || !problem_.empty()) return false;
  bool unsupported = false;
  damage_.clear();
  if (!ReadOrPassHeader(*reader_, fd_, layout_, given_ + 1 == layout_.entry_count, entry, name_,
                        damaged_name_, damage_, problem_, unsupported)) {
    if (damage_.empty()) return false;
    entry = ZipLayoutEntry{};
    name_ = damaged_name_;
    ++given_;
    return true;
  }
  ++given_;
  return true;
}

namespace {

void Put32(unsigned char* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(value >> (8 * i));
}
void Put64(unsigned char* p, uint64_t value) {
  for (int i = 0; i < 8; ++i) p[i] = (unsigned char)(value >> (8 * i));
}

bool WriteAll(int fd, const void* data, size_t count) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (count > 0) {
    const ssize_t n = write(fd, p, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    count -= size_t(n);
  }
  return true;
}

bool CopyRange(int in, uint64_t from, uint64_t to, int out) {
  std::vector<unsigned char> buffer(1 << 16);
  while (from < to) {
    const size_t n = size_t(std::min<uint64_t>(buffer.size(), to - from));
    if (!ReadAt(in, from, buffer.data(), n) || !WriteAll(out, buffer.data(), n)) return false;
    from += n;
  }
  return true;
}

// Moves a 32-bit offset field, or reports that the moved value needs zip64.
bool Shift32(unsigned char* field, int64_t shift) {
  const int64_t moved = int64_t(ReadLe32(field)) + shift;
  if (moved < 0 || moved >= 0xFFFFFFFF) return false;
  Put32(field, uint32_t(moved));
  return true;
}

}  // namespace

bool CopyShifted(int in, const ZipLayout& layout, uint64_t start, int out, int64_t shift,
                 std::string& problem) {
  problem.clear();
  if (!CopyRange(in, start, layout.directory_offset, out)) {
    problem = "cannot copy the archive's data";
    return false;
  }
  std::vector<unsigned char> directory(size_t(layout.directory_size));
  if (!ReadAt(in, layout.directory_offset, directory.data(), directory.size())) {
    problem = "cannot read the central directory";
    return false;
  }
  size_t p = 0;
  for (uint64_t i = 0; i < layout.entry_count; ++i) {
    if (p + kCentralSize > directory.size() || ReadLe32(&directory[p]) != kCentralSignature) {
      problem = "the central directory changed while it was read";
      return false;
    }
    unsigned char* header = &directory[p];
    const size_t name_length = ReadLe16(header + 28);
    const size_t extra_length = ReadLe16(header + 30);
    const size_t comment_length = ReadLe16(header + 32);
    if (ReadLe32(header + 42) == 0xFFFFFFFF) {
      // The offset is in the zip64 extra field, after any sizes marked as too large.
      unsigned char* extra = header + kCentralSize + name_length;
      size_t skip =
          (ReadLe32(header + 24) == 0xFFFFFFFF ? 8 : 0) + (ReadLe32(header + 20) == 0xFFFFFFFF ? 8 : 0);
      for (size_t q = 0; q + 4 <= extra_length;) {
        const size_t length = ReadLe16(extra + q + 2);
        if (ReadLe16(extra + q) == 0x0001 && skip + 8 <= length) {
          unsigned char* field = extra + q + 4 + skip;
          Put64(field, uint64_t(int64_t(ReadLe64(field) + layout.offset_shift) + shift));
          break;
        }
        q += 4 + length;
      }
    } else if (!Shift32(header + 42, int64_t(layout.offset_shift) + shift)) {
      problem = "an offset no longer fits the archive's directory";
      return false;
    }
    p += kCentralSize + name_length + extra_length + comment_length;
  }
  if (!WriteAll(out, directory.data(), directory.size())) {
    problem = "cannot write the central directory";
    return false;
  }
  if (layout.zip64_end_offset != 0) {
    // Zip64 end record (its own size from offset 4) and locator, moved.
    const uint64_t record_end = layout.end_offset - kZip64LocatorSize;
    std::vector<unsigned char> record(size_t(record_end - layout.zip64_end_offset));
    unsigned char locator[kZip64LocatorSize];
    if (record.size() < kZip64EndSize ||
        !ReadAt(in, layout.zip64_end_offset, record.data(), record.size()) ||
        !ReadAt(in, record_end, locator, kZip64LocatorSize)) {
      problem = "cannot read the zip64 end record";
      return false;
    }
    Put64(&record[48], uint64_t(int64_t(layout.directory_offset) + shift));
    Put64(locator + 8, uint64_t(int64_t(layout.zip64_end_offset) + shift));
    if (!WriteAll(out, record.data(), record.size()) ||
        !WriteAll(out, locator, kZip64LocatorSize)) {
      problem = "cannot write the zip64 end record";
      return false;
    }
  }
  unsigned char end[kEndSize];
  if (!ReadAt(in, layout.end_offset, end, kEndSize)) {
    problem = "cannot read the end record";
    return false;
  }
  if (ReadLe32(end + 16) != 0xFFFFFFFF) {
    const int64_t moved = int64_t(layout.directory_offset) + shift;
    if (moved < 0 || moved >= 0xFFFFFFFF) {
      problem = "the directory offset no longer fits the end record";
      return false;
    }
    Put32(end + 16, uint32_t(moved));
  }
  if (!WriteAll(out, end, kEndSize) ||
      !CopyRange(in, layout.end_offset + kEndSize, layout.end_offset + kEndSize + ReadLe16(end + 20),
                 out)) {
    problem = "cannot write the end record";
    return false;
  }
  return true;
}

}  // namespace quarno::ziplib
