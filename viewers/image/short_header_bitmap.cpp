/*
 * Rewrites a bitmap that has a 52- or 56-byte header into the same bitmap with a 40-byte one, by
 * checking the header, copying all but the mask bytes and then patching the three header fields
 * the cut makes wrong.
 */
#include "viewers/image/short_header_bitmap.hpp"

#include "viewers/image/byte_order.hpp"

namespace quarno {

namespace {

using picture_bytes::Le;
using picture_bytes::Le16;

constexpr std::size_t kFileHeader = 14, kPlainHeader = 40;

void PutLe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

bool IsShortHeaderBitmap(std::span<const std::uint8_t> head) {
  if (head.size() < kFileHeader + 20 || head[0] != 'B' || head[1] != 'M') return false;
  const std::uint32_t header_size = Le(&head[14], 4), bits = Le16(&head[28]);
  return (header_size == 52 || header_size == 56) && (bits == 1 || bits == 4 || bits == 8 || bits == 24);
}

std::optional<std::vector<std::uint8_t>> WithPlainHeader(std::span<const std::uint8_t> file) {
  if (!IsShortHeaderBitmap(file)) return std::nullopt;
  // The subtraction cannot wrap: the check above lets only 52 and 56 through, so cut is 12 or 16.
  const std::size_t header_size = Le(&file[14], 4), cut = header_size - kPlainHeader;
  const std::uint64_t data_offset = Le(&file[10], 4);
  // The masks must be wholly present and the pixels start past them.
  if (file.size() < kFileHeader + header_size || data_offset < kFileHeader + header_size) return std::nullopt;
  std::vector<std::uint8_t> plain(file.begin(), file.begin() + kFileHeader + kPlainHeader);
  plain.insert(plain.end(), file.begin() + static_cast<std::ptrdiff_t>(kFileHeader + header_size), file.end());
  PutLe32(plain, 2, plain.size());
  // With a 56-byte header and pixels at 70, cut is 16 and the new offset 54, right behind 14 + 40.
  PutLe32(plain, 10, data_offset - cut);
  PutLe32(plain, 14, kPlainHeader);
  return plain;
}

}  // namespace quarno
