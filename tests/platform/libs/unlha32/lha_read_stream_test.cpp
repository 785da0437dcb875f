// LZH archives whose level-2 headers keep no CRC of their own (the record is
// optional): they list, test and extract like any other, their members' own checks
// still hold, and a rewrite copies them byte for byte.
#include <gtest/gtest.h>

#include <map>

#include "platform/base/files.hpp"
#include "platform/base/process.hpp"
#include "platform/libs/tar32/archiver_abi.hpp"
#include "platform/libs/tar32/libarchive_backend.hpp"
#include "platform/libs/unlha32/lha_headers.hpp"
#include "platform/libs/unlha32/lha_writer.hpp"
#include "tests/support/lzh_without_header_crc.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno::arclib {
namespace {

using quarno::testing::ReadFile;
using quarno::testing::WithoutHeaderCrc;
using quarno::testing::WriteFile;

// A stored (-lh0-) member with the level-2 header this library writes.
std::string Stored(const std::string& name, const std::string& data) {
  lha::NewHeader header;
  header.name = name;
  header.method = "-lh0-";
  header.packed_size = header.original_size = static_cast<std::uint32_t>(data.size());
  header.mtime = 1700000000;
  header.data_crc = lha::Crc16(0, reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  header.mode = 0100644;
  const std::vector<std::uint8_t> h = lha::BuildLevel2Header(header);
  return std::string(h.begin(), h.end()) + data;
}

std::string Text(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "line " + std::to_string(i % 37) + " of the text\n";
  return text;
}

class LhaWithoutHeaderCrc : public ::testing::Test {
 protected:
  // name -> content of what the library extracts, with paths.
  std::map<std::string, std::string> Extracted(const std::string& archive,
                                               std::vector<MemberFailure>& failures, int& code) {
    const std::string out = scratch_ / ("out" + std::to_string(++runs_) + "/");
    ForceDirectories(out);
    code = ExtractArchive(ArchiveKind::kLha, archive, out, true, {}, &failures);
    std::map<std::string, std::string> files;
    for (const std::string& name : names_) {
      if (FileExists(out + name)) files[name] = ReadFile(out + name);
    }
    return files;
  }

  testing::ScratchFolder scratch_{"lhanocrc"};
  std::vector<std::string> names_;  // the names Extracted looks for
  int runs_ = 0;
};

TEST_F(LhaWithoutHeaderCrc, ListTestAndExtractLikeAnyOther) {
  const std::string text = Text(400);
  const std::string longer = Text(3000);
  if (FindProgram("jlha").empty()) GTEST_SKIP() << "jlha is not installed";
  // -lh5- members from a peer, their headers level 2 with the record.
  WriteFile(scratch_ / "src/a.txt", text);
  WriteFile(scratch_ / "src/d/b.txt", longer);
  ProcessOptions options;
  options.working_folder = scratch_ / "src";
  ASSERT_TRUE(
      RunProcess("jlha", {"a2q", scratch_ / "peer.lzh", "a.txt", "d/b.txt"}, options).Succeeded());
  const std::string jlha_made = ReadFile(scratch_ / "peer.lzh");
  // A name that makes the header, once it has the record again, 512 bytes long: a
  // size whose low byte is zero, which must not be given as the end marker.
  std::string edge;
  std::string edge_name;
  for (size_t n = 1; n < 250 && edge.empty(); ++n) {
    edge_name = std::string(200, 'f') + "/" + std::string(200, 'g') + "/" + std::string(n, 'e');
    const std::string member = WithoutHeaderCrc(Stored(edge_name, "edge"));
    if (member.size() - 4 + 5 == 512) edge = member;
  }
  ASSERT_FALSE(edge.empty());

  const struct Case {
    const char* what;
    std::string archive;
    std::map<std::string, std::string> files;
  } cases[] = {
      {"a peer's -lh5- archive, every header without it", WithoutHeaderCrc(jlha_made),
       {{"a.txt", text}, {"d/b.txt", longer}}},
      {"the second header only without it",
       WithoutHeaderCrc(Stored("one.txt", "first") + Stored("sub/two.txt", text) +
                            Stored("three.txt", "third") + std::string(1, '\0'),
                        [](size_t i) { return i == 1; }),
       {{"one.txt", "first"}, {"sub/two.txt", text}, {"three.txt", "third"}}},
      {"every header without it, no end marker",
       WithoutHeaderCrc(Stored("one.txt", "first") + Stored("sub/two.txt", text)),
       {{"one.txt", "first"}, {"sub/two.txt", text}}},
      {"a header that grows to a size whose low byte is zero",
       WithoutHeaderCrc(Stored("before.txt", "before")) + edge + Stored("after.txt", "after") +
           std::string(1, '\0'),
       {{"before.txt", "before"}, {"after.txt", "after"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string archive = scratch_ / "case.lzh";
    WriteFile(archive, c.archive);
    std::map<std::string, std::string> expected = c.files;
    if (c.archive.find(edge) != std::string::npos) expected[edge_name] = "edge";
    // The case is what it says: headers without the record.
    std::vector<lha::MemberSpan> spans;
    ASSERT_EQ(lha::ScanMembers(c.archive, spans), 0);
    ASSERT_EQ(spans.size(), expected.size());
    EXPECT_FALSE(spans[1].header_crc);

    Listing listing;
    ASSERT_TRUE(ListArchive(ArchiveKind::kLha, archive, listing));
    EXPECT_EQ(listing.error_after, -1);
    std::map<std::string, std::string> listed;
    for (const MemberInfo& member : listing.members) listed[member.name] = "";
    std::map<std::string, std::string> names = expected;
    for (auto& [name, data] : names) data.clear();
    EXPECT_EQ(listed, names);

    EXPECT_EQ(CheckArchive(ArchiveKind::kLha, archive), 1);

    names_.clear();
    for (const auto& [name, data] : expected) names_.push_back(name);
    std::vector<MemberFailure> failures;
    int code = -1;
    EXPECT_EQ(Extracted(archive, failures, code), expected);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(failures.empty());
  }
}

TEST_F(LhaWithoutHeaderCrc, MembersChecksStillHold) {
  const std::string good = Stored("good.txt", "good data");
  // Damaged data behind a header without its CRC: the member's own CRC finds it.
  std::string damaged = WithoutHeaderCrc(good + Stored("bad.txt", "bad data"));
  damaged[damaged.size() - 2] ^= 0x20;
  // A name that a NUL cuts short, after a header that grew: the name check reads the
  // file where that header really lies.
  const std::string cut = WithoutHeaderCrc(Stored("first.txt", "first") +
                                           Stored(std::string("evil.txt\0.png", 13), "evil"));
  const struct Case {
    const char* what;
    std::string archive;
    std::map<std::string, std::string> files;
    MemberFailure failure;
  } cases[] = {
      {"damaged data", damaged, {{"good.txt", "good data"}}, {"bad.txt", kArcErrorCrc}},
      {"a name cut by a NUL", cut, {{"first.txt", "first"}}, {"evil.txt", kArcErrorNulInName}},
  };
  names_ = {"good.txt", "bad.txt", "first.txt", "evil.txt"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string archive = scratch_ / "case.lzh";
    WriteFile(archive, c.archive);
    std::vector<MemberFailure> failures;
    int code = 0;
    EXPECT_EQ(Extracted(archive, failures, code), c.files);
    EXPECT_NE(code, 0);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].name, c.failure.name);
    EXPECT_EQ(failures[0].code, c.failure.code);
  }
  WriteFile(scratch_ / "damaged.lzh", damaged);
  EXPECT_EQ(CheckArchive(ArchiveKind::kLha, scratch_ / "damaged.lzh"), 0);
}

TEST_F(LhaWithoutHeaderCrc, RewritesCopyThemByteForByte) {
  const std::string one = WithoutHeaderCrc(Stored("one.txt", "first"));
  const std::string two = WithoutHeaderCrc(Stored("two.txt", Text(50)));
  const std::string archive = scratch_ / "kept.lzh";
  WriteFile(archive, one + two + std::string(1, '\0'));
  WriteFile(scratch_ / "new.txt", "new");

  std::vector<MemberFailure> failures;
  lha::WriteRequest add;
  add.archive = archive;
  add.base_folder = scratch_.Path();
  add.files = {"new.txt"};
  ASSERT_EQ(lha::WriteArchive(add, failures), 0);
  EXPECT_EQ(ReadFile(archive).substr(0, one.size() + two.size()), one + two);
  EXPECT_EQ(CheckArchive(ArchiveKind::kLha, archive), 1);

  lha::WriteRequest remove;
  remove.mode = lha::WriteMode::kRemove;
  remove.archive = archive;
  remove.files = {"one.txt"};
  ASSERT_EQ(lha::WriteArchive(remove, failures), 0);
  EXPECT_EQ(ReadFile(archive).substr(0, two.size()), two);
  EXPECT_EQ(CheckArchive(ArchiveKind::kLha, archive), 1);
  EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace quarno::arclib
