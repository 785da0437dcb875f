/*
 * Low-level work on picture data: swapping byte order, mirroring bits, undoing alpha
 * premultiplication, summing horizontally differenced rows and doubling a plane in both
 * directions. The span functions work in place, except DoublePlane, which returns a new buffer.
 * Row summing takes an SSSE3 path when the processor has it and finishes with the plain loop, so
 * both must produce the same bytes.
 */
#include "viewers/image/sample_helpers.hpp"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace quarno {

void SwapShort(std::span<std::uint16_t> words) {
  for (auto& w : words) w = static_cast<std::uint16_t>((w >> 8) | (w << 8));
}

std::uint32_t SwapLong(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

void SwapLong(std::span<std::uint32_t> words) {
  for (auto& w : words) w = SwapLong(w);
}

std::uint8_t ReverseBits(std::uint8_t b) {
  // Swaps nibbles, then pairs, then neighbours: 0x01 becomes 0x10, then 0x40 and at last 0x80.
  b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

void ReverseBits(std::span<std::uint8_t> bytes) {
  for (auto& b : bytes) b = ReverseBits(b);
}

void UnpremultiplyAlpha(std::span<std::uint8_t> pixels) {
  for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) {
    const unsigned alpha = pixels[i + 3];
    for (std::size_t k = 0; k < 3; ++k) {
      // Rounds to nearest: 100 at alpha 128 gives (25500 + 64) / 128 = 199. Alpha 0 yields 0
      // rather than a division by zero, and a colour above its alpha, such as 200 at 100, would
      // give 510 and is capped.
      const unsigned colour = alpha == 0 ? 0 : (pixels[i + k] * 255u + alpha / 2) / alpha;
      pixels[i + k] = static_cast<std::uint8_t>(std::min(255u, colour));
    }
  }
}

namespace {

// Adds every byte from `from` on to the one kStep before it, with the
// running sums kept in registers rather than read back from memory.
template <std::size_t kStep>
void AddAlongPlain(std::uint8_t* p, std::size_t from, std::size_t size) {
  // The sums start from the finished pixel just before from, so from must be at least kStep.
  if (size <= from || from < kStep) return;
  std::uint8_t sum[kStep];
  for (std::size_t k = 0; k < kStep; ++k) sum[k] = p[from - kStep + k];
  std::size_t i = from;
  for (; i + kStep <= size; i += kStep)
    for (std::size_t k = 0; k < kStep; ++k) p[i + k] = sum[k] = static_cast<std::uint8_t>(sum[k] + p[i + k]);
  for (std::size_t k = 0; i + k < size; ++k) p[i + k] = static_cast<std::uint8_t>(sum[k] + p[i + k]);
}

#if defined(__x86_64__) || defined(__i386__)
// Each call doubles the shift until the register holds running sums: kShift 4 adds at 4 and 8,
// kShift 3 at 3, 6 and 12.
template <int kShift>
__attribute__((target("ssse3"))) __m128i AddShifted(__m128i x) {
  if constexpr (kShift >= 16) {
    return x;
  } else {
    return AddShifted<kShift * 2>(_mm_add_epi8(x, _mm_slli_si128(x, kShift)));
  }
}

// Whole pixels a register at a time: 16 bytes (15 for three-byte pixels),
// summed within the register by shifted adds, then the last finished pixel
// added to all. Each next block is loaded before the store, which for
// three-byte pixels also writes the next block's first byte.
template <int kStep>
__attribute__((target("ssse3"))) void AddAlongShuffle(std::uint8_t* p, std::size_t size) {
  constexpr std::size_t kBlock = kStep == 3 ? 15 : 16;
  alignas(16) std::int8_t first[16], last[16];
  for (int j = 0; j < 16; ++j) {
    first[j] = static_cast<std::int8_t>(j % kStep);
    last[j] = static_cast<std::int8_t>(kBlock - kStep + j % kStep);
  }
  const __m128i spread_first = _mm_load_si128(reinterpret_cast<const __m128i*>(first));
  const __m128i spread_last = _mm_load_si128(reinterpret_cast<const __m128i*>(last));
  std::size_t i = kStep, done = kStep;
  // The extra 16 bytes keep the load of the next block inside the row; shorter rows go wholly to
  // the plain loop.
  if (size >= kStep + kBlock + 16) {
    __m128i carry = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), spread_first);
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    for (; i + kBlock + 16 <= size; i += kBlock) {
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + kBlock));
      x = _mm_add_epi8(AddShifted<kStep>(x), carry);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), x);
      carry = _mm_shuffle_epi8(x, spread_last);
      x = next;
      // For three-byte pixels the store finishes one byte beyond the block, so done ends up one
      // past i; the plain loop must start there, or that byte would be summed twice.
      done = i + 16;
    }
  }
  AddAlongPlain<kStep>(p, std::max(i, done), size);
}

bool HasShuffle() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

template <int kStep>
void AddAlong(std::span<std::uint8_t> row) {
#if defined(__x86_64__) || defined(__i386__)
  if (HasShuffle()) return AddAlongShuffle<kStep>(row.data(), row.size());
#endif
  AddAlongPlain<kStep>(row.data(), kStep, row.size());
}

}  // namespace

// Each byte is a difference from the same channel one pixel to the left, modulo 256: at one byte
// per pixel 10, 5, 255 becomes 10, 15, 14. Sizes other than 1, 3 and 4 leave the row unchanged.
void UndoHorizontalDifferencing(std::span<std::uint8_t> row, int bytes_per_pixel) {
  switch (bytes_per_pixel) {
    case 1: AddAlong<1>(row); break;
    case 3: AddAlong<3>(row); break;
    case 4: AddAlong<4>(row); break;
    default: break;
  }
}

std::vector<std::uint8_t> DoublePlane(std::span<const std::uint8_t> plane, std::size_t width,
                                      std::size_t height) {
  // Dividing avoids an overflow of width * height; a plane too small for its dimensions gives an
  // empty result.
  if (width == 0 || height == 0 || plane.size() / width < height) return {};
  const std::size_t w2 = 2 * width;
  std::vector<std::uint8_t> out(w2 * 2 * height);
  auto at = [&](std::size_t x, std::size_t y) { return plane[y * width + x]; };
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      // The edges repeat the last row and column.
      const std::size_t xr = std::min(x + 1, width - 1), yb = std::min(y + 1, height - 1);
      // With here 10, right 20, below 30 and diagonal 40, the output is 10 and 15 above 20 and 25.
      const unsigned here = at(x, y), right = at(xr, y), below = at(x, yb), diagonal = at(xr, yb);
      std::uint8_t* r0 = out.data() + 2 * y * w2 + 2 * x;
      std::uint8_t* r1 = r0 + w2;
      r0[0] = static_cast<std::uint8_t>(here);
      r0[1] = static_cast<std::uint8_t>((here + right + 1) / 2);
      r1[0] = static_cast<std::uint8_t>((here + below + 1) / 2);
      r1[1] = static_cast<std::uint8_t>((here + right + below + diagonal + 2) / 4);
    }
  }
  return out;
}

}  // namespace quarno
