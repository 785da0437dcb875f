#include "platform/libs/unzdll/zip_archive_layout.hpp"
#include "platform/base/little_endian.hpp"
#include "platform/base/large_blocks.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quarno::ziplib {
namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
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
// has to sit in memory at once.
class BlockReader {
 public:
  BlockReader(int fd, uint64_t start, uint64_t end) : fd_(fd), position_(start), end_(end) {}
  bool Read(void* out, size_t count) {
    if (count > end_ - position_) return false;
    auto* dst = static_cast<unsigned char*>(out);
    while (count > 0) {
      if (buffer_pos_ == buffer_.size()) {
        const size_t want = size_t(std::min<uint64_t>(kBlock, end_ - buffer_end_));
        if (want == 0) return false;
        buffer_.resize(want);
        if (!ReadAt(fd_, buffer_end_, buffer_.data(), want)) return false;
        buffer_end_ += want;
        buffer_pos_ = 0;
      }
      const size_t n = std::min(count, buffer_.size() - buffer_pos_);
      std::memcpy(dst, buffer_.data() + buffer_pos_, n);
      buffer_pos_ += n;
      dst += n;
      count -= n;
      position_ += n;
    }
    return true;
  }
  bool Skip(size_t count) {
    if (count > end_ - position_) return false;
    const size_t buffered = buffer_.size() - buffer_pos_;
    if (count <= buffered) {
      buffer_pos_ += count;
    } else {
      // Past what is buffered: the next read starts afresh there.
      buffer_end_ = position_ + count;
      buffer_pos_ = buffer_.size();
    }
    position_ += count;
    return true;
  }
  void Start() { buffer_end_ = position_; }
  uint64_t position() const { return position_; }
  uint64_t end() const { return end_; }

 private:
  static constexpr size_t kBlock = 1 << 16;
  int fd_;
  uint64_t position_;
  uint64_t end_;
  uint64_t buffer_end_ = 0;
  size_t buffer_pos_ = 0;
  std::vector<unsigned char> buffer_;
};

// Serves small reads that mostly move forward (the local headers, in directory
// order) from one window of the file: one read call per window instead of one per
// header. The window is small so that headers far apart cost no more than before.
class WindowReader {
 public:
  WindowReader(int fd, uint64_t limit) : fd_(fd), limit_(limit) {}
  bool Read(uint64_t offset, void* out, size_t count) {
    if (offset < start_ || count > length_ || offset - start_ > length_ - count) {
      if (offset > limit_ || count > kWindow || limit_ - offset < count) return false;
      length_ = size_t(std::min<uint64_t>(kWindow, limit_ - offset));
      start_ = offset;
      if (!ReadAt(fd_, offset, window_, length_)) {
        length_ = 0;
        return false;
      }
    }
    std::memcpy(out, window_ + (offset - start_), count);
    return true;
  }

 private:
  static constexpr size_t kWindow = 8192;
  int fd_;
  uint64_t limit_;
  uint64_t start_ = 0;
  size_t length_ = 0;
  unsigned char window_[kWindow];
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

}  // namespace

ZipLayout ReadZipLayout(int fd, uint64_t file_size) {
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

  const bool needs_zip64 = this_disk == 0xFFFF || directory_disk == 0xFFFF ||
                           disk_entries == 0xFFFF || total_entries == 0xFFFF ||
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
  layout.directory_offset = directory_offset;
  layout.offset_shift = offset_shift;
  layout.directory_size = directory_size;
  layout.zip64_end_offset = directory_end != end_offset ? directory_end : 0;
  layout.end_offset = end_offset;
  layout.entries.reserve(size_t(total_entries));
  // Every entry is written at once: large pages save a fault for every few.
  AdviseLargeBlock(layout.entries.data(), layout.entries.capacity() * sizeof(ZipLayoutEntry));
  // The names take at most what the headers leave of the directory; reserved memory
  // is only paid for as it is written.
  layout.names.reserve(size_t(directory_size - total_entries * kCentralSize));
  BlockReader reader(fd, directory_offset, directory_end);
  reader.Start();
  std::vector<unsigned char> extra;  // one buffer for every header's extra fields
  for (uint64_t i = 0; i < total_entries; ++i) {
    unsigned char header[kCentralSize];
    if (!reader.Read(header, kCentralSize) || ReadLe32(header) != kCentralSignature)
      return Fail("a central directory header is damaged");
    ZipLayoutEntry entry;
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
    if (layout.names.size() > UINT32_MAX - name_length)
      return Fail("the central directory's names take too much room");
    entry.name_start = uint32_t(layout.names.size());
    entry.name_length = uint16_t(name_length);
    layout.names.resize(layout.names.size() + name_length);
    extra.resize(extra_length);
    if (!reader.Read(layout.names.data() + entry.name_start, name_length) ||
        !reader.Read(extra.data(), extra_length) || !reader.Skip(comment_length))
      return Fail("a central directory header runs past the directory");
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
      if (!found) return Fail("a zip64 entry lacks its zip64 sizes");
    }
    if (start_disk != 0 && start_disk != 0xFFFF)
      return Fail("archive is part of a spanned set", true);
    if (entry.local_offset > UINT64_MAX - offset_shift)
      return Fail("an entry's local header is out of place: " +
                  std::string(layout.RawName(entry)));
    entry.local_offset += offset_shift;
    layout.entries.push_back(std::move(entry));
  }

  // Each entry's local header and data must lie before the directory.
  WindowReader local_headers(fd, directory_offset);
  bool in_data_order = true;
  const ZipLayoutEntry* previous = nullptr;
  for (auto& entry : layout.entries) {
    unsigned char local[kLocalSize];
    if (entry.local_offset > directory_offset ||
        directory_offset - entry.local_offset < kLocalSize ||
        !local_headers.Read(entry.local_offset, local, kLocalSize) ||
        ReadLe32(local) != kLocalSignature)
      return Fail("an entry's local header is missing or out of place: " +
                  std::string(layout.RawName(entry)));
    const uint64_t header_end =
        entry.local_offset + kLocalSize + ReadLe16(local + 26) + ReadLe16(local + 28);
    if (header_end > directory_offset || entry.packed_size > directory_offset - header_end)
      return Fail("an entry's data run past the central directory: " +
                  std::string(layout.RawName(entry)));
    entry.data_offset = header_end;
    if (previous != nullptr && entry.local_offset < previous->local_offset) in_data_order = false;
    previous = &entry;
  }
  // No entry may start before the one in front of it in the file has ended. Writers
  // store the entries in the order of their data: then there is nothing to sort.
  const auto overlap = [&](const ZipLayoutEntry& before, const ZipLayoutEntry& after) {
    return after.local_offset < before.data_offset + before.packed_size;
  };
  const auto overlap_failure = [&](const ZipLayoutEntry& before, const ZipLayoutEntry& after) {
    return Fail("entries overlap each other (" + std::string(layout.RawName(before)) + ", " +
                std::string(layout.RawName(after)) +
                "): the archive is damaged or built to exhaust the disk");
  };
  if (in_data_order) {
    for (size_t k = 1; k < layout.entries.size(); ++k)
      if (overlap(layout.entries[k - 1], layout.entries[k]))
        return overlap_failure(layout.entries[k - 1], layout.entries[k]);
  } else {
    std::vector<size_t> order(layout.entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return layout.entries[a].local_offset < layout.entries[b].local_offset;
    });
    for (size_t k = 1; k < order.size(); ++k)
      if (overlap(layout.entries[order[k - 1]], layout.entries[order[k]]))
        return overlap_failure(layout.entries[order[k - 1]], layout.entries[order[k]]);
  }
  layout.ok = true;
  return layout;
}

uint64_t ZipLayout::PrefixSize() const {
  uint64_t first = directory_offset;
  for (const auto& entry : entries) first = std::min(first, entry.local_offset);
  return first;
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
  for (size_t i = 0; i < layout.entries.size(); ++i) {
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
