// The engine's temp folders, folder deletion and file finding.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "engine/ark_dir.hpp"
#include "platform/base/files.hpp"
#include "platform/base/temp_folder.hpp"
#include "tests/engine/fake_archive.hpp"

namespace quarno {
namespace {

using testing::ScratchFolder;
using testing::WriteFile;

TEST(TempFolders, PrivateUniqueAndRemovedWithTheEngine) {
  std::string first;
  std::string second;
  {
    TArkDir engine;
    EXPECT_EQ(engine.TempFolder, TArkDir::GetTempFolder());
    EXPECT_EQ(engine.TempFolder.rfind(PrivateTempBase(), 0), 0u);
    first = engine.NewTempFolder();
    second = engine.NewTempFolder();  // same tick: still a new folder
    EXPECT_NE(first, second);
    EXPECT_TRUE(DirectoryExists(first));
    EXPECT_TRUE(DirectoryExists(second));
    EXPECT_EQ(first.back(), '/');
    WriteFile(first + "file", "x");

    struct stat info;
    ASSERT_EQ(stat(PrivateTempBase().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  EXPECT_FALSE(DirectoryExists(first));
  EXPECT_FALSE(DirectoryExists(second));
}

TEST(TempFolders, DeleteFolderOnlyInsideTheTempBase) {
  TArkDir engine;
  ScratchFolder outside;
  WriteFile(outside / "keep", "x");
  EXPECT_FALSE(engine.DeleteFolder(outside.Path()));
  EXPECT_TRUE(FileExists(outside / "keep"));
  EXPECT_FALSE(engine.DeleteFolder("/"));
  EXPECT_FALSE(engine.DeleteFolder(TArkDir::GetTempFolder()));  // the base itself stays
  EXPECT_FALSE(engine.DeleteFolder(TArkDir::GetTempFolder() + "../../etc"));

  const std::string mine = engine.NewTempFolder();
  ForceDirectories(mine + "sub");
  WriteFile(mine + "sub/f", "x");
  EXPECT_TRUE(engine.DeleteFolder(mine));
  EXPECT_FALSE(DirectoryExists(mine));
}

TEST(FindFiles, RecursesWithoutFollowingLinkedFolders) {
  ScratchFolder folder;
  ForceDirectories(folder / "a/b");
  ForceDirectories(folder / ".hidden");
  WriteFile(folder / "1.txt", "");
  WriteFile(folder / "2.doc", "");
  WriteFile(folder / ".h.txt", "");
  WriteFile(folder / "a/3.txt", "");
  WriteFile(folder / "a/b/4.txt", "");
  WriteFile(folder / ".hidden/5.txt", "");
  // A link back up the tree would make the walk endless.
  ASSERT_EQ(symlink(folder.Path().c_str(), (folder / "a/loop").c_str()), 0);

  TArkDir engine;
  auto flat = engine.FindFiles(folder / "*.txt", false);
  std::vector<std::string> names;
  for (int i = 0; i < flat->Count(); ++i) names.push_back((*flat)[i]);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{folder / ".h.txt", folder / "1.txt"}));

  auto deep = engine.FindFiles(folder / "*.txt", true);
  names.clear();
  for (int i = 0; i < deep->Count(); ++i) names.push_back((*deep)[i]);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{folder / ".h.txt", folder / ".hidden/5.txt",
                                             folder / "1.txt", folder / "a/3.txt",
                                             folder / "a/b/4.txt"}));

  // Without "*" in the mask only the folder itself is searched.
  auto exact = engine.FindFiles(folder / "1.txt", true);
  EXPECT_EQ(exact->Count(), 1);
}

// Masks that take every name read each folder once for its files and subfolders;
// what they find must be what a narrower mask's two readings find, in the same order.
TEST(FindFiles, TakeAllMasksFindEveryFileOnceInOrder) {
  ScratchFolder folder;
  ForceDirectories(folder / "a/b");
  ForceDirectories(folder / ".hidden");
  WriteFile(folder / "1.txt", "");
  WriteFile(folder / "noext", "");
  WriteFile(folder / "a/3.txt", "");
  WriteFile(folder / "a/b/4", "");
  WriteFile(folder / ".hidden/5.txt", "");
  ASSERT_EQ(symlink(folder.Path().c_str(), (folder / "a/loop").c_str()), 0);
  ASSERT_EQ(symlink((folder / "1.txt").c_str(), (folder / "a/link.txt").c_str()), 0);

  const std::vector<std::string> expected{
      folder / "1.txt", folder / "noext", folder / ".hidden/5.txt",
      folder / "a/3.txt", folder / "a/link.txt", folder / "a/b/4"};
  TArkDir engine;
  for (const char* mask : {"*", "*.*"}) {
    auto found = engine.FindFiles(folder / mask, true);
    std::vector<std::string> names;
    for (int i = 0; i < found->Count(); ++i) names.push_back((*found)[i]);
    EXPECT_EQ(names, expected) << mask;
  }
}

// The archive being added to is left out by what it is, not by its name: reached
// through a link it is still itself. Before it exists nothing is left out.
TEST(FindFiles, LeavesOutTheArchiveBeingWritten) {
  ScratchFolder folder;
  WriteFile(folder / "1.txt", "");
  ASSERT_EQ(symlink("out.zip", (folder / "alias.zip").c_str()), 0);
  TArkDir engine;
  engine.RangeStart = engine.AddArchive(folder / "out.zip");
  auto before = engine.FindFiles(folder / "*", true);
  EXPECT_EQ(before->Count(), 1);  // the dangling link is no plain file

  WriteFile(folder / "out.zip", "PK");
  ASSERT_EQ(link((folder / "out.zip").c_str(), (folder / "hard.zip").c_str()), 0);
  auto after = engine.FindFiles(folder / "*", true);
  std::vector<std::string> names;
  for (int i = 0; i < after->Count(); ++i) names.push_back((*after)[i]);
  EXPECT_EQ(names, (std::vector<std::string>{folder / "1.txt"}));
}

TEST(FindFiles, UnreadableFolderGivesAMessage) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  ScratchFolder folder;
  ForceDirectories(folder / "closed");
  WriteFile(folder / "closed/x.txt", "");
  chmod((folder / "closed").c_str(), 0);
  TArkDir engine;
  std::vector<std::string> messages;
  engine.OnCMessage = [&](TObject*, int, const std::string& m) { messages.push_back(m); };
  auto found = engine.FindFiles(folder / "closed/*.txt", false);
  chmod((folder / "closed").c_str(), 0700);
  EXPECT_EQ(found->Count(), 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Cannot read folder"), std::string::npos);
}

}  // namespace
}  // namespace quarno
