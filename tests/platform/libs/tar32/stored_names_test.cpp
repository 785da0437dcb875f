// Names as the tar and LZH headers store them: a NUL inside a stored name is found
// in every header that can carry one, padding after a name is not taken for one,
// and headers that cannot be read say nothing. The unpacked stream gives the same
// bytes as the file holds, inflated or not.
#include "platform/libs/tar32/stored_names.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/archive_bytes.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno::arclib {
namespace {

using namespace std::string_literals;

StreamBytes Over(const std::string& data) {
  return [&data](std::uint64_t offset, std::size_t count, std::string& out) {
    if (offset > data.size() || count > data.size() - offset) return false;
    out = data.substr(static_cast<std::size_t>(offset), count);
    return true;
  };
}

using testing::PaxRecord;
using testing::TarBlock;

TEST(StoredNames, TarNamesCutByANulAreFound) {
  const std::string member = TarBlock("evil.txt", '0', "bad");
  struct Row {
    const char* what;
    std::string bytes;
    bool cut;
  };
  const std::vector<Row> rows = {
      {"a plain header", member, false},
      {"a pax path with a NUL", TarBlock("x", 'x', PaxRecord("path", "evil.txt\0.png"s)) + member,
       true},
      {"after other records",
       TarBlock("x", 'x', PaxRecord("mtime", "1") + PaxRecord("path", "a\0b"s)) + member, true},
      {"a long pax path", TarBlock("x", 'x', PaxRecord("path", std::string(300, 'n'))) + member,
       false},
      {"NULs after the path", TarBlock("x", 'x', PaxRecord("path", "a.txt\0\0"s)) + member, false},
      {"a NUL in another record", TarBlock("x", 'x', PaxRecord("comment", "a\0b"s)) + member,
       false},
      {"a GNU long name with a NUL", TarBlock("././@LongLink", 'L', "evil.txt\0.png\0"s) + member,
       true},
      {"a GNU long name ended by NULs", TarBlock("././@LongLink", 'L', "long.txt\0\0"s) + member,
       false},
      {"a long link name, then a pax path",
       TarBlock("././@LongLink", 'K', "target"s) + TarBlock("x", 'x', PaxRecord("path", "a\0b"s)) +
           member,
       true},
      {"a record longer than its header", TarBlock("x", 'x', "99 path=a\0b\n"s) + member, false},
      {"records cut short", TarBlock("x", 'x', PaxRecord("path", "a\0b"s)).substr(0, 520), false},
      {"nothing", "", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TarNameCutByNul(Over(row.bytes), 0), row.cut) << row.what;
    // The same headers further into the stream.
    const std::string later = TarBlock("first", '0', "data") + row.bytes;
    EXPECT_EQ(TarNameCutByNul(Over(later), 1024), row.cut) << row.what;
  }
}

// An LZH member header: the level's fixed part, the name (levels 0 and 1) and the
// extended headers given as (type, data).
std::string LhaHeader(int level, const std::string& name,
                      const std::vector<std::pair<char, std::string>>& extended) {
  std::string out;
  const auto common = [&](std::string& h) {
    h += "-lh0-";
    testing::AppendLe32(h, 0);
    testing::AppendLe32(h, 0);
    testing::AppendLe32(h, 0);
    h += '\x20';
    h += static_cast<char>(level);
  };
  std::string extensions;
  const std::size_t size_field = level == 3 ? 4 : 2;
  for (const auto& [type, data] : extended) {
    testing::AppendLe(extensions, size_field + 1 + data.size(), static_cast<int>(size_field));
    extensions += type;
    extensions += data;
  }
  testing::AppendLe(extensions, 0, static_cast<int>(size_field));
  if (level <= 1) {
    std::string h;
    common(h);
    h += static_cast<char>(name.size());
    h += name;
    h += "\0\0"s;              // data CRC
    if (level == 1) h += 'U';  // system
    // The basic header ends with the first extension's size field (level 1).
    const std::string first = level == 1 ? extensions.substr(0, 2) : "";
    h += first;
    out += static_cast<char>(h.size());
    out += '\0';  // checksum: not looked at
    out += h;
    if (level == 1) out += extensions.substr(2);
    return out;
  }
  std::string h;
  testing::AppendLe16(h, 0);  // total size (level 2) or the size field's width (level 3)
  common(h);
  h += "\0\0U"s;  // data CRC, system
  if (level == 3) testing::AppendLe32(h, 0);
  return h + extensions;
}

TEST(StoredNames, LhaNamesCutByANulAreFound) {
  struct Row {
    const char* what;
    std::string bytes;
    bool cut;
  };
  const std::vector<Row> rows = {
      {"level 0", LhaHeader(0, "good.txt", {}), false},
      {"level 0 with a NUL", LhaHeader(0, "evil.txt\0.png"s, {}), true},
      {"level 0, NULs after the name", LhaHeader(0, "good.txt\0\0"s, {}), false},
      {"level 1 with a NUL", LhaHeader(1, "evil.txt\0.png"s, {}), true},
      {"level 1, a NUL in its file name extension",
       LhaHeader(1, "", {{0x01, "evil.txt\0.png"s}}), true},
      {"level 2", LhaHeader(2, "", {{0x00, "\0\0"s}, {0x01, "good.txt"}, {0x02, "d\xFF"}}), false},
      {"level 2, a NUL in its file name",
       LhaHeader(2, "", {{0x00, "\0\0"s}, {0x01, "evil.txt\0.png"s}}), true},
      {"level 2, a NUL in its folders", LhaHeader(2, "", {{0x01, "x"}, {0x02, "d\0e\xFF"s}}), true},
      {"level 2, a NUL in another extension", LhaHeader(2, "", {{0x3F, "a\0b"s}}), false},
      {"level 3, a NUL in its file name", LhaHeader(3, "", {{0x01, "evil.txt\0.png"s}}), true},
      {"a level of no kind", LhaHeader(7, "", {{0x01, "a\0b"s}}), false},
      // A header size of 5 before a name that would cut.
      {"a level 0 header shorter than its fields",
       "\x05\0-lh0-"s + std::string(14, '\0') + "\x03" + "a\0b"s, false},
      {"no header here", "MZ" + std::string(40, '\0') + "a\0b"s, false},
      {"cut short", LhaHeader(2, "", {{0x01, "evil.txt\0.png"s}}).substr(0, 30), false},
  };
  for (const Row& row : rows) EXPECT_EQ(LhaNameCutByNul(Over(row.bytes), 0), row.cut) << row.what;
}

TEST(StoredNames, TheUnpackedStreamGivesTheFilesBytesInflatedOrNot) {
  testing::ScratchFolder folder;
  std::string data;
  for (unsigned i = 0; i < 300000; ++i) data += static_cast<char>('a' + (i * 7919u) % 26);
  const std::string plain = folder / "plain.tar";
  testing::WriteFile(plain, data);
  const std::string packed = folder / "packed.tar.gz";
  gzFile gz = gzopen(packed.c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  gzwrite(gz, data.data(), static_cast<unsigned>(data.size()));
  gzclose(gz);
  for (const auto& [path, compressed] : {std::pair{plain, false}, std::pair{packed, true}}) {
    UnpackedStream stream(path, compressed);
    std::string out;
    // Forward, with gaps larger than a read of the stream, and overlapping.
    for (const std::uint64_t at : {0u, 10u, 100000u, 100005u, 250000u}) {
      ASSERT_TRUE(stream.Read(at, 600, out)) << path << " " << at;
      EXPECT_EQ(out, data.substr(at, 600)) << path << " " << at;
    }
    EXPECT_FALSE(stream.Read(data.size() - 10, 20, out)) << "past the end of " << path;
  }
  UnpackedStream missing(folder / "missing.tgz", true);
  std::string out;
  EXPECT_FALSE(missing.Read(0, 1, out));
}

}  // namespace
}  // namespace quarno::arclib
