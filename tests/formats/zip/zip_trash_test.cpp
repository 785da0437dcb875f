// Files the component erases with htdAllowUndo go to the user's trash. Every test
// of this program throws away into a trash of its own, never the real one.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "formats/zip/zip_kit.hpp"
#include "platform/base/trash.hpp"
#include "tests/formats/zip/zip_test_archive.hpp"
#include "tests/formats/zip/zip_test_support.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing_zip::ReadFile;
using testing_zip::ScratchFolder;
using testing_zip::TestArchive;
using testing_zip::WriteFile;

// XDG_DATA_HOME points into a scratch folder while this program runs.
class PrivateTrashEnvironment : public ::testing::Environment {
 public:
  // GoogleTest calls this before the first test, so every fixture already finds the private folder
  // in XDG_DATA_HOME.
  void SetUp() override {
    folder_ = std::make_unique<ScratchFolder>();
    ::setenv("XDG_DATA_HOME", (*folder_ / "data").c_str(), 1);
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<ScratchFolder> folder_;
};

::testing::Environment* const kPrivateTrash =
    ::testing::AddGlobalTestEnvironment(new PrivateTrashEnvironment);

const std::string kStub = std::string(QUARNO_BIN_DIR) + "/ZIPSFX.BIN";

class ZipTrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Null means the environment above did not set the variable, and the test must not go on: a
    // fatal failure here skips its body.
    ASSERT_NE(program_data_, nullptr);
    // A trash of this test's own inside the program's.
    ::setenv("XDG_DATA_HOME", (data_ / "data").c_str(), 1);
    kit_.Unattended = true;
    kit_.SFXPath = kStub;
  }
  void TearDown() override {
    ::setenv("XDG_DATA_HOME", saved_.c_str(), 1);
  }

  std::string MakeZip(const std::string& name) {
    TestArchive a;
    a.entries.push_back(testing_zip::File("a.txt", "contents"));
    const std::string zip = dir_ / name;
    WriteFile(zip, a.Build());
    return zip;
  }
  // The trash keeps the file itself under files and a note of where it came from under info, as
  // the freedesktop layout has it.
  std::string Trashed(const std::string& name) const {
    return data_ / ("data/Trash/files/" + name);
  }
  std::string Note(const std::string& name) const {
    return ReadFile(data_ / ("data/Trash/info/" + name + ".trashinfo"));
  }

  // Read while the fixture is built, before SetUp changes the variable.
  const char* const program_data_ = ::getenv("XDG_DATA_HOME");
  // A copy, because setenv may invalidate the pointer getenv returned. It has to be declared after
  // program_data_, since members are initialised in that order. TearDown puts this value back.
  const std::string saved_ = program_data_ != nullptr ? program_data_ : "";
  ScratchFolder dir_;
  ScratchFolder data_;
  TZipKit kit_;
};

TEST_F(ZipTrashTest, MakeSfxPutsTheZipInTheTrashAndUndoingTheProgram) {
  if (!fs::exists(kStub)) GTEST_SKIP() << "the stub is not built";
  const std::string zip = MakeZip("my archive.zip");
  const std::string exe = dir_ / "my archive.exe";
  const std::string bytes = ReadFile(zip);
  WriteFile(exe, "an older program of that name");
  ASSERT_EQ(kit_.HowToDelete, htdAllowUndo);  // the default
  kit_.SetZipFileName(zip);
  ASSERT_EQ(kit_.MakeSfx(), 0);
  EXPECT_FALSE(fs::exists(zip));
  EXPECT_EQ(ReadFile(Trashed("my archive.zip")), bytes);
  // The name holds a space, so the expected path goes through TrashInfoPathValue; the newline
  // makes sure the noted path ends there.
  EXPECT_NE(Note("my archive.zip").find("Path=" + TrashInfoPathValue(zip) + "\n"),
            std::string::npos);
  // The program it replaced went the same way.
  EXPECT_EQ(ReadFile(Trashed("my archive.exe")), "an older program of that name");
  // Read before SfxToZip, which throws the program away.
  const std::string program = ReadFile(exe);

  ASSERT_EQ(kit_.SfxToZip(), 0);
  EXPECT_FALSE(fs::exists(exe));
  EXPECT_EQ(ReadFile(zip), bytes);
  // An older my archive.exe is already in the trash, so this one gets a .2 before its extension
  // instead of replacing it.
  EXPECT_EQ(ReadFile(Trashed("my archive.2.exe")), program);
}

TEST_F(ZipTrashTest, FinalDeletesLeaveTheTrashAlone) {
  if (!fs::exists(kStub)) GTEST_SKIP() << "the stub is not built";
  const std::string zip = MakeZip("final.zip");
  kit_.HowToDelete = htdFinal;
  kit_.SetZipFileName(zip);
  ASSERT_EQ(kit_.MakeSfx(), 0);
  EXPECT_FALSE(fs::exists(zip));
  EXPECT_FALSE(fs::exists(Trashed("final.zip")));
}

TEST_F(ZipTrashTest, EraseFallsBackToDeletingWhatTheTrashCannotTake) {
  const std::string here = dir_ / "here.txt";
  WriteFile(here, "h");
  EXPECT_EQ(kit_.EraseFile(here), 0);
  EXPECT_TRUE(fs::exists(Trashed("here.txt")));
  EXPECT_EQ(kit_.EraseFile(here), -1);  // gone already

  // Another file system: deleted outright rather than copied.
  std::string pattern = "/dev/shm/quarno-zip-trash-XXXXXX";
  // mkdtemp writes the final name over the X's in the string itself. The skip comes after the
  // checks above have run.
  if (::mkdtemp(pattern.data()) == nullptr) GTEST_SKIP() << "no /dev/shm";
  const std::string far = pattern + "/far.txt";
  WriteFile(far, "f");
  struct stat a {}, b {};
  ::stat(pattern.c_str(), &a);
  ::stat(data_.Bare().c_str(), &b);
  // Results are kept in variables so that the folder, which lies outside the scratch folders, is
  // removed before they are checked.
  const int erased = kit_.EraseFile(far);
  const bool far_exists = fs::exists(far);
  fs::remove_all(pattern);
  EXPECT_EQ(erased, 0);
  EXPECT_FALSE(far_exists);
  // If both folders are on one file system the trash can take the file, so its absence is required
  // just when the device numbers differ.
  if (a.st_dev != b.st_dev) {
    EXPECT_FALSE(fs::exists(Trashed("far.txt")));
  }
}

}  // namespace
}  // namespace quarno
