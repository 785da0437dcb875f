// LHA jobs of the program as a user meets them: /a makes and grows .lzh archives that
// lhasa and jlha read back, /t passes on them, and /s makes a self-extractor that
// gives back the same files.
#include <gtest/gtest.h>

#include "tests/engine/command_line/program_fixture.hpp"

namespace quarno {
namespace {

using testing::ReadFile;
using testing::WriteFile;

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

}  // namespace
}  // namespace quarno
