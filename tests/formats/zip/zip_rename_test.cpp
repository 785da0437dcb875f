// Renaming entries: how records match names, archives written through a pipe (data
// descriptors, local sizes 0), stubs in front, and failures that must leave the
// archive as it was.
#include "formats/zip/zip_rename.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/zip/zip_kit.hpp"
#include "tests/formats/zip/zip_test_archive.hpp"
#include "tests/formats/zip/zip_test_support.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing_zip::HavePeer;
using testing_zip::ReadFile;
using testing_zip::RunIn;
using testing_zip::ScratchFolder;
using testing_zip::TestArchive;
using testing_zip::WriteFile;

// Keeps the order of the directory, so a test whose archive comes from an outside tool sorts the
// result first.
std::vector<std::string> Names(const TZipKit& kit) {
  std::vector<std::string> names;
  for (const ZipDirEntry& e : kit.DirEntries()) names.push_back(e.FileName);
  return names;
}

// Sorted because directory_iterator promises no order. Comparing the full list of a folder also
// shows a temporary file left behind.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ZipRenameRecords, MatchWholeNamesOrFolderPrefixes) {
  struct Case {
    const char* what;
    std::vector<ZipRenameRec> records;
    std::string name;
    std::string expected;
  };
  // Records with a final separator match a folder prefix, others a whole name. Slash and backslash
  // count as the same, and results come back with backslashes.
  const std::vector<Case> cases = {
      {"whole name", {{"a.txt", "b.txt"}}, "a.txt", "b.txt"},
      {"not inside another name", {{"a.txt", "b.txt"}}, "data.txt", "data.txt"},
      {"not a name in a folder", {{"a.txt", "b.txt"}}, "sub\\a.txt", "sub\\a.txt"},
      {"without regard to case", {{"SUB/A.TXT", "sub/z.txt"}}, "sub\\a.txt", "sub\\z.txt"},
      {"folder", {{"sub\\", "new\\"}}, "sub\\deep\\x", "new\\deep\\x"},
      {"folder only at a separator", {{"sub\\", "new\\"}}, "subway\\x", "subway\\x"},
      {"folder's new text cut to its folder part", {{"sub/", "top/name.txt"}}, "sub\\x",
       "top\\x"},
      {"folder to the root", {{"sub\\", "plain"}}, "sub\\x", "x"},
      {"second works on the first's result", {{"a", "b"}, {"b", "c"}}, "a", "c"},
  };
  // Taken by value, so preparing the records works on a copy and the table stays as written.
  for (Case c : cases) {
    ASSERT_TRUE(PrepareZipRenames(c.records)) << c.what;
    uint32_t date = 0;
    std::string name = c.name;
    // The return value says whether the name changed, so the cases that must not match expect
    // false.
    EXPECT_EQ(ApplyZipRenames(c.records, name, date), c.expected != c.name) << c.what;
    EXPECT_EQ(name, c.expected) << c.what;
  }
  // A single file cannot be renamed to a bare folder, so preparing the records already fails.
  std::vector<ZipRenameRec> to_folder = {{"a.txt", "folder\\"}};
  EXPECT_FALSE(PrepareZipRenames(to_folder));
}

class ZipRenameTest : public ::testing::Test {
 protected:
  ZipRenameTest() {
    kit_.Unattended = true;
    kit_.OnMessage = [this](TZipKit*, int, const std::string& t) { messages_.push_back(t); };
  }
  ScratchFolder dir_;
  TZipKit kit_;
  std::vector<std::string> messages_;
};

TEST_F(ZipRenameTest, PipedArchiveKeepsItsDataAndPassesUnzip) {
  if (!HavePeer("zip") || !HavePeer("unzip")) GTEST_SKIP() << "Info-ZIP is not installed";
  WriteFile(dir_ / "src/a.txt", std::string(3000, 'a'));
  // The name ends in "a.txt", so a rename that searched for text inside names would damage it.
  WriteFile(dir_ / "src/data.txt", "data data data data");
  // The length is given because the data begins with a zero byte, where a plain C string would
  // end.
  WriteFile(dir_ / "src/sub/x.bin", std::string("\0\1\2", 3));
  // Written to a pipe: sizes only in the data descriptors.
  ASSERT_TRUE(RunIn(dir_ / "src", "zip -q -r - . | dd of=../piped.zip status=none"));
  kit_.SetZipFileName(dir_ / "piped.zip");
  ASSERT_GT(kit_.GetCount(), 0) << ::testing::PrintToString(messages_);
  // Bit 3 of the flags says the sizes follow the data. Without it the test would not cover the
  // case it was written for.
  ASSERT_TRUE(kit_.DirEntry(0).Flags & 8);

  ASSERT_EQ(kit_.Rename({{"a.txt", "renamed.txt"}, {"sub\\", "moved\\"}}), 0)
      << ::testing::PrintToString(messages_);
  auto names = Names(kit_);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"data.txt", "moved\\x.bin", "renamed.txt"}));
  // An outside program checks the checksums and offsets, so the result does not rest on the kit
  // reading its own output.
  EXPECT_TRUE(RunIn(dir_.Bare(), "unzip -t piped.zip"));
  ASSERT_TRUE(RunIn(dir_.Bare(), "unzip -q piped.zip -d out"));
  EXPECT_EQ(ReadFile(dir_ / "out/renamed.txt"), std::string(3000, 'a'));
  EXPECT_EQ(ReadFile(dir_ / "out/data.txt"), "data data data data");
  EXPECT_EQ(ReadFile(dir_ / "out/moved/x.bin"), std::string("\0\1\2", 3));
  // Entries that keep their name are announced too, only without the "renamed to" part.
  EXPECT_NE(std::find(messages_.begin(), messages_.end(),
                      "Processing: a.txt renamed to: renamed.txt"),
            messages_.end());
  EXPECT_NE(std::find(messages_.begin(), messages_.end(), "Processing: data.txt"),
            messages_.end());
}

TEST_F(ZipRenameTest, StubStaysInFrontAndOffsetsFollowTheCopy) {
  TestArchive a;
  a.stub = "STUB-BYTES";  // offsets not moved: the copy's offsets are written anew
  a.entries.push_back(testing_zip::File("dir/one.txt", "1"));
  a.entries.push_back(testing_zip::File("two.txt", "22"));
  a.comment = "archive comment";
  WriteFile(dir_ / "s.zip", a.Build());
  kit_.SetZipFileName(dir_ / "s.zip");
  // The new folder is 22 characters longer than "dir/" (26 against 4), so everything after the
  // first name moves and the offset of two.txt has to follow. The date goes to both entries,
  // renamed or not.
  ASSERT_EQ(kit_.Rename({{"dir\\", "a much longer folder name\\"}}, 0x5A215000u), 0);
  EXPECT_EQ(ReadFile(dir_ / "s.zip").substr(0, 10), "STUB-BYTES");
  EXPECT_FALSE(kit_.StructureWarning());
  // The ten bytes of the stub are still in front, and the offsets now allow for them, so no
  // warning remains.
  EXPECT_EQ(kit_.SfxOffset(), 10);
  EXPECT_EQ(kit_.ZipComment(), "archive comment");
  EXPECT_EQ(Names(kit_),
            (std::vector<std::string>{"a much longer folder name\\one.txt", "two.txt"}));
  for (const ZipDirEntry& e : kit_.DirEntries()) EXPECT_EQ(e.DosDateTime(), 0x5A215000u);
  if (HavePeer("unzip")) {
    EXPECT_TRUE(RunIn(dir_.Bare(), "unzip -t s.zip"));
  }
  EXPECT_EQ(FilesIn(dir_.Bare()), (std::vector<std::string>{"s.zip"}));
}

TEST_F(ZipRenameTest, FailuresLeaveTheArchiveAndNoTempFile) {
  TestArchive a;
  a.entries.push_back(testing_zip::File("a.txt", "a"));
  std::string bytes = a.Build();
  WriteFile(dir_ / "t.zip", bytes);
  kit_.SetZipFileName(dir_ / "t.zip");
  EXPECT_EQ(kit_.Rename({{"a.txt", "sub\\"}}), kZipRenameRefused);

  // Broken after the listing was read, so the kit still knows the entry and meets the wrong
  // signature only while renaming.
  bytes[1] = 'X';  // the local header's signature
  WriteFile(dir_ / "t.zip", bytes);
  EXPECT_EQ(kit_.Rename({{"a.txt", "b.txt"}}), -7);
  EXPECT_EQ(kit_.LastMessage(), "A local header signature is wrong");
  // The archive must be byte for byte what it was, with no temporary file beside it.
  EXPECT_EQ(ReadFile(dir_ / "t.zip"), bytes);
  EXPECT_EQ(FilesIn(dir_.Bare()), (std::vector<std::string>{"t.zip"}));

  // The last volume of a spanned set.
  std::string end;
  // A bare end record that gives itself disk number 1, which is enough to mark a set. The 14 zero
  // bytes fill it up to its fixed 22.
  testing_zip::AppendLe32(end, 0x06054B50);
  testing_zip::AppendLe16(end, 1);
  testing_zip::AppendLe16(end, 1);
  end += std::string(14, '\0');
  WriteFile(dir_ / "span003.zip", end);
  kit_.SetZipFileName(dir_ / "span003.zip");
  EXPECT_EQ(kit_.Rename({{"a", "b"}}), -7);
  EXPECT_EQ(kit_.LastMessage(), "Rename is not implemented for a spanned zip file");
  EXPECT_EQ(ReadFile(dir_ / "span003.zip"), end);
}

}  // namespace
}  // namespace quarno
