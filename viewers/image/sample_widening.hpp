// Samples narrower than a byte widened to eight bits by repeating their bits
// below themselves, as the programs that write them mean: the largest value
// becomes 255 (full white), 0 stays 0, and the steps stay even.
#pragma once

#include <cstdint>

namespace quarno {

// `bits` from 1 to 8; bits of `value` above them are ignored.
constexpr std::uint8_t WidenToByte(unsigned value, unsigned bits) {
  value &= (1u << bits) - 1;
  unsigned out = 0;
  for (int shift = 8 - static_cast<int>(bits); shift > -static_cast<int>(bits); shift -= static_cast<int>(bits))
    out |= shift >= 0 ? value << shift : value >> -shift;
  return static_cast<std::uint8_t>(out);
}

static_assert(WidenToByte(31, 5) == 255 && WidenToByte(16, 5) == 132 && WidenToByte(63, 6) == 255 &&
              WidenToByte(1, 1) == 255 && WidenToByte(200, 8) == 200);

}  // namespace quarno
