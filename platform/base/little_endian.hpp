// Little-endian numbers in byte buffers, the way archive headers store them. The
// caller has checked that the bytes are there; nothing here knows a buffer's size.
#pragma once

#include <cstdint>

namespace quarno {

inline std::uint16_t ReadLe16(const void* at) {
  const auto* b = static_cast<const unsigned char*>(at);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

inline std::uint32_t ReadLe32(const void* at) {
  const auto* b = static_cast<const unsigned char*>(at);
  return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
         (std::uint32_t{b[3]} << 24);
}

inline std::uint64_t ReadLe64(const void* at) {
  const auto* b = static_cast<const unsigned char*>(at);
  return ReadLe32(b) | (std::uint64_t{ReadLe32(b + 4)} << 32);
}

inline void WriteLe16(void* at, std::uint16_t value) {
  auto* b = static_cast<unsigned char*>(at);
  b[0] = static_cast<unsigned char>(value & 0xFF);
  b[1] = static_cast<unsigned char>(value >> 8);
}

inline void WriteLe32(void* at, std::uint32_t value) {
  auto* b = static_cast<unsigned char*>(at);
  WriteLe16(b, static_cast<std::uint16_t>(value & 0xFFFF));
  WriteLe16(b + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace quarno
