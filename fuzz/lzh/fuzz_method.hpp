// What the LZH targets share: the method an input's first byte names, and inputs
// long enough to run past the largest dictionary (64 KB).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/libs/unlha32/codec/lzh_encoder.hpp"

namespace quarno::lzh {

inline constexpr std::size_t kFuzzInputLimit = std::size_t{3} << 16;

inline Method MethodFromByte(std::uint8_t byte) {
  switch (byte % 3) {
    case 0:
      return Method::Lh5;
    case 1:
      return Method::Lh6;
    default:
      return Method::Lh7;
  }
}

}  // namespace quarno::lzh
