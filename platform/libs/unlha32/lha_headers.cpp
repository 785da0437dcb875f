/*
 * Walks the byte layout of LHA member headers in both directions: scanning an archive into spans,
 * and producing level-2 headers as byte vectors. ScanMembers reads through a callback, so one walk
 * serves files and memory; for each member it parses the fixed fields, collects extended records
 * into an Extended, checks the sum or CRC, then steps to the next member by the sizes found.
 * BuildLevel2Header and WithHeaderCrc lay bytes out at the offsets the scan reads back. Both fill
 * in the total size first and the CRC last, because the CRC covers the size.
 */
#include "platform/libs/unlha32/lha_headers.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/libs/tar32/archiver_abi.hpp"

namespace quarno::arclib::lha {

namespace {

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Multi-byte fields are little-endian. Each byte is widened to unsigned before shifting, since a
// promoted int could overflow at a shift of 24.
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Unpacks a DOS date and time, from the top bit down: 7 bits of years since 1980, 4 of month, 5 of
// day, 5 of hour, 6 of minute, 5 of two-second units. For example 0x5A210000 has year 45, month 1,
// day 1, so midnight on 1 January 2025 in the process's local zone.
std::int64_t DosTimeToUnix(std::uint32_t dos) {
  std::tm tm{};
  // tm_year counts from 1900, hence the 80; tm_mon counts from 0, hence the 1 taken off the month.
  tm.tm_year = static_cast<int>((dos >> 25) & 0x7F) + 80;
  tm.tm_mon = static_cast<int>((dos >> 21) & 0x0F) - 1;
  tm.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
  tm.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
  tm.tm_min = static_cast<int>((dos >> 5) & 0x3F);
  tm.tm_sec = static_cast<int>((dos & 0x1F) * 2);
  // A negative value leaves it to mktime to work out whether daylight saving applied on that date.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

// Both separators other tools store ('\' and 0xFF) read as '/'.
std::string PathBytes(const std::uint8_t* p, size_t n) {
  std::string text(reinterpret_cast<const char*>(p), n);
  for (char& c : text) {
    if (c == '\\' || static_cast<unsigned char>(c) == 0xFF) c = '/';
  }
  return text;
}

// Reads five bytes and accepts any three printable characters between dashes, so members packed
// with an unfamiliar method can still be located and stepped over.
bool IsMethod(const std::uint8_t* p) {
  return p[0] == '-' && p[4] == '-' && p[1] >= 0x20 && p[1] < 0x7F && p[2] >= 0x20 &&
         p[2] < 0x7F && p[3] >= 0x20 && p[3] < 0x7F;
}

// The largest header read whole; longer ones are refused as broken.
constexpr std::uint64_t kMaxHeader = 1 << 20;

// Gathered afresh for each member. The flags tell an absent record from an empty one, and a later
// record of the same type replaces the earlier one.
struct Extended {
  std::string file_name;
  std::string folder;
  bool has_file_name = false;
  bool has_folder = false;
  bool has_mtime = false;
  std::int64_t mtime = 0;
};

// `data` and `n` cover the payload alone, without the type byte in front or the next-size field
// behind. Other types, and a 0x54 record shorter than four bytes, are passed over without an
// error.
void ReadExtended(std::uint8_t type, const std::uint8_t* data, size_t n, Extended& ext) {
  if (type == 0x01) {
    ext.file_name = PathBytes(data, n);
    ext.has_file_name = true;
  } else if (type == 0x02) {
    ext.folder = PathBytes(data, n);
    ext.has_folder = true;
  } else if (type == 0x54 && n >= 4) {
    ext.mtime = Get32(data);
    ext.has_mtime = true;
  }
}

// The file name record wins over the name in the base header, which stays empty for levels 2 and
// 3. Folder "a/b" with file "c.txt" gives "a/b/c.txt"; a folder with no file name gives just
// "a/b/".
std::string JoinName(const Extended& ext, const std::string& base_name) {
  std::string name = ext.has_file_name ? ext.file_name : base_name;
  if (ext.has_folder && !ext.folder.empty()) {
    std::string folder = ext.folder;
    if (folder.back() != '/') folder += '/';
    name = folder + name;
  }
  return name;
}

}  // namespace

// `crc` is the running value, so data can be summed in pieces by passing the last result back in.
// The table is built on the first call and holds the effect of eight single-bit steps for each
// byte value.
std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* data, size_t size) {
  static const auto table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
      std::uint16_t c = static_cast<std::uint16_t>(i);
      for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<std::uint16_t>((c >> 1) ^ 0xA001) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  for (size_t i = 0; i < size; ++i) crc = static_cast<std::uint16_t>((crc >> 8) ^ table[(crc ^ data[i]) & 0xFF]);
  return crc;
}

// pread leaves the descriptor's own position alone. It may return fewer bytes than asked, so the
// loop carries on from where it stopped; end of file before `size` bytes counts as failure, and
// `into` may then be partly filled.
bool ReadFileAt(int fd, std::uint64_t offset, void* into, size_t size) {
  char* p = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t n = pread(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

int ScanMembers(const ReadAt& read, std::uint64_t file_size, std::vector<MemberSpan>& members) {
  std::uint64_t pos = 0;
  while (pos < file_size) {
    std::uint8_t head[28] = {};
    // One byte is read first because an end marker may be the last byte of the file, where a
    // 22-byte read would fail.
    if (!read(pos, head, 1)) return kArcErrorHeaderBroken;
    if (head[0] == 0) return 0;  // the end marker
    if (pos + 22 > file_size || !read(pos, head, 22)) return kArcErrorHeaderBroken;
    const int level = head[20];
    // A bad method field at the first header means the file is something else; after a good member
    // it means damage.
    if (!IsMethod(head + 2)) return members.empty() ? kArcErrorNotArchive : kArcErrorHeaderBroken;
    MemberSpan span;
    span.offset = pos;
    span.level = level;
    span.method.assign(reinterpret_cast<const char*>(head + 2), 5);
    const std::uint64_t packed = Get32(head + 7);
    span.original_size = Get32(head + 11);
    Extended ext;
    std::string base_name;
    std::uint64_t ext_total = 0;  // level 1: extended headers counted in the packed size
    if (level == 0 || level == 1) {
      // The first byte leaves out itself and the checksum byte, hence the 2. The minimum of 24 is
      // 22 fixed bytes plus the data CRC with an empty name, which also keeps h[21] in range.
      const std::uint64_t base = static_cast<std::uint64_t>(head[0]) + 2;
      if (base < 24 || pos + base > file_size) return kArcErrorHeaderBroken;
      std::vector<std::uint8_t> h(base);
      if (!read(pos, h.data(), h.size())) return kArcErrorHeaderBroken;
      std::uint8_t sum = 0;
      // The checksum is the low byte of the sum of everything after the first two bytes.
      for (size_t i = 2; i < h.size(); ++i) sum = static_cast<std::uint8_t>(sum + h[i]);
      if (sum != h[1]) return kArcErrorHeaderBroken;
      const size_t name_size = h[21];
      if (22 + name_size + 2 > h.size()) return kArcErrorHeaderBroken;
      base_name = PathBytes(h.data() + 22, name_size);
      span.data_crc = static_cast<std::uint16_t>(Get16(h.data() + 22 + name_size));
      span.mtime = DosTimeToUnix(Get32(h.data() + 15));
      span.header_size = base;
      if (level == 1) {
        // Level 1 adds one byte and a two-byte next size after the CRC: a 5-byte name needs at
        // least 22 + 5 + 5 = 32 bytes.
        if (22 + name_size + 5 > h.size()) return kArcErrorHeaderBroken;
        std::uint64_t next = Get16(h.data() + h.size() - 2);
        std::uint64_t at = pos + base;
        while (next != 0) {
          // A record's size counts its type byte, its payload and the two-byte size of the record
          // after it, so 3 is the smallest possible and e.size() - 3 is the payload.
          if (next < 3 || next > kMaxHeader || at + next > file_size) return kArcErrorHeaderBroken;
          std::vector<std::uint8_t> e(next);
          if (!read(at, e.data(), e.size())) return kArcErrorHeaderBroken;
          ReadExtended(e[0], e.data() + 1, e.size() - 3, ext);
          at += next;
          ext_total += next;
          span.header_size += next;
          if (span.header_size > kMaxHeader) return kArcErrorHeaderBroken;
          next = Get16(e.data() + e.size() - 2);
        }
        // Keeps the subtraction that gives data_size from wrapping: a packed size of 1000 with 40
        // bytes of extended headers leaves 960 bytes of data.
        if (ext_total > packed) return kArcErrorHeaderBroken;
      }
    } else if (level == 2 || level == 3) {
      std::uint64_t total = 0;
      std::uint64_t first = 0;
      size_t base = 0;
      size_t size_field = 2;
      if (level == 2) {
        if (pos + 26 > file_size || !read(pos, head, 26)) return kArcErrorHeaderBroken;
        total = Get16(head);
        base = 24;
        first = Get16(head + 24);
      } else {
        if (pos + 32 > file_size) return kArcErrorHeaderBroken;
        std::uint8_t h3[32];
        // Level 3 opens with the width of its size fields, and only 4 is accepted; the total size
        // moves to offset 24 and the first record's size to 28.
        if (!read(pos, h3, 32) || Get16(h3) != 4) return kArcErrorHeaderBroken;
        total = Get32(h3 + 24);
        base = 28;
        first = Get32(h3 + 28);
        size_field = 4;
      }
      // Checked before the allocation, so a damaged size cannot ask for a huge buffer, and the
      // fixed offsets read below are sure to lie inside it.
      if (total < base + size_field || total > kMaxHeader || pos + total > file_size) {
        return kArcErrorHeaderBroken;
      }
      std::vector<std::uint8_t> h(total);
      if (!read(pos, h.data(), h.size())) return kArcErrorHeaderBroken;
      // Levels 2 and 3 store Unix seconds here, so no DOS conversion is needed.
      span.mtime = Get32(h.data() + 15);
      span.data_crc = static_cast<std::uint16_t>(Get16(h.data() + 21));
      std::uint64_t at = base + size_field;
      std::uint64_t next = first;
      std::int64_t crc_at = -1;
      while (next != 0) {
        if (next < 1 + size_field || at + next > total) return kArcErrorHeaderBroken;
        // Only the position is noted, because the CRC can be checked only once all the records
        // have been walked.
        if (h[at] == 0x00 && next >= 3 + size_field) crc_at = static_cast<std::int64_t>(at + 1);
        ReadExtended(h[at], h.data() + at + 1, next - 1 - size_field, ext);
        const std::uint8_t* tail = h.data() + at + next - size_field;
        at += next;
        next = size_field == 2 ? Get16(tail) : Get32(tail);
      }
      // The header's own CRC, where it keeps one, is taken with its field zeroed.
      span.header_crc = crc_at >= 0;
      if (crc_at >= 0) {
        const size_t c = static_cast<size_t>(crc_at);
        const std::uint16_t stored = Get16(h.data() + c);
        h[c] = h[c + 1] = 0;
        if (Crc16(0, h.data(), h.size()) != stored) return kArcErrorHeaderBroken;
      }
      span.header_size = total;
    } else {
      return kArcErrorHeaderBroken;
    }
    span.data_size = packed - ext_total;
    if (ext.has_mtime) span.mtime = ext.mtime;
    span.name = JoinName(ext, base_name);
    if (span.method == "-lhd-" && !span.name.empty() && span.name.back() != '/') span.name += '/';
    // Written as subtractions, each proved not to wrap by the test before it, so that large sizes
    // cannot overflow a sum.
    if (span.header_size > file_size - pos || span.data_size > file_size - pos - span.header_size) {
      return kArcErrorHeaderBroken;
    }
    members.push_back(span);
    // Each accepted header is at least 24 bytes long, so the walk always moves forward.
    pos = span.End();
  }
  return 0;
}

int ScanMembers(const std::string& bytes, std::vector<MemberSpan>& members) {
  return ScanMembers(
      [&](std::uint64_t offset, void* into, size_t size) {
        // The offset is tested first, so the subtraction cannot wrap.
        if (offset > bytes.size() || size > bytes.size() - offset) return false;
        std::memcpy(into, bytes.data() + offset, size);
        return true;
      },
      bytes.size(), members);
}

std::vector<std::uint8_t> WithHeaderCrc(const std::vector<std::uint8_t>& header) {
  constexpr size_t kAt = 24;  // the first extended header's size field
  if (header.size() < kAt + 2) return {};
  // The record takes that size field as its own "next" field.
  std::vector<std::uint8_t> record = {5, 0, 0x00, 0, 0};
  // A size whose low byte is zero would read as the end marker: a byte more in the
  // record (after the CRC, where readers look no further) moves it off.
  if (((header.size() + record.size()) & 0xFF) == 0) {
    record[0] = 6;
    record.push_back(0);
  }
  const size_t total = header.size() + record.size();
  if (total > 0xFFFF) return {};
  std::vector<std::uint8_t> out(header.begin(), header.begin() + kAt);
  out[0] = static_cast<std::uint8_t>(total);
  out[1] = static_cast<std::uint8_t>(total >> 8);
  // The record's two size bytes and its type byte come before the CRC field.
  const size_t crc_at = out.size() + 3;
  out.insert(out.end(), record.begin(), record.end());
  out.insert(out.end(), header.begin() + kAt, header.end());
  const std::uint16_t crc = Crc16(0, out.data(), out.size());  // taken with its field zero
  out[crc_at] = static_cast<std::uint8_t>(crc);
  out[crc_at + 1] = static_cast<std::uint8_t>(crc >> 8);
  return out;
}

// Expects a five-character method, since the fields after it are placed by appending. "docs/a.txt"
// is split into folder "docs/" and file "a.txt"; "docs/" leaves an empty file name record. Folder
// separators are stored as 0xFF, which PathBytes turns back into '/'.
std::vector<std::uint8_t> BuildLevel2Header(const NewHeader& header) {
  std::string folder;
  std::string file = header.name;
  const size_t slash = header.name.rfind('/');
  if (slash != std::string::npos) {
    folder = header.name.substr(0, slash + 1);
    file = header.name.substr(slash + 1);
  }
  for (char& c : folder) {
    if (c == '/') c = static_cast<char>(0xFF);
  }
  struct Ext {
    std::uint8_t type;
    std::vector<std::uint8_t> data;
  };
  std::vector<Ext> exts;
  exts.push_back({0x00, {0, 0}});  // the header's own CRC, filled in last
  exts.push_back({0x01, std::vector<std::uint8_t>(file.begin(), file.end())});
  if (!folder.empty()) exts.push_back({0x02, std::vector<std::uint8_t>(folder.begin(), folder.end())});
  std::vector<std::uint8_t> mode;
  Put16(mode, header.mode);
  exts.push_back({0x50, mode});
  std::vector<std::uint8_t> ids;
  Put16(ids, header.gid);
  Put16(ids, header.uid);
  exts.push_back({0x51, ids});

  std::vector<std::uint8_t> out;
  Put16(out, 0);  // the total size, set below
  out.insert(out.end(), header.method.begin(), header.method.end());
  Put32(out, header.packed_size);
  Put32(out, header.original_size);
  Put32(out, header.mtime);
  // The DOS attribute stays "archive" for folders too: the method says what a member
  // is, and readers refuse a folder whose attribute byte says so as well.
  out.push_back(0x20);
  out.push_back(2);
  Put16(out, header.data_crc);
  out.push_back('U');
  size_t crc_at = 0;
  for (size_t i = 0; i < exts.size(); ++i) {
    // Type byte, payload and the following size field, which is the next record's size or the
    // closing zero.
    const size_t size = 1 + exts[i].data.size() + 2;
    if (size > 0xFFFF) return {};
    Put16(out, static_cast<std::uint16_t>(size));
    out.push_back(exts[i].type);
    if (exts[i].type == 0x00) crc_at = out.size();
    out.insert(out.end(), exts[i].data.begin(), exts[i].data.end());
  }
  Put16(out, 0);
  // A size whose low byte is zero would read as the end marker to some readers: one
  // byte of padding moves it off.
  if ((out.size() & 0xFF) == 0) out.push_back(0);
  // The total has to fit the two-byte field at the front, even when each record is short enough by
  // itself.
  if (out.size() > 0xFFFF) return {};
  out[0] = static_cast<std::uint8_t>(out.size());
  out[1] = static_cast<std::uint8_t>(out.size() >> 8);
  const std::uint16_t crc = Crc16(0, out.data(), out.size());
  out[crc_at] = static_cast<std::uint8_t>(crc);
  out[crc_at + 1] = static_cast<std::uint8_t>(crc >> 8);
  return out;
}

}  // namespace quarno::arclib::lha
