#include "platform/libs/tar32/rar5_check_values.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace quarno::arclib {

namespace {

constexpr unsigned char kSignature[8] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
// No header of a real archive comes near this; a larger size is damage.
constexpr std::uint64_t kLargestHeader = 2 * 1024 * 1024;
constexpr int kHeaderFile = 2;
constexpr int kHeaderEnd = 5;
constexpr std::uint64_t kFlagExtra = 0x01;
constexpr std::uint64_t kFlagData = 0x02;
constexpr std::uint64_t kFlagSplitBefore = 0x08;
constexpr std::uint64_t kFlagSplitAfter = 0x10;
constexpr std::uint64_t kFileFolder = 0x01;
constexpr std::uint64_t kFileTime = 0x02;
constexpr std::uint64_t kFileCrc = 0x04;

// Reads the fields of one header, never past its end.
class Fields {
 public:
  Fields(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  bool Vint(std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ >= size_) return false;
      const unsigned char byte = data_[at_++];
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if (!(byte & 0x80)) return true;
    }
    return false;
  }
  bool U32(std::uint32_t& value) {
    if (size_ - at_ < 4) return false;
    value = static_cast<std::uint32_t>(data_[at_]) | static_cast<std::uint32_t>(data_[at_ + 1]) << 8 |
            static_cast<std::uint32_t>(data_[at_ + 2]) << 16 |
            static_cast<std::uint32_t>(data_[at_ + 3]) << 24;
    at_ += 4;
    return true;
  }
  size_t At() const { return at_; }
  bool Skip(std::uint64_t length) {
    if (length > size_ - at_) return false;
    at_ += static_cast<size_t>(length);
    return true;
  }
  bool Text(std::uint64_t length, std::string& text) {
    if (length > size_ - at_) return false;
    text.assign(reinterpret_cast<const char*>(data_ + at_), static_cast<size_t>(length));
    at_ += static_cast<size_t>(length);
    return true;
  }

 private:
  const unsigned char* data_;
  size_t size_;
  size_t at_ = 0;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// A variable-length integer straight from the file.
bool ReadVint(std::FILE* file, std::uint64_t& value, size_t& length) {
  value = 0;
  length = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    const int byte = std::fgetc(file);
    if (byte == EOF) return false;
    ++length;
    value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}

// Whether a file header's extra area leaves the CRC-32 as the check of the plain data:
// not for encrypted members (their CRC is of another form; they are never written
// here) nor for links, whose data is not theirs.
bool PlainData(const unsigned char* area, std::uint64_t size) {
  constexpr std::uint64_t kExtraEncryption = 1;
  constexpr std::uint64_t kExtraRedirection = 5;
  Fields f(area, static_cast<size_t>(size));
  std::uint64_t used = 0;
  while (used < size) {
    std::uint64_t record = 0, type = 0;
    if (!f.Vint(record) || record == 0) return false;
    Fields body = f;
    if (!body.Vint(type)) return false;
    if (type == kExtraEncryption || type == kExtraRedirection) return false;
    if (!f.Skip(record)) return false;
    used = f.At();
  }
  return true;
}

// Adds the CRC-32 values of one volume (or a lone archive) to crcs. split names the
// members whose data went on past the volume before, and on return those whose data
// goes on past this one; cut_off gets those whose data goes on from a volume that is
// not the one before. False when the volume is no RAR 5 file or its headers cannot be
// followed to its end: what comes after cannot be told then.
bool AddVolume(const std::string& path, std::map<std::string, std::uint32_t>& crcs,
               std::set<std::string>& split, std::set<std::string>& cut_off) {
  std::set<std::string> goes_on;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  unsigned char signature[sizeof kSignature];
  if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
      std::memcmp(signature, kSignature, sizeof kSignature) != 0) {
    return false;  // not RAR 5 (or a self-extractor, which the reader checks itself)
  }
  std::vector<unsigned char> header;
  bool followed = false;  // to the end header, or the file's end between headers
  for (;;) {
    unsigned char crc_bytes[4];
    const size_t got = std::fread(crc_bytes, 1, 4, file.get());
    followed = got == 0 && std::feof(file.get());
    if (got != 4) break;
    std::uint64_t size = 0;
    size_t size_length = 0;
    if (!ReadVint(file.get(), size, size_length) || size == 0 || size > kLargestHeader) break;
    header.resize(static_cast<size_t>(size));
    if (std::fread(header.data(), 1, header.size(), file.get()) != header.size()) break;
    Fields f(header.data(), header.size());
    std::uint64_t type = 0, flags = 0, extra = 0, data = 0;
    if (!f.Vint(type) || !f.Vint(flags)) break;
    if ((flags & kFlagExtra) && !f.Vint(extra)) break;
    if ((flags & kFlagData) && !f.Vint(data)) break;
    if (type == kHeaderEnd) {
      followed = true;
      break;
    }
    if (type == kHeaderFile) {
      std::uint64_t file_flags = 0, unpacked = 0, attributes = 0, method = 0, host = 0, length = 0;
      std::uint32_t time = 0, crc = 0;
      std::string name;
      bool ok = f.Vint(file_flags) && f.Vint(unpacked) && f.Vint(attributes) &&
                (!(file_flags & kFileTime) || f.U32(time)) &&
                (!(file_flags & kFileCrc) || f.U32(crc)) && f.Vint(method) && f.Vint(host) &&
                f.Vint(length) && f.Text(length, name);
      if (!ok) break;
      const bool stored = ((method >> 7) & 0x07) == 0;
      const bool before = flags & kFlagSplitBefore;
      const bool after = flags & kFlagSplitAfter;
      if (after && !(file_flags & kFileFolder)) goes_on.insert(name);
      // A member split over volumes has in its last part the CRC-32 of all its data
      // (earlier parts hold their own part's); it counts only when that part follows
      // on from the volume before, as the reader reads it.
      if (before && !split.count(name) && !(file_flags & kFileFolder)) cut_off.insert(name);
      const bool last_part = before && !after && split.count(name);
      if (stored && (!(before || after) || last_part) && (file_flags & kFileCrc) &&
          !(file_flags & kFileFolder) && extra <= header.size() &&
          PlainData(header.data() + header.size() - extra, extra)) {
        crcs[name] = crc;
      }
    }
    // Past the data area to the next header.
    if (data > static_cast<std::uint64_t>(INT64_MAX) ||
        (data > 0 && fseeko(file.get(), static_cast<off_t>(data), SEEK_CUR) != 0)) {
      break;
    }
  }
  split = std::move(goes_on);
  return followed;
}

}  // namespace

Rar5SetChecks Rar5CheckValues(const std::vector<std::string>& volumes) {
  Rar5SetChecks checks;
  std::set<std::string> split;
  for (const std::string& volume : volumes) {
    if (!AddVolume(volume, checks.crcs, split, checks.cut_off)) return checks;
  }
  // Still going on past the last volume found.
  checks.cut_off.insert(split.begin(), split.end());
  return checks;
}

}  // namespace quarno::arclib
