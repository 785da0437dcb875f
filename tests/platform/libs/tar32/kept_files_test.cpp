// Files an extraction must not replace, named to the library by device and inode:
// a member whose target leads to one (through a link too) is refused by name and
// the others are written; a switch that cannot be read stops the command before
// anything is written.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/libs/tar32/library_command.hpp"
#include "tests/support/archive_bytes.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno::arclib {
namespace {

constexpr LibraryProfile kTar{ArchiveKind::kTar, "x", nullptr, true};

struct Outcome {
  int result;
  std::string output;
};

Outcome Extract(const std::string& switches, const std::string& archive, const std::string& folder) {
  const std::string command = "x " + switches + " -f \"" + archive + "\" -o \"" + folder + "\"";
  char output[4096] = {};
  const int result = RunLibraryCommand(kTar, 0, command.c_str(), output, sizeof output);
  return {result, output};
}

TEST(KeptFiles, AMemberLeadingToAKeptFileIsRefusedAndTheRestWritten) {
  const testing::ScratchFolder scratch("keptfiles");
  const std::string archive = scratch / "a.tar";
  ASSERT_TRUE(testing::WriteFile(archive, testing::TarBlock("kept.txt", '0', "new") +
                                              testing::TarBlock("other.txt", '0', "other") +
                                              std::string(1024, '\0')));
  ASSERT_TRUE(testing::WriteFile(scratch / "mine.txt", "mine"));
  struct stat mine;
  ASSERT_EQ(::stat((scratch / "mine.txt").c_str(), &mine), 0);
  const std::string keep =
      "--keep=" + std::to_string(mine.st_dev) + ":" + std::to_string(mine.st_ino);

  struct Row {
    std::string switches;
    int result;
    bool other_written;
  };
  const Row rows[] = {
      {keep, kArcErrorKeptFile, true},
      {"--keep=1:1 " + keep, kArcErrorKeptFile, true},
      {"--keep=1:1", 0, true},  // another file: nothing in the way
      {"--keep=12", kArcErrorCommandName, false},
      {"--keep=1:x", kArcErrorCommandName, false},
      {"--keep=:5", kArcErrorCommandName, false},
      {"--keep=1:", kArcErrorCommandName, false},
      {"--keep=1:2:3", kArcErrorCommandName, false},
  };
  int round = 0;
  for (const Row& row : rows) {
    // The member's target is a link to the kept file, from outside the folder.
    const std::string out = scratch / ("out" + std::to_string(round++) + "/");
    ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
    ASSERT_EQ(::symlink((scratch / "mine.txt").c_str(), (out + "kept.txt").c_str()), 0);
    const Outcome run = Extract(row.switches, archive, out);
    EXPECT_EQ(run.result, row.result) << row.switches;
    EXPECT_EQ(testing::ReadFile(scratch / "mine.txt"), "mine") << row.switches;
    EXPECT_EQ(testing::ReadFile(out + "other.txt"), row.other_written ? "other" : "")
        << row.switches;
    if (row.result == kArcErrorKeptFile) {
      EXPECT_EQ(run.output, std::to_string(kArcErrorKeptFile) + " kept.txt\n") << row.switches;
    }
    if (row.result == 0) {
      EXPECT_EQ(testing::ReadFile(out + "kept.txt"), "new") << row.switches;
    }
  }
}

}  // namespace
}  // namespace quarno::arclib
