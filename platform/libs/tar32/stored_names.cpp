#include "platform/libs/tar32/stored_names.hpp"

#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/base/little_endian.hpp"

namespace quarno::arclib {

namespace {

// No real header's names come near this; a larger one is not looked into.
constexpr std::uint64_t kLongestHeader = 1 << 20;
constexpr std::size_t kTarBlock = 512;

// A tar number field: octal digits (spaces and NULs around them), or a big-endian
// binary number when the first byte's top bit is set.
std::uint64_t TarNumber(const char* field, std::size_t width) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(field);
  std::uint64_t value = 0;
  if (bytes[0] & 0x80) {
    for (std::size_t i = 1; i < width; ++i) {
      if (value > (UINT64_MAX >> 8)) return UINT64_MAX;
      value = (value << 8) | bytes[i];
    }
    return value;
  }
  std::size_t i = 0;
  while (i < width && (field[i] == ' ' || field[i] == '\0')) ++i;
  for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
    value = (value << 3) | static_cast<std::uint64_t>(field[i] - '0');
  }
  return value;
}

// Whether the "path" record of a pax extended header ("LEN key=value\n" records)
// holds a NUL inside its value.
bool PaxPathCutByNul(const std::string& records) {
  std::size_t at = 0;
  while (at < records.size()) {
    std::size_t length = 0;
    std::size_t i = at;
    while (i < records.size() && records[i] >= '0' && records[i] <= '9' &&
           length < kLongestHeader) {
      length = length * 10 + static_cast<std::size_t>(records[i] - '0');
      ++i;
    }
    if (i == at || i >= records.size() || records[i] != ' ' || length <= i - at + 1 ||
        length > records.size() - at) {
      return false;  // no record the reader would take either
    }
    const std::string record = records.substr(i + 1, length - (i - at) - 1);
    at += length;
    const std::size_t equals = record.find('=');
    if (equals == std::string::npos) return false;
    if (record.compare(0, equals, "path") != 0) continue;
    std::string value = record.substr(equals + 1);
    if (!value.empty() && value.back() == '\n') value.pop_back();
    if (CutByNul(value)) return true;
  }
  return false;
}

}  // namespace

bool CutByNul(const std::string& stored) {
  const std::size_t nul = stored.find('\0');
  return nul != std::string::npos && stored.find_first_not_of('\0', nul) != std::string::npos;
}

bool TarNameCutByNul(const StreamBytes& bytes, std::uint64_t at) {
  // The headers a member may carry before its own: a few of each at most.
  for (int hops = 0; hops < 16; ++hops) {
    std::string header;
    if (!bytes(at, kTarBlock, header)) return false;
    const char type = header[156];
    const std::uint64_t size = TarNumber(header.data() + 124, 12);
    const bool extension = type == 'x' || type == 'X' || type == 'L';
    if (!extension && type != 'K' && type != 'g') return false;  // the member's own header
    if (size > kLongestHeader) return false;
    if (extension) {
      std::string data;
      if (!bytes(at + kTarBlock, static_cast<std::size_t>(size), data)) return false;
      if (type == 'L' ? CutByNul(data) : PaxPathCutByNul(data)) return true;
    }
    at += kTarBlock + (size + kTarBlock - 1) / kTarBlock * kTarBlock;
  }
  return false;
}

bool LhaNameCutByNul(const StreamBytes& bytes, std::uint64_t at) {
  std::string fixed;
  if (!bytes(at, 22, fixed)) return false;
  // Not the header the reader took (a self-extractor's program before it): nothing said.
  if (fixed[2] != '-' || fixed[6] != '-') return false;
  const int level = static_cast<unsigned char>(fixed[20]);
  std::uint64_t extension = 0;  // where the first extended header's size field is
  std::size_t size_field = 2;
  if (level == 0 || level == 1) {
    const std::size_t header_size = static_cast<unsigned char>(fixed[0]);
    if (header_size < 20) return false;  // shorter than its own fields
    std::string basic;
    if (!bytes(at, header_size + 2, basic)) return false;
    const std::size_t name_length = static_cast<unsigned char>(basic[21]);
    if (22 + name_length > basic.size()) return false;
    if (CutByNul(basic.substr(22, name_length))) return true;
    if (level == 0) return false;
    extension = at + header_size;
  } else if (level == 2) {
    extension = at + 24;
  } else if (level == 3) {
    extension = at + 28;
    size_field = 4;
  } else {
    return false;
  }
  std::uint64_t total = 0;
  for (;;) {
    std::string field;
    if (!bytes(extension, size_field, field)) return false;
    const std::uint64_t size =
        size_field == 2 ? ReadLe16(field.data()) : ReadLe32(field.data());
    if (size == 0) return false;
    total += size;
    if (size <= size_field || total > kLongestHeader) return false;
    std::string header;
    if (!bytes(extension, static_cast<std::size_t>(size), header)) return false;
    const char type = header[size_field];
    // 0x01: the file's name, 0x02: its folders (0xFF between them).
    if ((type == 0x01 || type == 0x02) && CutByNul(header.substr(size_field + 1))) return true;
    extension += size;
  }
}

UnpackedStream::UnpackedStream(std::string path, bool compressed)
    : path_(std::move(path)), compressed_(compressed) {}

UnpackedStream::~UnpackedStream() {
  if (reader_) archive_read_free(reader_);
  if (file_ >= 0) ::close(file_);
}

bool UnpackedStream::Open() {
  opened_ = true;
  if (!compressed_) {
    file_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    return file_ >= 0;
  }
  reader_ = archive_read_new();
  if (!reader_) return false;
  archive_read_support_filter_all(reader_);
  archive_read_support_format_raw(reader_);
  archive_entry* entry = nullptr;
  return archive_read_open_filename(reader_, path_.c_str(), 1 << 16) == ARCHIVE_OK &&
         archive_read_next_header(reader_, &entry) == ARCHIVE_OK;
}

bool UnpackedStream::Fill(std::uint64_t end) {
  char block[1 << 16];
  while (window_start_ + window_.size() < end && !ended_) {
    const la_ssize_t got = archive_read_data(reader_, block, sizeof block);
    if (got < 0) {
      failed_ = true;
      return false;
    }
    if (got == 0) ended_ = true;
    window_.append(block, static_cast<std::size_t>(got));
  }
  return window_start_ + window_.size() >= end;
}

bool UnpackedStream::Read(std::uint64_t offset, std::size_t count, std::string& out) {
  if (failed_) return false;
  if (!opened_ && !Open()) {
    failed_ = true;
    return false;
  }
  if (!compressed_) {
    out.resize(count);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t got = ::pread(file_, out.data() + done, count - done,
                                  static_cast<off_t>(offset + done));
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    return true;
  }
  if (offset < window_start_) return false;
  // What lies before the offset is dropped: no later question goes back to it.
  const std::uint64_t kept_end = window_start_ + window_.size();
  if (offset >= kept_end) {
    // Nothing kept is wanted: the stream is read on to the offset, keeping nothing.
    window_.clear();
    if (offset > kept_end) {
      std::uint64_t position = kept_end;
      char block[1 << 16];
      while (position < offset && !ended_) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(sizeof block, offset - position));
        const la_ssize_t got = archive_read_data(reader_, block, want);
        if (got < 0) {
          failed_ = true;
          return false;
        }
        if (got == 0) ended_ = true;
        position += static_cast<std::uint64_t>(got);
      }
    }
    window_start_ = offset;
  } else {
    window_.erase(0, static_cast<std::size_t>(offset - window_start_));
    window_start_ = offset;
  }
  if (!Fill(offset + count)) return false;
  out.assign(window_, 0, count);
  return true;
}

}  // namespace quarno::arclib
