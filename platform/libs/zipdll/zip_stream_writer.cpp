#include "platform/libs/zipdll/zip_stream_writer.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

namespace quarno::ziplib {
namespace {

// Room for the headers, names and data of many small entries before a write.
constexpr size_t kBuffer = size_t(1) << 18;
constexpr uint64_t kMax16 = 0xFFFF;
constexpr uint64_t kMax32 = 0xFFFFFFFF;

void Put16(std::string& out, uint64_t value) {
  out += char(value & 0xFF);
  out += char((value >> 8) & 0xFF);
}
void Put32(std::string& out, uint64_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, (value >> 16) & 0xFFFF);
}
void Put64(std::string& out, uint64_t value) {
  Put32(out, value & kMax32);
  Put32(out, value >> 32);
}
void Set32(char* at, uint64_t value) {
  for (int i = 0; i < 4; ++i) at[i] = char((value >> (8 * i)) & 0xFF);
}

// What a stored or deflated entry needs to be read.
uint16_t VersionNeeded(const StreamEntry& entry) { return entry.method == 8 ? 20 : 10; }

}  // namespace

uint32_t DosTimeOf(int64_t unix_time) {
  const time_t t = time_t(unix_time);
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) local = {};
  if (local.tm_year < 80) {
    local.tm_year = 80;
    local.tm_mon = 0;
    local.tm_mday = 1;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
  }
  const uint32_t date =
      uint32_t(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  const uint32_t time = uint32_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec >> 1));
  return (date << 16) | time;
}

StreamWriter::StreamWriter(int fd) : fd_(fd) { buffer_.reserve(kBuffer); }

void StreamWriter::PutHeader(std::string& out, const StreamEntry& entry, bool central,
                             uint64_t offset) {
  Put32(out, central ? 0x02014B50 : 0x04034B50);
  if (central) Put16(out, entry.made_by);
  Put16(out, VersionNeeded(entry));
  Put16(out, entry.flags);
  Put16(out, entry.method);
  Put16(out, entry.dos_time & 0xFFFF);
  Put16(out, entry.dos_time >> 16);
  Put32(out, entry.crc);
  Put32(out, entry.packed_size);
  Put32(out, entry.size);
  Put16(out, entry.name.size());
  Put16(out, 0);  // extra fields
  if (central) {
    Put16(out, 0);  // comment
    Put16(out, 0);  // disk
    Put16(out, 0);  // internal attributes
    Put32(out, entry.external);
    Put32(out, offset);
  }
  out += entry.name;
}

void StreamWriter::PutCentral(const StreamEntry& entry, uint64_t offset) {
  // Blocks of a fixed size rather than one buffer that doubles: the records are
  // all an add keeps of its entries, and a doubling buffer leaves up to as much
  // again unused, twice that while it moves.
  constexpr size_t kBlock = size_t(1) << 20;
  const size_t size = 46 + entry.name.size();
  if (central_.empty() || central_.back().size() + size > central_.back().capacity()) {
    central_.emplace_back().reserve(std::max(kBlock, size));
  }
  PutHeader(central_.back(), entry, true, offset);
  central_size_ += size;
}

bool StreamWriter::AddWhole(const StreamEntry& entry, std::string_view data) {
  const uint64_t offset = position_;
  std::string header;
  PutHeader(header, entry, false, 0);
  if (!Put(header.data(), header.size()) || !Put(data.data(), data.size())) return false;
  PutCentral(entry, offset);
  ++entries_;
  return true;
}

bool StreamWriter::BeginEntry(const StreamEntry& entry) {
  open_name_.assign(entry.name);
  open_ = entry;
  open_.name = open_name_;
  open_offset_ = position_;
  std::string header;
  PutHeader(header, open_, false, 0);
  return Put(header.data(), header.size());
}

bool StreamWriter::Append(const void* data, size_t length) { return Put(data, length); }

bool StreamWriter::FinishEntry(uint32_t crc, uint64_t packed_size, uint64_t size) {
  open_.crc = crc;
  open_.packed_size = packed_size;
  open_.size = size;
  // CRC and sizes sit 14 bytes into the local header.
  char fields[12];
  Set32(fields, crc);
  Set32(fields + 4, packed_size);
  Set32(fields + 8, size);
  const uint64_t at = open_offset_ + 14;
  if (at >= buffer_start_) {
    std::memcpy(buffer_.data() + (at - buffer_start_), fields, sizeof fields);
  } else if (!WriteAt(fields, sizeof fields, at)) {
    return false;
  }
  PutCentral(open_, open_offset_);
  ++entries_;
  return true;
}

bool StreamWriter::Finish(std::string_view comment) {
  const uint64_t central_at = position_;
  const uint64_t central_size = central_size_;
  for (std::string& block : central_) {
    if (!Put(block.data(), block.size())) return false;
    std::string().swap(block);
  }
  central_.clear();
  std::string end;
  // A plain field at its largest says "see the zip64 record", so a count of
  // exactly 0xFFFF (or a size or offset of 0xFFFFFFFF) needs that record too.
  if (entries_ >= kMax16 || central_at >= kMax32 || central_size >= kMax32) {
    const uint64_t record_at = position_;
    Put32(end, 0x06064B50);
    Put64(end, 44);  // the record's size after this field
    Put16(end, 45);  // version made by
    Put16(end, 45);  // version needed
    Put32(end, 0);   // this disk
    Put32(end, 0);   // the disk the directory starts on
    Put64(end, entries_);
    Put64(end, entries_);
    Put64(end, central_size);
    Put64(end, central_at);
    Put32(end, 0x07064B50);
    Put32(end, 0);
    Put64(end, record_at);
    Put32(end, 1);
  }
  Put32(end, 0x06054B50);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, std::min(entries_, kMax16));
  Put16(end, std::min(entries_, kMax16));
  Put32(end, std::min(central_size, kMax32));
  Put32(end, std::min(central_at, kMax32));
  Put16(end, comment.size());
  end += comment;
  return Put(end.data(), end.size()) && Flush();
}

bool StreamWriter::Put(const void* data, size_t length) {
  const char* bytes = static_cast<const char*>(data);
  if (buffer_.size() + length > kBuffer && !Flush()) return false;
  if (length >= kBuffer) {
    if (!WriteAt(bytes, length, position_)) return false;
    buffer_start_ = position_ + length;
  } else {
    buffer_.append(bytes, length);
  }
  position_ += length;
  return true;
}

bool StreamWriter::Flush() {
  if (!buffer_.empty() && !WriteAt(buffer_.data(), buffer_.size(), buffer_start_)) return false;
  buffer_start_ += buffer_.size();
  buffer_.clear();
  return true;
}

bool StreamWriter::WriteAt(const char* data, size_t length, uint64_t offset) {
  error_ = WriteAllAt(fd_, data, length, offset);
  return error_ == 0;
}

int WriteAllAt(int fd, const char* data, size_t length, uint64_t offset) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = pwrite(fd, data + done, std::min<size_t>(length - done, SSIZE_MAX),
                             off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += size_t(n);
  }
  return 0;
}

}  // namespace quarno::ziplib
