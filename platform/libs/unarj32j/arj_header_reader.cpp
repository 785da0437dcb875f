#include "platform/libs/unarj32j/arj_header_reader.hpp"

#include <cstdint>
#include <fstream>
#include <sstream>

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

struct Header {
  size_t basic_start = 0;  // offset of the basic header's bytes
  size_t basic_size = 0;
  size_t end = 0;          // offset after the header and its extended headers
};

enum class HeaderResult { kOk, kEnd, kBroken };

// Reads the header at `at`: id, size, bytes, CRC, then extended headers.
HeaderResult ReadHeader(const std::string& data, size_t at, Header& header) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  const size_t size = data.size();
  if (at > size || size - at < 4) return HeaderResult::kBroken;
  if (bytes[at] != kId0 || bytes[at + 1] != kId1) return HeaderResult::kBroken;
  const size_t basic = ReadLe16(bytes + at + 2);
  if (basic == 0) return HeaderResult::kEnd;
  if (basic < kMinBasicHeader || basic > kMaxBasicHeader) return HeaderResult::kBroken;
  const size_t start = at + 4;
  if (size - start < basic + 4) return HeaderResult::kBroken;
  if (crc32_z(0, bytes + start, basic) != ReadLe32(bytes + start + basic)) return HeaderResult::kBroken;
  size_t pos = start + basic + 4;
  for (;;) {
    if (size - pos < 2) return HeaderResult::kBroken;
    const size_t extended = ReadLe16(bytes + pos);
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
bool FindMainHeader(const std::string& data, Header& header) {
  const size_t limit = std::min(data.size(), kMaxPrefix);
  for (size_t at = 0; at + 1 < limit; ++at) {
    if (static_cast<unsigned char>(data[at]) != kId0 ||
        static_cast<unsigned char>(data[at + 1]) != kId1) {
      continue;
    }
    if (ReadHeader(data, at, header) != HeaderResult::kOk) continue;
    // File type 2 marks the main header.
    const auto* b = reinterpret_cast<const unsigned char*>(data.data()) + header.basic_start;
    if (b[6] == 2) return true;
  }
  return false;
}

}  // namespace

bool ListArjBytes(const std::string& data, Listing& listing) {
  Header header;
  if (!FindMainHeader(data, header)) return false;
  size_t at = header.end;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  for (;;) {
    Header local;
    const HeaderResult r = ReadHeader(data, at, local);
    if (r == HeaderResult::kEnd) break;
    if (r == HeaderResult::kBroken) {
      listing.error_after = at >= data.size() ? kArcErrorEndOfFile : kArcErrorHeaderBroken;
      break;
    }
    const unsigned char* b = bytes + local.basic_start;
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
      break;
    }
    if ((file_type == 0 || file_type == 1 || file_type == 3) && !member.name.empty()) {
      listing.members.push_back(std::move(member));
    }
    at = local.end + packed;
  }
  return true;
}

bool ListArjArchive(const std::string& path, Listing& listing) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  return ListArjBytes(content.str(), listing);
}

}  // namespace quarno::arclib
