#include "platform/libs/unarj32j/arj_header_reader.hpp"

#include <cstdint>
#include <fstream>
#include <vector>
#include <algorithm>

#include <zlib.h>

#include "platform/libs/tar32/archiver_abi.hpp"
#include "platform/base/files.hpp"
#include "platform/base/little_endian.hpp"

namespace quarno::arclib {

namespace {

constexpr unsigned char kId0 = 0x60;
constexpr unsigned char kId1 = 0xEA;
constexpr size_t kMaxBasicHeader = 2600;
constexpr size_t kMinBasicHeader = 30;
// A self-extracting prefix is searched for the main header this far at most.
constexpr size_t kMaxPrefix = 1 << 20;
// Methods 0 (stored) to 4 (fastest) are all there are.
constexpr unsigned kLastMethod = 4;

// The archive's bytes held in memory.
class MemoryBytes {
 public:
  explicit MemoryBytes(const std::string& data) : data_(data) {}
  size_t size() const { return data_.size(); }
  // `count` bytes at `at`, or null past the end; valid until the next call.
  const unsigned char* At(size_t at, size_t count) {
    if (at > data_.size() || data_.size() - at < count) return nullptr;
    return reinterpret_cast<const unsigned char*>(data_.data()) + at;
  }

 private:
  const std::string& data_;
};

// The archive's bytes read from the file a window at a time: only the headers are
// looked at, so a large archive is listed without being held in memory.
class FileBytes {
 public:
  FileBytes(std::ifstream& in, size_t size) : in_(in), size_(size) {}
  size_t size() const { return size_; }
  const unsigned char* At(size_t at, size_t count) {
    if (at > size_ || size_ - at < count) return nullptr;
    if (at < start_ || at - start_ + count > window_.size()) {
      const size_t length = std::min(size_ - at, std::max(count, kWindow));
      window_.resize(length);
      in_.clear();
      in_.seekg(static_cast<std::streamoff>(at));
      in_.read(reinterpret_cast<char*>(window_.data()), static_cast<std::streamsize>(length));
      if (static_cast<size_t>(in_.gcount()) != length) {
        window_.clear();
        return nullptr;
      }
      start_ = at;
    }
    return window_.data() + (at - start_);
  }

 private:
  // Enough for a header and its neighbours; small, so that members far apart cost
  // one small read each.
  static constexpr size_t kWindow = 8192;
  std::ifstream& in_;
  size_t size_;
  size_t start_ = 0;
  std::vector<unsigned char> window_;
};

struct Header {
  size_t basic_start = 0;  // offset of the basic header's bytes
  size_t basic_size = 0;
  size_t end = 0;          // offset after the header and its extended headers
};

enum class HeaderResult { kOk, kEnd, kBroken };

// Reads the header at `at`: id, size, bytes, CRC, then extended headers.
template <typename Bytes>
HeaderResult ReadHeader(Bytes& data, size_t at, Header& header) {
  const size_t size = data.size();
  const unsigned char* head = data.At(at, 4);
  if (head == nullptr) return HeaderResult::kBroken;
  if (head[0] != kId0 || head[1] != kId1) return HeaderResult::kBroken;
  const size_t basic = ReadLe16(head + 2);
  if (basic == 0) return HeaderResult::kEnd;
  if (basic < kMinBasicHeader || basic > kMaxBasicHeader) return HeaderResult::kBroken;
  const size_t start = at + 4;
  if (size - start < basic + 4) return HeaderResult::kBroken;
  const unsigned char* bytes = data.At(start, basic + 4);
  if (bytes == nullptr) return HeaderResult::kBroken;
  if (crc32_z(0, bytes, basic) != ReadLe32(bytes + basic)) return HeaderResult::kBroken;
  size_t pos = start + basic + 4;
  for (;;) {
    if (size - pos < 2) return HeaderResult::kBroken;
    const unsigned char* length = data.At(pos, 2);
    if (length == nullptr) return HeaderResult::kBroken;
    const size_t extended = ReadLe16(length);
    pos += 2;
    if (extended == 0) break;
    if (size - pos < extended + 4) return HeaderResult::kBroken;
    pos += extended + 4;
  }
  header.basic_start = start;
  header.basic_size = basic;
  header.end = pos;
  return HeaderResult::kOk;
}

// The main header's position: at 0, or after a self-extracting prefix.
template <typename Bytes>
bool FindMainHeader(Bytes& data, Header& header) {
  const size_t limit = std::min(data.size(), kMaxPrefix);
  for (size_t at = 0; at + 1 < limit; ++at) {
    const unsigned char* id = data.At(at, 2);
    if (id == nullptr || id[0] != kId0 || id[1] != kId1) continue;
    if (ReadHeader(data, at, header) != HeaderResult::kOk) continue;
    // File type 2 marks the main header.
    const unsigned char* b = data.At(header.basic_start, header.basic_size);
    if (b != nullptr && b[6] == 2) return true;
  }
  return false;
}

template <typename Bytes>
bool ListArj(Bytes& data, Listing& listing) {
  Header header;
  if (!FindMainHeader(data, header)) return false;
  size_t at = header.end;
  for (;;) {
    Header local;
    const HeaderResult r = ReadHeader(data, at, local);
    if (r == HeaderResult::kEnd) break;
    if (r == HeaderResult::kBroken) {
      listing.error_after = at >= data.size() ? kArcErrorEndOfFile : kArcErrorHeaderBroken;
      break;
    }
    const unsigned char* b = data.At(local.basic_start, local.basic_size);
    if (b == nullptr) {
      listing.error_after = kArcErrorEndOfFile;
      break;
    }
    const size_t first_size = b[0];
    if (first_size < kMinBasicHeader || first_size >= local.basic_size) {
      listing.error_after = kArcErrorHeaderBroken;
      break;
    }
    const std::uint32_t packed = ReadLe32(b + 12);
    MemberInfo member;
    // Hosts of the UNIX kind (UNIX, NeXT) store the time as seconds since 1970.
    const unsigned host = b[3];
    member.dos_date_time = host == 2 || host == 8
                               ? static_cast<std::uint32_t>(UnixTimeToDosDateTime(ReadLe32(b + 8)))
                               : ReadLe32(b + 8);
    member.packed_size = packed;
    member.size = ReadLe32(b + 16);
    member.crc = ReadLe32(b + 20);
    member.encrypted = (b[4] & 0x01) != 0;
    const unsigned method = b[5];
    member.method = method == 0 ? "Stored" : "Method" + std::to_string(method);
    member.known_method = method <= kLastMethod;
    // The name runs from the end of the fixed part up to its zero.
    const char* name = reinterpret_cast<const char*>(b + first_size);
    size_t length = 0;
    while (first_size + length < local.basic_size && name[length] != '\0') ++length;
    member.name = NormalizeMemberName(std::string(name, length));
    const unsigned file_type = b[6];
    if (file_type == 3 && !member.name.empty() && member.name.back() != '/') member.name += '/';
    if (data.size() - local.end < packed) {
      listing.error_after = kArcErrorEndOfFile;
      listing.damaged = member.name;
      break;
    }
    if ((file_type == 0 || file_type == 1 || file_type == 3) && !member.name.empty()) {
      listing.members.push_back(std::move(member));
    }
    at = local.end + packed;
  }
  return true;
}

}  // namespace

bool ListArjBytes(const std::string& bytes, Listing& listing) {
  MemoryBytes data(bytes);
  return ListArj(data, listing);
}

bool ListArjArchive(const std::string& path, Listing& listing) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  FileBytes data(in, static_cast<size_t>(size));
  return ListArj(data, listing);
}

}  // namespace quarno::arclib
