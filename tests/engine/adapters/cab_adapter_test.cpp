// The cabinet adapter through TArkDir: cabinets of gcab list and extract
// byte-exact, cabinets made here pass cabextract, and damaged or hostile
// cabinets end in a message with nothing written outside the target.
#include "engine/adapters/cab_adapter.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <map>

#include "platform/base/file_find.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/process.hpp"
#include "tests/engine/adapters/archive_fixtures.hpp"

namespace quarno {
namespace {

using testing::EngineUnderTest;
using testing::ReadFile;
using testing::ReadTree;
using testing::ScratchFolder;
using testing::WriteFile;
using testing::WriteTree;

// An empty result of FindProgram means the program was not found.
bool HaveProgram(const std::string& name) { return !FindProgram(name).empty(); }

// Runs a peer program in a folder; true when it exits 0.
bool RunPeer(const std::string& folder, const std::string& program,
             const std::vector<std::string>& arguments) {
  // The error output is merged into the captured text, so the failure message below shows what the
  // program complained about.
  ProcessOptions options;
  options.working_folder = folder;
  options.output = OutputMode::kCaptureMerged;
  const ProcessResult result = RunProcess(program, arguments, options);
  // Records a failure without ending the test; the result is returned as well, so a caller that
  // cannot go on wraps the call in ASSERT_TRUE.
  if (!result.Succeeded()) ADD_FAILURE() << program << ": " << result.standard_output;
  return result.Succeeded();
}

// Covers a line end of two characters, a file larger than one 32768-byte cabinet data block, an
// empty file two folders deep, and binary bytes. The explicit length 4 is needed because the text
// starts with a zero byte and would otherwise be taken as empty.
const std::map<std::string, std::string> kTree = {
    {"readme.txt", "read me\r\n"},
    {"docs/guide.txt", std::string(200000, 'g') + "end"},
    {"docs/deep/empty.dat", ""},
    {"bin.dat", std::string("\x00\x01\x02\xFF", 4)}};

// A cabinet of kTree made by gcab, with the folders stored.
std::string MakeGcabCabinet(const ScratchFolder& scratch) {
  WriteTree(scratch / "src", kTree);
  // The names that follow are relative to src, which is why gcab runs in that folder: the cabinet
  // then stores docs/guide.txt and not a whole path.
  std::vector<std::string> args = {"-c", "-z", scratch / "g.cab"};
  for (const auto& [name, content] : kTree) args.push_back(name);
  EXPECT_TRUE(RunPeer(scratch / "src", "gcab", args));
  return scratch / "g.cab";
}

// Counts files through all levels; a folder adds what it holds and nothing for itself, so empty
// folders do not show in the number.
int CountFiles(const std::string& folder) {
  int count = 0;
  TSearchRec rec;
  for (int status = FindFirst(IncludeTrailingPathDelimiter(folder) + "*", faAnyFile, rec);
       status == 0; status = FindNext(rec)) {
    // Without this the recursion would enter the same folder again through "." and climb out of it
    // through "..". The continue still runs FindNext in the loop header.
    if (rec.Name == "." || rec.Name == "..") continue;
    count += (rec.Attr & faDirectory) ? CountFiles(folder + "/" + rec.Name) : 1;
  }
  FindClose(rec);
  return count;
}

// gcab makes the cabinets to read and cabextract judges those written here. A skip in SetUp keeps
// the test body from running, so the tests need no check of their own.
class CabAdapter : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("gcab") || !HaveProgram("cabextract")) {
      GTEST_SKIP() << "gcab and cabextract are needed";
    }
  }
  ScratchFolder scratch;
  EngineUnderTest t;
  ScopedScriptedMessageBox boxes;
};

TEST_F(CabAdapter, ListsGcabCabinetsWithoutWritingAFile) {
  const std::string cabinet = MakeGcabCabinet(scratch);
  // Taken after gcab has run and right before Open, so a difference can be put down to the
  // listing.
  const int temp_files_before = CountFiles(TArkDir::GetTempFolder());
  t.Open(cabinet);
  EXPECT_EQ(CountFiles(TArkDir::GetTempFolder()), temp_files_before);
  std::vector<std::string> names = t.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"bin.dat", "docs\\deep\\empty.dat",
                                             "docs\\guide.txt", "readme.txt"}));
  const int guide = t.engine.FindMemberIndex(cabinet, "docs\\guide.txt");
  // Fatal, because a negative index would be used on Contents in the next line.
  ASSERT_GE(guide, 0);
  const ContentType& member = t.engine.Contents[guide];
  EXPECT_EQ(member.Name, "guide.txt");
  EXPECT_EQ(member.Path, "docs\\");
  // 200000 letters and the three of "end".
  EXPECT_EQ(member.Size, 200003);
  // A cabinet compresses its members together in data blocks and records no packed size for a
  // single one, so the full size stands here and the ratio is 100.
  EXPECT_EQ(member.PackedSize, 200003);
  EXPECT_EQ(member.Ratio, 100);
  // Cabinets keep checksums for data blocks, not for members, so there is no value to show.
  EXPECT_EQ(member.CRC, "?");
  EXPECT_EQ(member.Archive, cabinet);
  EXPECT_GT(member.DateTime, 0);
  EXPECT_GE(t.engine.FolderList.IndexOf("docs\\"), 0);
  EXPECT_GE(t.engine.FolderList.IndexOf("docs\\deep\\"), 0);
}

TEST_F(CabAdapter, ExtractsGcabCabinetsByteExactWithAndWithoutFolders) {
  const std::string cabinet = MakeGcabCabinet(scratch);
  t.Open(cabinet);
  t.engine.SelectAll();
  t.engine.SetExtractTo(scratch / "out");
  t.engine.SetExtractUsepath(true);
  EXPECT_TRUE(t.engine.Extract());
  EXPECT_EQ(ReadTree(scratch / "out"), kTree);
  EXPECT_TRUE(t.Said("docs/guide.txt is Extracted"));

  // The tree expected in flat holds one file, so the selection made by SelectAll must not carry
  // over from the first extract into this one.
  t.engine.SelectByName("docs\\guide.txt", cabinet);
  t.engine.SetExtractTo(scratch / "flat");
  t.engine.SetExtractUsepath(false);
  EXPECT_TRUE(t.engine.Extract());
  EXPECT_EQ(ReadTree(scratch / "flat"),
            (std::map<std::string, std::string>{{"guide.txt", kTree.at("docs/guide.txt")}}));
}

TEST_F(CabAdapter, AnExistingTargetIsKeptAndReportedAsSkipped) {
  const std::string cabinet = MakeGcabCabinet(scratch);
  WriteFile(scratch / "out/readme.txt", "mine");
  t.Open(cabinet);
  t.engine.SelectByName("readme.txt", cabinet);
  t.engine.SetExtractTo(scratch / "out");
  // The result is not checked; what counts is the content of the existing file and the wording of
  // the log.
  t.engine.Extract();
  EXPECT_EQ(ReadFile(scratch / "out/readme.txt"), "mine");
  EXPECT_TRUE(t.Said("readme.txt is skipped"));
  EXPECT_FALSE(t.Said("readme.txt is Extracted"));
}

TEST_F(CabAdapter, StopEndsTheExtractAfterTheMemberBeingWritten) {
  const std::string cabinet = MakeGcabCabinet(scratch);
  t.Open(cabinet);
  t.engine.SelectAll();
  t.engine.SetExtractTo(scratch / "out");
  std::string first;
  // Runs inside Extract. Notifications with size zero are passed over, and once first is filled
  // the later ones change nothing, so the stop is asked for a single time.
  t.engine.OnCProgress = [&](TObject*, const std::string& name, std::int64_t size,
                             std::int64_t) {
    // The copy notification of the first member; its close asks to abort.
    if (first.empty() && size > 0) {
      first = name;
      t.engine.SetStop(true);
    }
  };
  const bool ok = t.engine.Extract();
  t.engine.SetStop(false);
  EXPECT_FALSE(ok);
  ASSERT_FALSE(first.empty());
  const auto out = ReadTree(scratch / "out");
  // Fatal, because the next line reads the first entry. That entry must equal the source in full:
  // the member being written is finished, not cut off.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.begin()->second, kTree.at(out.begin()->first));
  EXPECT_EQ(CountFiles(scratch / "out"), 1);
}

TEST_F(CabAdapter, TestReportsEveryMember) {
  const std::string cabinet = MakeGcabCabinet(scratch);
  t.Open(cabinet);
  EXPECT_TRUE(t.engine.Test());
  for (const char* name : {"readme.txt OK", "docs/guide.txt OK", "docs/deep/empty.dat OK",
                           "bin.dat OK"}) {
    EXPECT_TRUE(t.Said(name)) << name;
  }
}

TEST_F(CabAdapter, CabinetsMadeHerePassCabextractAndListBack) {
  WriteTree(scratch / "src", kTree);
  t.engine.SetArchiveName(scratch / "new.cab");
  t.engine.AddFiles().Add(scratch / "src/*");
  // Together with the pattern this brings in the files below docs; with paths switched off on the
  // next line they are stored by base name, which the flat tree further down expects.
  t.engine.SetAddSubDir(true);
  t.engine.SetAddUsePath(false);
  EXPECT_TRUE(t.engine.Add());
  EXPECT_TRUE(boxes.Questions().empty());  // nothing listed, nothing to lose
  // Every file is asked for with LZX, which is not written here: the folder is
  // MSZIP (its type follows the 36-byte header) and the log says so once.
  int notes = 0;
  // Counted rather than searched with Said, which could not tell one note from one per file.
  for (const auto& message : t.messages) {
    if (message.second.find("MSZIP is used instead") != std::string::npos) ++notes;
  }
  EXPECT_EQ(notes, 1);
  const std::string made = ReadFile(scratch / "new.cab");
  // Header of 36 bytes plus folder entry of 8 make 44, so index 42 exists. In the entry the type
  // comes after a 4-byte offset and a 2-byte block count: 36 + 6 = 42. Its low four bits are the
  // method, and 1 is MSZIP.
  ASSERT_GT(made.size(), 44u);
  EXPECT_EQ(made[42] & 0x0F, 1);
  EXPECT_TRUE(RunPeer(scratch.Path(), "cabextract", {"-t", scratch / "new.cab"}));
  ForceDirectories(scratch / "theirs");
  EXPECT_TRUE(RunPeer(scratch.Path(), "cabextract",
                           {"-q", "-d", scratch / "theirs", scratch / "new.cab"}));
  std::map<std::string, std::string> flat;
  for (const auto& [name, content] : kTree) flat[ExtractFileName(name)] = content;
  EXPECT_EQ(ReadTree(scratch / "theirs"), flat);

  t.Open(scratch / "new.cab");
  EXPECT_EQ(t.engine.ContentCount, 4);
}

TEST_F(CabAdapter, AddingWithPathsStoresTheFolders) {
  // Stored with their folders below the folder the files share, never under the
  // whole path the user's files lie in.
  WriteFile(scratch / "src/a/b.txt", "bee");
  WriteFile(scratch / "src/c.txt", "sea");
  t.engine.SetArchiveName(scratch / "p.cab");
  t.engine.AddFiles().Add(scratch / "src/a/b.txt");
  t.engine.AddFiles().Add(scratch / "src/c.txt");
  t.engine.SetAddUsePath(true);
  EXPECT_TRUE(t.engine.Add());
  t.Open(scratch / "p.cab");
  ASSERT_EQ(t.engine.ContentCount, 2);
  std::map<std::string, std::string> paths;
  for (int i = 0; i < t.engine.ContentCount; ++i) paths[t.engine.Contents[i].Name] = t.engine.Contents[i].Path;
  // The two files share the folder src, so a/b.txt keeps "a\\" and c.txt has no folder left.
  EXPECT_EQ(paths, (std::map<std::string, std::string>{{"b.txt", "a\\"}, {"c.txt", ""}}));
  ForceDirectories(scratch / "theirs");
  EXPECT_TRUE(RunPeer(scratch.Path(), "cabextract",
                           {"-q", "-d", scratch / "theirs", scratch / "p.cab"}));
  EXPECT_EQ(ReadFile(scratch / "theirs/a/b.txt"), "bee");
  EXPECT_EQ(ReadFile(scratch / "theirs/c.txt"), "sea");
}

// Adding to a cabinet that has members asks nothing and keeps them, with their
// dates; a file of a member's name (case aside) replaces that member only.
TEST_F(CabAdapter, AddingToAListedCabinetKeepsItsMembers) {
  const std::string cabinet = MakeGcabCabinet(scratch);
  t.Open(cabinet);
  const std::vector<std::string> before = t.Names();
  ASSERT_GE(before.size(), 2u);
  // Keyed by full name, in the exact case, and taken before the add, to be compared with the
  // second listing.
  std::map<std::string, TDateTime> dates;
  for (int i = 0; i < t.engine.ContentCount; ++i)
    dates[t.engine.Contents[i].FullName()] = t.engine.Contents[i].DateTime;
  WriteFile(scratch / "new.txt", "new");
  // A member again, under another case.
  const std::string replaced = "README.TXT";
  // Makes sure there is a member to replace; otherwise README.TXT would count as a new one and the
  // size check below would test something else.
  ASSERT_NE(std::find(before.begin(), before.end(), "readme.txt"), before.end());
  WriteFile(scratch / replaced, "replaced");

  t.engine.AddFiles().Add(scratch / "new.txt");
  t.engine.AddFiles().Add(scratch / replaced);
  EXPECT_TRUE(t.engine.Add());
  EXPECT_TRUE(boxes.Questions().empty());

  t.Open(cabinet);
  const std::vector<std::string> after = t.Names();
  // Four members before, new.txt as the fifth; README.TXT takes the place of readme.txt and adds
  // nothing.
  EXPECT_EQ(after.size(), before.size() + 1);
  for (const std::string& name : before) {
    if (name == "readme.txt") continue;
    EXPECT_NE(std::find(after.begin(), after.end(), name), after.end()) << name;
  }
  for (int i = 0; i < t.engine.ContentCount; ++i) {
    const ContentType& member = t.engine.Contents[i];
    // The lookup minds case, so new.txt and README.TXT have no entry and are passed over. Asking
    // with count first keeps operator[] from inserting an empty date.
    if (dates.count(member.FullName())) {
      EXPECT_EQ(member.DateTime, dates[member.FullName()]) << member.FullName();
    }
  }
  ForceDirectories(scratch / "theirs");
  EXPECT_TRUE(RunPeer(scratch.Path(), "cabextract", {"-q", "-d", scratch / "theirs", cabinet}));
  EXPECT_EQ(ReadFile(scratch / "theirs/new.txt"), "new");
  EXPECT_EQ(ReadFile(scratch / ("theirs/" + replaced)), "replaced");
}

TEST_F(CabAdapter, NamesTooLongForACabinetAreRefusedWithAMessage) {
  // The stored name is 250 + 1 + 20 + 4 = 275 characters, over the cabinet's 255, while its two
  // parts of 250 and 24 are each short enough for a file system that allows 255 per part.
  const std::string long_name = std::string(250, 'x') + "/" + std::string(20, 'y') + ".txt";
  WriteFile(scratch / "short.txt", "s");
  WriteFile(scratch / long_name, "l");
  t.engine.SetArchiveName(scratch / "n.cab");
  t.engine.AddFiles().Add(scratch / "short.txt");
  t.engine.AddFiles().Add(scratch / long_name);
  // Needed for the refusal: without folders the long file would be stored under its last 24
  // characters and fit.
  t.engine.SetAddUsePath(true);
  // The other file is stored, but the add is not whole.
  EXPECT_FALSE(t.engine.Add());
  EXPECT_TRUE(t.Said("names in a cabinet have at most 255 characters"));
  t.Open(scratch / "n.cab");
  ASSERT_EQ(t.engine.ContentCount, 1);
  EXPECT_EQ(t.engine.Contents[0].Name, "short.txt");
}

TEST_F(CabAdapter, ManyMembersExtractWithFewDescriptors) {
  std::map<std::string, std::string> many;
  // Each file holds its own number, so contents swapped between members would show in the
  // comparison.
  for (int i = 0; i < 300; ++i) many["f" + std::to_string(i) + ".txt"] = std::to_string(i);
  WriteTree(scratch / "src", many);
  std::vector<std::string> args = {"-c", "-z", scratch / "many.cab"};
  for (const auto& [name, content] : many) args.push_back(name);
  ASSERT_TRUE(RunPeer(scratch / "src", "gcab", args));
  t.Open(scratch / "many.cab");
  ASSERT_EQ(t.engine.ContentCount, 300);
  t.engine.SelectAll();
  t.engine.SetExtractTo(scratch / "out");

  // Far fewer descriptors than members: a file left open per member fails.
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old_limit), 0);
  rlimit low = old_limit;
  // Only the soft limit is lowered. The hard one stays, so the old value can be set again without
  // special rights.
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  // The result is kept and judged after the limit is back, because the limit holds for the whole
  // process and reading the tree needs descriptors too.
  const bool ok = t.engine.Extract();
  setrlimit(RLIMIT_NOFILE, &old_limit);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ReadTree(scratch / "out"), many);
}

TEST_F(CabAdapter, DamagedCabinetsEndInAMessageAndAFalseResult) {
  const std::string cabinet = MakeGcabCabinet(scratch);
  std::string bytes = ReadFile(cabinet);
  // 40 bytes hold the 36-byte header and half of the first 8-byte folder entry.
  WriteFile(scratch / "cut.cab", bytes.substr(0, 40));
  ASSERT_GT(bytes.size(), 400u);
  // Inside the compressed data, past the headers.
  for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) bytes[i] ^= 0x33;
  WriteFile(scratch / "flipped.cab", bytes);
  WriteFile(scratch / "text.cab", "no cabinet here");
  WriteFile(scratch / "words.cab", std::string(200, 'w'));

  // Told in words, not by the library's numbers.
  for (const auto& [name, words] : {std::pair{"cut.cab", "the cabinet is damaged or cut short"},
                                    std::pair{"text.cab", "the cabinet is damaged or cut short"},
                                    std::pair{"words.cab", "the file is not a cabinet"}}) {
    t.messages.clear();
    t.engine.SetArchiveName(scratch / name);
    EXPECT_FALSE(t.engine.List(0, 0)) << name;
    EXPECT_TRUE(t.Said(std::string(name) + ": " + words)) << name;
  }

  t.messages.clear();
  t.Open(scratch / "flipped.cab");
  // The headers were left alone, so the listing is complete and the damage comes out in Test and
  // Extract.
  ASSERT_EQ(t.engine.ContentCount, 4);
  EXPECT_FALSE(t.engine.Test());
  EXPECT_TRUE(t.Said("docs/guide.txt FAIL"));
  t.engine.SelectAll();
  t.engine.SetExtractTo(scratch / "out");
  EXPECT_FALSE(t.engine.Extract());
  EXPECT_FALSE(FileExists(scratch / "out/docs/guide.txt"));
  // Neither the test nor the extract may write to the cabinet, damaged or not.
  EXPECT_EQ(ReadFile(scratch / "flipped.cab"), bytes);
}

TEST_F(CabAdapter, AMemberCutShortByDamageIsNeitherMovedNorPassed) {
  // Stored members: damage near the end hits the last member after some of its
  // blocks were written, so a part of it lies in the temp folder.
  const std::map<std::string, std::string> tree = {{"a.bin", std::string(100000, 'a')},
                                                   {"b.bin", std::string(100000, 'b')}};
  WriteTree(scratch / "src", tree);
  // Without -z gcab stores the data uncompressed, so a place in the file corresponds to a place in
  // a member.
  ASSERT_TRUE(RunPeer(scratch / "src", "gcab", {"-c", scratch / "s.cab", "a.bin", "b.bin"}));
  std::string bytes = ReadFile(scratch / "s.cab");
  // A data block holds at most 32768 bytes, so the 200000 bytes need at least seven. With full
  // blocks a.bin ends in the fourth and the last carries 3392 bytes, among them the changed one:
  // a.bin and the first part of b.bin are read before the damage is met.
  bytes[bytes.size() - 1000] ^= 0x01;
  WriteFile(scratch / "s.cab", bytes);

  t.Open(scratch / "s.cab");
  ASSERT_EQ(t.engine.ContentCount, 2);
  EXPECT_FALSE(t.engine.Test());
  EXPECT_TRUE(t.Said("a.bin OK"));
  EXPECT_TRUE(t.Said("b.bin FAIL"));
  EXPECT_FALSE(t.Said("b.bin OK"));

  t.messages.clear();
  t.engine.SelectAll();
  t.engine.SetExtractTo(scratch / "out");
  EXPECT_FALSE(t.engine.Extract());
  EXPECT_EQ(ReadFile(scratch / "out/a.bin"), tree.at("a.bin"));
  EXPECT_FALSE(FileExists(scratch / "out/b.bin"));
  EXPECT_FALSE(t.Said("b.bin is Extracted"));
}

TEST_F(CabAdapter, MemberNamesThatLeaveTheTargetAreRefused) {
  // A cabinet written here with a hostile stored name.
  TStreamCabinetFileHandler handler;
  // Declared after the handler it points to, so the writer is destroyed first.
  TCabinetWriter writer;
  writer.FileHandler = &handler;
  WriteFile(scratch / "src/evil", "evil");
  WriteFile(scratch / "src/good", "good");
  writer.Open(scratch / "evil.cab", "Disk", 0, 900000, 60);
  // The source file and the stored name are separate arguments, which lets the name climb out of
  // the target while the file on disk is an ordinary one.
  writer.AddFile(scratch / "src/evil", "../../escaped.txt", 1, false);
  writer.AddFile(scratch / "src/good", "good.txt", 1, false);
  writer.FlushCabinet(true);
  // The cabinet has to be flushed and closed before the engine opens it below.
  writer.Close();

  // The target lies two folders deep, so "../../escaped.txt" would land in the scratch folder
  // itself, where the test can look for it. The check in a covers a name that lost one of its two
  // steps.
  ForceDirectories(scratch / "a/b");
  t.Open(scratch / "evil.cab");
  ASSERT_EQ(t.engine.ContentCount, 2);
  t.engine.SelectAll();
  t.engine.SetExtractTo(scratch / "a/b");
  t.engine.SetExtractUsepath(true);
  t.engine.Extract();
  EXPECT_FALSE(FileExists(scratch / "escaped.txt"));
  EXPECT_FALSE(FileExists(scratch / "a/escaped.txt"));
  // The refused member does not end the extract: the one after it is still written.
  EXPECT_EQ(ReadFile(scratch / "a/b/good.txt"), "good");
  EXPECT_TRUE(t.Said("escaped.txt"));
}

}  // namespace
}  // namespace quarno
