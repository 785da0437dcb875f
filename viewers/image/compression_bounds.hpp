// The most a byte of packed picture data can give back, coder by coder. A
// loader weighs the picture its header claims against these before making
// anything of the claimed size, so a few bytes claiming a huge picture are
// refused at once, while any file a real program wrote, however flat its
// picture, still opens: each figure is the coder's true worst case, not a
// guess at what pictures usually reach.
#pragma once

#include <algorithm>
#include <cstdint>

namespace quarno::compression_bounds {

// Deflate (zlib, PNG, TIFF, Paint Shop Pro): a length of 258 bytes and its
// distance take two bits at the least.
inline constexpr std::uint64_t kDeflateBytes = 1032;

// PackBits: a count byte and one byte repeated up to 128 times.
inline constexpr std::uint64_t kPackBitsBytes = 64;

// Thunderscan: one run byte repeats the last 4-bit pixel up to 63 times.
inline constexpr std::uint64_t kThunderscanBytes = 32;

// Fax rows of `width` one-bit pixels: a code of 12 bits gives 2560 pixels at
// the most (about 214 a bit), and a row ended early by an end-of-line or a
// bad code still costs ten bits, so a byte gives at most 214 bytes or one
// row; doubled for the part row a strip's last bits may start.
inline std::uint64_t FaxBytes(std::uint32_t width) {
  return 2 * std::max<std::uint64_t>(214, (std::uint64_t{width} + 7) / 8);
}

// JPEG with Huffman codes: every 8 x 8 block of the fullest component costs
// a bit at least, even progressive scans with runs of empty blocks; so a byte
// of scan data gives at most 512 pixels of `samples` bytes each.
inline std::uint64_t JpegBytes(std::uint32_t samples) { return 512 * std::uint64_t{std::max<std::uint32_t>(samples, 1)}; }

// Run-length bitmaps of device-independent bitmaps: a run of two bytes gives
// at most 255 pixels.
inline constexpr std::uint64_t kBitmapRunPixels = 128;

}  // namespace quarno::compression_bounds
