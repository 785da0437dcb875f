/*
 * Decodes one image of an icon file into an ARGB picture. DecodeIconStream checks the header and
 * directory, chooses an entry by colour count and passes its bytes either to Qt's PNG reader or to
 * DecodeDib, which unpacks the bitmap and turns its mask into alpha. Each stage tests lengths
 * before the reads that depend on them, so the order of the checks matters. On failure the error
 * text is set and the caller's image is unchanged.
 */
#include "controls/furniture/icon_stream.hpp"

#include <algorithm>
#include <vector>

#include "platform/base/little_endian.hpp"

namespace quarno {
namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;
// Larger icons are no icons: they would only make the decoder allocate.
constexpr int kMaxIconSide = 1024;

struct Entry {
  std::uint16_t colors;
  std::uint32_t size;
  std::uint32_t offset;
};

// The offset is tested first so that the subtraction cannot wrap. Adding offset and size instead
// could overflow 32 bits and let a huge offset pass.
bool InStream(const Entry& e, std::size_t stream_size) {
  return e.size > 0 && e.offset <= stream_size && e.size <= stream_size - e.offset;
}

// Bytes of one row of `width` pixels at `bits` per pixel, padded to 32 bits.
std::size_t RowBytes(std::size_t width, int bits) { return (width * bits + 31) / 32 * 4; }

bool DecodeDib(const std::uint8_t* p, std::size_t size, QImage& out, std::string& error) {
  if (size < kInfoHeaderSize) {
    error = "Icon image header is cut short";
    return false;
  }
  const std::uint32_t header_size = ReadLe32(p);
  const auto width = static_cast<std::int32_t>(ReadLe32(p + 4));
  const auto doubled = static_cast<std::int32_t>(ReadLe32(p + 8));
  const int bits = ReadLe16(p + 14);
  const std::uint32_t compression = ReadLe32(p + 16);
  std::uint32_t used_colors = ReadLe32(p + 32);
  // The stored height counts the colour picture and the mask.
  const std::int32_t height = doubled / 2;
  if (header_size < kInfoHeaderSize || header_size > size || width <= 0 || height <= 0 ||
      width > kMaxIconSide || height > kMaxIconSide) {
    error = "Icon image has an impossible size";
    return false;
  }
  // Uncompressed pixels only; 16 bits per pixel is refused too.
  if (compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
    error = "Icon image uses a pixel format that is not supported";
    return false;
  }
  std::size_t palette_entries = 0;
  if (bits <= 8) {
    // Zero means a full palette: 16 entries at 4 bits, 256 at 8.
    palette_entries = used_colors == 0 ? (1u << bits) : used_colors;
    if (palette_entries > (1u << bits)) {
      error = "Icon palette is larger than its pixels can index";
      return false;
    }
  }
  const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  const std::size_t palette_at = header_size;
  // The parts follow one another. For 32 x 32 at 4 bits: header 40, palette 64, so colours start
  // at 104; 32 rows of 16 bytes put the mask at 616, and its 32 rows of 4 bytes end at 744.
  const std::size_t color_at = palette_at + palette_entries * 4;
  const std::size_t color_row = RowBytes(w, bits);
  const std::size_t mask_at = color_at + color_row * h;
  // Mask rows are padded to 32 bits as well: 33 pixels take 8 bytes, not 5.
  const std::size_t mask_row = RowBytes(w, 1);
  // color_at is compared first, as size - color_at would wrap if the palette already ran past the
  // end.
  if (color_at > size || color_row * h > size - color_at) {
    error = "Icon image bits run past the end of the file";
    return false;
  }
  // Some writers leave the mask out of 32-bit images; their alpha is enough.
  const bool has_mask = mask_at <= size && mask_row * h <= size - mask_at;
  if (!has_mask && bits != 32) {
    error = "Icon mask runs past the end of the file";
    return false;
  }
  std::vector<QRgb> palette(palette_entries);
  for (std::size_t i = 0; i < palette_entries; ++i) {
    const std::uint8_t* c = p + palette_at + i * 4;
    // Colours are stored blue, green, red; the fourth byte of a palette entry is ignored.
    palette[i] = qRgb(c[2], c[1], c[0]);
  }
  out = QImage(width, height, QImage::Format_ARGB32);
  bool any_alpha = false;
  for (std::size_t y = 0; y < h; ++y) {
    // Rows are stored bottom up.
    const std::uint8_t* row = p + color_at + (h - 1 - y) * color_row;
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(static_cast<int>(y)));
    for (std::size_t x = 0; x < w; ++x) {
      QRgb rgb = 0;
      if (bits == 32) {
        const std::uint8_t* c = row + x * 4;
        rgb = qRgba(c[2], c[1], c[0], c[3]);
        // Whether the alpha channel is in use is known only after the last pixel, which is why the
        // mask is applied in a second pass.
        any_alpha = any_alpha || c[3] != 0;
      } else if (bits == 24) {
        const std::uint8_t* c = row + x * 3;
        rgb = qRgb(c[2], c[1], c[0]);
      } else {
        const std::size_t bit = x * bits;
        const unsigned byte = row[bit / 8];
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8 and takes
        // the upper half of byte 1 (shift 4); x = 3 takes the lower half (shift 0).
        const unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // A palette may hold fewer colours than the pixels can index; indexes beyond it become
        // black.
        rgb = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
      }
      line[x] = rgb;
    }
  }
  for (std::size_t y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(static_cast<int>(y)));
    const std::uint8_t* mask = has_mask ? p + mask_at + (h - 1 - y) * mask_row : nullptr;
    for (std::size_t x = 0; x < w; ++x) {
      // A set mask bit means transparent, leftmost pixel first: x = 10 is read from byte 1 with a
      // shift of 5.
      const bool clear = mask && ((mask[x / 8] >> (7 - x % 8)) & 1);
      // A 32-bit image whose alpha bytes are all zero carries no real alpha; it takes the other
      // branch and is made opaque wherever the mask allows, instead of vanishing.
      if (bits == 32 && any_alpha) {
        if (clear) line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 0);
      } else {
        line[x] = clear ? qRgba(0, 0, 0, 0) : (line[x] | 0xFF000000u);
      }
    }
  }
  return true;
}

}  // namespace

bool ReadIconHeader(const std::uint8_t* data, std::size_t size, IconFileHeader& header) {
  if (data == nullptr || size < kHeaderSize) return false;
  header.Reserved = ReadLe16(data);
  header.Type = ReadLe16(data + 2);
  header.Count = ReadLe16(data + 4);
  return true;
}

unsigned WantedIconColors(int bits_per_pixel) {
  // Depths of 0 to 23 reach the shift below, so it stays within the width of unsigned: 4 gives 16
  // and 8 gives 256.
  if (bits_per_pixel >= 24 || bits_per_pixel < 0) return 0;
  return 1u << bits_per_pixel;
}

bool DecodeIconStream(const std::uint8_t* data, std::size_t size, unsigned wanted_colors,
                      IconImage& image, std::string& error) {
  IconFileHeader header;
  if (!ReadIconHeader(data, size, header) || header.Type != 1) {
    error = "Not an icon file";
    return false;
  }
  // The header check has already ensured six bytes, so the subtraction cannot wrap. A 38-byte
  // stream has room for two entries at most.
  if (header.Count == 0 || header.Count > (size - kHeaderSize) / kEntrySize) {
    error = "Icon directory does not fit in the file";
    return false;
  }
  std::vector<Entry> entries(header.Count);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint8_t* e = data + kHeaderSize + i * kEntrySize;
    entries[i] = Entry{ReadLe16(e + 2), ReadLe32(e + 8), ReadLe32(e + 12)};
  }
  // Entry 0 is the fallback and has not passed InStream at this point, hence the second test after
  // the loop.
  int chosen = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].colors == wanted_colors && InStream(entries[i], size)) {
      chosen = static_cast<int>(i);
      break;
    }
  }
  const Entry& e = entries[static_cast<std::size_t>(chosen)];
  if (!InStream(e, size)) {
    error = "Icon image lies outside the file";
    return false;
  }
  const std::uint8_t* bits = data + e.offset;
  static const std::uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
  // A bitmap begins with its header length instead, so the first four bytes tell the two kinds
  // apart.
  if (e.size >= 4 && std::equal(kPng, kPng + 4, bits)) {
    // The picture's own header says how large it is: check that before Qt
    // reserves room for it.
    const auto be32 = [&](std::size_t at) {
      // The cast comes before the shift because a byte promoted to int could overflow when moved
      // up by 24.
      return static_cast<std::uint32_t>(bits[at]) << 24 | bits[at + 1] << 16 | bits[at + 2] << 8 |
             bits[at + 3];
    };
    QImage png;
    // Width and height stand at bytes 16 and 20 of a PNG, so the size test must come first to keep
    // both reads inside the entry. The decoded picture is measured again afterwards.
    if (e.size < 24 || be32(16) > kMaxIconSide || be32(20) > kMaxIconSide ||
        !png.loadFromData(bits, static_cast<int>(e.size), "PNG") || png.width() > kMaxIconSide ||
        png.height() > kMaxIconSide) {
      error = "Icon image is a damaged PNG picture";
      return false;
    }
    image.Color = png.convertToFormat(QImage::Format_ARGB32);
  } else if (!DecodeDib(bits, e.size, image.Color, error)) {
    return false;
  }
  image.Entry = chosen;
  return true;
}

}  // namespace quarno
