// Move-to-front coding of the transformed block: a byte is coded as its current
// place in a list of the 256 byte values, then moves to the front.
#pragma once

#include <cstdint>
#include <cstring>

namespace quarno {

class TMTFBase {
 public:
  TMTFBase() { Reset(); }
  // Every byte at the place of its own value.
  void Reset() {
    for (int i = 0; i < 256; ++i) order_[i] = static_cast<uint8_t>(i);
  }

 protected:
  // Distances below this are shifted byte by byte, longer ones by one move.
  static constexpr int kChain = 32;
  // order_[place] is the byte at that place.
  uint8_t order_[256];
};

class TMTFEncoder : public TMTFBase {
 public:
  // Near the front: find the byte and shift the ones before it in one pass (a
  // chain of swaps); farther back: search, then move the block at once.
  uint8_t Encode(uint8_t byte) {
    uint8_t carried = order_[0];
    if (carried == byte) return 0;
    order_[0] = byte;
    for (int place = 1; place < kChain; ++place) {
      const uint8_t here = order_[place];
      order_[place] = carried;
      if (here == byte) return static_cast<uint8_t>(place);
      carried = here;
    }
    const auto* found = static_cast<const uint8_t*>(std::memchr(order_ + kChain, byte, 256 - kChain));
    const int place = static_cast<int>(found - order_);
    std::memmove(order_ + kChain + 1, order_ + kChain, static_cast<size_t>(place - kChain));
    order_[kChain] = carried;
    return static_cast<uint8_t>(place);
  }
};

class TMTFDecoder : public TMTFBase {
 public:
  uint8_t Decode(uint8_t place) {
    const uint8_t byte = order_[place];
    if (place >= kChain) {
      std::memmove(order_ + 1, order_, place);
      order_[0] = byte;
      return byte;
    }
    uint8_t carried = order_[0];
    order_[0] = byte;
    for (int i = 1; i <= place; ++i) {
      const uint8_t here = order_[i];
      order_[i] = carried;
      carried = here;
    }
    return byte;
  }
};

}  // namespace quarno
