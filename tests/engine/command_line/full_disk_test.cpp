// A disk that fills while a job writes to it: the member or archive that did not
// fit is named with the system's reason, nothing cut short stays on the disk, and
// the job exits 1. The disk is a small tmpfs mounted for the test (as root).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/command_line/program_fixture.hpp"
#include "tests/support/noise_bytes.hpp"
#include "tests/support/small_disk.hpp"

namespace quarno {
namespace {

using ::testing::HasSubstr;
using testing::ReadFile;
using testing::SmallDisk;
using testing::WriteFile;

constexpr size_t kBigSize = 300000;  // larger than the disk
constexpr size_t kDiskSize = 128 * 1024;

class FullDisk : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    ForceDirectories(sandbox_.Work());
    SmallDisk probe(sandbox_.Work() + "probe", kDiskSize);
    if (!probe.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
    WriteFile(sandbox_.Work() + "src/big.bin", testing::NoiseBytes(kBigSize, 7));
    WriteFile(sandbox_.Work() + "src/small.txt", "small");
  }
};

struct Kind {
  std::string extension;
  std::string library;
  std::vector<std::string> peer;  // the command; the archive and the files follow
  std::string reason;             // what the job says of the member that did not fit
};

const std::vector<Kind>& ExtractedKinds() {
  static const std::vector<Kind> kinds = {
      {"tar", "tar32.so", {"tar", "cf"}, "Cannot write (No space left on device): "},
      {"tgz", "tar32.so", {"tar", "czf"}, "Cannot write (No space left on device): "},
      {"tbz", "tar32.so", {"tar", "cjf"}, "Cannot write (No space left on device): "},
      {"lzh", "unlha32.so", {"lha", "aq"}, "Cannot write (No space left on device): "},
      {"arj", "unarj32j.so", {"arj", "a", "-y"}, "Out of Disk space: "},
      {"zip", "unzdll.so", {"zip", "-q"}, "big.bin: No space left on device"},
      {"cab", "quarno", {"gcab", "-c"}, "Cannot write (No space left on device): "},
  };
  return kinds;
}

// /e into a folder on the small disk, and /c of an archive that lies on one: the
// member that did not fit is named with the reason and is not on the disk; the
// other member is either extracted whole or named too.
TEST_F(FullDisk, ExtractingOntoAFullDiskNamesTheMemberAndLeavesNoPart) {
  const std::string work = sandbox_.Work();
  int tried = 0;
  for (const Kind& kind : ExtractedKinds()) {
    const std::string archive = work + "a." + kind.extension;
    std::vector<std::string> arguments(kind.peer.begin() + 1, kind.peer.end());
    arguments.insert(arguments.end(), {archive, "big.bin", "small.txt"});
    if (!Built(kind.library) || !Peer(kind.peer[0], arguments, work + "src")) continue;
    ++tried;
    for (const std::string job : {"/e", "/c"}) {
      const std::string disk = work + "disk-" + kind.extension + job.substr(1) + "/";
      // /c extracts beside the archive: the disk holds the archive and some room.
      const size_t size = job == "/e" ? kDiskSize : FileSize(archive) + kDiskSize;
      SmallDisk small(disk, size);
      ASSERT_TRUE(small.Mounted());
      std::string source = archive;
      std::vector<std::string> command = {job, disk, archive};
      if (job == "/c") {
        source = disk + "a." + kind.extension;
        ASSERT_TRUE(CopyFile(archive, source, false));
        command = {job, source};
      }
      const std::string label = kind.extension + " " + job;
      const ProcessResult result = Run(command);
      EXPECT_EQ(result.exit_code, 1) << label << result.standard_error;
      EXPECT_THAT(result.standard_error, HasSubstr(kind.reason)) << label;
      EXPECT_THAT(result.standard_error, HasSubstr("big.bin in " + source)) << label;
      EXPECT_THAT(result.standard_output + result.standard_error,
                  ::testing::Not(HasSubstr("Operation OK")))
          << label;
      std::set<std::string> expected;
      if (job == "/c") expected.insert("a." + kind.extension);
      if (FileExists(disk + "small.txt")) {
        EXPECT_EQ(ReadFile(disk + "small.txt"), "small") << label;
        expected.insert("small.txt");
      } else {
        EXPECT_THAT(result.standard_error, HasSubstr("small.txt in " + source)) << label;
      }
      // No part of big.bin, no work file or folder of ours.
      EXPECT_EQ(TreeUnder(disk), expected) << label;
    }
  }
  if (tried == 0) GTEST_SKIP() << "no peer or library here";
}

// Adding to an archive on the full disk: the archive and the reason are told, and
// nothing is left, neither a new archive nor a temporary file.
TEST_F(FullDisk, AddingOntoAFullDiskTellsWhyAndLeavesNothing) {
  const std::string work = sandbox_.Work();
  struct Row {
    std::string extension;
    std::string library;
    std::string said;
  };
  const std::vector<Row> rows = {
      {"tar", "tar32.so", "Cannot write (No space left on device): "},
      {"tgz", "tar32.so", "Cannot write (No space left on device): "},
      {"tbz", "tar32.so", "Cannot write (No space left on device): "},
      {"cab", "cabinet_writer.so", "the cabinet cannot be written: No space left on device"},
  };
  for (const Row& row : rows) {
    if (!Built(row.library)) continue;
    const std::string disk = work + "add-" + row.extension + "/";
    SmallDisk small(disk, kDiskSize);
    ASSERT_TRUE(small.Mounted());
    const std::string archive = disk + "new." + row.extension;
    const ProcessResult result =
        Run({"/a", archive, work + "src/big.bin", work + "src/small.txt"});
    EXPECT_EQ(result.exit_code, 1) << row.extension << result.standard_error;
    EXPECT_THAT(result.standard_error, HasSubstr(row.said)) << row.extension;
    EXPECT_THAT(result.standard_error, HasSubstr("new." + row.extension)) << row.extension;
    EXPECT_EQ(TreeUnder(disk), std::set<std::string>()) << row.extension;
  }
}

// Writes that run out of room on the disk say the system's reason and the file as
// the user named it, whichever kind's writer met the full disk.
TEST_F(FullDisk, AFullDiskIsToldAsSuchByEveryWriter) {
  const std::string work = sandbox_.Work();
  const std::string big = work + "src/big.bin";
  const std::string small = work + "src/small.txt";
  ASSERT_TRUE(Peer("zip", {"-q", "-j", work + "big.zip", big}));
  struct Row {
    std::string label;
    std::string library;
    std::string archive;  // on the disk, copied from the work folder when it is there
    std::vector<std::string> job;
  };
  const std::vector<Row> rows = {
      {"lzh /a", "unlha32.so", "new.lzh", {"/a", "@", big, small}},
      {"rs /a", "quarno", "new.rs", {"/a", "@", big, small}},
      {"zip /s", "zipdll.so", "big.zip", {"/s", "@"}},
  };
  for (const Row& row : rows) {
    if (!Built(row.library)) continue;
    const std::string disk = work + "told-" + row.archive + "/";
    const std::string archive = disk + row.archive;
    const bool given = FileExists(work + row.archive);
    // Room for the archive that is there and not much more.
    SmallDisk room(disk, (given ? FileSize(work + row.archive) : 0) + kDiskSize / 4);
    ASSERT_TRUE(room.Mounted());
    if (given) ASSERT_TRUE(CopyFile(work + row.archive, archive, false));
    std::vector<std::string> job = row.job;
    for (std::string& argument : job)
      if (argument == "@") argument = archive;
    const ProcessResult result = Run(job);
    EXPECT_EQ(result.exit_code, 1) << row.label << result.standard_error;
    EXPECT_THAT(result.standard_error, HasSubstr("No space left on device")) << row.label;
    EXPECT_THAT(result.standard_error, HasSubstr(row.archive)) << row.label;
  }
}

// A self-extractor of another kind goes by way of a zip made for it: when the disk
// fills, neither that zip nor a part of the program stays.
TEST_F(FullDisk, ASelfExtractorThatDoesNotFitLeavesNoZipBehind) {
  const std::string work = sandbox_.Work();
  struct Row {
    std::string extension;
    std::string library;
    std::vector<std::string> peer;
  };
  const std::vector<Row> rows = {
      {"lzh", "unlha32.so", {"lha", "aq"}},
      {"tgz", "tar32.so", {"tar", "czf"}},
  };
  int tried = 0;
  for (const Row& row : rows) {
    const std::string archive = work + "s." + row.extension;
    std::vector<std::string> arguments(row.peer.begin() + 1, row.peer.end());
    arguments.insert(arguments.end(), {archive, "big.bin", "small.txt"});
    if (!Built(row.library) || !Built("zipdll.so") || !Peer(row.peer[0], arguments, work + "src"))
      continue;
    ++tried;
    for (const size_t spare : {kDiskSize / 4, FileSize(archive) + kDiskSize / 4}) {
      const std::string disk = work + "sfx-" + row.extension + std::to_string(spare) + "/";
      SmallDisk room(disk, FileSize(archive) + spare);
      ASSERT_TRUE(room.Mounted());
      const std::string source = disk + "s." + row.extension;
      ASSERT_TRUE(CopyFile(archive, source, false));
      const ProcessResult result = Run({"/s", source});
      EXPECT_EQ(result.exit_code, 1) << row.extension << result.standard_error;
      EXPECT_THAT(result.standard_error, HasSubstr("No space left on device")) << row.extension;
      EXPECT_EQ(TreeUnder(disk), std::set<std::string>{"s." + row.extension}) << row.extension;
    }
  }
  if (tried == 0) GTEST_SKIP() << "no peer or library here";
}

}  // namespace
}  // namespace quarno
