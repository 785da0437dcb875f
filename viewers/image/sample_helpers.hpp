// Small routines the format readers share: byte-order swaps, bit-order
// reversal, undoing horizontal differencing and premultiplied alpha, and
// doubling a plane of samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quarno {

void SwapShort(std::span<std::uint16_t> words);
void SwapLong(std::span<std::uint32_t> words);
std::uint32_t SwapLong(std::uint32_t value);

// Each byte with its bits in the opposite order (bit 0 becomes bit 7).
std::uint8_t ReverseBits(std::uint8_t byte);
void ReverseBits(std::span<std::uint8_t> bytes);

// Each sample of a row becomes itself plus the same sample of the pixel
// before it; bytes_per_pixel 1, 3 or 4 (others leave the row alone).
void UndoHorizontalDifferencing(std::span<std::uint8_t> row, int bytes_per_pixel);

// Pixels of four bytes, alpha last, whose colour was stored multiplied by
// its alpha: each colour sample divided by the alpha again (rounded, at
// most 255). Fully transparent pixels keep colour 0.
void UnpremultiplyAlpha(std::span<std::uint8_t> pixels);

// A width x height plane made twice as wide and high: the new samples between
// two old ones take their average.
std::vector<std::uint8_t> DoublePlane(std::span<const std::uint8_t> plane, std::size_t width,
                                      std::size_t height);

}  // namespace quarno
