// Zip jobs of the program as a user meets them: self-extractors, passwords,
// folders stored in the archive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/engine/command_line/program_fixture.hpp"

namespace quarno {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ReadFile;
using testing::WriteFile;

class ZipJobs : public testing::ProgramTest {
 protected:
  void SetUp() override {
    testing::ProgramTest::SetUp();
    if (IsSkipped()) return;
    if (!ZipLibrariesBuilt()) GTEST_SKIP() << "the zip libraries are not built";
    for (const char* peer : {"zip", "unzip"}) {
      if (FindProgram(peer).empty()) GTEST_SKIP() << peer << " is not installed";
    }
  }
  int Mode(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? int(info.st_mode & 0777) : -1;
  }
};

// Both ways of making a self-extractor give a program the user can run.
TEST_F(ZipJobs, SelfExtractorsAreExecutable) {
  const std::string work = sandbox_.Work();
  WriteFile(work + "a.txt", "inside");
  ASSERT_EQ(Run({"/a", work + "made.exe", work + "a.txt"}).exit_code, 0);
  ASSERT_EQ(Run({"/a", work + "plain.zip", work + "a.txt"}).exit_code, 0);
  ASSERT_EQ(Run({"/s", work + "plain.zip"}).exit_code, 0);
  EXPECT_EQ(Mode(work + "made.exe") & 0111, 0111);
  EXPECT_EQ(Mode(work + "plain.exe") & 0111, 0111);
  EXPECT_EQ(Mode(work + "made.exe"), Mode(work + "plain.exe"));
  EXPECT_TRUE(RunProcess("unzip", {"-tq", work + "made.exe"}).Succeeded());
}

// What is typed at the password prompt decides the message: a wrong password
// is called wrong, not missing.
TEST_F(ZipJobs, APasswordTypedAtThePromptIsJudged) {
  if (FindProgram("script").empty()) GTEST_SKIP() << "script is not installed";
  const std::string work = sandbox_.Work();
  WriteFile(work + "a.txt", "locked");
  ProcessOptions in_work;
  in_work.working_folder = work;
  ASSERT_TRUE(RunProcess("zip", {"-q", "-P", "secret", "locked.zip", "a.txt"}, in_work).Succeeded());
  struct Row {
    std::string typed;  // empty: no terminal to type at
    int status;
    std::string said;
  };
  const std::vector<Row> rows = {
      {"wrong", 1, "a.txt: wrong password"},
      {"", 1, "a.txt: no password given"},
      {"secret", 0, ""},
  };
  for (const Row& row : rows) {
    ProcessResult result;
    if (row.typed.empty()) {
      result = Run({"/t", work + "locked.zip"});
    } else {
      // The prompt is answered only on a terminal: script gives the program one.
      const std::string command = "printf '" + row.typed + "\\n' | script -qec '" + program_ +
                                  " /t " + work + "locked.zip' /dev/null";
      ProcessResult raw = RunProcess("/bin/sh", {"-c", command});
      result.exit_code = raw.exit_code;
      result.standard_error = raw.standard_output + raw.standard_error;
    }
    EXPECT_EQ(result.exit_code, row.status) << row.typed << ": " << result.standard_error;
    if (row.typed == "wrong") {
      // The zip's password check byte lets one wrong password in 256 through; the
      // member then fails its CRC instead. Either way it is named and not passed.
      EXPECT_THAT(result.standard_error,
                  ::testing::AnyOf(HasSubstr(row.said), HasSubstr("a.txt: CRC error")))
          << row.typed;
    } else if (!row.said.empty()) {
      EXPECT_THAT(result.standard_error, HasSubstr(row.said)) << row.typed;
    }
    if (!row.said.empty()) {
      EXPECT_THAT(result.standard_error, HasSubstr("a.txt in " + work + "locked.zip")) << row.typed;
    }
  }
}

// Folders stored in a zip come back on extraction, empty ones too, and so do
// folders marked only by their DOS attribute (no final '/'), which an old
// writer leaves; the latter is made here the way such writers store it.
TEST_F(ZipJobs, StoredFoldersAreMadeOnExtraction) {
  if (FindProgram("python3").empty()) GTEST_SKIP() << "python3 is not installed";
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "src/empty");
  ForceDirectories(work + "src/full/deeper/also-empty");
  WriteFile(work + "src/full/f.txt", "file");
  ProcessOptions in_src;
  in_src.working_folder = work + "src";
  ASSERT_TRUE(RunProcess("zip", {"-qr", work + "peer.zip", "."}, in_src).Succeeded());
  const std::string old_writer =
      "import zipfile, sys\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
      "for name, data, attr in (('dosdir', b'', 0x10), ('dosdir/f.txt', b'file', 0x20),\n"
      "                         ('lonely', b'', 0x10)):\n"
      "    info = zipfile.ZipInfo(name); info.create_system = 0; info.external_attr = attr\n"
      "    z.writestr(info, data)\n"
      "z.close()\n";
  ASSERT_TRUE(RunProcess("python3", {"-c", old_writer, work + "dos.zip"}).Succeeded());
  KeepFoldersOnAddAndExtract();

  ProcessResult result = Run({"/e", work + "out", work + "peer.zip"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_TRUE(DirectoryExists(work + "out/empty"));
  EXPECT_TRUE(DirectoryExists(work + "out/full/deeper/also-empty"));
  EXPECT_EQ(ReadFile(work + "out/full/f.txt"), "file");

  // An archive of empty folders alone.
  ProcessOptions in_empty;
  in_empty.working_folder = work + "src/full/deeper";
  ASSERT_TRUE(RunProcess("zip", {"-qr", work + "folders.zip", "."}, in_empty).Succeeded());
  result = Run({"/e", work + "only", work + "folders.zip"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_TRUE(DirectoryExists(work + "only/also-empty"));

  result = Run({"/e", work + "old", work + "dos.zip"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_TRUE(DirectoryExists(work + "old/dosdir"));
  EXPECT_TRUE(DirectoryExists(work + "old/lonely"));
  EXPECT_EQ(ReadFile(work + "old/dosdir/f.txt"), "file");
  EXPECT_EQ(Run({"/t", work + "dos.zip"}).exit_code, 0);
}

// A member whose name leads out of the target is refused by name, once, with
// status 1; the good members are still extracted.
TEST_F(ZipJobs, AnUnsafeNameIsRefusedAndTheRestExtracted) {
  if (FindProgram("python3").empty()) GTEST_SKIP() << "python3 is not installed";
  const std::string work = sandbox_.Work();
  const std::string writer =
      "import zipfile, sys\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
      "z.writestr('good.txt', b'good')\n"
      "z.writestr('../escape.txt', b'bad')\n"
      "z.writestr('docs/also-good.txt', b'also good')\n"
      "z.close()\n";
  ASSERT_TRUE(RunProcess("python3", {"-c", writer, work + "unsafe.zip"}).Succeeded());
  KeepFoldersOnAddAndExtract();
  ForceDirectories(work + "out");
  const ProcessResult result = Run({"/e", work + "out/in", work + "unsafe.zip"});
  EXPECT_EQ(result.exit_code, 1) << result.standard_error;
  EXPECT_THAT(result.standard_error, HasSubstr("escape.txt in " + work + "unsafe.zip"));
  EXPECT_THAT(result.standard_error, Not(HasSubstr("Operation OK")));
  EXPECT_FALSE(FileExists(work + "out/escape.txt"));
  EXPECT_EQ(ReadFile(work + "out/in/good.txt"), "good");
  EXPECT_EQ(ReadFile(work + "out/in/docs/also-good.txt"), "also good");
}

}  // namespace
}  // namespace quarno
