/*
 * Checks whole-file replacement, tolerant reading, nested folder creation and locking between
 * processes against a real directory. Each test works in its own scratch folder, builds names
 * there through Path and reads results back through Contents, while EntryCount would reveal a
 * temporary file left behind. One test combines the pieces: two processes rewrite one counter, and
 * the lock keeps their read and write steps from interleaving.
 */
#include "platform/base/atomic_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/base/exceptions.hpp"
#include "tests/support/scratch_folder.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Contents(const std::string& path) const {
    std::string text;
    EXPECT_TRUE(ReadFileIfExists(path, text)) << path;
    return text;
  }
  // Looks at the top level only, so a nested tree counts as one entry.
  int EntryCount() const {
    return static_cast<int>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  testing::ScratchFolder scratch_{"atomic-"};
  // Built from scratch_, so it must stay declared after it: members are initialised in declaration
  // order.
  std::string dir_ = scratch_.Bare();
};

TEST_F(AtomicFileTest, WritesNewFileAndReplacesOldOneLeavingNoTempFile) {
  const std::string file = Path("settings.ini");
  WriteFileAtomically(file, "first\n");
  EXPECT_EQ(Contents(file), "first\n");
  // The length is explicit because of the NUL: without it the string would end after 7 of its 13
  // bytes.
  WriteFileAtomically(file, std::string("bytes \xff\x00 kept", 13));
  EXPECT_EQ(Contents(file), std::string("bytes \xff\x00 kept", 13));
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(AtomicFileTest, KeepsModeOfReplacedFileAndGivesNewFileTheRequestedMode) {
  const std::string kept = Path("kept");
  WriteFileAtomically(kept, "a");
  ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
  WriteFileAtomically(kept, "b");
  struct stat st {};
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  const std::string fresh = Path("fresh");
  WriteFileAtomically(fresh, "c", 0600);
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AtomicFileTest, WritesThroughSymbolicLinkAndKeepsTheLink) {
  const std::string target = Path("real.ini");
  const std::string link = Path("link.ini");
  WriteFileAtomically(target, "old");
  // The link text is relative and resolves against the link's own folder, not the current
  // directory.
  ASSERT_EQ(symlink("real.ini", link.c_str()), 0);
  WriteFileAtomically(link, "new");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Contents(target), "new");
}

TEST_F(AtomicFileTest, FailedWriteRaisesAndLeavesNothingBehind) {
  EXPECT_THROW(WriteFileAtomically(Path("missing/folder/x.ini"), "data"), EFCreateError);
  EXPECT_EQ(EntryCount(), 0);
}

TEST_F(AtomicFileTest, ReadReportsMissingFileAndRaisesForFolder) {
  // Filled beforehand so that the empty check proves a miss clears the output.
  std::string text = "stale";
  EXPECT_FALSE(ReadFileIfExists(Path("none"), text));
  EXPECT_TRUE(text.empty());
  EXPECT_THROW(ReadFileIfExists(dir_, text), EFOpenError);
}

TEST_F(AtomicFileTest, ForceFoldersMakesNestedFoldersAndRefusesFileInTheWay) {
  ForceFolders(Path("a/b/c"), 0700);
  EXPECT_TRUE(fs::is_directory(Path("a/b/c")));
  ForceFolders(Path("a/b/c"));  // already there
  WriteFileAtomically(Path("plain"), "x");
  EXPECT_THROW(ForceFolders(Path("plain/sub")), EFCreateError);
}

// Two processes each add 1 to a counter many times, every time reading and
// rewriting the file under the lock: without mutual exclusion increments are lost.
TEST_F(AtomicFileTest, LockSerialisesReadModifyWriteAcrossProcesses) {
  const std::string counter = Path("counter");
  const std::string lock_file = Path("counter.lock");
  WriteFileAtomically(counter, "0");
  constexpr int kRounds = 200;
  auto work = [&] {
    for (int i = 0; i < kRounds; ++i) {
      // Declared first, so it is released last, after the write. Otherwise both processes could
      // read 7 and both write 8, losing one increment.
      FileLock lock(lock_file);
      std::string text;
      ReadFileIfExists(counter, text);
      WriteFileAtomically(counter, std::to_string(std::stoi(text) + 1));
    }
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      work();
    } catch (...) {
      // The child must not unwind into its copy of the test runner, and _exit also skips the
      // destructor of the scratch folder the parent still uses. The exit status carries the
      // failure to the parent.
      _exit(1);
    }
    _exit(0);
  }
  work();
  int status = 0;
  // The total is final only once the child has ended: 2 * 200 rounds give 400.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Contents(counter), std::to_string(2 * kRounds));
}

TEST_F(AtomicFileTest, LockOnFolderAndErrorForUnopenablePath) {
  { FileLock folder_lock(dir_); }
  EXPECT_THROW(FileLock(Path("missing/x.lock")), EFOpenError);
}

}  // namespace
}  // namespace quarno
