/*
 * Moves scratch files into a trash and checks what lands on disk: the moved item under files/, and
 * under info/ a .trashinfo note with its encoded old path and the deletion time. The fixture
 * points XDG_DATA_HOME into a scratch folder for each test, so the trash at hand is made there and
 * the user's own is left alone. The tests cover encoding, name clashes, relative paths and
 * refusals, where the source must stay in place.
 */
#include "platform/base/trash.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;

using testing::ReadFile;

// A trash of its own under a temporary XDG_DATA_HOME, and a folder of files to
// throw away.
class TrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ + "work");
    // The comma keeps both assignments under the if. had_ tells a variable that was unset from one
    // set to an empty string, which TearDown must restore differently.
    if (const char* old = ::getenv("XDG_DATA_HOME")) saved_ = old, had_ = true;
    ::setenv("XDG_DATA_HOME", (root_ + "data").c_str(), 1);
  }
  // Runs after a failed ASSERT or a skip too, so tests may change XDG_DATA_HOME again without
  // undoing it.
  void TearDown() override {
    if (had_)
      ::setenv("XDG_DATA_HOME", saved_.c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
  }

  std::string Make(const std::string& name, const std::string& contents) {
    const std::string path = root_ + "work/" + name;
    testing::WriteFile(path, contents);
    return path;
  }
  std::string Trash() const { return root_ + "data/Trash/"; }

  testing::ScratchFolder scratch_{"trash-"};
  // Initialised from scratch_, so it must stay declared after it.
  std::string root_ = scratch_.Path();
  std::string saved_;
  bool had_ = false;
};

TEST_F(TrashTest, FileMovesInWithANoteOfWhereItCameFrom) {
  const std::string file = Make("report.zip", "zip bytes");
  EXPECT_EQ(HomeTrashFolder(), root_ + "data/Trash");
  std::string reason;
  ASSERT_TRUE(MoveToTrash(file, &reason)) << reason;
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(ReadFile(Trash() + "files/report.zip"), "zip bytes");
  const std::string note = ReadFile(Trash() + "info/report.zip.trashinfo");
  // regex_match has to cover the whole note, so an extra or missing line fails. The dot stops at a
  // line end, which keeps the captured path to one line.
  const std::regex shape(
      "\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(note, m, shape)) << note;
  EXPECT_EQ(m[1].str(), TrashInfoPathValue(file));
  // The trash is the user's own.
  struct stat st {};
  ASSERT_EQ(::stat(Trash().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TrashTest, NamesWithBlanksAndForeignBytesAreKeptAndEncoded) {
  const std::string odd = "my file \xE9t\xE9 100%.txt";  // Latin-1 bytes: not UTF-8
  const std::string file = Make(odd, "x");
  ASSERT_TRUE(MoveToTrash(file));
  EXPECT_TRUE(fs::exists(Trash() + "files/" + odd));
  const std::string note = ReadFile(Trash() + "info/" + odd + ".trashinfo");
  // Each blank becomes %20, each E9 byte %E9 and the percent sign %25; the closing newline shows
  // that nothing follows the name.
  EXPECT_NE(note.find("/my%20file%20%E9t%E9%20100%25.txt\n"), std::string::npos) << note;

  EXPECT_EQ(TrashInfoPathValue("/a b/c-d_e.f!~*'()/%/\x01\xFF"),
            "/a%20b/c-d_e.f!~*'()/%25/%01%FF");
}

TEST_F(TrashTest, SecondFileOfOneNameGetsItsOwnName) {
  fs::create_directories(root_ + "work/other");
  const std::string first = Make("same.txt", "first");
  const std::string second = Make("other/same.txt", "second");
  const std::string third = Make("README", "third");
  const std::string fourth = Make("other/README", "fourth");
  ASSERT_TRUE(MoveToTrash(first));
  ASSERT_TRUE(MoveToTrash(second));
  ASSERT_TRUE(MoveToTrash(third));
  ASSERT_TRUE(MoveToTrash(fourth));
  EXPECT_EQ(ReadFile(Trash() + "files/same.txt"), "first");
  // The number goes before the extension, or at the end when there is none, as with README.2.
  EXPECT_EQ(ReadFile(Trash() + "files/same.2.txt"), "second");
  EXPECT_EQ(ReadFile(Trash() + "files/README.2"), "fourth");
  // The note keeps the old path, other/same.txt, not the numbered name used in the trash.
  EXPECT_NE(ReadFile(Trash() + "info/same.2.txt.trashinfo")
                .find("Path=" + TrashInfoPathValue(second)),
            std::string::npos);
  // A file left in files/ without its note does not get overwritten either.
  std::ofstream(Trash() + "files/lost.txt") << "orphan";
  const std::string lost = Make("lost.txt", "new");
  ASSERT_TRUE(MoveToTrash(lost));
  EXPECT_EQ(ReadFile(Trash() + "files/lost.txt"), "orphan");
  EXPECT_EQ(ReadFile(Trash() + "files/lost.2.txt"), "new");
  EXPECT_FALSE(fs::exists(Trash() + "info/lost.txt.trashinfo"));
}

TEST_F(TrashTest, RelativeNamesAndFoldersAreTakenFromTheCurrentFolder) {
  Make("rel.txt", "r");
  fs::create_directories(root_ + "work/folder/inner");
  // The current folder belongs to the whole process, so results are stored and the folder is put
  // back before anything is checked.
  const fs::path cwd = fs::current_path();
  fs::current_path(root_ + "work");
  const bool file_moved = MoveToTrash("rel.txt");
  const bool folder_moved = MoveToTrash("folder");
  fs::current_path(cwd);
  EXPECT_TRUE(file_moved);
  EXPECT_TRUE(folder_moved);
  EXPECT_TRUE(fs::is_directory(Trash() + "files/folder/inner"));
  EXPECT_NE(ReadFile(Trash() + "info/rel.txt.trashinfo")
                .find("Path=" + TrashInfoPathValue(root_ + "work/rel.txt") + "\n"),
            std::string::npos);
}

TEST_F(TrashTest, FailuresLeaveEverythingAsItWasAndSayWhy) {
  std::string reason;
  EXPECT_FALSE(MoveToTrash(root_ + "work/missing.txt", &reason));
  EXPECT_NE(reason.find("missing.txt"), std::string::npos) << reason;
  EXPECT_FALSE(MoveToTrash("", &reason));

  // A file on another file system is not copied into the trash.
  std::string pattern = "/dev/shm/quarno-trash-XXXXXX";
  // mkdtemp fills in the X's in place, so pattern is the folder's real name from here on. A skip
  // leaves the test at once, so the last case below does not run then.
  if (::mkdtemp(pattern.data()) == nullptr) GTEST_SKIP() << "no /dev/shm";
  const std::string elsewhere = pattern + "/far.txt";
  std::ofstream(elsewhere) << "far";
  struct stat a {}, b {};
  ::stat(pattern.c_str(), &a);
  ::stat(root_.c_str(), &b);
  const bool same_device = a.st_dev == b.st_dev;
  const bool moved = MoveToTrash(elsewhere, &reason);
  // Looked up before remove_all deletes the file; the cleanup in turn comes before the skip, which
  // would otherwise leave the folder behind.
  const bool still_there = fs::exists(elsewhere);
  fs::remove_all(pattern);
  if (same_device) GTEST_SKIP() << "/dev/shm is on the trash's file system here";
  EXPECT_FALSE(moved);
  EXPECT_TRUE(still_there);
  EXPECT_NE(reason.find("another file system"), std::string::npos) << reason;
  EXPECT_FALSE(fs::exists(Trash() + "info/far.txt.trashinfo"));

  // A trash that cannot be made.
  ::setenv("XDG_DATA_HOME", (root_ + "work/plain-file").c_str(), 1);
  // A plain file stands where the data folder should be, so no folder can be made beneath it.
  std::ofstream(root_ + "work/plain-file") << "x";
  const std::string kept = Make("kept.txt", "k");
  EXPECT_FALSE(MoveToTrash(kept, &reason));
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_NE(reason.find("trash"), std::string::npos) << reason;
}

}  // namespace
}  // namespace quarno
