/*
 * Builds small archives in memory, each returned as one byte string, so that readers can be run
 * against known members. The formats with a trailing directory share one path: LayData puts blank
 * header space and the members' data down, the builder appends one fixed-size record per member,
 * and the header is filled in last, once the directory's offset is known. The other builders write
 * entries in sequence, and the zip one collects its central directory on the side. Fields are
 * written at absolute offsets, often at the string's current end, so the code relies on the PutLe
 * helpers to extend it.
 */
#include "tests/engine/adapters/reader_fixtures.hpp"

#include <algorithm>

#include "formats/arc/arc_crc16.hpp"

namespace quarno::testing {

namespace {

// Fills a fixed-width name field, growing the string with NULs if the field runs past its end. A
// longer name is cut to the width, and one that fills the width has no terminating NUL.
void PutName(std::string& out, size_t at, const std::string& name, size_t width) {
  if (out.size() < at + width) out.resize(at + width, '\0');
  std::copy_n(name.begin(), std::min(name.size(), width), out.begin() + static_cast<long>(at));
}

// Header, then the members' data, then the directory (its offset is patched
// in by the caller's layout).
struct Laid {
  std::string bytes;
  // Runs parallel to the members: entry i is where member i's data starts, counted from the start
  // of the file.
  std::vector<uint32_t> offsets;
};

// Because the header space is reserved first, the offsets need no later correction. With a 12-byte
// header and members of 5 and 3 bytes they are 12 and 17, and the directory then starts at 20.
Laid LayData(const Members& members, size_t header_size) {
  Laid laid;
  laid.bytes.assign(header_size, '\0');
  for (const auto& member : members) {
    laid.offsets.push_back(static_cast<uint32_t>(laid.bytes.size()));
    laid.bytes += member.second;
  }
  return laid;
}

}  // namespace

std::string BuildPack(const Members& members, bool spak) {
  const size_t name_width = spak ? 120 : 56;
  // The record is the name, a 4-byte offset and a 4-byte size: 64 bytes for PACK, 128 for SPAK.
  const size_t entry = name_width + 8;
  Laid laid = LayData(members, 12);
  std::string& out = laid.bytes;
  const size_t directory = out.size();
  for (size_t i = 0; i < members.size(); ++i) {
    const size_t at = directory + i * entry;
    PutName(out, at, members[i].first, name_width);
    PutLe32(out, at + name_width, laid.offsets[i]);
    PutLe32(out, at + name_width + 4, static_cast<uint32_t>(members[i].second.size()));
  }
  out.replace(0, 4, spak ? "SPAK" : "PACK");
  PutLe32(out, 4, static_cast<uint32_t>(directory));
  // This header gives the directory's length in bytes, not its number of records: two PACK members
  // give 128.
  PutLe32(out, 8, static_cast<uint32_t>(members.size() * entry));
  return out;
}

std::string BuildWad2(const Members& members, const std::string& magic) {
  Laid laid = LayData(members, 12);
  std::string& out = laid.bytes;
  const size_t directory = out.size();
  for (size_t i = 0; i < members.size(); ++i) {
    const size_t at = directory + i * 32;
    const auto size = static_cast<uint32_t>(members[i].second.size());
    PutLe32(out, at, laid.offsets[i]);
    PutLe32(out, at + 4, size);
    PutLe32(out, at + 8, size);
    // The record so far ends at byte 12. Growing it to 16 makes the type byte below addressable
    // and leaves the three bytes after it zero.
    out.resize(at + 16, '\0');
    out[at + 12] = 0x40;  // a picture, uncompressed
    PutName(out, at + 16, members[i].first, 16);
  }
  // The magic must be exactly four characters. Another length would shift everything behind it and
  // make the recorded offsets wrong.
  out.replace(0, 4, magic);
  PutLe32(out, 4, static_cast<uint32_t>(members.size()));
  PutLe32(out, 8, static_cast<uint32_t>(directory));
  return out;
}

std::string BuildIwad(const Members& members, const std::string& magic) {
  Laid laid = LayData(members, 12);
  std::string& out = laid.bytes;
  const size_t directory = out.size();
  for (size_t i = 0; i < members.size(); ++i) {
    const size_t at = directory + i * 16;
    PutLe32(out, at, laid.offsets[i]);
    PutLe32(out, at + 4, static_cast<uint32_t>(members[i].second.size()));
    PutName(out, at + 8, members[i].first, 8);
  }
  out.replace(0, 4, magic);
  PutLe32(out, 4, static_cast<uint32_t>(members.size()));
  PutLe32(out, 8, static_cast<uint32_t>(directory));
  return out;
}

std::string BuildPff(const Members& members, uint32_t record_size) {
  Laid laid = LayData(members, 20);
  std::string& out = laid.bytes;
  const size_t directory = out.size();
  for (size_t i = 0; i < members.size(); ++i) {
    const size_t at = directory + i * record_size;
    PutLe32(out, at, 0);  // not deleted
    PutLe32(out, at + 4, laid.offsets[i]);
    PutLe32(out, at + 8, static_cast<uint32_t>(members[i].second.size()));
    PutLe32(out, at + 12, 0x5F000000);  // a time stamp, unused
    PutName(out, at + 16, members[i].first, 16);
    // The record size must be at least 32, or this would cut into the name just written. At 32 it
    // changes nothing; at 36 it adds four filler bytes.
    out.resize(at + record_size, '\x7E');  // the longer records' extra field
  }
  PutLe32(out, 0, 20);
  out.replace(4, 4, "PFF3");
  PutLe32(out, 8, static_cast<uint32_t>(members.size()));
  PutLe32(out, 12, record_size);
  PutLe32(out, 16, static_cast<uint32_t>(directory));
  return out;
}

std::string BuildArc(const std::vector<ArcMember>& members, bool end_marker) {
  std::string out;
  for (const ArcMember& member : members) {
    // Method 1 has the short header, without the second length field at byte 25.
    std::string header(member.method == 1 ? 25 : 29, '\0');
    header[0] = 0x1A;
    header[1] = static_cast<char>(member.method);
    // At most 12 characters are copied, so the 13-byte name field keeps a closing NUL.
    std::copy_n(member.name.begin(), std::min<size_t>(member.name.size(), 12),
                header.begin() + 2);
    PutLe32(header, 15, static_cast<uint32_t>(member.data.size()));
    PutLe16(header, 19, member.dos_date);
    PutLe16(header, 21, member.dos_time);
    uint16_t crc = ArcCrc16(0, reinterpret_cast<const uint8_t*>(member.data.data()),
                            member.data.size());
    // XOR with a nonzero constant changes any CRC, so the stored value is sure to mismatch.
    if (member.wrong_crc) crc ^= 0x5555;
    PutLe16(header, 23, crc);
    // The data is stored as given whatever the method says, so both lengths are the same.
    if (member.method != 1) PutLe32(header, 25, static_cast<uint32_t>(member.data.size()));
    out += header + member.data;
  }
  // The explicit length keeps the NUL, at which a plain literal would end.
  if (end_marker) out += std::string("\x1A\0", 2);
  return out;
}

std::string BuildZoo(const std::vector<ZooMember>& members,
                     std::pair<int, uint32_t> next_override) {
  constexpr uint32_t kTag = 0xFDC4A7DC;
  constexpr size_t kEntry = 51;  // 38 fixed bytes and a 13-byte name
  std::string out = "ZOO 2.10 Archive.\x1A";
  out.resize(20, '\0');
  PutLe32(out, 20, kTag);
  PutLe32(out, 24, 34);  // the first entry
  // The negated offset serves as a check: added to the 34 before it, it gives zero in 32 bits.
  PutLe32(out, 28, static_cast<uint32_t>(-34));
  out.resize(34, '\0');
  out[32] = 2;  // major version
  // Runs once more than there are members, to write the closing entry.
  for (size_t i = 0; i <= members.size(); ++i) {
    const size_t at = out.size();
    out.resize(at + kEntry, '\0');
    PutLe32(out, at, kTag);
    if (i == members.size()) break;  // the end entry: next offset 0
    const ZooMember& member = members[i];
    out[at + 4] = 1;  // entry type
    uint32_t next = static_cast<uint32_t>(at + kEntry);
    // Only the link is changed; the entries stay where they are. An index that matches no member
    // leaves the chain whole: 34, 85, 136 and so on.
    if (next_override.first == static_cast<int>(i)) next = next_override.second;
    PutLe32(out, at + 6, next);
    PutLe32(out, at + 10, 0);  // no data stored in these fixtures
    PutLe16(out, at + 14, member.dos_date);
    PutLe16(out, at + 16, member.dos_time);
    PutLe16(out, at + 18, member.crc);
    PutLe32(out, at + 20, member.size);
    PutLe32(out, at + 24, member.packed);
    out[at + 28] = 2;
    out[at + 29] = 1;
    PutName(out, at + 38, member.name, 13);
  }
  return out;
}

std::string BuildStoredZip(const Members& members) {
  std::string out;
  std::string central;
  for (const auto& [name, data] : members) {
    // Taken before the local header is appended, since the central directory must point at that
    // header and not at the data.
    const auto offset = static_cast<uint32_t>(out.size());
    const auto size = static_cast<uint32_t>(data.size());
    const uint32_t crc = Crc32(data);
    std::string local(30, '\0');
    PutLe32(local, 0, 0x04034B50);
    PutLe16(local, 4, 10);
    PutLe16(local, 10, 0x6000);
    PutLe16(local, 12, 0x5A8C);
    PutLe32(local, 14, crc);
    PutLe32(local, 18, size);
    PutLe32(local, 22, size);
    PutLe16(local, 26, static_cast<uint16_t>(name.size()));
    out += local + name + data;

    std::string header(46, '\0');
    PutLe32(header, 0, 0x02014B50);
    PutLe16(header, 4, 10);
    PutLe16(header, 6, 10);
    PutLe16(header, 12, 0x6000);
    PutLe16(header, 14, 0x5A8C);
    PutLe32(header, 16, crc);
    PutLe32(header, 20, size);
    PutLe32(header, 24, size);
    PutLe16(header, 28, static_cast<uint16_t>(name.size()));
    PutLe32(header, 42, offset);
    central += header + name;
  }
  std::string end(22, '\0');
  PutLe32(end, 0, 0x06054B50);
  PutLe16(end, 8, static_cast<uint16_t>(members.size()));
  PutLe16(end, 10, static_cast<uint16_t>(members.size()));
  PutLe32(end, 12, static_cast<uint32_t>(central.size()));
  // The central directory is joined on only in the return below, so the size of the string here is
  // the offset where it will start.
  PutLe32(end, 16, static_cast<uint32_t>(out.size()));
  return out + central + end;
}

}  // namespace quarno::testing
