#include "platform/base/extracted_file.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "platform/base/files.hpp"
#include "platform/base/temp_beside.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

class ExtractedFileTest : public ::testing::Test {
 protected:
  const testing::ScratchFolder scratch_{"extracted"};
  const std::string folder_ = scratch_.Path();
};

// Until it is placed the member's bytes stand under a name of ours only; placed,
// under the member's name alone. One that is never placed leaves nothing.
TEST_F(ExtractedFileTest, TheMembersNameAppearsOnlyWhenPlaced) {
  const std::string target = folder_ + "big.bin";
  {
    TExtractedFile file;
    ASSERT_TRUE(file.Create(target));
    ASSERT_EQ(::write(file.Descriptor(), "half", 4), 4);
    EXPECT_FALSE(FileExists(target));
    const std::string ours = fs::path(file.Path()).filename();
    EXPECT_EQ(ours.rfind("big.bin.quarno-", 0), 0u) << ours;
    EXPECT_EQ(Entries(folder_), std::set<std::string>{ours});
  }
  EXPECT_TRUE(Entries(folder_).empty()) << "a file never placed goes";

  TExtractedFile file;
  ASSERT_TRUE(file.Create(target, 0640));
  ASSERT_EQ(::write(file.Descriptor(), "whole", 5), 5);
  ASSERT_TRUE(file.Place(false));
  EXPECT_EQ(testing::ReadFile(target), "whole");
  EXPECT_EQ(Entries(folder_), std::set<std::string>{"big.bin"});
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A free name is taken only while it is free; a taken one only when replacing is
// allowed. A failed place leaves the file there as it was, and nothing of ours.
TEST_F(ExtractedFileTest, ANameTakenMeanwhileIsReplacedOnlyWhenAllowed) {
  const std::string target = folder_ + "note.txt";
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    testing::WriteFile(target, "there before");
    TExtractedFile file;
    ASSERT_TRUE(file.Create(target));
    ASSERT_EQ(::write(file.Descriptor(), "new", 3), 3);
    errno = 0;
    EXPECT_EQ(file.Place(replace), replace);
    if (!replace) {
      EXPECT_EQ(errno, EEXIST);
    }
    EXPECT_EQ(testing::ReadFile(target), replace ? "new" : "there before");
    EXPECT_EQ(Entries(folder_), std::set<std::string>{"note.txt"});
  }
}

// A run knows its own files by what they are, through a link too, and sweeps a
// folder of what dead runs left the first time it writes there.
TEST_F(ExtractedFileTest, ARunKnowsItsFilesAndSweepsWhereItWrites) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  std::string left = TempNameBeside(folder_ + "other.bin");
  left.replace(left.rfind("-" + std::to_string(::getpid()) + "-"),
               std::to_string(::getpid()).size() + 2, "-" + std::to_string(child) + "-");
  testing::WriteFile(left, "cut short");

  TExtractionRun run;
  TExtractedFile file(&run);
  ASSERT_TRUE(file.Create(folder_ + "d.txt"));
  EXPECT_FALSE(FileExists(left)) << "a dead run's leftover goes at the first write";
  ASSERT_TRUE(file.Place(false));
  EXPECT_EQ(run.OwnFileAt(folder_ + "d.txt"), "");
  run.Remember(folder_ + "d.txt", "d/d.txt");
  ASSERT_EQ(::symlink("d.txt", (folder_ + "link").c_str()), 0);
  EXPECT_EQ(run.OwnFileAt(folder_ + "d.txt"), "d/d.txt");
  EXPECT_EQ(run.OwnFileAt(folder_ + "link"), "d/d.txt");
  testing::WriteFile(folder_ + "else.txt", "not ours");
  EXPECT_EQ(run.OwnFileAt(folder_ + "else.txt"), "");
}

// A file unpacked elsewhere comes to its name whole: over a taken name only when
// replacing, and the source goes once the target holds it.
TEST_F(ExtractedFileTest, AMovedFileKeepsTheSameRules) {
  const std::string from = folder_ + "unpacked";
  const std::string target = folder_ + "out.txt";
  testing::WriteFile(from, "member");
  testing::WriteFile(target, "there before");
  EXPECT_FALSE(MoveExtractedFile(from, target, false));
  EXPECT_EQ(testing::ReadFile(target), "there before");
  EXPECT_TRUE(MoveExtractedFile(from, target, true));
  EXPECT_EQ(testing::ReadFile(target), "member");
  EXPECT_FALSE(FileExists(from));
}

}  // namespace
}  // namespace quarno
