/*
 * Writes zip archives byte by byte, so that a test can choose header values that disagree with the
 * data. BuildRawZip puts the local headers and packed data after an optional prefix, collects the
 * directory records in a second string, then appends that directory and the end record. RawDeflate
 * supplies the compressed bytes for entries that ask for them and bring none of their own.
 */
#include "tests/platform/libs/raw_zip_builder.hpp"

#include <zlib.h>

#include "tests/support/archive_bytes.hpp"

namespace quarno::ziplib_test {
using testing::AppendLe16;
using testing::AppendLe32;
using testing::Crc32;

std::string BuildRawZip(const std::vector<RawZipEntry>& entries, const RawZipOptions& options) {
  std::string out = options.prefix;
  std::string central;
  uint32_t previous_offset = 0;
  std::vector<uint32_t> offsets;
  std::vector<std::string> records;  // each entry's directory header
  for (const auto& entry : entries) {
    const uint32_t crc = Crc32(entry.data);
    // Ready-made packed bytes win over the deflate flag, which then still sets the method. The CRC
    // is taken from entry.data either way, so the two can be made to disagree.
    const std::string packed =
        !entry.packed.empty() ? entry.packed : entry.deflate ? RawDeflate(entry.data) : entry.data;
    const uint16_t method = entry.deflate ? 8 : 0;
    // Bit 3, value 8, says that a data descriptor follows the data.
    const uint16_t flags = uint16_t(entry.flags | (entry.data_descriptor ? 8 : 0));
    const uint32_t size = uint32_t(packed.size());
    // A negative declared_size means the true length; 0 and above go into the headers as they are.
    const uint32_t declared =
        entry.declared_size < 0 ? uint32_t(entry.data.size()) : uint32_t(entry.declared_size);
    uint32_t offset = uint32_t(out.size());
    // A sharing entry writes no local header or data; its directory record points at bytes already
    // written.
    if (entry.share_previous_data) {
      offset = previous_offset;
    } else if (entry.share_data_of >= 0) {
      // offsets holds just the entries before this one, so at() throws for an index to itself or a
      // later one.
      offset = offsets.at(size_t(entry.share_data_of));
    } else {
      AppendLe32(out, 0x04034B50);
      AppendLe16(out, 20);
      AppendLe16(out, flags);
      AppendLe16(out, method);
      AppendLe16(out, entry.dos_time);
      AppendLe16(out, entry.dos_date);
      // A descriptor stands for the local header's CRC and sizes.
      AppendLe32(out, entry.data_descriptor ? 0 : crc);
      AppendLe32(out, entry.data_descriptor ? 0 : size);
      AppendLe32(out, entry.data_descriptor ? 0 : declared);
      AppendLe16(out, uint32_t(entry.name.size()));
      AppendLe16(out, uint32_t(entry.local_extra.size()));
      out += entry.name;
      out += entry.local_extra;
      out += packed;
      if (entry.data_descriptor) {
        AppendLe32(out, 0x08074B50);
        AppendLe32(out, crc);
        AppendLe32(out, size);
        AppendLe32(out, declared);
      }
    }
    previous_offset = offset;
    offsets.push_back(offset);
    const size_t record_start = central.size();
    AppendLe32(central, 0x02014B50);
    AppendLe16(central, entry.made_by);
    AppendLe16(central, 20);
    AppendLe16(central, flags);
    AppendLe16(central, method);
    AppendLe16(central, entry.dos_time);
    AppendLe16(central, entry.dos_date);
    AppendLe32(central, crc);
    AppendLe32(central, size);
    AppendLe32(central, declared);
    AppendLe16(central, uint32_t(entry.name.size()));
    // The zip64 block takes 12 bytes: 2 for its id, 2 for its length and 8 for the offset.
    AppendLe16(central, uint32_t((entry.zip64_offset ? 12 : 0) + entry.central_extra.size()));
    AppendLe16(central, 0);
    AppendLe16(central, 0);
    AppendLe16(central, 0);
    AppendLe32(central, entry.external);
    // All ones tell a reader to take the offset from the zip64 block instead.
    AppendLe32(central, entry.zip64_offset ? 0xFFFFFFFF : offset);
    central += entry.name;
    if (entry.zip64_offset) {
      AppendLe16(central, 0x0001);
      AppendLe16(central, 8);
      // The 64-bit offset goes out as its low half, then a high half of zero.
      AppendLe32(central, offset);
      AppendLe32(central, 0);
    }
    central += entry.central_extra;
    records.push_back(central.substr(record_start));
    // Puts the newest record in front, so entries A, B, C end up listed as C, B, A.
    if (options.directory_backwards)
      central = central.substr(record_start) + central.substr(0, record_start);
  }
  // Replaces the directory built so far, including a backwards one. An index may be repeated or
  // left out, while the end record's count still follows the entries unless declared_count is set.
  if (!options.directory_order.empty()) {
    central.clear();
    for (const size_t i : options.directory_order) central += records.at(i);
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
  // Added in 64 bits, so that a negative shift works before the sum is cut to 32.
  AppendLe32(out, uint32_t(int64_t(directory_offset) + options.directory_offset_shift));
  AppendLe16(out, 0);
  return out;
}

std::string RawDeflate(const std::string& data) {
  z_stream stream{};
  // Negative window bits give a bare deflate stream without the zlib header and checksum, as zip
  // method 8 expects.
  deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound needs the initialised stream. With that much room, a single deflate call with
  // Z_FINISH completes the output.
  std::string out(deflateBound(&stream, uLong(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = uInt(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace quarno::ziplib_test
