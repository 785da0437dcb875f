#include "platform/base/temp_folder.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/special_folders.hpp"
#include "platform/base/temp_beside.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(TempFolderTest, PrivateBaseIsOursAlone) {
  std::string base = PrivateTempBase();
  EXPECT_EQ(base, PrivateTempBase());  // made once
  EXPECT_EQ(base.rfind(TempFolder(), 0), 0u) << base;
  EXPECT_EQ(base.back(), '/');
  EXPECT_TRUE(DirectoryExists(base));
  EXPECT_EQ(ModeOf(base), 0700u);
}

TEST(TempFolderTest, NamesAreUniqueAndCreated) {
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    std::string folder = CreateUniqueTempFolder("QuarnoTemp");
    EXPECT_TRUE(DirectoryExists(folder));
    EXPECT_EQ(folder.rfind(PrivateTempBase() + "QuarnoTemp", 0), 0u) << folder;
    EXPECT_EQ(folder.back(), '/');
    names.insert(folder);
    std::string file = CreateTempFileName("tmp", folder);
    EXPECT_EQ(FileSize(file), 0);
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(file.rfind(folder + "tmp", 0), 0u) << file;
    names.insert(file);
  }
  EXPECT_EQ(names.size(), 40u);
  EXPECT_THROW(CreateUniqueTempFolder("a/b"), EInOutError);
  EXPECT_THROW(CreateTempFileName("x", PrivateTempBase() + "missing/"), EInOutError);
  RemovePrivateTempBase();
}

// $TMPDIR pointed at a new folder of the test's own while it lives: bases of
// other processes' runs come and go elsewhere (each new base sweeps its
// folder), and this process makes its base anew in it.
class OwnTmpdir {
 public:
  OwnTmpdir() {
    path_ = TempFolder() + "quarno-test-XXXXXX";
    if (::mkdtemp(path_.data()) == nullptr) ADD_FAILURE() << "no folder " << path_;
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_) saved_ = old;
    RemovePrivateTempBase();
    ::setenv("TMPDIR", path_.c_str(), 1);
  }
  ~OwnTmpdir() {
    RemovePrivateTempBase();
    if (had_) ::setenv("TMPDIR", saved_.c_str(), 1); else ::unsetenv("TMPDIR");
    fs::remove_all(path_);
  }
  OwnTmpdir(const OwnTmpdir&) = delete;
  OwnTmpdir& operator=(const OwnTmpdir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string saved_;
  bool had_ = false;
};

// A child process makes its base, does `work` in it and then exits without
// removing it (running the exit handlers, as a program's normal end does) or,
// when `killed`, is killed (none run). Returns the base's name.
std::string BaseOfAChild(const std::function<void(const std::string& base)>& work, bool killed) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    const std::string base = PrivateTempBase();
    work(base);
    (void)!::write(pipe_fds[1], base.data(), base.size());
    ::close(pipe_fds[1]);
    if (killed) ::pause();
    std::exit(0);
  }
  ::close(pipe_fds[1]);
  std::string base;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) base.append(buffer, n);
  ::close(pipe_fds[0]);
  if (killed) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!killed) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  return base;
}

// A child leaves folders in its base (and a file and a link when asked) and
// exits.
std::string BaseLeftByAChild(bool leave_a_file, const std::string& link_to = {}) {
  return BaseOfAChild(
      [&](const std::string& base) {
        const std::string work = CreateUniqueTempFolder("work");
        ::mkdir((base + "QuarnoTemp").c_str(), 0700);
        ::mkdir((base + "QuarnoTemp/123").c_str(), 0700);
        if (!link_to.empty()) (void)!::symlink(link_to.c_str(), (work + "link").c_str());
        if (leave_a_file) std::ofstream(work + "kept") << "x";
      },
      false);
}

TEST(TempFolderTest, ExitRemovesABaseOfEmptyFoldersButKeepsFiles) {
  const OwnTmpdir tmpdir;
  const std::string empty_base = BaseLeftByAChild(false);
  ASSERT_FALSE(empty_base.empty());
  EXPECT_FALSE(fs::exists(fs::symlink_status(empty_base)));

  // A link to an empty folder elsewhere is not followed: that folder stays.
  const std::string outside = CreateUniqueTempFolder("outside");
  ASSERT_TRUE(CreateDir(outside + "empty"));
  const std::string kept_base = BaseLeftByAChild(true, outside);
  ASSERT_FALSE(kept_base.empty());
  EXPECT_TRUE(fs::exists(kept_base));
  EXPECT_TRUE(DirectoryExists(outside + "empty"));
  bool found = false;
  for (const auto& entry : fs::recursive_directory_iterator(kept_base)) {
    found = found || entry.path().filename() == "kept";
  }
  EXPECT_TRUE(found);
  fs::remove_all(kept_base);
}

// A child makes its base, leaves a file in it (and keeps the base when asked)
// and is killed.
std::string BaseOfAKilledChild(bool kept) {
  return BaseOfAChild(
      [&](const std::string&) {
        std::ofstream(CreateUniqueTempFolder("work") + "partial") << "x";
        if (kept) KeepPrivateTempBase();
      },
      true);
}

// The bases killed runs left go when the next base is made; a base kept on
// purpose, a live run's, another host's and another kind of entry stay.
TEST(TempFolderTest, BasesOfKilledRunsGoWithTheNextBase) {
  const OwnTmpdir tmpdir;
  const std::string fresh = tmpdir.Path();
  const std::string kept = BaseOfAKilledChild(true);
  const std::string killed = BaseOfAKilledChild(false);
  ASSERT_FALSE(killed.empty());
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(fs::path(ExcludeTrailingPathDelimiter(killed)).filename().string().rfind(
                "quarno-" + RunMark().substr(0, RunMark().rfind('-') + 1), 0),
            0u)
      << killed;
  // The killed child's id, in names of other kinds.
  const std::string dead = fs::path(ExcludeTrailingPathDelimiter(killed)).filename().string();
  const std::string host = RunMark().substr(0, RunMark().rfind('-'));
  const std::string dead_pid = dead.substr(7 + host.size() + 1, dead.rfind('-') - 7 - host.size() - 1);
  const std::string stays[] = {
      fresh + "/quarno-" + host + "-" + std::to_string(::getppid()) + "-Ab12Cd",  // alive
      fresh + "/quarno-otherhost-" + dead_pid + "-Ab12Cd",
      fresh + "/quarno-" + host + "-" + dead_pid + "-file",  // a file, not a base
  };
  ASSERT_TRUE(CreateDir(stays[0]));
  ASSERT_TRUE(CreateDir(stays[1]));
  std::ofstream(stays[2]) << "x";

  const std::string base = PrivateTempBase();
  EXPECT_FALSE(fs::exists(fs::symlink_status(killed))) << killed;
  EXPECT_TRUE(fs::exists(kept)) << kept;
  for (const std::string& path : stays) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(DirectoryExists(base));
}

// A run that keeps its base keeps it only for what is in it: with nothing else
// there it still goes at the exit.
TEST(TempFolderTest, AKeptBaseStaysOnlyWithSomethingInIt) {
  const OwnTmpdir tmpdir;
  for (const bool with_file : {false, true}) {
    const std::string base = BaseOfAChild(
        [&](const std::string&) {
          const std::string work = CreateUniqueTempFolder("work");
          if (with_file) std::ofstream(work + "member.txt") << "x";
          KeepPrivateTempBase();
        },
        false);
    ASSERT_FALSE(base.empty());
    EXPECT_EQ(fs::exists(base), with_file) << base;
    EXPECT_EQ(fs::exists(base + ".quarno-kept"), with_file) << base;
  }
}

class RemoveTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = CreateUniqueTempFolder("base");
    outside_ = CreateUniqueTempFolder("outside");
    std::ofstream(outside_ + "precious") << "keep";
  }
  void TearDown() override {
    fs::remove_all(base_);
    fs::remove_all(outside_);
  }
  std::string base_, outside_;
};

TEST_F(RemoveTreeTest, RemovesEverythingInside) {
  std::string tree = base_ + "tree";
  fs::create_directories(tree + "/a/b/c");
  std::ofstream(tree + "/a/b/c/f") << "x";
  std::ofstream(tree + "/.hidden") << "x";
  std::ofstream(tree + "/new\nline \xFF") << "x";
  fs::create_directories(tree + "/ro/inner");
  std::ofstream(tree + "/ro/inner/f") << "x";
  fs::permissions(tree + "/ro", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_TRUE(RemoveFolderTree(tree + "/", base_));
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_TRUE(DirectoryExists(base_));
  EXPECT_TRUE(RemoveFolderTree(tree, base_));  // already gone: still gone
}

TEST_F(RemoveTreeTest, NeverFollowsLinksOut) {
  std::string tree = base_ + "tree";
  fs::create_directories(tree);
  fs::create_directory_symlink(outside_, tree + "/dir-link");
  fs::create_symlink(outside_ + "precious", tree + "/file-link");
  EXPECT_TRUE(RemoveFolderTree(tree, base_));
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_TRUE(FileExists(outside_ + "precious"));

  // A link on the way to the folder is not walked through either.
  fs::create_directory_symlink(outside_, base_ + "via");
  fs::create_directory(outside_ + "sub");
  EXPECT_FALSE(RemoveFolderTree(base_ + "via/sub", base_));
  EXPECT_TRUE(DirectoryExists(outside_ + "sub"));
}

TEST_F(RemoveTreeTest, RefusesAnythingNotStrictlyInsideTheBase) {
  fs::create_directory(base_ + "x");
  EXPECT_FALSE(RemoveFolderTree(base_, base_));
  EXPECT_FALSE(RemoveFolderTree(outside_, base_));
  EXPECT_FALSE(RemoveFolderTree(base_ + "x/../../" + fs::path(outside_).parent_path().filename().string(), base_));
  EXPECT_FALSE(RemoveFolderTree(base_ + "..", base_));
  EXPECT_FALSE(RemoveFolderTree("/", base_));
  EXPECT_FALSE(RemoveFolderTree("", base_));
  EXPECT_FALSE(RemoveFolderTree(base_ + "x", ""));
  // A sibling whose name merely starts like the base.
  std::string sibling = fs::path(base_).parent_path().string() + "-sibling";
  fs::create_directory(sibling);
  EXPECT_FALSE(RemoveFolderTree(sibling, base_));
  EXPECT_TRUE(DirectoryExists(sibling));
  fs::remove(sibling);
  EXPECT_TRUE(DirectoryExists(base_ + "x"));
  EXPECT_TRUE(FileExists(outside_ + "precious"));
}

TEST(TempFolderTest, BaseFollowsTmpdirAndIsRemovedWhole) {
  std::string fresh = TempFolder() + "quarno-test-XXXXXX";
  ASSERT_NE(::mkdtemp(fresh.data()), nullptr);
  const char* old = std::getenv("TMPDIR");
  std::string saved = old ? old : "";

  std::string old_base = PrivateTempBase();
  CreateUniqueTempFolder("leftover");
  ::setenv("TMPDIR", fresh.c_str(), 1);
  RemovePrivateTempBase();
  EXPECT_FALSE(fs::exists(old_base));  // with everything in it

  std::string base = PrivateTempBase();
  EXPECT_EQ(base.rfind(fresh + "/quarno-", 0), 0u) << base;
  CreateTempFileName("f");
  RemovePrivateTempBase();
  EXPECT_FALSE(fs::exists(base));
  EXPECT_TRUE(fs::is_empty(fresh));

  if (old) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
  fs::remove_all(fresh);
}

}  // namespace
}  // namespace quarno
