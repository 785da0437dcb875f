#include "viewers/image/metafile_bitmap_records.hpp"

#include <cstddef>
#include <cstdint>

#include "platform/base/little_endian.hpp"
#include "viewers/image/device_bitmap_bounds.hpp"

namespace quarno {
namespace {

constexpr std::size_t kRecordHeader = 6;  // size in words, function

// Words of the record before the bitmap it carries; 0 for records that carry
// none.
std::size_t WordsBeforeBitmap(std::uint16_t function, std::size_t words) {
  switch (function) {
    case 0x0142: return 2;   // pattern brush
    case 0x0D33: return 9;   // bits to the device
    case 0x0F43: return 11;  // stretched bitmap
    // The two blits carry a bitmap only when longer than their words alone.
    case 0x0940: return words == 12 ? 0 : 8;
    case 0x0B41: return words == 14 ? 0 : 10;
    default: return 0;
  }
}

}  // namespace

void CheckMetafileBitmapRecord(std::string_view record) {
  if (record.size() < kRecordHeader) return;
  const std::uint16_t function = ReadLe16(record.data() + 4);
  const std::size_t before = WordsBeforeBitmap(function, record.size() / 2);
  if (before == 0) return;
  const std::size_t at = kRecordHeader + 2 * before;
  // A record too short for its own words has no bitmap to give either.
  CheckPackedDeviceBitmap(record.size() > at ? record.substr(at) : std::string_view{}, "WMF");
}

}  // namespace quarno
