/*
 * Runs file searches against real files in a scratch folder and checks the names, record fields
 * and error codes that come back. The fixture fills the folder before each test, and its Find
 * helper runs one whole search: FindFirst, FindNext until the code is not 0, then FindClose. Other
 * tests make these calls by hand on one record, where 0 means a match was stored, ENOENT that
 * nothing more was found, and another errno value that the folder could not be searched.
 */
#include "platform/base/file_find.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/base/files.hpp"
#include "tests/support/scratch_folder.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;

class FileFindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.txt", "B.TXT", "readme", ".hidden", "c.doc", "[x].txt"})
      std::ofstream(dir_ + name) << name;
    fs::create_directory(dir_ + "sub");
    fs::create_directory(dir_ + ".git");
  }

  std::vector<std::string> Find(const std::string& mask, int attr) {
    std::vector<std::string> names;
    TSearchRec rec;
    int rc = FindFirst(dir_ + mask, attr, rec);
    while (rc == 0) {
      names.push_back(rec.Name);
      rc = FindNext(rec);
    }
    // A search that breaks off with another error fails here instead of passing as a short list.
    // It is an EXPECT because gtest allows ASSERT only in functions that return void.
    EXPECT_EQ(rc, ENOENT);
    FindClose(rec);
    return names;
  }

  testing::ScratchFolder scratch_{"find-"};
  std::string dir_ = scratch_.Path();
};

using Names = std::vector<std::string>;

TEST_F(FileFindTest, MasksAndAttributeFilter) {
  // The expected order is that of upper-cased names: '[' (0x5B) sorts after 'R' (0x52) but would
  // sort before 'r' (0x72). Filter 0 still returns plain files; the bits only add hidden entries
  // and folders.
  EXPECT_EQ(Find("*.txt", 0), (Names{"a.txt", "B.TXT", "[x].txt"}));
  EXPECT_EQ(Find("*.*", 0), (Names{"a.txt", "B.TXT", "c.doc", "readme", "[x].txt"}));
  EXPECT_EQ(Find("?.*", 0), (Names{"a.txt", "B.TXT", "c.doc"}));
  EXPECT_EQ(Find("[x].txt", 0), (Names{"[x].txt"}));  // '[' is an ordinary character
  EXPECT_EQ(Find("*", faHidden), (Names{".hidden", "a.txt", "B.TXT", "c.doc", "readme", "[x].txt"}));
  // Folders, "." and ".." included, only when asked for.
  EXPECT_EQ(Find("*", faDirectory),
            (Names{".", "..", "a.txt", "B.TXT", "c.doc", "readme", "sub", "[x].txt"}));
  // .git needs both the hidden and the folder bit, so neither faHidden nor faDirectory alone
  // returned it.
  EXPECT_EQ(Find("*", faAnyFile), (Names{".", "..", ".git", ".hidden", "a.txt", "B.TXT", "c.doc",
                                         "readme", "sub", "[x].txt"}));
  EXPECT_EQ(Find("s*", faDirectory), (Names{"sub"}));
}

TEST_F(FileFindTest, RecordHoldsSizeAttributesAndTime) {
  std::string big = dir_ + "big.bin";
  int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // 6 GiB cut to 32 bits would read as 2 GiB, so a narrow size field would show up here.
  ASSERT_EQ(::ftruncate(fd, int64_t{6} << 30), 0);
  ::close(fd);
  ASSERT_EQ(FileSetDate(big, 0x2A432083), 0);

  TSearchRec rec;
  ASSERT_EQ(FindFirst(dir_ + "BIG.*", faAnyFile, rec), 0);
  EXPECT_EQ(rec.Name, "big.bin");
  EXPECT_EQ(rec.Size, int64_t{6} << 30);
  EXPECT_EQ(rec.Attr, faArchive);
  EXPECT_EQ(rec.Time, 0x2A432083);
  struct stat info {};
  ASSERT_EQ(::stat(big.c_str(), &info), 0);
  EXPECT_EQ(rec.Device, uint64_t(info.st_dev));
  EXPECT_EQ(rec.Inode, uint64_t(info.st_ino));
  EXPECT_EQ(FindNext(rec), ENOENT);
  FindClose(rec);

  ASSERT_EQ(FindFirst(dir_ + ".git", faAnyFile, rec), 0);
  EXPECT_EQ(rec.Attr, faDirectory | faHidden);
  EXPECT_EQ(rec.Size, 0);
}

TEST_F(FileFindTest, NothingFoundAndMissingFolder) {
  TSearchRec rec;
  EXPECT_EQ(FindFirst(dir_ + "*.zip", faAnyFile, rec), ENOENT);
  EXPECT_EQ(FindFirst(dir_ + "missing/*", faAnyFile, rec), ENOENT);
  EXPECT_EQ(FindFirst(dir_ + "a.txt/*", faAnyFile, rec), ENOTDIR);
  EXPECT_EQ(FindNext(rec), ENOENT);  // after a failed FindFirst
  ASSERT_EQ(FindFirst(dir_ + "a.txt", 0, rec), 0);
  FindClose(rec);
  EXPECT_EQ(FindNext(rec), ENOENT);  // after FindClose
  EXPECT_EQ(rec.Name, "a.txt");      // the last values stay
}

TEST_F(FileFindTest, NamesComeBackByteForByte) {
  const std::string odd[] = {"new\nline", "\xFF\xFE.bin", "sp ace.x", "quo\"te"};
  for (const std::string& n : odd) std::ofstream(dir_ + n) << "x";
  Names found = Find("*", 0);
  for (const std::string& n : odd)
    EXPECT_NE(std::find(found.begin(), found.end(), n), found.end()) << n;
}

TEST_F(FileFindTest, UnreadableFolderIsAnError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any folder";
  // With write and execute but no read permission, names inside can be reached but the folder
  // cannot be listed.
  fs::permissions(dir_, fs::perms::owner_write | fs::perms::owner_exec);
  TSearchRec rec;
  EXPECT_EQ(FindFirst(dir_ + "*", faAnyFile, rec), EACCES);
}

}  // namespace
}  // namespace quarno
