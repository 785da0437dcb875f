#include "platform/base/temp_beside.hpp"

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
#include "platform/base/paths.hpp"
#include "tests/support/scratch_folder.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;

std::string Host() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  std::string host = name;
  for (char& c : host) {
    if (c == '/' || c == '-') c = '_';
  }
  return host;
}

// A process id that no process has now: a child that has ended and been reaped.
pid_t DeadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A child that has ended but is not reaped yet, as a run killed a moment ago
// is; reaped when the test is done.
class Zombie {
 public:
  Zombie() : pid_(::fork()) {
    if (pid_ == 0) ::_exit(0);
    // Ended once it can be waited for; not waited for yet.
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
  }
  ~Zombie() { ::waitpid(pid_, nullptr, 0); }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

class TempBesideTest : public ::testing::Test {
 protected:
  void Touch(const std::string& name) { std::ofstream(folder_ + name) << "partial"; }
  const testing::ScratchFolder scratch_{"beside"};
  const std::string folder_ = scratch_.Path();
};

TEST_F(TempBesideTest, TheNameIsVisibleOursAndPrivate) {
  std::string path;
  const int fd = CreateTempBeside(folder_ + "a.zip", path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const std::string name = fs::path(path).filename();
  EXPECT_EQ(name.rfind("a.zip.quarno-" + Host() + "-" + std::to_string(::getpid()) + "-", 0), 0u)
      << name;
  EXPECT_EQ(fs::path(path).extension(), ".tmp");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Ours and alive: never swept.
  EXPECT_EQ(SweepStaleTempsBeside(folder_ + "a.zip"), 0);
  EXPECT_TRUE(FileExists(path));
}

// Only files of dead runs on this host, made for this target, go.
TEST_F(TempBesideTest, SweepRemovesOnlyLeftoversOfDeadRuns) {
  const std::string host = Host();
  const std::string dead = std::to_string(DeadPid());
  const std::string alive = std::to_string(::getppid());
  struct Case {
    std::string name;
    bool swept;
  };
  const Case cases[] = {
      {"a.zip.quarno-" + host + "-" + dead + "-0123abcd.tmp", true},
      {"a.zip.quarno-" + host + "-" + dead + "-0123abcd.tmp.Ab12Cd", true},  // a library's own
      {"a.zip.quarno-" + host + "-" + alive + "-0123abcd.tmp", false},
      {"a.zip.quarno-otherhost-" + dead + "-0123abcd.tmp", false},
      {"b.zip.quarno-" + host + "-" + dead + "-0123abcd.tmp", false},
      {"a.zip.quarno-" + host + "-" + dead + "-0123abcd.keep", false},
      {"a.zip.quarno-" + host + "-x" + dead + "-0123abcd.tmp", false},
      {"a.zip", false},
  };
  for (const Case& c : cases) Touch(c.name);
  // A link of a dead run to the archive goes too, the archive stays.
  const std::string link = "a.zip.quarno-" + host + "-" + dead + "-4567cdef.tmp";
  ASSERT_EQ(::symlink("a.zip", (folder_ + link).c_str()), 0);
  // A run killed a moment ago that is not reaped yet has ended all the same.
  const Zombie killed;
  const std::string unreaped = "a.zip.quarno-" + host + "-" + std::to_string(killed.pid()) + "-0123abcd.tmp";
  Touch(unreaped);
  EXPECT_EQ(SweepStaleTempsBeside(folder_ + "a.zip"), 4);
  EXPECT_FALSE(FileExists(folder_ + unreaped));
  EXPECT_FALSE(fs::is_symlink(folder_ + link));
  for (const Case& c : cases) EXPECT_EQ(FileExists(folder_ + c.name), !c.swept) << c.name;
}

// A folder swept whatever the targets: every file of ours that a dead run of
// this host left goes (an extraction does not know which names a killed run
// had in hand); what live runs, other hosts or anyone else made stays.
TEST_F(TempBesideTest, AFolderSweepTakesEveryLeftoverOfDeadRunsOnly) {
  const std::string host = Host();
  const std::string dead = std::to_string(DeadPid());
  const std::string alive = std::to_string(::getppid());
  struct Case {
    std::string name;
    bool swept;
  };
  const Case cases[] = {
      {"big.bin.quarno-" + host + "-" + dead + "-0123abcd.tmp", true},
      {"note.txt.quarno-" + host + "-" + dead + "-89abcdef.tmp", true},
      {"a.zip.quarno-" + host + "-" + dead + "-0123abcd.tmp.Ab12Cd", true},
      {"big.bin.quarno-" + host + "-" + alive + "-0123abcd.tmp", false},
      {"big.bin.quarno-otherhost-" + dead + "-0123abcd.tmp", false},
      {".quarno-" + host + "-" + dead + "-0123abcd.tmp", false},  // no target's name
      {"a.zip.quarno-lock", false},
      {"big.bin", false},
      {"plain.tmp", false},
  };
  for (const Case& c : cases) Touch(c.name);
  ASSERT_TRUE(ForceDirectories(folder_ + "d.quarno-" + host + "-" + dead + "-0123abcd.tmp"));
  EXPECT_EQ(SweepStaleTempsIn(ExcludeTrailingPathDelimiter(folder_)), 3);
  for (const Case& c : cases) EXPECT_EQ(FileExists(folder_ + c.name), !c.swept) << c.name;
  // Folders are never ours to sweep here.
  EXPECT_TRUE(DirectoryExists(folder_ + "d.quarno-" + host + "-" + dead + "-0123abcd.tmp"));
}

// A target whose name takes nearly all of a name's 255 bytes: the copy's name
// keeps within them (the start of the name, cut between characters, and a mark
// of the whole), and a copy of that shape that a dead run left is swept.
TEST_F(TempBesideTest, ALongTargetNameGetsACopyThatFitsAndIsSwept) {
  std::string accented;
  for (int i = 0; i < 123; ++i) accented += "\xc3\xa9";  // é, two bytes each
  for (const std::string& name : {std::string(246, 'n') + ".zip", accented + ".zip"}) {
    SCOPED_TRACE(name.size());
    const std::string target = folder_ + name;
    std::string path;
    const int fd = CreateTempBeside(target, path);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ::close(fd);
    const std::string copy = fs::path(path).filename();
    EXPECT_LE(copy.size(), 255u);
    const size_t mark = copy.find(".quarno-" + Host() + "-" + std::to_string(::getpid()) + "-");
    ASSERT_NE(mark, std::string::npos) << copy;
    const std::string start = copy.substr(0, mark);
    ASSERT_EQ(start.size() > 9 ? start[start.size() - 9] : ' ', '~') << copy;
    EXPECT_EQ(name.rfind(start.substr(0, start.size() - 9), 0), 0u) << copy;
    EXPECT_EQ((start.size() - 9) % (name[0] == 'n' ? 1 : 2), 0u) << "cut inside a character";

    // The same copy as a dead run would have left it.
    const std::string ours = "-" + std::to_string(::getpid()) + "-";
    std::string stale = copy;
    stale.replace(stale.find(ours, mark), ours.size(), "-" + std::to_string(DeadPid()) + "-");
    Touch(stale);
    EXPECT_EQ(SweepStaleTempsBeside(target), 1);
    EXPECT_FALSE(FileExists(folder_ + stale));
    EXPECT_TRUE(FileExists(path));
    fs::remove(path);
  }
}

// A target reached through a link: the copy is made beside the file the link
// names (it takes that file's place), and the sweep looks there.
TEST_F(TempBesideTest, ATargetBehindALinkGetsItsCopyBesideItsFile) {
  fs::create_directories(folder_ + "real");
  fs::create_directories(folder_ + "links");
  ASSERT_EQ(::symlink("../real/a.zip", (folder_ + "links/l.zip").c_str()), 0);
  std::string path;
  const int fd = CreateTempBeside(folder_ + "links/l.zip", path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_TRUE(fs::equivalent(fs::path(path).parent_path(), folder_ + "real")) << path;
  EXPECT_EQ(fs::path(path).filename().string().rfind("a.zip.quarno-", 0), 0u) << path;
  const std::string stale = "real/a.zip.quarno-" + Host() + "-" + std::to_string(DeadPid()) + "-0123abcd.tmp";
  Touch(stale);
  EXPECT_EQ(SweepStaleTempsBeside(folder_ + "links/l.zip"), 1);
  EXPECT_FALSE(FileExists(folder_ + stale));
}

}  // namespace
}  // namespace quarno
