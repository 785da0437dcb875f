/*
 * Refuses device-independent bitmaps whose header is malformed or claims more pixels than their
 * data could give. Both entry points parse the header with ReadHeader, make sure the colour table
 * fits behind it, and hand the number of bytes available for pixels to CheckPixels. They return
 * nothing: a refused bitmap ends in an error raised through GraphicErrorEx, which names the
 * caller's format.
 */
#include "viewers/image/device_bitmap_bounds.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/base/little_endian.hpp"
#include "viewers/image/bitmap_data.hpp"
#include "viewers/image/compression_bounds.hpp"
#include "viewers/image/graphic_errors.hpp"

namespace quarno {
namespace {

constexpr std::uint32_t kCoreHeader = 12;
constexpr std::uint32_t kInfoHeader = 40;
constexpr std::uint32_t kLargestHeader = 124;  // the fifth version's
enum : std::uint32_t { kPlain = 0, kRuns8 = 1, kRuns4 = 2, kMasks = 3, kJpeg = 4, kPng = 5 };

struct Header {
  std::uint64_t width = 0, height = 0;
  std::uint32_t bits = 0, compression = kPlain;
  std::uint64_t size = 0;   // of the header
  std::uint64_t table = 0;  // bytes of colours and masks after it
};

[[noreturn]] void Damaged(const char* format) { GraphicErrorEx(gesInvalidImage, {format}); }

bool BitsFor(std::uint32_t bits, std::uint32_t compression, bool core) {
  switch (compression) {
    case kPlain: return bits == 1 || bits == 4 || bits == 8 || bits == 24 || (!core && (bits == 16 || bits == 32));
    case kRuns8: return bits == 8;
    case kRuns4: return bits == 4;
    case kMasks: return bits == 16 || bits == 32;
    case kJpeg: case kPng: return true;  // the picture inside says
    default: return false;
  }
}

// The header at the start of `info`, whose bytes must hold it and its table.
Header ReadHeader(std::string_view info, const char* format) {
  if (info.size() < 4) Damaged(format);
  const auto* b = reinterpret_cast<const unsigned char*>(info.data());
  Header h;
  h.size = ReadLe32(b);
  const bool core = h.size == kCoreHeader;
  if (!core && (h.size < kInfoHeader || h.size > kLargestHeader)) Damaged(format);
  // Has to precede the reads of the fields below, and lets the callers subtract h.size from the
  // length without wrapping.
  if (info.size() < h.size) Damaged(format);
  std::uint64_t colours = 0;
  if (core) {
    h.width = ReadLe16(b + 4);
    h.height = ReadLe16(b + 6);
    h.bits = ReadLe16(b + 10);
    if (h.bits <= 8) colours = std::uint64_t{1} << h.bits;
  } else {
    const auto width = static_cast<std::int32_t>(ReadLe32(b + 4));
    // Signed, because a negative height marks rows stored from the top. The 64-bit abs below keeps
    // the lowest 32-bit value from overflowing.
    const auto height = static_cast<std::int32_t>(ReadLe32(b + 8));
    h.bits = ReadLe16(b + 14);
    h.compression = ReadLe32(b + 16);
    // Rows from the top are for plain pixels only.
    if (width <= 0 || height == 0 || (height < 0 && h.compression != kPlain && h.compression != kMasks))
      Damaged(format);
    h.width = static_cast<std::uint64_t>(width);
    h.height = static_cast<std::uint64_t>(std::abs(std::int64_t{height}));
    const std::uint32_t used = ReadLe32(b + 32);
    if (h.bits <= 8 && h.compression < kJpeg) {
      if (used > (1u << h.bits)) Damaged(format);
      // Zero used colours stands for the full table, so 8 bits with 0 used gives 256 entries.
      colours = used == 0 ? std::uint64_t{1} << h.bits : used;
    } else {
      if (used > 256) Damaged(format);
      colours = used;
    }
    // Three masks of 4 bytes follow the 40-byte header; the later, longer versions hold them
    // inside the header itself.
    if (h.compression == kMasks && h.size == kInfoHeader) h.table += 12;
  }
  if (h.width == 0 || h.height == 0 || !BitsFor(h.bits, h.compression, core)) Damaged(format);
  // Neither side can exceed 2^31 here, so the product fits in 64 bits.
  if (h.width * h.height > TBitmapData::kMaxPixels) Damaged(format);
  // Entries after the 12-byte header take 3 bytes, the others 4: an 8-bit picture has a table of
  // 768 or, when full, 1024 bytes.
  h.table += colours * (core ? 3 : 4);
  return h;
}

// The pixels the header claims against the bytes that hold them.
void CheckPixels(const Header& h, std::uint64_t present, const char* format, std::uint64_t most_rows = UINT64_MAX) {
  namespace bounds = compression_bounds;
  // A caller that passes most_rows has only that many rows weighed against the data; by default
  // the full height counts.
  const std::uint64_t rows = std::min(h.height, most_rows);
  const std::uint64_t pixels = h.width * rows;
  bool fits = true;
  switch (h.compression) {
    case kRuns8: case kRuns4: fits = pixels <= present * bounds::kBitmapRunPixels; break;
    case kJpeg: fits = pixels <= present * bounds::JpegBytes(1); break;
    case kPng: fits = pixels <= present * bounds::kDeflateBytes; break;
    // Plain rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, which round
    // up to 8 words or 32 bytes.
    default: fits = (h.width * h.bits + 31) / 32 * 4 * rows <= present; break;
  }
  if (!fits) {
    GraphicErrorEx("Cannot load image. A bitmap in the %s file claims %u x %u pixels but holds only %u bytes.",
                   {format, h.width, h.height, present});
  }
}

}  // namespace

void CheckDeviceBitmap(std::string_view info, std::string_view bits, const char* format, std::uint64_t most_rows) {
  const Header h = ReadHeader(info, format);
  if (info.size() - h.size < h.table) Damaged(format);
  CheckPixels(h, bits.size(), format, most_rows);
}

// Header, table and pixels lie in one block here, so the pixels get what the first two leave.
// Testing the table first keeps that subtraction from wrapping to a huge count that would let any
// claim pass.
void CheckPackedDeviceBitmap(std::string_view packed, const char* format) {
  const Header h = ReadHeader(packed, format);
  if (packed.size() - h.size < h.table) Damaged(format);
  CheckPixels(h, packed.size() - h.size - h.table, format);
}

}  // namespace quarno
