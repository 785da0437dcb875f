#include "tests/platform/libs/raw_zip_builder.hpp"

#include "tests/support/archive_bytes.hpp"

namespace quarno::ziplib_test {

using testing::AppendLe16;
using testing::AppendLe32;
using testing::Crc32;

std::string BuildRawZip(const std::vector<RawZipEntry>& entries, const RawZipOptions& options) {
  std::string out = options.prefix;
  std::string central;
  uint32_t previous_offset = 0;
  for (const auto& entry : entries) {
    const uint32_t crc = Crc32(entry.data);
    const uint32_t size = uint32_t(entry.data.size());
    const uint32_t declared = entry.declared_size < 0 ? size : uint32_t(entry.declared_size);
    uint32_t offset = uint32_t(out.size());
    if (entry.share_previous_data) {
      offset = previous_offset;
    } else {
      AppendLe32(out, 0x04034B50);
      AppendLe16(out, 20);
      AppendLe16(out, entry.flags);
      AppendLe16(out, 0);       // stored
      AppendLe16(out, 0x6000);  // 12:00
      AppendLe16(out, 0x5A21);  // 2025-01-01
      AppendLe32(out, crc);
      AppendLe32(out, size);
      AppendLe32(out, declared);
      AppendLe16(out, uint32_t(entry.name.size()));
      AppendLe16(out, 0);
      out += entry.name;
      out += entry.data;
    }
    previous_offset = offset;
    AppendLe32(central, 0x02014B50);
    AppendLe16(central, entry.made_by);
    AppendLe16(central, 20);
    AppendLe16(central, entry.flags);
    AppendLe16(central, 0);
    AppendLe16(central, 0x6000);
    AppendLe16(central, 0x5A21);
    AppendLe32(central, crc);
    AppendLe32(central, size);
    AppendLe32(central, declared);
    AppendLe16(central, uint32_t(entry.name.size()));
    AppendLe16(central, entry.zip64_offset ? 12 : 0);
    AppendLe16(central, 0);
    AppendLe16(central, 0);
    AppendLe16(central, 0);
    AppendLe32(central, entry.external);
    AppendLe32(central, entry.zip64_offset ? 0xFFFFFFFF : offset);
    central += entry.name;
    if (entry.zip64_offset) {
      AppendLe16(central, 0x0001);
      AppendLe16(central, 8);
      AppendLe32(central, offset);
      AppendLe32(central, 0);
    }
  }
  const uint32_t directory_offset = uint32_t(out.size());
  out += central;
  const uint32_t count =
      options.declared_count < 0 ? uint32_t(entries.size()) : uint32_t(options.declared_count);
  AppendLe32(out, 0x06054B50);
  AppendLe16(out, 0);
  AppendLe16(out, 0);
  AppendLe16(out, count);
  AppendLe16(out, count);
  AppendLe32(out, uint32_t(central.size()));
  AppendLe32(out, uint32_t(int64_t(directory_offset) + options.directory_offset_shift));
  AppendLe16(out, 0);
  return out;
}

}  // namespace quarno::ziplib_test
