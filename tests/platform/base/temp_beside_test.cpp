#include "platform/base/temp_beside.hpp"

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
  EXPECT_EQ(SweepStaleTempsBeside(folder_ + "a.zip"), 3);
  EXPECT_FALSE(fs::is_symlink(folder_ + link));
  for (const Case& c : cases) EXPECT_EQ(FileExists(folder_ + c.name), !c.swept) << c.name;
}

}  // namespace
}  // namespace quarno
