#include "viewers/image/pixel_order.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUARNO_PIXEL_SHUFFLE 1
#endif

namespace quarno {

namespace {

void SwapRedBlue24Plain(const std::uint8_t* s, std::uint8_t* d, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, s += 3, d += 3) {
    const std::uint8_t r = s[0], g = s[1], b = s[2];
    d[0] = b, d[1] = g, d[2] = r;
  }
}

#ifdef QUARNO_PIXEL_SHUFFLE
// Five pixels a step through one byte shuffle. Each step reads and writes
// 16 bytes of which 15 are its own; the 16th is the next pixel's first byte,
// which the next step (or the plain loop after) writes over. Steps stop
// while a whole pixel still follows, so nothing past either row is touched.
__attribute__((target("ssse3"))) void SwapRedBlue24Shuffle(const std::uint8_t* s, std::uint8_t* d,
                                                          std::size_t count) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  std::size_t i = 0;
  for (; i + 6 <= count; i += 5) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * i), _mm_shuffle_epi8(v, order));
  }
  SwapRedBlue24Plain(s + 3 * i, d + 3 * i, count - i);
}

bool HasShuffle() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

}  // namespace

void SwapRedBlue24(const std::uint8_t* source, std::uint8_t* target, std::size_t count) {
#ifdef QUARNO_PIXEL_SHUFFLE
  if (HasShuffle()) return SwapRedBlue24Shuffle(source, target, count);
#endif
  SwapRedBlue24Plain(source, target, count);
}

}  // namespace quarno
