// The member headers of LHA archives: finding where each member's header and data
// lie (levels 0 to 3, as any tool writes them) so that a rewrite can copy the members
// it does not touch byte for byte, and building the level-2 headers this library
// writes. Nothing read from a file is trusted: every size is checked against the
// bytes that are really there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quarno::arclib::lha {

// CRC-16 as the format uses it for data and headers (reflected 0xA001, start 0).
std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* data, size_t size);

struct MemberSpan {
  std::uint64_t offset = 0;       // of the header's first byte
  std::uint64_t header_size = 0;  // every header byte, extended headers included
  std::uint64_t data_size = 0;    // packed data after the header
  std::uint64_t original_size = 0;  // as the header says: for the gauge only, never trusted
  std::string name;               // '/' separated; a folder ends in '/'
  std::string method;             // "-lh5-", "-lhd-", ...
  std::int64_t mtime = 0;         // seconds since 1970 (level 0 and 1: local DOS time)
  std::uint16_t data_crc = 0;     // CRC-16 of the original data, as the header holds it
  int level = 0;
  bool header_crc = false;        // levels 2 and 3: the header keeps its own CRC
  std::uint64_t End() const { return offset + header_size + data_size; }
};

// Reads `size` bytes at `offset`; false when they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, void* into, size_t size)>;
// The same from an open file.
bool ReadFileAt(int fd, std::uint64_t offset, void* into, size_t size);

// Walks the members of an archive of `file_size` bytes. 0 with every member, or the
// library's error code (not an archive, header broken) with those read before it.
// The walk ends at the end marker (a zero byte) or at the end of the file.
int ScanMembers(const ReadAt& read, std::uint64_t file_size, std::vector<MemberSpan>& members);
// The same walk over an archive held in memory.
int ScanMembers(const std::string& bytes, std::vector<MemberSpan>& members);

// The level-2 header `header`, which keeps no CRC of its own, with the header-CRC
// record (extended header 0x00) put in front of its first extended header and the
// size field grown to match. Empty when the header would grow past what that field
// holds.
std::vector<std::uint8_t> WithHeaderCrc(const std::vector<std::uint8_t>& header);

struct NewHeader {
  std::string name;  // '/' separated; a folder ends in '/'
  std::string method;
  std::uint32_t packed_size = 0;
  std::uint32_t original_size = 0;
  std::uint32_t mtime = 0;
  std::uint16_t data_crc = 0;
  std::uint16_t mode = 0;  // Unix st_mode
  std::uint16_t uid = 0;
  std::uint16_t gid = 0;
};

// The level-2 header for a member; empty when the name does not fit in one.
std::vector<std::uint8_t> BuildLevel2Header(const NewHeader& header);

}  // namespace quarno::arclib::lha
