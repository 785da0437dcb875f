// Bytes that do not compress, the same for a seed on every run and machine, for
// tests that need data a packer cannot shrink (several volumes, damage that
// lands inside a member's data, a file larger than a reader's window).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quarno::testing {

inline std::string NoiseBytes(std::size_t size, std::uint32_t seed = 12345) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

}  // namespace quarno::testing
