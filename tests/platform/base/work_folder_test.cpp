#include "platform/base/work_folder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <string>

#include "platform/base/files.hpp"
#include "tests/support/scratch_folder.hpp"

namespace quarno {
namespace {

constexpr const char* kPrefix = ".quarno-arj-";

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Dates an entry (not what a link points to) an hour back.
void MakeOld(const std::string& path) {
  const timespec hour_ago{std::time(nullptr) - 3600, 0};
  const timespec times[2] = {hour_ago, hour_ago};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A folder as a killed run leaves it: partly filled, with a folder inside.
void MakeLeftFolder(const std::string& path) {
  ForceDirectories(path + "/files/sub");
  std::ofstream(path + "/files/sub/part.bin") << "half";
  MakeOld(path);
}

TEST(WorkFolderTest, OnlyOldUnlockedFoldersOfOurNameAreSwept) {
  testing::ScratchFolder target;
  const std::string outside = target / "outside";
  ForceDirectories(outside);
  std::ofstream(outside + "/keep.txt") << "keep";

  struct Row {
    std::string name;
    bool swept;
  };
  const std::vector<Row> rows = {
      {std::string(kPrefix) + "Ab12Cd", true},
      {std::string(kPrefix) + "Ab12C", false},     // not the random part's length
      {std::string(kPrefix) + "Ab12Cde", false},
      {std::string(kPrefix) + "Ab-2Cd", false},    // not a random part
      {".quarno-zip-Ab12Cd", false},               // another prefix
  };
  for (const Row& row : rows) MakeLeftFolder(target / row.name);
  // Our name on a link and on a file: neither is a work folder.
  const std::string link = target / (std::string(kPrefix) + "Link01");
  ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
  MakeOld(link);
  const std::string file = target / (std::string(kPrefix) + "File01");
  std::ofstream(file) << "a file";
  MakeOld(file);
  // Just made by a run that has not locked it yet.
  const std::string fresh = target / (std::string(kPrefix) + "Fresh1");
  ForceDirectories(fresh + "/files");

  EXPECT_EQ(SweepStaleWorkFolders(target.Path(), kPrefix), 1);
  for (const Row& row : rows) EXPECT_EQ(Exists(target / row.name), !row.swept) << row.name;
  EXPECT_TRUE(Exists(link));
  EXPECT_TRUE(Exists(outside + "/keep.txt"));
  EXPECT_TRUE(Exists(file));
  EXPECT_TRUE(Exists(fresh + "/files"));
}

TEST(WorkFolderTest, AFolderInUseIsKeptAndGoesWhenItsRunEnds) {
  testing::ScratchFolder target;
  std::string path;
  {
    LockedWorkFolder work(kPrefix, target.Path());
    path = work.Path();
    ASSERT_EQ(path.rfind(target / kPrefix, 0), 0u) << path;
    MakeLeftFolder(path.substr(0, path.size() - 1));
    EXPECT_EQ(SweepStaleWorkFolders(target.Path(), kPrefix), 0);
    EXPECT_TRUE(Exists(path + "files/sub/part.bin"));
  }
  EXPECT_FALSE(Exists(path));
}

}  // namespace
}  // namespace quarno
