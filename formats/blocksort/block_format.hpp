// Constants and fixed-size records of the block-sorting archive format. Every
// value here binds readers and writers alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quarno {

// Raw bytes per block; a member's last block may be shorter.
inline constexpr uint32_t kBlockSize = 409600;
// A block's stream can grow past its raw size (every symbol costs at most about
// 25 bits), never past this: a stored length above it is corrupt.
inline constexpr uint32_t kMaxCompressedBlock = 4 * kBlockSize + 64;
// Offsets are read back as signed 32-bit values: nothing may start at or past 2 GiB.
inline constexpr int64_t kMaxArchiveOffset = 0x7FFFFFFF;

// Tags as they appear in file order.
inline constexpr std::string_view kSignatureTag = "QZBW";
inline constexpr std::string_view kDataTag = "DATA";
inline constexpr std::string_view kCentralFileTag = "CFHS";
inline constexpr std::string_view kCentralEndTag = "ECDR";

inline constexpr size_t kDataBlockHeaderSize = 20;
inline constexpr size_t kCentralEndSize = 12;
// Tag, six 32-bit fields and at least the terminating zero of the path.
inline constexpr size_t kCentralFileMinSize = 4 + 6 * 4 + 1;

inline uint32_t GetLE32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void PutLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline bool TagIs(const uint8_t* p, std::string_view tag) {
  return std::memcmp(p, tag.data(), 4) == 0;
}

// The 20-byte record in front of each block's stream.
struct TDataBlockHeader {
  uint32_t Crc = 0;
  uint32_t CompressedLength = 0;
  uint32_t PrimaryIndex = 0;
  uint32_t VirtualCharIndex = 0;

  void Store(uint8_t* out) const {
    std::memcpy(out, kDataTag.data(), 4);
    PutLE32(out + 4, Crc);
    PutLE32(out + 8, CompressedLength);
    PutLE32(out + 12, PrimaryIndex);
    PutLE32(out + 16, VirtualCharIndex);
  }
  // False when the tag is not "DATA".
  bool Load(const uint8_t* in) {
    if (!TagIs(in, kDataTag)) return false;
    Crc = GetLE32(in + 4);
    CompressedLength = GetLE32(in + 8);
    PrimaryIndex = GetLE32(in + 12);
    VirtualCharIndex = GetLE32(in + 16);
    return true;
  }
};

}  // namespace quarno
