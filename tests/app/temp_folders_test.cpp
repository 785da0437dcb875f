/*
 * Checks the life of the temporary folders and files a run makes: fresh names, removal when the
 * owning TRunTempFolders goes out of scope, and the limits on what may be deleted. The tests work
 * on the real file system, so files placed outside the private base as bait are removed again by
 * hand at the end.
 */
#include "app/temp_folders.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/temp_folder.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;

TEST(RunTempFolders, EachFolderIsNewAndInsideTheTempRoot) {
  TRunTempFolders temps;
  std::set<std::string> seen;
  // Many in a row fall within one tick: the name must still be fresh each time.
  for (int i = 0; i < 50; ++i) {
    const std::string folder = temps.NewRunTempFolder();
    // rfind with position 0 can match only at the start, so a result of 0 means the folder's path
    // begins with the temp root.
    EXPECT_EQ(folder.rfind(GetTempRoot(), 0), 0u) << folder;
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(seen.insert(folder).second) << "handed out twice: " << folder;
  }
}

TEST(RunTempFolders, TwoRunsNeverShareAFolder) {
  TRunTempFolders first, second;
  for (int i = 0; i < 20; ++i) {
    EXPECT_NE(first.NewRunTempFolder(), second.NewRunTempFolder());
  }
}

TEST(RunTempFolders, CleanUpRemovesFoldersWithContentAndFiles) {
  std::string folder, file;
  {
    TRunTempFolders temps;
    folder = temps.NewRunTempFolder();
    fs::create_directories(folder + "sub/deeper");
    std::ofstream(folder + "sub/deeper/a.txt") << "x";
    file = CreateTempFileName("view");
    temps.AddTempFile(file);
    // Nothing here writes this file, so its existence is checked first; otherwise the check after
    // the block could pass without any clean-up.
    ASSERT_TRUE(fs::exists(file));
  }  // the destructor cleans up, as the window does when it closes
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(file));
}

TEST(RunTempFolders, CleanUpNeverDeletesARecordedFileOutsideTheBase) {
  const fs::path outside = fs::temp_directory_path() / "quarno-keep-me.txt";
  std::ofstream(outside) << "keep";
  {
    TRunTempFolders temps;
    temps.AddTempFile(outside.string());
  }
  EXPECT_TRUE(fs::exists(outside));
  fs::remove(outside);
}

TEST(DeleteFolderTree, RefusesShortPathsTheRootAndAnythingOutsideTheBase) {
  // PrivateTempBase() followed by "../" begins with the base's own text yet names its parent, so a
  // plain prefix comparison would not be enough to refuse it.
  const fs::path outside = fs::temp_directory_path() / "quarno-outside-base";
  fs::create_directories(outside / "inner");
  for (const std::string& path : std::vector<std::string>{"", "/", "C:\\", "/a", "//", "/tmp", "/tmp/",
                                 outside.string(), outside.string() + "/inner",
                                 PrivateTempBase(), PrivateTempBase() + "../"}) {
    EXPECT_FALSE(DeleteFolderTree(path)) << path;
  }
  EXPECT_TRUE(fs::exists(outside / "inner"));
  fs::remove_all(outside);
}

TEST(DeleteFolderTree, DeletesAFolderInsideTheBase) {
  TRunTempFolders temps;
  const std::string folder = temps.NewRunTempFolder();
  std::ofstream(folder + "f.bin") << "data";
  EXPECT_TRUE(DeleteFolderTree(folder));
  EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace quarno
