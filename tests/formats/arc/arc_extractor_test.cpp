/*
 * Runs the extractor over ARC archives, built in memory or read from the data folder, and checks
 * the files written, the summary and the messages shown. Most tests hand bytes to the fixture,
 * which stores them as TEST.ARC beside the output folder, runs a new extractor and returns its
 * summary. The tests then read back the output files, the set of files below the scratch folder
 * and the collected message texts. Messages and files pile up within a test, so the tests that
 * loop over a table clear both before each row. A bad member must cost only itself, while damage
 * to the archive's structure ends the run.
 */
#include "formats/arc/arc_extractor.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/base/file_find.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/temp_folder.hpp"
#include "tests/formats/arc/arc_test_support.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

using arc_test::Archive;
using arc_test::Crunch;
using arc_test::CrunchHash;
using arc_test::Member;
using arc_test::RunLengthEncode;
using testing::ReadFile;
using testing::WriteFile;

const std::string kData = std::string(QUARNO_SOURCE_DIR) + "/tests/formats/arc/data";

// Builds the string one value at a time, so zero bytes stay inside it and values above 0x7F can be
// written as plain numbers.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Every file below `folder`, as paths relative to it.
void Walk(const std::string& folder, const std::string& prefix, std::set<std::string>& out) {
  // Folders are walked but not listed, so an empty folder leaves no trace in the set. A folder
  // that cannot be searched simply adds nothing.
  TSearchRec rec;
  if (FindFirst(JoinPath(folder, "*"), faAnyFile, rec) != 0) return;
  do {
    // Following these two entries would make the recursion run in circles or climb out of the
    // folder.
    if (rec.Name == "." || rec.Name == "..") continue;
    if (rec.Attr & faDirectory)
      Walk(JoinPath(folder, rec.Name), prefix + rec.Name + "/", out);
    else
      out.insert(prefix + rec.Name);
  } while (FindNext(rec) == 0);
  FindClose(rec);
}

class ArcExtractor : public ::testing::Test {
 protected:
  void SetUp() override {
    // The output folder is one level below the root, which leaves room to notice a file that
    // escapes from it.
    out_ = JoinPath(root_, "out");
    ForceDirectories(out_);
  }

  // Writes the archive beside the output folder and extracts it.
  ArcExtractSummary Extract(const std::string& archive_bytes) {
    const std::string path = JoinPath(root_, "TEST.ARC");
    WriteFile(path, archive_bytes);
    return ExtractFile(path);
  }
  // Each call uses a new extractor, so no state passes from one archive to the next.
  ArcExtractSummary ExtractFile(const std::string& path) {
    TArcExtractor extractor;
    extractor.SetArcFileName(path);
    extractor.SetOutputFolder(out_);
    return extractor.ExtractArcArchive();
  }
  // Looks at the whole scratch folder and not just the output, so a member written outside its
  // target is seen. The archive itself is taken out of the set.
  std::set<std::string> FilesUnderRoot() {
    std::set<std::string> files;
    Walk(root_, "", files);
    files.erase("TEST.ARC");
    return files;
  }
  std::string Out(const std::string& name) { return ReadFile(JoinPath(out_, name)); }
  // Returns the texts in the order they were shown, since the last Clear or the start of the test.
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& q : boxes_.Questions()) texts.push_back(q.text);
    return texts;
  }

  ScopedScriptedMessageBox boxes_;
  // Must stay declared before root_, which is initialised from it.
  testing::ScratchFolder scratch_{"arc-extract-"};
  std::string root_ = scratch_.Path();
  std::string out_;
};

TEST_F(ArcExtractor, WritesEveryMethodByteExact) {
  const std::string text =
      "It was the best of times, it was the worst of times, it was the age of wisdom. ";
  std::string data;
  // The appended runs of 0x90 grow from 0 to 49 bytes. That value is the run-length marker, so the
  // data also exercise its escaping.
  for (int i = 0; i < 50; ++i) data += text + std::to_string(i) + std::string(i, '\x90');
  // After the node count come two children, low byte first: 0xFFBE is -66, the leaf for 'A' as
  // -(65 + 1), and 0xFEFF is -257, the end.
  const std::string tree = Bytes({1, 0, 0xBE, 0xFF, 0xFF, 0xFE});  // 0 -> 'A', 1 -> end
  // In M4 the byte 0x80 is read from the low bit up: seven 0 bits give seven times 'A', then the 1
  // ends the data.
  const std::vector<Member> members = {
      {"M1.TXT", 1, data, data},
      {"M2.TXT", 2, data, data},
      {"M3.TXT", 3, RunLengthEncode(data), data},
      {"M4.TXT", 4, tree + Bytes({0x80}), "AAAAAAA"},
      {"M5.TXT", 5, Crunch(data, CrunchHash::kMidSquare), data},
      {"M6.TXT", 6, Crunch(RunLengthEncode(data), CrunchHash::kMidSquare), data},
      {"M7.TXT", 7, Crunch(RunLengthEncode(data), CrunchHash::kMultiplicative), data},
  };
  ArcExtractSummary summary = Extract(Archive(members));
  EXPECT_TRUE(summary.AllGood());
  EXPECT_EQ(summary.extracted, 7);
  for (const Member& m : members) EXPECT_EQ(Out(m.name), m.original) << m.name;
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ArcExtractor, ArchivesOfTheArcProgramExtract) {
  // Made by data/make_fixtures.sh: stored, packed, squeezed, crunched (8)
  // and squashed (9) members.
  for (const char* archive : {"mixed.arc", "squashed.arc"}) {
    ArcExtractSummary summary = ExtractFile(JoinPath(kData, archive));
    EXPECT_TRUE(summary.AllGood()) << archive;
  }
  // The files under src are the originals that went into the archives, so this compares the result
  // with data the extractor never produced.
  for (const char* name : {"stored.bin", "runs.bin", "squeeze.bin", "text.txt"})
    EXPECT_EQ(Out(name), ReadFile(JoinPath(kData, std::string("src/") + name))) << name;
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ArcExtractor, SquashedStringsMayOutgrowFourThousandBytes) {
  // 9 MiB of zeros squash into strings of up to about 4300 bytes; a decode
  // stack of 4096 entries would stop this valid member.
  ArcExtractSummary summary = ExtractFile(JoinPath(kData, "zeros9.arc"));
  EXPECT_TRUE(summary.AllGood());
  // The strings grow by one zero at a time. The lengths 1 to 4344 add up to 9,437,340, just above
  // the 9,437,184 bytes wanted here, hence a longest string near 4300.
  EXPECT_EQ(Out("zeros.bin"), std::string(9 * 1024 * 1024, '\0'));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ArcExtractor, MethodOneHeaderIsShorter) {
  // Method 1 has no unpacked-size field: the next member follows 23 bytes
  // after the method byte, not 27.
  ArcExtractSummary summary =
      Extract(Archive({{"OLD.TXT", 1, "old style", "old style"}, {"NEW.TXT", 2, "new", "new"}}));
  EXPECT_TRUE(summary.AllGood());
  // Reading four header bytes too many would swallow "old " and start the data at "style".
  EXPECT_EQ(Out("OLD.TXT"), "old style");
  EXPECT_EQ(Out("NEW.TXT"), "new");
}

TEST_F(ArcExtractor, CrcMismatchKeepsTheFileAndWarns) {
  Member bad{"BAD.TXT", 2, "payload", "payload"};
  bad.crc = 0x1234;
  ArcExtractSummary summary = Extract(Archive({bad, {"GOOD.TXT", 2, "fine", "fine"}}));
  // The member with the wrong checksum still counts as extracted; crc_errors is an additional
  // count, not a replacement.
  EXPECT_EQ(summary.extracted, 2);
  EXPECT_EQ(summary.crc_errors, 1);
  EXPECT_EQ(Out("BAD.TXT"), "payload");
  EXPECT_EQ(Messages(), std::vector<std::string>{"WARNING: File BAD.TXT fails CRC check"});
}

TEST_F(ArcExtractor, NamesAreReducedToTheirLastComponent) {
  // Only the last part of a stored name is used, whichever slash separates it. When that part is
  // empty or "..", as in "DIR\" and "a\..", the member is refused.
  struct Case {
    std::string stored;
    std::string written;  // "" when the member is refused
  } cases[] = {
      {"..\\..\\EVIL", "EVIL"},
      {"../../x.txt", "x.txt"},
      {"DIR\\SUB\\F", "F"},
      {"/etc/pw", ""},  // absolute names and drives are refused, not re-rooted
      {"C:\\BOOT.INI", ""},
      {"..", ""},
      {"a\\..", ""},
      {"", ""},
      {"DIR\\", ""},
  };
  for (const Case& c : cases) {
    RemoveFolderTree(out_, PrivateTempBase());
    ForceDirectories(out_);
    boxes_.Clear();
    ArcExtractSummary summary =
        Extract(Archive({{c.stored, 2, "data", "data"}, {"NEXT", 2, "next", "next"}}));
    // NEXT is expected in every row, so refusing a name must not stop the members after it.
    std::set<std::string> expected = {"out/NEXT"};
    if (!c.written.empty()) expected.insert("out/" + c.written);
    EXPECT_EQ(FilesUnderRoot(), expected) << c.stored;
    EXPECT_EQ(summary.failed, c.written.empty() ? 1 : 0) << c.stored;
    // This has to be an ASSERT: with no message, the access to element 0 below would be out of
    // range.
    ASSERT_EQ(Messages().size(), c.written.empty() ? 1u : 0u) << c.stored;
    if (c.written.empty()) {
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // the text begins with this prefix.
      EXPECT_EQ(Messages()[0].rfind("ABORT: The name", 0), 0u) << Messages()[0];
    }
  }
}

TEST_F(ArcExtractor, LongPathsAreNotCut) {
  // Both the archive's path and the output path run far past 100 characters.
  const std::string deep = JoinPath(
      root_, std::string(60, 'd') + "/" + std::string(60, 'e') + "/" + std::string(30, 'f'));
  ForceDirectories(deep);
  const std::string archive = JoinPath(deep, "LONG.ARC");
  WriteFile(archive, Archive({{"MEMBER.TXT", 2, "x", "x"}}));
  // Guards the test's own premise: the three folder names and their slashes alone make 152
  // characters.
  ASSERT_GT(archive.size(), 150u);
  TArcExtractor extractor;
  extractor.SetArcFileName(archive);
  extractor.SetOutputFolder(deep);
  EXPECT_TRUE(extractor.ExtractArcArchive().AllGood());
  EXPECT_EQ(ReadFile(JoinPath(deep, "MEMBER.TXT")), "x");
}

TEST_F(ArcExtractor, BadMemberStopsAndTheNextOneFollows) {
  // Two nodes that point only at each other: both children of node 0 are 1 and both of node 1 are
  // 0. No path reaches a leaf, so walking the tree would never end.
  const std::string loop_tree = Bytes({2, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0xFF, 0xFF});
  struct Case {
    const char* what;
    Member bad;
    // The expected texts carry the real member name where the decoder's message has a placeholder;
    // the tree message names no file. For the "too long" row, the run expands to 255 bytes against
    // a stored size of 4.
    std::string message;
  } cases[] = {
      {"invalid tree", {"TREE", 4, loop_tree, "xyz"}, "ABORT: File has an invalid decode tree"},
      {"node count",
       {"TREE", 4, Bytes({0x01, 0x01}), "x"},
       "ABORT: File has an invalid decode tree"},
      {"crunch code",
       {"LZW", 9, Bytes({0x2C, 0x01}), "x"},  // first code 300
       "ABORT: File LZW has an invalid compressed code"},
      {"too long",
       {"LONG", 3, Bytes({0x41, 0x90, 0xFF}), "AAAA"},
       "ABORT: File LONG is longer than its stored size"},
      {"unknown method",
       {"NEWER", 10, "whatever", "x"},
       "ABORT: File NEWER uses a storage method this program does not know (10)"},
  };
  for (const Case& c : cases) {
    RemoveFolderTree(out_, PrivateTempBase());
    ForceDirectories(out_);
    boxes_.Clear();
    ArcExtractSummary summary = Extract(Archive({c.bad, {"NEXT", 2, "next", "next"}}));
    // Failed and extracted are separate counts, one for the bad member and one for NEXT.
    EXPECT_EQ(summary.failed, 1) << c.what;
    EXPECT_EQ(summary.extracted, 1) << c.what;
    // Nothing is left of the bad member.
    EXPECT_EQ(FilesUnderRoot(), std::set<std::string>{"out/NEXT"}) << c.what;
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.what;
  }
}

TEST_F(ArcExtractor, DamagedArchivesGiveOneClearError) {
  const std::string good = Archive({{"A.TXT", 2, "alpha", "alpha"}, {"B.TXT", 2, "beta", "beta"}});
  // One member without an end marker. It serves as an archive that just stops, and its length
  // tells where the second member begins in good.
  const std::string first = arc_test::MemberBytes({"A.TXT", 2, "alpha", "alpha"});
  struct Case {
    const char* what;
    // A header here takes 29 bytes, so cutting 31 bytes into B.TXT leaves only "be" of "beta". In
    // the HUGE row, offset 15 is the packed size, replaced by 0x7F000000, far more than the file
    // holds.
    std::string bytes;
    std::set<std::string> files;
    std::string message;
  } cases[] = {
      {"no marker at all", "plain text, no archive", {}, "ABORT: Archive length error"},
      {"empty file", "", {}, "ABORT: Archive length error"},
      {"no end marker", first, {"out/A.TXT"}, "ABORT: Archive length error"},
      {"header cut short",
       first + good.substr(first.size(), 10),
       {"out/A.TXT"},
       "ABORT: Archive length error"},
      {"data cut short",
       good.substr(0, first.size() + 31),
       {"out/A.TXT"},
       "ABORT: File B.TXT is cut short: the archive ends inside its data"},
      {"packed size beyond the file",
       arc_test::MemberBytes({"HUGE", 2, "abc", "abc"}).replace(15, 4, Bytes({0, 0, 0, 0x7F})),
       {},
       "ABORT: File HUGE is cut short: the archive ends inside its data"},
  };
  for (const Case& c : cases) {
    RemoveFolderTree(out_, PrivateTempBase());
    ForceDirectories(out_);
    boxes_.Clear();
    ArcExtractSummary summary = Extract(c.bytes);
    // Structural damage sets archive_error, and members completed before it stay on disk. The
    // half-read B.TXT does not.
    EXPECT_TRUE(summary.archive_error) << c.what;
    EXPECT_EQ(FilesUnderRoot(), c.files) << c.what;
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.what;
  }
}

TEST_F(ArcExtractor, SkipsBytesBeforeAMarker) {
  // The search for the first marker passes over these four bytes without a message, unlike a file
  // that has no marker at all.
  EXPECT_TRUE(Extract("junk" + Archive({{"A.TXT", 2, "alpha", "alpha"}})).AllGood());
  EXPECT_EQ(Out("A.TXT"), "alpha");
}

TEST_F(ArcExtractor, EmptyArchiveNameIsRefused) {
  TArcExtractor extractor;
  extractor.SetArcFileName("");
  extractor.SetOutputFolder(out_);
  EXPECT_TRUE(extractor.ExtractArcArchive().archive_error);
  // The same message is expected twice over the whole sequence of calls, so removing either one
  // breaks this test.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"ABORT: No file name entered",
                                                  "ABORT: No file name entered"}));
}

TEST_F(ArcExtractor, MissingArchiveRaises) {
  TArcExtractor extractor;
  extractor.SetArcFileName(JoinPath(root_, "NONE.ARC"));
  extractor.SetOutputFolder(out_);
  // An archive that cannot be opened raises an exception instead of filling the summary, so
  // callers must be ready for both.
  EXPECT_THROW(extractor.ExtractArcArchive(), EFOpenError);
}

TEST_F(ArcExtractor, UnwritableMemberIsLeftOutAndTheRestFollows) {
  // A folder stands where the member's file would go.
  ForceDirectories(JoinPath(out_, "TAKEN"));
  ArcExtractSummary summary =
      Extract(Archive({{"TAKEN", 2, "x", "x"}, {"FREE", 2, "free", "free"}}));
  EXPECT_EQ(summary.failed, 1);
  EXPECT_EQ(Out("FREE"), "free");
  ASSERT_EQ(Messages().size(), 1u);
  // Only the start of the text is compared.
  EXPECT_EQ(Messages()[0].rfind("ABORT: Cannot create file", 0), 0u) << Messages()[0];
  // Cleaning up after the failed member must not remove the folder that was there before.
  EXPECT_TRUE(DirectoryExists(JoinPath(out_, "TAKEN")));
}

}  // namespace
}  // namespace quarno
