/*
 * Checks the file helpers against a real scratch folder: existence, folders, delete, rename, copy,
 * sizes, attributes, dates and disk space. Make writes a file and returns its full path, and a
 * test then calls a helper and looks at the disk again, through Contents, stat or another helper,
 * to see that a refused operation changed nothing. The helpers report failure in three ways:
 * false, -1 where a number is returned, or an errno value from FileSetAttr and FileSetDate.
 * Permission checks that root would pass are skipped for root.
 */
#include "platform/base/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  std::string Make(const std::string& name, const std::string& contents) {
    std::string path = dir_ + name;
    testing::WriteFile(path, contents);
    return path;
  }
  static std::string Contents(const std::string& path) { return testing::ReadFile(path); }

  testing::ScratchFolder scratch_{"files-"};
  // Must stay declared after scratch_, since members are initialised in declaration order and this
  // one reads scratch_. File names are appended directly, so the path has to end in a slash.
  std::string dir_ = scratch_.Path();
};

// Links are followed, so a link to a file counts as a file and a dangling one as nothing. The last
// row adds a NUL and an 'x' to the name of an existing file: a C call would stop at the NUL and
// find that file, so false shows that the whole name counts.
TEST_F(FilesTest, ExistenceTellsFilesFromFolders) {
  std::string file = Make("f.txt", "x");
  fs::create_directory(dir_ + "d");
  fs::create_symlink(file, dir_ + "link-to-file");
  fs::create_symlink(dir_ + "gone", dir_ + "dangling");
  struct Case {
    std::string name;
    bool file, folder;
  } cases[] = {
      {file, true, false},
      {dir_ + "d", false, true},
      {dir_ + "d/", false, true},
      {dir_ + "missing", false, false},
      {dir_ + "link-to-file", true, false},
      {dir_ + "dangling", false, false},
      {"", false, false},
      {file + std::string("\0x", 2), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExists(c.name), c.file) << c.name;
    EXPECT_EQ(DirectoryExists(c.name), c.folder) << c.name;
  }
}

TEST_F(FilesTest, CreatesAndRemovesFolders) {
  EXPECT_TRUE(ForceDirectories(dir_ + "a/b/c/"));
  EXPECT_TRUE(DirectoryExists(dir_ + "a/b/c"));
  EXPECT_TRUE(ForceDirectories(dir_ + "a/b/c"));  // already there: still true
  EXPECT_FALSE(ForceDirectories(""));
  Make("plain", "x");
  EXPECT_FALSE(ForceDirectories(dir_ + "plain/sub"));  // a file is in the way
  // Nobody, root included, can make folders in /proc.
  EXPECT_FALSE(ForceDirectories("/proc/quarno-no/such"));

  EXPECT_TRUE(CreateDir(dir_ + "one"));
  // Unlike ForceDirectories, CreateDir treats an existing folder as a failure and makes one level
  // only.
  EXPECT_FALSE(CreateDir(dir_ + "one"));
  EXPECT_FALSE(CreateDir(dir_ + "x/y"));  // no parent
  EXPECT_FALSE(RemoveDir(dir_ + "a"));   // not empty
  EXPECT_TRUE(RemoveDir(dir_ + "one"));
  EXPECT_FALSE(DirectoryExists(dir_ + "one"));
}

TEST_F(FilesTest, DeleteFileRemovesFilesAndLinksOnly) {
  std::string target = Make("target", "keep");
  fs::create_symlink(target, dir_ + "link");
  fs::create_directory(dir_ + "folder");
  EXPECT_TRUE(DeleteFile(dir_ + "link"));
  EXPECT_EQ(Contents(target), "keep");  // the link went, not what it named
  EXPECT_FALSE(DeleteFile(dir_ + "folder"));
  EXPECT_TRUE(DirectoryExists(dir_ + "folder"));
  EXPECT_FALSE(DeleteFile(dir_ + "missing"));
  EXPECT_TRUE(DeleteFile(target));
  EXPECT_FALSE(FileExists(target));
}

TEST_F(FilesTest, RenameNeverReplacesAnExistingTarget) {
  std::string a = Make("a.txt", "AAA");
  std::string b = Make("b.txt", "BBB");
  EXPECT_FALSE(RenameFile(a, b));
  EXPECT_EQ(Contents(a), "AAA");
  EXPECT_EQ(Contents(b), "BBB");

  // rename(2) would silently replace an empty folder; we do not.
  fs::create_directory(dir_ + "d1");
  fs::create_directory(dir_ + "d2");
  // d1 gets a file while d2 stays empty, because an empty target folder is the case in which
  // rename(2) succeeds. Finding the file still under d1 proves that nothing moved.
  Make("d1/inside", "1");
  EXPECT_FALSE(RenameFile(dir_ + "d1", dir_ + "d2"));
  EXPECT_TRUE(FileExists(dir_ + "d1/inside"));

  EXPECT_TRUE(RenameFile(a, dir_ + "c.txt"));
  EXPECT_FALSE(FileExists(a));
  EXPECT_EQ(Contents(dir_ + "c.txt"), "AAA");
  EXPECT_TRUE(RenameFile(dir_ + "d1", dir_ + "d3"));
  EXPECT_TRUE(FileExists(dir_ + "d3/inside"));
  EXPECT_FALSE(RenameFile(dir_ + "missing", dir_ + "other"));
}

TEST_F(FilesTest, CopyFileKeepsContentsDateAndTheTargetOnFailure) {
  // The length 6 is needed because the text holds a NUL: four letters, the NUL and 0xFF. A copy
  // that stopped at the NUL would differ from the source.
  std::string src = Make("src.bin", std::string("data\0\xFF", 6));
  // An old date makes the FileAge comparison below meaningful; two files made just now could have
  // equal dates without any copying of the date.
  ASSERT_EQ(FileSetDate(src, 0x2A432083), 0);  // 2001-02-03 04:04:06
  std::string dst = dir_ + "dst.bin";
  EXPECT_TRUE(CopyFile(src, dst, true));
  EXPECT_EQ(Contents(dst), Contents(src));
  EXPECT_EQ(FileAge(dst), FileAge(src));

  std::string other = Make("other.bin", "other");
  // The third argument decides what happens to an existing target: true refuses and leaves it
  // alone, false replaces it.
  EXPECT_FALSE(CopyFile(src, other, true));
  EXPECT_EQ(Contents(other), "other");
  EXPECT_TRUE(CopyFile(src, other, false));
  EXPECT_EQ(Contents(other), Contents(src));

  // Copying a file onto itself must not empty it.
  EXPECT_FALSE(CopyFile(src, src, false));
  fs::create_symlink(src, dir_ + "alias");
  // The two paths differ as text but lead to the same file, so comparing names would not be enough
  // to notice the self-copy.
  EXPECT_FALSE(CopyFile(dir_ + "alias", src, false));
  EXPECT_EQ(Contents(src), std::string("data\0\xFF", 6));

  // A read-only target stays; a pipe or device is not a file to copy.
  std::string locked = Make("locked.bin", "locked");
  ASSERT_EQ(FileSetAttr(locked, faReadOnly), 0);
  EXPECT_FALSE(CopyFile(src, locked, false));
  EXPECT_EQ(Contents(locked), "locked");
  ASSERT_EQ(::mkfifo((dir_ + "fifo").c_str(), 0600), 0);
  // A plain open of a fifo for reading waits for a writer, and /dev/zero never ends, so both must
  // be refused by file type before any reading or the test would hang.
  EXPECT_FALSE(CopyFile(dir_ + "fifo", dir_ + "from-fifo", false));
  EXPECT_FALSE(CopyFile("/dev/zero", dir_ + "from-zero", false));

  EXPECT_FALSE(CopyFile(dir_ + "missing", dir_ + "new", false));
  EXPECT_FALSE(FileExists(dir_ + "new"));
  EXPECT_FALSE(CopyFile(src, dir_ + "no/folder/x", false));
  EXPECT_FALSE(CopyFile(dir_ + "no", src, false));

  // No helper files are left behind.
  int count = 0;
  // The comparison adds 1 for each name that starts with a dot. This test makes no such name
  // itself, so one found here would be left over from a copy.
  for (auto& e : fs::directory_iterator(dir_)) count += e.path().filename().string()[0] == '.';
  EXPECT_EQ(count, 0);
}

TEST_F(FilesTest, SizesAreSixtyFourBit) {
  std::string big = dir_ + "sparse";
  int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // 5 GiB cut to 32 bits would be 1 GiB, a believable positive size, so only the exact comparison
  // reveals the loss.
  const int64_t five_gib = int64_t{5} << 30;
  ASSERT_EQ(::ftruncate(fd, five_gib), 0);
  ::close(fd);
  EXPECT_EQ(FileSize(big), five_gib);
  EXPECT_EQ(FileSize(Make("empty", "")), 0);
  // -1 keeps "no such file" and "a folder" apart from an empty file, whose size is 0.
  EXPECT_EQ(FileSize(dir_ + "missing"), -1);
  EXPECT_EQ(FileSize(dir_), -1);
}

TEST_F(FilesTest, AttributesFollowTypeNameAndPermissions) {
  std::string file = Make("plain.txt", "x");
  std::string hidden = Make(".hidden", "x");
  fs::create_directory(dir_ + ".hiddendir");
  EXPECT_EQ(FileGetAttr(file), faArchive);
  EXPECT_EQ(FileGetAttr(hidden), faArchive | faHidden);
  EXPECT_EQ(FileGetAttr(dir_ + ".hiddendir"), faDirectory | faHidden);
  // With the trailing slash, the text after the last slash is empty; the hidden bit must still
  // come from .hiddendir.
  EXPECT_EQ(FileGetAttr(dir_ + ".hiddendir/"), faDirectory | faHidden);
  EXPECT_EQ(FileGetAttr("/dev/null") & faSysFile, faSysFile);
  EXPECT_EQ(FileGetAttr(dir_ + "missing"), -1);

  EXPECT_EQ(FileSetAttr(file, faReadOnly), 0);
  EXPECT_EQ(FileGetAttr(file), faArchive | faReadOnly);
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // 0222 covers the write bits of owner, group and others, so read-only has to clear all three.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  // Passing a value without faReadOnly makes the file writable again; attributes are set as a
  // whole, not added to the old ones.
  EXPECT_EQ(FileSetAttr(file, faArchive), 0);
  EXPECT_EQ(FileGetAttr(file), faArchive);
  EXPECT_EQ(FileSetAttr(dir_ + "missing", 0), ENOENT);
}

// The owner's read bit settles it for the owner without asking the system (a
// name that does not exist still reads as readable then); anything else is asked.
TEST_F(FilesTest, MayReadAsksTheSystemOnlyWhenTheModeDoesNotSettleIt) {
  const std::string file = Make("r.txt", "x");
  // A path that does not exist serves as a probe: true for it can only come from the mode and
  // owner passed in, while a question to the system fails with ENOENT.
  const std::string missing = dir_ + "missing.txt";
  const uint32_t me = ::getuid();
  const uint32_t other = me + 1;
  struct Case {
    std::string path;
    uint32_t mode;
    uint32_t owner;
    bool readable;
  };
  const Case cases[] = {
      {missing, S_IFREG | 0400, me, true},      // settled by the bits
      {missing, S_IFREG | 0444, other, false},  // asked: no such file
      {file, S_IFREG | 0444, other, true},      // asked: readable
      {missing, S_IFREG | 0000, me, false},     // asked, even for its owner
  };
  for (const Case& c : cases) {
    // Cleared so that an ENOENT seen below comes from this call and not from an earlier row.
    errno = 0;
    EXPECT_EQ(MayRead(c.path, c.mode, c.owner), c.readable) << c.path << " " << c.mode;
    if (!c.readable) EXPECT_EQ(errno, ENOENT);
  }
}

TEST_F(FilesTest, DatesAsDosAndUnixTime) {
  std::string file = Make("dated", "x");
  // 2001-02-03 04:05:06 local time, packed the DOS way.
  const int32_t dos = (21 << 25) | (2 << 21) | (3 << 16) | (4 << 11) | (5 << 5) | 3;
  // The year field 21 counts from 1980, giving 2001, and the seconds field 3 counts in steps of
  // two, giving 6.
  ASSERT_EQ(FileSetDate(file, dos), 0);
  EXPECT_EQ(FileAge(file), dos);
  int fd = ::open(file.c_str(), O_RDONLY);
  EXPECT_EQ(FileGetDate(fd), dos);
  ::close(fd);

  // mktime gives an independent value for the same local time. Its year 101 counts from 1900 and
  // its month 1 is February; tm_isdst = -1 lets it work out daylight saving itself.
  struct tm tm {};
  tm.tm_year = 101, tm.tm_mon = 1, tm.tm_mday = 3, tm.tm_hour = 4, tm.tm_min = 5,
  tm.tm_sec = 6, tm.tm_isdst = -1;
  int64_t unix_time = 0;
  ASSERT_TRUE(FileAgeUnix(file, unix_time));
  EXPECT_EQ(unix_time, static_cast<int64_t>(::mktime(&tm)));

  // An odd second is used so that the loss in DOS time is visible: 1700000001 comes back as
  // 1700000000 below.
  ASSERT_TRUE(FileSetDateUnix(file, 1700000001));
  ASSERT_TRUE(FileAgeUnix(file, unix_time));
  EXPECT_EQ(unix_time, 1700000001);
  // DOS time keeps even seconds only.
  int64_t back = 0;
  ASSERT_TRUE(DosDateTimeToUnixTime(FileAge(file), back));
  EXPECT_EQ(back, 1700000000);

  // Impossible DOS dates are refused and change nothing.
  EXPECT_EQ(FileSetDate(file, (21 << 25) | (2 << 21) | (30 << 16)), EINVAL);  // Feb 30
  EXPECT_EQ(FileSetDate(file, 0), EINVAL);                                   // month 0
  ASSERT_TRUE(FileAgeUnix(file, unix_time));
  EXPECT_EQ(unix_time, 1700000001);

  // Before 1980 there is no DOS date: pinned to the first one, not "missing".
  ASSERT_TRUE(FileSetDateUnix(file, 0));
  // 0x00210000 has year 0, month 1 and day 1, which is midnight on 1 January 1980. The value -1
  // stays reserved for paths without a file date.
  EXPECT_EQ(FileAge(file), 0x00210000);
  EXPECT_EQ(FileAge(dir_ + "missing"), -1);
  EXPECT_EQ(FileAge(dir_), -1);
  EXPECT_FALSE(FileAgeUnix(dir_ + "missing", unix_time));
  EXPECT_EQ(FileSetDate(dir_ + "missing", dos), ENOENT);
}

TEST_F(FilesTest, DiskSpace) {
  EXPECT_GT(DiskSize(dir_), 0);
  // Zero is allowed because a full disk is not an error; an error is -1.
  EXPECT_GE(DiskFree(dir_), 0);
  EXPECT_LE(DiskFree(dir_), DiskSize(dir_));
  EXPECT_EQ(DiskFree(dir_ + "missing"), -1);
}

TEST_F(FilesTest, HostileNamesWorkEverywhere) {
  const std::string names[] = {"two  blanks ", "\"quoted\"", "it's", "line\nbreak",
                               "\xE9t\xE9", "\xC3(", "tab\there", "-dash"};
  for (const std::string& n : names) {
    // Each file holds its own name as contents, so after the copy and rename the contents show
    // which file arrived.
    std::string path = Make(n, n);
    EXPECT_TRUE(FileExists(path)) << n;
    EXPECT_EQ(FileSize(path), static_cast<int64_t>(n.size())) << n;
    EXPECT_TRUE(CopyFile(path, path + ".copy", true)) << n;
    EXPECT_TRUE(RenameFile(path + ".copy", path + ".moved")) << n;
    EXPECT_EQ(Contents(path + ".moved"), n);
    EXPECT_TRUE(ForceDirectories(dir_ + n + "-dir/" + n)) << n;
    EXPECT_TRUE(DeleteFile(path + ".moved")) << n;
    EXPECT_TRUE(DeleteFile(path)) << n;
  }
}

TEST_F(FilesTest, DeniedFolderIsReportedNotHidden) {
  if (::geteuid() == 0) GTEST_SKIP() << "root passes folder permissions";
  fs::create_directory(dir_ + "locked");
  std::string inside = Make("locked/f", "keep");
  // Done only after the file inside exists. Without write permission on the folder, entries cannot
  // be added, removed or renamed, though the file itself can still be read.
  fs::permissions(dir_ + "locked", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(CreateDir(dir_ + "locked/sub"));
  EXPECT_FALSE(DeleteFile(inside));
  EXPECT_FALSE(RenameFile(inside, dir_ + "locked/g"));
  EXPECT_FALSE(CopyFile(inside, dir_ + "locked/h", false));
  EXPECT_EQ(Contents(inside), "keep");
}

}  // namespace
}  // namespace quarno
