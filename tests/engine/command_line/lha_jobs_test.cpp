// LHA jobs of the program as a user meets them: /a makes and grows .lzh archives that
// lhasa and jlha read back, /t passes on them, /s makes a self-extractor that gives
// back the same files, and a damaged member costs only itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/command_line/program_fixture.hpp"
#include "tests/support/lzh_without_header_crc.hpp"

namespace quarno {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ReadFile;
using testing::WriteFile;

// Text of words and numbers: it packs, so its members are held in -lh5- codes, with
// codes varied enough that a flipped byte breaks them.
std::string Words(unsigned seed, size_t size) {
  static const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "omega", "sigma"};
  std::string text;
  for (std::uint32_t x = seed; text.size() < size; x = x * 1103515245u + 12345u) {
    text += kWords[(x >> 16) % 6] + std::to_string((x >> 4) % 100000) + ' ';
  }
  return text;
}

class LhaJobs : public testing::ProgramTest {
 protected:
  void SetUp() override {
    testing::ProgramTest::SetUp();
    if (IsSkipped()) return;
    for (const char* peer : {"lhasa", "jlha"}) {
      if (FindProgram(peer).empty()) GTEST_SKIP() << peer << " is not installed";
    }
  }
  bool Peer(const std::string& folder, const std::vector<std::string>& arguments) {
    ProcessOptions options;
    options.working_folder = folder;
    return RunProcess(arguments[0], {arguments.begin() + 1, arguments.end()}, options).Succeeded();
  }
};

TEST_F(LhaJobs, AddTestAndGrowAnArchiveThePeersRead) {
  KeepFoldersOnAddAndExtract();
  const std::string work = sandbox_.Work();
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "row " + std::to_string(i % 50) + "\n";
  WriteFile(work + "tree/notes.txt", text);
  WriteFile(work + "tree/deep/empty.dat", "");
  const std::string archive = work + "made.lzh";
  const ProcessResult added = Run({"/a", archive, work + "tree"});
  ASSERT_EQ(added.exit_code, 0) << added.standard_error;
  EXPECT_EQ(Run({"/t", archive}).exit_code, 0);
  EXPECT_TRUE(Peer(work, {"lhasa", "t", archive}));
  EXPECT_TRUE(Peer(work, {"jlha", "t", archive}));

  // A file added to an archive jlha made; the job and both peers pass on the result.
  ASSERT_TRUE(Peer(work + "tree", {"jlha", "aq", work + "peer.lzh", "notes.txt"}));
  WriteFile(work + "more.txt", "more");
  ASSERT_EQ(Run({"/a", work + "peer.lzh", work + "more.txt"}).exit_code, 0);
  EXPECT_EQ(Run({"/t", work + "peer.lzh"}).exit_code, 0);
  ForceDirectories(work + "out");
  ASSERT_TRUE(Peer(work + "out", {"lhasa", "xq", work + "peer.lzh"}));
  EXPECT_EQ(ReadFile(work + "out/notes.txt"), text);
  EXPECT_EQ(ReadFile(work + "out/more.txt"), "more");
}

// The header-CRC record of a level-2 header is optional: an archive whose headers
// keep none is tested and extracted like any other, to what lhasa extracts.
TEST_F(LhaJobs, HeadersWithoutTheirOwnCrcReadAsAnyOther) {
  KeepFoldersOnAddAndExtract();
  const std::string work = sandbox_.Work();
  WriteFile(work + "src/notes.txt", Words(1, 20000));
  WriteFile(work + "src/deep/more.txt", Words(2, 50000));
  ASSERT_TRUE(Peer(work + "src", {"jlha", "a2q", work + "peer.lzh", "notes.txt", "deep/more.txt"}));
  const std::string archive = work + "no-crc.lzh";
  WriteFile(archive, testing::WithoutHeaderCrc(ReadFile(work + "peer.lzh")));
  ForceDirectories(work + "theirs");
  ASSERT_TRUE(Peer(work + "theirs", {"lhasa", "xq", archive}));

  const ProcessResult tested = Run({"/t", archive});
  EXPECT_EQ(tested.exit_code, 0) << tested.standard_error;
  const ProcessResult extracted = Run({"/e", work + "ours", archive});
  EXPECT_EQ(extracted.exit_code, 0) << extracted.standard_error;
  for (const char* name : {"notes.txt", "deep/more.txt"}) {
    const std::string ours = ReadFile(work + "ours/" + name);
    EXPECT_TRUE(ours == ReadFile(work + "theirs/" + name)) << name;
    EXPECT_TRUE(ours == ReadFile(work + "src/" + name)) << name;
  }
}

// The self-extractor of an LHA archive goes by way of zip: the program it writes
// extracts the archive's files as they were.
TEST_F(LhaJobs, SelfExtractorGivesBackTheFiles) {
  const std::string work = sandbox_.Work();
  WriteFile(work + "a.txt", "alpha");
  WriteFile(work + "b.bin", std::string(3000, '\x07'));
  ASSERT_EQ(Run({"/a", work + "s.lzh", work + "a.txt", work + "b.bin"}).exit_code, 0);
  const ProcessResult made = Run({"/s", work + "s.lzh"});
  ASSERT_EQ(made.exit_code, 0) << made.standard_error;
  ASSERT_TRUE(FileExists(work + "s.exe"));
  EXPECT_TRUE(FileExists(work + "s.lzh"));
  // The zip made on the way is gone again.
  EXPECT_FALSE(FileExists(work + "s.zip"));
  // The stub asks for the folder and what to do with files in the way.
  const ProcessResult ran = RunProcess(
      "/bin/sh", {"-c", "printf '%s\\n\\n' '" + work + "unpacked' | '" + work + "s.exe'"});
  ASSERT_TRUE(ran.Succeeded()) << ran.standard_output << ran.standard_error;
  EXPECT_EQ(ReadFile(work + "unpacked/a.txt"), "alpha");
  EXPECT_EQ(ReadFile(work + "unpacked/b.bin"), std::string(3000, '\x07'));
}

// A member whose packed data is damaged is named and leaves no file; every member
// after it is still extracted and tested, as the archive's headers lead to them.
TEST_F(LhaJobs, ADamagedMemberCostsOnlyItself) {
  const std::string work = sandbox_.Work();
  const std::vector<std::string> names = {"m1.txt", "m2.txt", "m3.txt", "m4.txt"};
  for (size_t i = 0; i < names.size(); ++i) {
    WriteFile(work + "src/" + names[i], Words(static_cast<unsigned>(i + 1), 60000));
  }
  std::vector<std::string> arguments = {"jlha", "aq", work + "whole.lzh"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  ASSERT_TRUE(Peer(work + "src", arguments));
  const std::string whole = ReadFile(work + "whole.lzh");
  // A byte inside member i's packed data: halfway between its name in its header and
  // the next member's name (or the archive's end).
  auto flip_in = [&whole](std::string& bytes, size_t i, double where) {
    const size_t from = whole.find("m" + std::to_string(i + 1) + ".txt");
    size_t to = whole.find("m" + std::to_string(i + 2) + ".txt");
    if (to == std::string::npos) to = whole.size() - 1;
    ASSERT_NE(from, std::string::npos);
    bytes[from + static_cast<size_t>(static_cast<double>(to - from) * where)] ^= 0x20;
  };
  struct Row {
    std::vector<size_t> damaged;  // members with a flipped byte
    double where;                 // how far into their packed data
  };
  // Most flips break the codes (the data cannot be unpacked on); some (0.4 here) only
  // fail the CRC. Two damaged members: the one after the first is reached and named.
  const std::vector<Row> rows = {{{1}, 0.1}, {{1}, 0.5}, {{1}, 0.7}, {{1}, 0.4}, {{1, 3}, 0.5}};
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    std::string bytes = whole;
    for (size_t i : row.damaged) flip_in(bytes, i, row.where);
    const std::string archive = work + "flip" + std::to_string(r) + ".lzh";
    WriteFile(archive, bytes);
    const std::string out = work + "out" + std::to_string(r) + "/";
    const ProcessResult extracted = Run({"/e", out, archive});
    const ProcessResult tested = Run({"/t", archive});
    EXPECT_EQ(extracted.exit_code, 1) << r << extracted.standard_error;
    EXPECT_EQ(tested.exit_code, 1) << r << tested.standard_error;
    for (size_t i = 0; i < names.size(); ++i) {
      const bool damaged =
          std::find(row.damaged.begin(), row.damaged.end(), i) != row.damaged.end();
      for (const std::string& said : {extracted.standard_error, tested.standard_error}) {
        if (damaged) {
          EXPECT_THAT(said, HasSubstr(names[i] + " in " + archive)) << r;
        } else {
          EXPECT_THAT(said, Not(HasSubstr(names[i]))) << r;
        }
      }
      if (damaged) {
        EXPECT_FALSE(FileExists(out + names[i])) << r << " " << names[i];
      } else {
        EXPECT_EQ(ReadFile(out + names[i]), ReadFile(work + "src/" + names[i]))
            << r << " " << names[i];
      }
    }
    // Nothing of the damaged members is left behind, not even a part file.
    EXPECT_EQ(TreeUnder(out).size(), names.size() - row.damaged.size()) << r;
  }
}

}  // namespace
}  // namespace quarno
