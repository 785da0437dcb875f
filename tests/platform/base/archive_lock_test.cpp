#include "platform/base/archive_lock.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/files.hpp"
#include "tests/support/scratch_folder.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using Outcome = TArchiveLock::Outcome;

class ArchiveLockTest : public ::testing::Test {
 protected:
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename());
    return names;
  }
  const testing::ScratchFolder scratch_{"archivelock"};
  const std::string folder_ = scratch_.Path();
  const std::string archive_ = folder_ + "a.zip";
};

// The archive need not exist; a second hold in the same thread is the same
// lock, and the last release leaves the folder as it was.
TEST_F(ArchiveLockTest, HeldWithoutTheArchiveAndGoneAfterTheLastRelease) {
  TArchiveLock outer;
  ASSERT_EQ(outer.Acquire(archive_, std::chrono::milliseconds(0)), Outcome::kHeld);
  EXPECT_TRUE(FileExists(ArchiveLockName(archive_)));
  EXPECT_EQ(fs::path(ArchiveLockName(archive_)).filename(), "a.zip.quarno-lock");
  {
    TArchiveLock inner;
    EXPECT_EQ(inner.Acquire(archive_, std::chrono::milliseconds(0)), Outcome::kHeld);
  }
  EXPECT_TRUE(FileExists(ArchiveLockName(archive_)));
  outer.Release();
  EXPECT_TRUE(Entries().empty());
}

// Another process holds the lock: a look without waiting finds it busy, the
// caller may give up, and a waiter gets it once the holder lets go.
TEST_F(ArchiveLockTest, AnotherProcessMakesItWait) {
  int held[2];
  int release[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    TArchiveLock lock;
    const char ok = lock.Acquire(archive_, std::chrono::milliseconds(0)) == Outcome::kHeld ? 'y' : 'n';
    if (::write(held[1], &ok, 1) != 1) ::_exit(2);
    char go;
    if (::read(release[0], &go, 1) != 1) ::_exit(2);
    lock.Release();
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(held[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');

  TArchiveLock lock;
  EXPECT_EQ(lock.Acquire(archive_, std::chrono::milliseconds(0)), Outcome::kBusy);
  EXPECT_EQ(lock.Acquire(archive_, std::chrono::seconds(30), [] { return false; }),
            Outcome::kStopped);
  int looks = 0;
  const Outcome outcome = lock.Acquire(archive_, std::chrono::seconds(30), [&] {
    if (++looks == 1) {
      EXPECT_EQ(::write(release[1], "x", 1), 1);
    }
    return true;
  });
  EXPECT_EQ(outcome, Outcome::kHeld);
  EXPECT_GE(looks, 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  // The holder removed its file as it let go; ours is a new one, there now.
  EXPECT_TRUE(FileExists(ArchiveLockName(archive_)));
  lock.Release();
  EXPECT_TRUE(Entries().empty());
  for (int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);
}

// A lock file a killed run left blocks nobody and goes with the next holder.
TEST_F(ArchiveLockTest, ALeftLockFileNeverBlocks) {
  std::ofstream(ArchiveLockName(archive_)).put('\n');
  TArchiveLock lock;
  EXPECT_EQ(lock.Acquire(archive_, std::chrono::milliseconds(0)), Outcome::kHeld);
  lock.Release();
  EXPECT_FALSE(FileExists(ArchiveLockName(archive_)));
}

// Where no lock file of ours can be, nothing is held and nothing waits: a
// missing folder, and names taken by something that is no lock file of ours,
// which are left as they are.
TEST_F(ArchiveLockTest, NoLockWhereNoLockFileCanBe) {
  ASSERT_EQ(::mkfifo(ArchiveLockName(folder_ + "pipe.zip").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((folder_ + "elsewhere").c_str(), ArchiveLockName(folder_ + "link.zip").c_str()), 0);
  ForceDirectories(ArchiveLockName(folder_ + "folder.zip"));
  for (const std::string& archive : {folder_ + "missing/a.zip", folder_ + "pipe.zip",
                                    folder_ + "link.zip", folder_ + "folder.zip"}) {
    TArchiveLock lock;
    EXPECT_EQ(lock.Acquire(archive, std::chrono::seconds(30)), Outcome::kUnlockable) << archive;
    EXPECT_FALSE(lock.Held());
  }
  EXPECT_FALSE(fs::exists(folder_ + "elsewhere"));
  EXPECT_EQ(fs::status(ArchiveLockName(folder_ + "pipe.zip")).type(), fs::file_type::fifo);
}

}  // namespace
}  // namespace quarno
