#include "platform/base/archive_lock.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// Where no lock file can be made (a missing folder) nothing is held and
// nothing waits: no archive can be written there either.
TEST_F(ArchiveLockTest, NoLockWhereNoFileCanBeMade) {
  TArchiveLock lock;
  EXPECT_EQ(lock.Acquire(folder_ + "missing/a.zip", std::chrono::seconds(30)), Outcome::kUnlockable);
  EXPECT_FALSE(lock.Held());
}

// Something that is no lock file of ours at the lock's name is refused at once,
// saying what it is, and left as it is: a link is never followed (its target is
// neither made nor emptied) and a pipe never waited on.
TEST_F(ArchiveLockTest, ANamePlantedByAnotherIsRefused) {
  const std::string elsewhere = folder_ + "elsewhere";
  const std::string victim = folder_ + "victim.txt";
  std::ofstream(victim) << "not to be emptied";
  ASSERT_EQ(::mkfifo(ArchiveLockName(folder_ + "pipe.zip").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(elsewhere.c_str(), ArchiveLockName(folder_ + "dangling.zip").c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), ArchiveLockName(folder_ + "link.zip").c_str()), 0);
  ForceDirectories(ArchiveLockName(folder_ + "folder.zip"));
  const struct {
    std::string archive;
    std::string refusal;
  } rows[] = {
      {folder_ + "pipe.zip", "is a pipe"},
      {folder_ + "dangling.zip", "is a symbolic link"},
      {folder_ + "link.zip", "is a symbolic link"},
      {folder_ + "folder.zip", "is a folder"},
  };
  for (const auto& row : rows) {
    TArchiveLock lock;
    EXPECT_EQ(lock.Acquire(row.archive, std::chrono::seconds(30)), Outcome::kRefused) << row.archive;
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(lock.Refusal().rfind(row.refusal, 0), 0u) << lock.Refusal();
  }
  EXPECT_FALSE(fs::exists(elsewhere));
  EXPECT_EQ(fs::file_size(victim), std::string("not to be emptied").size());
  EXPECT_EQ(fs::status(ArchiveLockName(folder_ + "pipe.zip")).type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_directory(ArchiveLockName(folder_ + "folder.zip")));
}

// A lock file another user keeps to himself (mode 0600) in a folder all may
// write: our run may not open it and is refused, never let through unlocked.
// As root the look is made by "nobody" in a child, in a sticky folder as /tmp.
TEST_F(ArchiveLockTest, AnotherUsersPrivateLockFileIsRefused) {
  const bool root = ::geteuid() == 0;
  char shared[] = "/tmp/quarno-lock-XXXXXX";
  ASSERT_NE(::mkdtemp(shared), nullptr);
  ASSERT_EQ(::chmod(shared, 01777), 0);
  const std::string archive = std::string(shared) + "/a.zip";
  std::ofstream(ArchiveLockName(archive)).put('\n');
  // As another user the owner's bits do not count; as ourselves none may.
  ASSERT_EQ(::chmod(ArchiveLockName(archive).c_str(), root ? 0600 : 0), 0);
  int answer[2];
  ASSERT_EQ(::pipe(answer), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    TArchiveLock lock;
    const Outcome outcome = lock.Acquire(archive, std::chrono::seconds(30));
    const std::string said = (outcome == Outcome::kRefused ? "refused " : "other ") + lock.Refusal();
    if (::write(answer[1], said.data(), said.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(answer[1]);
  std::string said;
  char block[256];
  for (ssize_t got; (got = ::read(answer[0], block, sizeof block)) > 0;) said.append(block, size_t(got));
  ::close(answer[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(said, std::string("refused cannot be opened: ") + std::strerror(EACCES));
  EXPECT_TRUE(fs::exists(ArchiveLockName(archive)));
  fs::remove_all(shared);
}

// Every name of one file shares one lock: through a link from another folder,
// a chain of links, or a link to an archive not made yet.
TEST_F(ArchiveLockTest, AnArchiveBehindLinksIsLockedAsItsFile) {
  ForceDirectories(folder_ + "real");
  ForceDirectories(folder_ + "links");
  std::ofstream(folder_ + "real/a.zip") << "PK";
  ASSERT_EQ(::symlink("../real/a.zip", (folder_ + "links/l.zip").c_str()), 0);
  ASSERT_EQ(::symlink("l.zip", (folder_ + "links/chain.zip").c_str()), 0);
  ASSERT_EQ(::symlink("../real/new.zip", (folder_ + "links/new.zip").c_str()), 0);
  // The same file, whatever the spelling of the folders on the way.
  auto same = [](const std::string& a, const std::string& b) {
    return fs::weakly_canonical(a) == fs::weakly_canonical(b);
  };
  const std::string lock_name = ArchiveLockName(folder_ + "real/a.zip");
  EXPECT_EQ(lock_name, folder_ + "real/a.zip.quarno-lock");
  EXPECT_TRUE(same(ArchiveLockName(folder_ + "links/l.zip"), lock_name));
  EXPECT_TRUE(same(ArchiveLockName(folder_ + "links/chain.zip"), lock_name));
  EXPECT_TRUE(same(ArchiveLockName(folder_ + "links/new.zip"), folder_ + "real/new.zip.quarno-lock"));

  // Held through the name, it is busy through the link, for another process.
  TArchiveLock lock;
  ASSERT_EQ(lock.Acquire(folder_ + "real/a.zip", std::chrono::milliseconds(0)), Outcome::kHeld);
  const pid_t child = ::fork();
  if (child == 0) {
    TArchiveLock other;
    ::_exit(other.Acquire(folder_ + "links/chain.zip", std::chrono::milliseconds(0)) == Outcome::kBusy ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  lock.Release();
  EXPECT_TRUE(fs::is_symlink(folder_ + "links/l.zip"));
}

// An archive whose name takes (nearly) all the bytes a name may have still has
// a lock: its name fits, is the same for every run, and differs for two long
// names that start alike.
TEST_F(ArchiveLockTest, ALongArchiveNameHasALockThatFits) {
  const std::string stem(246, 'n');
  const std::string first = folder_ + stem + "1.zip";
  const std::string second = folder_ + stem + "2.zip";
  ASSERT_EQ(fs::path(first).filename().string().size(), 251u);
  const std::string name = fs::path(ArchiveLockName(first)).filename();
  EXPECT_LE(name.size(), 255u);
  EXPECT_EQ(name.substr(name.size() - 12), ".quarno-lock");
  EXPECT_EQ(name.rfind(stem.substr(0, 200), 0), 0u);
  EXPECT_EQ(ArchiveLockName(first), ArchiveLockName(first));
  EXPECT_NE(ArchiveLockName(first), ArchiveLockName(second));
  TArchiveLock lock;
  ASSERT_EQ(lock.Acquire(first, std::chrono::milliseconds(0)), Outcome::kHeld);
  EXPECT_TRUE(FileExists(ArchiveLockName(first)));
  lock.Release();
  EXPECT_TRUE(Entries().empty());
}

}  // namespace
}  // namespace quarno
