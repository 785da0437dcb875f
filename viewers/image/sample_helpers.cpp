#include "viewers/image/sample_helpers.hpp"

#include <algorithm>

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

void UndoHorizontalDifferencing(std::span<std::uint8_t> row, int bytes_per_pixel) {
  if (bytes_per_pixel != 1 && bytes_per_pixel != 3 && bytes_per_pixel != 4) return;
  const auto step = static_cast<std::size_t>(bytes_per_pixel);
  for (std::size_t i = step; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - step]);
}

std::vector<std::uint8_t> DoublePlane(std::span<const std::uint8_t> plane, std::size_t width,
                                      std::size_t height) {
  if (width == 0 || height == 0 || plane.size() / width < height) return {};
  const std::size_t w2 = 2 * width;
  std::vector<std::uint8_t> out(w2 * 2 * height);
  auto at = [&](std::size_t x, std::size_t y) { return plane[y * width + x]; };
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      // The edges repeat the last row and column.
      const std::size_t xr = std::min(x + 1, width - 1), yb = std::min(y + 1, height - 1);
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
