#include "viewers/image/enhanced_bitmap_records.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "platform/base/little_endian.hpp"
#include "viewers/image/device_bitmap_bounds.hpp"
#include "viewers/image/graphic_errors.hpp"

namespace quarno {
namespace {

constexpr const char* kShortName = "EMF";

enum : std::uint32_t {
  kBitBlt = 76, kStretchBlt = 77, kMaskBlt = 78, kPlgBlt = 79, kSetDIBitsToDevice = 80, kStretchDIBits = 81,
  kCreateMonoBrush = 93, kCreateDIBPatternBrush = 94, kAlphaBlend = 114, kTransparentBlt = 116,
};

// Where a record keeps the offset of each bitmap it carries (0: no second
// one): the header's offset and size, then the pixels' offset and size.
struct BitmapFields {
  std::uint32_t type;
  std::size_t source, mask;
};
constexpr BitmapFields kBitmapFields[] = {
    {kBitBlt, 84, 0},           {kStretchBlt, 84, 0},       {kAlphaBlend, 84, 0},
    {kTransparentBlt, 84, 0},   {kMaskBlt, 84, 112},        {kPlgBlt, 96, 124},
    {kSetDIBitsToDevice, 48, 0}, {kStretchDIBits, 48, 0},   {kCreateMonoBrush, 16, 0},
    {kCreateDIBPatternBrush, 16, 0},
};

std::uint32_t At(std::string_view record, std::size_t offset) { return ReadLe32(record.data() + offset); }

// The `size` bytes at `offset` of the record, which must lie inside it.
std::string_view Part(std::string_view record, std::uint32_t offset, std::uint32_t size) {
  if (offset > record.size() || size > record.size() - offset) GraphicErrorEx(gesInvalidImage, {kShortName});
  return record.substr(offset, size);
}

// The bitmap whose fields start at `field` of the record.
void CheckBitmapAt(std::string_view record, std::size_t field) {
  const std::uint32_t type = At(record, 0);
  if (record.size() < field + 16) GraphicErrorEx(gesInvalidImage, {kShortName});
  // A blit of a pattern alone has no bitmap.
  if (At(record, field + 4) == 0) return;
  const std::string_view info = Part(record, At(record, field), At(record, field + 4));
  const std::string_view bits = Part(record, At(record, field + 8), At(record, field + 12));
  // Bits to the device may send some rows only: the record names how many.
  const std::uint64_t rows = type == kSetDIBitsToDevice && record.size() >= 76 ? At(record, 72) : UINT64_MAX;
  CheckDeviceBitmap(info, bits, kShortName, rows);
}

}  // namespace

void CheckEnhancedBitmapRecord(std::string_view record) {
  if (record.size() < 8) return;
  const std::uint32_t type = At(record, 0);
  for (const BitmapFields& f : kBitmapFields) {
    if (f.type != type) continue;
    for (const std::size_t field : {f.source, f.mask}) {
      if (field != 0) CheckBitmapAt(record, field);
    }
  }
}

}  // namespace quarno
