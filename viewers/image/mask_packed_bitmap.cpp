#include "viewers/image/mask_packed_bitmap.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "viewers/image/byte_order.hpp"
#include "viewers/image/graphic_errors.hpp"
#include "viewers/image/sample_widening.hpp"

namespace quarno {

namespace {

using picture_bytes::Le;
using picture_bytes::Le16;

constexpr std::size_t kFileHeader = 14;
constexpr std::uint32_t kPlainRgb = 0, kBitFields = 3, kAlphaBitFields = 6;

struct Layout {
  std::uint32_t header_size = 0, data_offset = 0, compression = 0, bits = 0;
  std::int64_t width = 0, height = 0;
};

Layout ReadLayout(std::span<const std::uint8_t> b) {
  Layout l;
  l.data_offset = Le(&b[10], 4);
  l.header_size = Le(&b[14], 4);
  l.width = static_cast<std::int32_t>(Le(&b[18], 4));
  l.height = static_cast<std::int32_t>(Le(&b[22], 4));
  l.bits = Le16(&b[28]);
  l.compression = Le(&b[30], 4);
  return l;
}

bool KnownHeader(std::uint32_t size) { return size == 40 || size == 52 || size == 56 || size == 108 || size == 124; }

// One mask: where its lowest bit sits and how many bits it spans.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0, bits = 0;
  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    bits = std::bit_width(m >> shift);
  }
  std::uint8_t Get(std::uint32_t pixel) const {
    if (bits == 0) return 0;
    const std::uint32_t v = (pixel & mask) >> shift;
    return bits > 8 ? static_cast<std::uint8_t>(v >> (bits - 8)) : WidenToByte(v, static_cast<unsigned>(bits));
  }
};

// Red, green, blue and alpha masks: from the header past 40 bytes, from the
// three or four words after a 40-byte one, or five bits a colour for plain
// 16-bit pixels (32-bit plain ones are a byte a colour).
std::array<Channel, 4> Masks(std::span<const std::uint8_t> b, const Layout& l, const char* short_name) {
  if (l.compression == kPlainRgb)
    return l.bits == 16 ? std::array{Channel(0x7C00), Channel(0x03E0), Channel(0x001F), Channel()}
                        : std::array{Channel(0xFF0000), Channel(0xFF00), Channel(0xFF), Channel()};
  const std::size_t at = kFileHeader + 40;
  const bool alpha = l.header_size >= 56 || l.compression == kAlphaBitFields;
  const std::size_t words = alpha ? 4 : 3;
  if (b.size() < at + 4 * words) GraphicErrorEx(gesInvalidImage, {short_name});
  auto word = [&](std::size_t i) { return static_cast<std::uint32_t>(Le(&b[at + 4 * i], 4)); };
  return {Channel(word(0)), Channel(word(1)), Channel(word(2)), Channel(alpha ? word(3) : 0)};
}

}  // namespace

bool IsMaskPackedBitmap(std::span<const std::uint8_t> head) {
  if (head.size() < kFileHeader + 20 || head[0] != 'B' || head[1] != 'M') return false;
  const Layout l = ReadLayout(head);
  if (!KnownHeader(l.header_size)) return false;
  const bool masked = l.compression == kPlainRgb || l.compression == kBitFields || l.compression == kAlphaBitFields;
  return masked && (l.bits == 16 || (l.bits == 32 && (l.header_size == 52 || l.header_size == 56)));
}

bool LoadMaskPackedBitmap(std::span<const std::uint8_t> file, TBitmapData& into, const char* short_name) {
  into.Clear();
  if (!IsMaskPackedBitmap(file)) GraphicErrorEx(gesInvalidImage, {short_name});
  const Layout l = ReadLayout(file);
  const std::array<Channel, 4> masks = Masks(file, l, short_name);
  const std::int64_t height = l.height < 0 ? -l.height : l.height;
  if (l.width <= 0 || height == 0) GraphicErrorEx(gesInvalidImage, {short_name});
  // Rows are padded to whole 32-bit words; all of them must be present before
  // anything of the claimed size is made (width and height are below 2^31, so
  // the stride and the division cannot overflow).
  const std::uint64_t stride = (static_cast<std::uint64_t>(l.width) * l.bits + 31) / 32 * 4;
  const std::uint64_t present = l.data_offset < file.size() ? file.size() - l.data_offset : 0;
  if (static_cast<std::uint64_t>(l.width) * static_cast<std::uint64_t>(height) > TBitmapData::kMaxPixels)
    GraphicErrorEx(gesInvalidImage, {short_name});
  if (l.data_offset < kFileHeader + l.header_size || present / stride < static_cast<std::uint64_t>(height)) {
    GraphicErrorEx("Cannot load image. The %s file claims %u x %u pixels but holds only %u bytes for them.",
                   {short_name, l.width, height, present});
  }
  into.SetPixelFormat(pf32bit, short_name);
  into.SetSize(static_cast<std::uint64_t>(l.width), static_cast<std::uint64_t>(height), short_name);
  const bool bottom_up = l.height > 0;
  const unsigned pixel_bytes = l.bits / 8;
  bool any_alpha = false;
  for (std::int64_t y = 0; y < height; ++y) {
    const std::uint8_t* in = &file[l.data_offset + static_cast<std::size_t>(stride * static_cast<std::uint64_t>(y))];
    std::uint8_t* out = into.ScanLine(static_cast<std::uint32_t>(bottom_up ? height - 1 - y : y));
    for (std::int64_t x = 0; x < l.width; ++x, in += pixel_bytes, out += 4) {
      const std::uint32_t pixel = Le(in, static_cast<int>(pixel_bytes));
      out[0] = masks[2].Get(pixel), out[1] = masks[1].Get(pixel), out[2] = masks[0].Get(pixel);
      out[3] = masks[3].bits ? masks[3].Get(pixel) : 255;
      any_alpha = any_alpha || out[3] != 0;
    }
  }
  // An alpha mask over nothing but zeros is a writer that filled no alpha,
  // not a picture wholly transparent.
  if (masks[3].bits && !any_alpha)
    for (std::uint32_t y = 0; y < into.Height(); ++y)
      for (std::uint32_t x = 0; x < into.Width(); ++x) into.ScanLine(y)[4 * x + 3] = 255;
  return masks[3].bits && any_alpha;
}

}  // namespace quarno
