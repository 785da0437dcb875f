// What the program says when a job cannot be done as asked: the user's own
// paths, the true reason, one line where one line is due.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "tests/engine/command_line/program_fixture.hpp"

namespace quarno {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::WriteFile;

using Messages = testing::ProgramTest;

// Letters with no job, however long the switch, are one line and status 2.
TEST_F(Messages, AnUnknownSwitchIsSaidAsSuch) {
  for (const std::string& given : {"/z", "/zip", "/Q"}) {
    const ProcessResult result = Run({given, sandbox_.Work() + "a.zip"});
    EXPECT_EQ(result.exit_code, 2) << given;
    EXPECT_THAT(result.standard_error, ::testing::StartsWith("quarno: unknown switch " +
                                                             given.substr(0, 2)))
        << given;
    EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1)
        << result.standard_error;
  }
}

// "does not exist" only for what is missing; a folder the user may not enter
// is told as that.
TEST_F(Messages, MissingAndUnreachableAreToldApart) {
  if (!CanRunAsUser()) GTEST_SKIP() << "the program cannot be run as another user here";
  const std::string work = OpenFolder();
  ForceDirectories(work + "locked");
  WriteFile(work + "locked/a.zip", "zip");
  WriteFile(work + "plain.txt", "text");
  ::chmod((work + "locked").c_str(), ::geteuid() == 0 ? 0700 : 0000);
  struct Row {
    std::vector<std::string> arguments;
    std::string said;
  };
  const std::vector<Row> rows = {
      {{"/t", work + "locked/a.zip"}, work + "locked/a.zip cannot be reached: Permission denied."},
      {{"/t", work + "missing.zip"}, work + "missing.zip does not exist."},
      {{"/a", work + "new.zip", work + "locked/a.zip"},
       work + "locked/a.zip cannot be reached: Permission denied."},
      {{"/a", work + "new.zip", work + "gone/*.*"}, "the folder " + work + "gone/ does not exist."},
  };
  for (const Row& row : rows) {
    const ProcessResult result = RunAsUser(row.arguments);
    EXPECT_EQ(result.exit_code, 2) << row.said;
    EXPECT_EQ(result.standard_error, "quarno: " + row.said + "\n");
  }
  ::chmod((work + "locked").c_str(), 0700);
}

// A mail tool that fails tells why, in words.
TEST_F(Messages, AFailedMailSaysWhy) {
  const std::string file = sandbox_.Work() + "a.zip";
  WriteFile(file, "zip");
  sandbox_.SetExitStatus("xdg-email", 3);
  const ProcessResult result = Run({"/m", file});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.standard_error, HasSubstr("no mail program is configured"));
  EXPECT_THAT(result.standard_error, Not(HasSubstr("Unknown error")));
}

// Paths on disk in the messages of the zip libraries stay as the user wrote
// them, with '/'.
TEST_F(Messages, LibraryMessagesKeepTheUsersPaths) {
  if (!Built("zipdll.so") || !Built("unzdll.so")) GTEST_SKIP() << "the zip libraries are not built";
  const std::string work = sandbox_.Work();
  WriteFile(work + "a.txt", "text");
  ASSERT_EQ(Run({"/a", work + "a.zip", work + "a.txt"}).exit_code, 0);
  ForceDirectories(work + "out/a.txt");  // a folder where the file would go
  const ProcessResult result = Run({"/e", work + "out", work + "a.zip"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.standard_error, HasSubstr(work + "out/a.txt is a folder"));
  EXPECT_THAT(result.standard_error, Not(HasSubstr("\\tmp\\")));
}

// GNU tar warns on every member about a charset record it does not know; a
// tarball whose names are all plain ASCII needs none, and one with other names
// still reads back under its own names.
TEST_F(Messages, PlainTarballsMakeGnuTarSayNothing) {
  if (!Built("tar32.so")) GTEST_SKIP() << "tar32 is not built";
  if (FindProgram("tar").empty()) GTEST_SKIP() << "tar is not installed";
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "plain/sub");
  WriteFile(work + "plain/a.txt", "a");
  WriteFile(work + "plain/sub/b.txt", "b");
  ForceDirectories(work + "accents");
  WriteFile(work + "accents/caf\xC3\xA9.txt", "c");
  KeepFoldersOnAddAndExtract();
  ASSERT_EQ(Run({"/a", work + "plain.tgz", work + "plain"}).exit_code, 0);
  ASSERT_EQ(Run({"/a", work + "accents.tgz", work + "accents"}).exit_code, 0);

  ProcessResult listed = RunProcess("tar", {"-tzf", work + "plain.tgz"});
  EXPECT_TRUE(listed.Succeeded());
  EXPECT_EQ(listed.standard_error, "");
  EXPECT_THAT(listed.standard_output, HasSubstr("sub/b.txt"));
  // In a UTF-8 locale, whatever the machine's: in C, tar quotes the bytes.
  ProcessOptions utf8;
  utf8.extra_environment = {{"LC_ALL", "C.UTF-8"}};
  listed = RunProcess("tar", {"-tzf", work + "accents.tgz"}, utf8);
  EXPECT_TRUE(listed.Succeeded());
  EXPECT_THAT(listed.standard_output, HasSubstr("caf\xC3\xA9.txt"));
}

}  // namespace
}  // namespace quarno
