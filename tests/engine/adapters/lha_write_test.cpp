// LHA archives written through the LHA library as the engine drives it: lhasa and
// jlha read back what is added byte for byte, members another tool wrote survive adds
// and deletes unchanged whatever their header level, and a rewrite that fails leaves
// the archive as it was and says why.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/adapters/member_filling.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"
#include "platform/libs/unlha32/lha_headers.hpp"
#include "tests/engine/adapters/archive_fixtures.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno {
namespace {

using testing::EngineUnderTest;
using testing::ReadFile;
using testing::ReadTree;
using testing::SameTree;
using testing::RunTool;
using testing::SampleTree;
using testing::ScratchFolder;
using testing::WriteFile;
using testing::WriteTree;

// Each member's bytes, header and data, in archive order.
std::vector<std::string> RawMembers(const std::string& archive) {
  const std::string bytes = ReadFile(archive);
  std::vector<arclib::lha::MemberSpan> spans;
  const int code = arclib::lha::ScanMembers(bytes, spans);
  EXPECT_EQ(code, 0) << archive;
  std::vector<std::string> members;
  for (const auto& span : spans) {
    members.push_back(bytes.substr(span.offset, span.header_size + span.data_size));
  }
  return members;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

bool HavePeers() { return testing::HaveProgram("lhasa") && testing::HaveProgram("jlha"); }

// Files beside the archive other than those named: a rewrite leaves no temp behind.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& [name, content] : ReadTree(folder)) {
    if (name.find('/') == std::string::npos) names.push_back(name);
  }
  return Sorted(names);
}

TEST(LhaWriteTest, PeersReadWhatTheEngineAddsByteForByte) {
  if (!HavePeers()) GTEST_SKIP() << "lhasa or jlha is not installed";
  ScratchFolder folder;
  auto tree = SampleTree();
  tree["sub/noise.bin"] = testing::NoiseBytes(70000, 3);
  // A name beyond ASCII is stored as the file system's bytes.
  const std::string utf8 = "names/\xC3\xB1" "ame \xE2\x80\x93 \xC3\xBC.txt";
  tree[utf8] = "utf-8 named";
  WriteTree(folder / "src", tree);
  const std::string archive = folder / "made.lzh";
  EngineUnderTest t;
  t.engine.NewArchive(archive);
  t.engine.SetAddUsePath(true);
  t.engine.SetAddSubDir(true);
  t.engine.AddFiles().Add(folder / "src/*");
  ASSERT_TRUE(t.engine.Add()) << (t.messages.empty() ? "" : t.messages.back().second);
  EXPECT_TRUE(t.engine.Test());
  t.engine.List(0, 0);
  std::vector<std::string> expected;
  for (const auto& [name, content] : tree) expected.push_back(MemberStoredName(name));
  EXPECT_EQ(Sorted(t.Names()), Sorted(expected));

  EXPECT_TRUE(RunTool(folder.Path(), "lhasa", {"t", archive}));
  EXPECT_TRUE(RunTool(folder.Path(), "jlha", {"t", archive}));
  ForceDirectories(folder / "by-lhasa");
  ASSERT_TRUE(RunTool(folder / "by-lhasa", "lhasa", {"xq", archive}));
  EXPECT_TRUE(SameTree(ReadTree(folder / "by-lhasa"), tree));
  // jlha turns each name byte into a character of its own: the ASCII names come
  // back as they are, the other one under a name of its choosing, its data whole.
  ForceDirectories(folder / "by-jlha");
  ASSERT_TRUE(RunTool(folder / "by-jlha", "jlha", {"xq", archive}));
  auto by_jlha = ReadTree(folder / "by-jlha");
  auto ascii = tree;
  ascii.erase(utf8);
  for (const auto& [name, content] : ascii) EXPECT_EQ(by_jlha[name], content) << name;
  EXPECT_EQ(by_jlha.size(), tree.size());

  ForceDirectories(folder / "by-us");
  t.engine.SelectAll();
  t.engine.SetExtractTo(folder / "by-us");
  t.engine.SetExtractUsepath(true);
  EXPECT_TRUE(t.engine.Extract());
  EXPECT_TRUE(SameTree(ReadTree(folder / "by-us"), tree));
}

// Selects the named members and deletes them, every question answered "yes to all".
bool DeleteMembers(EngineUnderTest& t, const std::string& archive,
                   const std::vector<std::string>& names) {
  for (const std::string& name : names) t.engine.SelectByName(name, archive);
  ScopedScriptedMessageBox boxes;
  boxes.Answer(mrYesToAll);
  const bool deleted = t.engine.Delete();
  t.engine.List(0, 0);
  return deleted;
}

// jlha writes header levels 0, 1 and 2; its members, stored or compressed, keep
// every byte through an add and a delete of other members.
TEST(LhaWriteTest, MembersAPeerWroteSurviveAddAndDeleteByteForByte) {
  if (!HavePeers()) GTEST_SKIP() << "lhasa or jlha is not installed";
  for (const char* level : {"0", "1", "2"}) {
    SCOPED_TRACE(std::string("level ") + level);
    ScratchFolder folder;
    const auto tree = SampleTree();
    WriteTree(folder / "src", tree);
    const std::string archive = folder / "peer.lzh";
    ASSERT_TRUE(RunTool(folder / "src", "jlha",
                        {std::string("aq") + level, archive, "readme.txt", "sub/binary.bin",
                         "sub/deeper/large.txt"}));
    const std::vector<std::string> before = RawMembers(archive);
    ASSERT_EQ(before.size(), 3u);

    WriteFile(folder / "more/extra.txt", "extra");
    EngineUnderTest t;
    t.Open(archive);
    t.engine.SetAddUsePath(false);
    t.engine.AddFiles().Add(folder / "more/extra.txt");
    ASSERT_TRUE(t.engine.Add()) << (t.messages.empty() ? "" : t.messages.back().second);
    std::vector<std::string> after = RawMembers(archive);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 3), before);

    t.engine.List(0, 0);
    ASSERT_TRUE(DeleteMembers(t, archive, {"sub\\binary.bin"}));
    EXPECT_EQ(Sorted(t.Names()), (std::vector<std::string>{"extra.txt", "readme.txt",
                                                           "sub\\deeper\\large.txt"}));
    after = RawMembers(archive);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[2]);

    EXPECT_TRUE(RunTool(folder.Path(), "lhasa", {"t", archive}));
    EXPECT_TRUE(RunTool(folder.Path(), "jlha", {"t", archive}));
    ForceDirectories(folder / "out");
    ASSERT_TRUE(RunTool(folder / "out", "jlha", {"xq", archive}));
    EXPECT_TRUE(SameTree(ReadTree(folder / "out"),
                         {{"readme.txt", tree.at("readme.txt")},
                          {"sub/deeper/large.txt", tree.at("sub/deeper/large.txt")},
                          {"extra.txt", "extra"}}));
    EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"peer.lzh"}));
  }
}

// The listing gives each member's packed size and CRC from its header, for
// members a peer wrote at every header level and for those written here.
TEST(LhaWriteTest, TheListingGivesPackedSizesAndCrcs) {
  if (!HavePeers()) GTEST_SKIP() << "lhasa or jlha is not installed";
  for (const char* level : {"0", "1", "2", "ours"}) {
    SCOPED_TRACE(std::string("level ") + level);
    ScratchFolder folder;
    const auto tree = SampleTree();
    WriteTree(folder / "src", tree);
    const std::string archive = folder / "sizes.lzh";
    const std::vector<std::string> names = {"readme.txt", "sub/binary.bin", "sub/deeper/large.txt"};
    if (std::string(level) == "ours") {
      EngineUnderTest writer;
      writer.engine.NewArchive(archive);
      writer.engine.AddOptions.ArchiveIndex = 0;
      writer.engine.SetAddUsePath(true);
      writer.engine.SetAddBaseDir(folder / "src/");
      for (const std::string& name : names) writer.engine.AddFiles().Add(folder / ("src/" + name));
      ASSERT_TRUE(writer.engine.Add());
    } else {
      std::vector<std::string> arguments = {std::string("aq") + level, archive};
      arguments.insert(arguments.end(), names.begin(), names.end());
      ASSERT_TRUE(RunTool(folder / "src", "jlha", arguments));
    }
    std::vector<arclib::lha::MemberSpan> spans;
    ASSERT_EQ(arclib::lha::ScanMembers(ReadFile(archive), spans), 0);
    EngineUnderTest t;
    t.Open(archive);
    ASSERT_EQ(t.engine.ContentCount, 3);
    for (int i = 0; i < t.engine.ContentCount; ++i) {
      const ContentType& member = t.engine.Contents[i];
      const std::string name = BackslashesToSlashes(member.Path + member.Name);
      const std::string& content = tree.at(name);
      const std::uint16_t crc =
          arclib::lha::Crc16(0, reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
      EXPECT_EQ(member.CRC, IntToHex(crc, 4)) << name;
      const auto span = std::find_if(spans.begin(), spans.end(), [&](const auto& s) { return s.name == name; });
      ASSERT_NE(span, spans.end()) << name;
      EXPECT_EQ(member.PackedSize, static_cast<std::int64_t>(span->data_size)) << name;
      EXPECT_GT(member.PackedSize, 0) << name;
    }
  }
}

// An archive the writer cannot walk whole is never replaced: the add fails, names
// the archive and leaves its bytes and no temp file.
TEST(LhaWriteTest, AnArchiveThatCannotBeReadWholeIsLeftAsItWas) {
  if (!HavePeers()) GTEST_SKIP() << "lhasa or jlha is not installed";
  ScratchFolder folder;
  WriteTree(folder / "src", SampleTree());
  ASSERT_TRUE(RunTool(folder / "src", "jlha",
                      {"aq", folder / "peer.lzh", "readme.txt", "sub/deeper/large.txt"}));
  const std::string whole = ReadFile(folder / "peer.lzh");
  std::string flipped = whole;
  flipped[5] ^= 0x01;  // in the first header, under its CRC
  const struct {
    const char* what;
    std::string bytes;
    const char* said;
  } cases[] = {
      {"cut inside the last member", whole.substr(0, whole.size() - 100), "Header broken"},
      {"a header whose CRC fails", flipped, "Header broken"},
      {"not an archive", "this is no archive at all", "Not an archive"},
  };
  WriteFile(folder / "more/f.txt", "f");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string archive = folder / "kept.lzh";
    WriteFile(archive, c.bytes);
    EngineUnderTest t;
    t.engine.SetArchiveName(archive);
    t.engine.AddFiles().Add(folder / "more/f.txt");
    EXPECT_FALSE(t.engine.Add());
    EXPECT_TRUE(t.Said(std::string(c.said) + ": " + archive));
    EXPECT_FALSE(t.Said("Operation OK"));
    EXPECT_EQ(ReadFile(archive), c.bytes);
    EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"kept.lzh", "peer.lzh"}));
  }
}

}  // namespace
}  // namespace quarno
