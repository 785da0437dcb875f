// Move-to-front coding of the transformed block: a byte is coded as its current
// place in a list of the 256 byte values, then moves to the front.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
#if defined(__SSE2__)
  // The first 16 places as one vector: a byte found there moves to the front
  // by one shift and one blend, without a loop.
  static constexpr int kFront = 16;
  __m128i Front() const { return _mm_load_si128(reinterpret_cast<const __m128i*>(order_)); }
  // The front with the bytes at places 0..place - 1 moved up one and `byte`
  // at place 0 (place < kFront).
  void MoveToFront(__m128i front, int place, uint8_t byte) {
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i keep = _mm_cmpgt_epi8(lanes, _mm_set1_epi8(static_cast<char>(place)));
    const __m128i moved = _mm_or_si128(_mm_slli_si128(front, 1), _mm_cvtsi32_si128(byte));
    front = _mm_or_si128(_mm_and_si128(keep, front), _mm_andnot_si128(keep, moved));
    _mm_store_si128(reinterpret_cast<__m128i*>(order_), front);
  }
#endif
  // order_[place] is the byte at that place.
  alignas(16) uint8_t order_[256];
};

class TMTFEncoder : public TMTFBase {
 public:
  // Near the front: find the byte and shift the ones before it in one pass (a
  // chain of swaps, or with vectors one compare and one blend); farther back:
  // search, then move the block at once.
  uint8_t Encode(uint8_t byte) {
#if defined(__SSE2__)
    // A repeat leaves the list as it is (and the next step need not wait
    // for a vector store).
    if (order_[0] == byte) return 0;
    const __m128i front = Front();
    const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(front, _mm_set1_epi8(static_cast<char>(byte))));
    if (found != 0) {
      const int place = std::countr_zero(static_cast<unsigned>(found));
      MoveToFront(front, place, byte);
      return static_cast<uint8_t>(place);
    }
    const auto* at = static_cast<const uint8_t*>(std::memchr(order_ + kFront, byte, 256 - kFront));
    const int place = static_cast<int>(at - order_);
    std::memmove(order_ + 1, order_, static_cast<size_t>(place));
    order_[0] = byte;
    return static_cast<uint8_t>(place);
#else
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
#endif
  }
};

class TMTFDecoder : public TMTFBase {
 public:
  uint8_t Decode(uint8_t place) {
    const uint8_t byte = order_[place];
#if defined(__SSE2__)
    if (place < kFront) {
      MoveToFront(Front(), place, byte);
      return byte;
    }
#endif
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
