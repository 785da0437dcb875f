// Member headers of an ARC archive. Each member starts with the marker byte
// 0x1A and a method byte (0 ends the archive); then, little-endian: the name
// (13 bytes, NUL-terminated), packed size (4), DOS date (2), DOS time (2),
// CRC-16 (2) and, for every method but 1, the unpacked size (4).
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/streams.hpp"

namespace quarno {

inline constexpr uint8_t kArcMarker = 0x1A;
inline constexpr int kArcNameField = 13;
// Header bytes after the marker and the method byte.
inline constexpr int kArcOldHeaderSize = 23;  // method 1: no unpacked size
inline constexpr int kArcHeaderSize = 27;

struct ArcMemberHeader {
  int method = 0;          // as stored; method 1 keeps its number here
  std::string name;        // the stored bytes up to the first NUL
  uint32_t packed_size = 0;
  uint16_t dos_date = 0;
  uint16_t dos_time = 0;
  uint16_t crc = 0;
  uint32_t unpacked_size = 0;  // for method 1: the packed size
  int64_t header_position = 0;  // of the marker byte
  int64_t data_position = 0;    // first byte of the packed data
};

enum class ArcHeaderResult {
  kMember,     // `header` holds the next member
  kEnd,        // the end marker (method 0)
  kNoMarker,   // the data ended while looking for the next marker
  kTruncated,  // the data ended inside a header
};

// Reads the next header from the stream's position, skipping any bytes in
// front of the marker. On kMember the stream stands at the packed data.
ArcHeaderResult ReadArcMemberHeader(TStream& archive, ArcMemberHeader& header);

}  // namespace quarno
