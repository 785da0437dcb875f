// Numbers of the picture files' headers and blocks, read from bytes already
// in memory: little-endian or big-endian, whatever the machine's own order.
#pragma once

#include <cstdint>

#include "platform/base/little_endian.hpp"

namespace quarno::picture_bytes {

inline std::uint16_t Le16(const std::uint8_t* p) { return ReadLe16(p); }
inline std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
inline std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// `size` bytes (at most 4) as one number.
inline std::uint32_t Le(const std::uint8_t* p, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
inline std::uint32_t Be(const std::uint8_t* p, int size) {
  std::uint32_t v = 0;
  for (int i = 0; i < size; ++i) v = (v << 8) | p[i];
  return v;
}

}  // namespace quarno::picture_bytes
