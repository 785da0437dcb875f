// The failure of a job started from the file manager's menu, as its message
// box tells it.
#include "app/job_failure.hpp"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/process.hpp"
#include "tests/engine/command_line/program_fixture.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

// Builds the two long inputs first, then feeds every row of one table to JobFailureText and
// compares the whole string. The rows cover three sources of text: lines starting with "quarno: ",
// whose prefix is cut; other output when no such line exists; and the exit status when the output
// is empty.
TEST(JobFailureText, TellsTheFailureLinesWithoutTheProgramsPrefix) {
  std::string many;
  std::string all_lines;
  for (int i = 1; i <= 40; ++i) {
    many += "quarno: line " + std::to_string(i) + "\n";
    all_lines += (i == 1 ? "" : "\n") + std::string("line ") + std::to_string(i);
  }
  // An extraction into a folder nobody may write: each member's reason, then
  // the count of what was left out, then the failure.
  std::string refused;
  std::string refused_text;
  for (const char* what : {"f1.txt: Operation not permitted", "f2.txt: Permission denied"}) {
    refused += std::string(what) + "\n";
    refused_text += std::string(what) + "\n";
  }
  for (int i = 1; i <= 12; ++i) {
    const std::string line = "f" + std::to_string(i) + ".txt in /o/a.zip was not extracted.";
    refused += line + "\n";
    refused_text += line + "\n";
  }
  // Only the input gets the "Extracting archive" heading and the prefix. The expected text keeps
  // the 2 reasons and 12 member lines, 14 in all, ahead of the failure.
  refused = "Extracting archive\n" + refused + "quarno: Extracting /o/a.zip failed.\n";
  refused_text += "Extracting /o/a.zip failed.";
  const struct {
    const char* what;
    std::string errors;
    int exit_code;
    std::string text;
  } cases[] = {
      {"failure lines only, the engine's own messages left out",
       "Adding report.txt\nquarno: /home/u/a.rar: RAR archives can be read but not written.\n", 2,
       "/home/u/a.rar: RAR archives can be read but not written."},
      {"no failure line: what it said", "CRC error in b.txt\r\n\n", 1, "CRC error in b.txt"},
      {"nothing said: the status", "", 1, "The job failed (exit status 1)."},
      {"a long list is shown whole", many, 1, all_lines},
      {"the reason of a member comes first, however many lines follow it", refused, 1,
       refused_text},
      {"a failure that names only what failed comes after the engine's reasons",
       "Testing archive\nThis archive is not a valid Zip archive\nquarno: Testing a.zip failed.\n"
       "Testing archive\nquarno: Testing b.zip failed.\n",
       1, "This archive is not a valid Zip archive\nTesting a.zip failed.\nTesting b.zip failed."},
      {"all the engine's words before the failure",
       "one\ntwo\nthree\nfour\nfive\nsix\nseven\nquarno: Adding to a.zip failed.\n", 1,
       "one\ntwo\nthree\nfour\nfive\nsix\nseven\nAdding to a.zip failed."},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and c.what names the row that
  // differed.
  for (const auto& c : cases) EXPECT_EQ(JobFailureText(c.errors, c.exit_code), c.text) << c.what;
}

// The real quarno tests a zip made by the zip tool and then damaged: the box
// says why the test failed, as the command line does, not only that it did.
class JobFailureOfTheRealProgram : public testing::ProgramTest {};

TEST_F(JobFailureOfTheRealProgram, TellsTheReasonBeforeTheFailure) {
  if (IsSkipped()) return;
  if (!ZipLibrariesBuilt()) GTEST_SKIP() << "the zip libraries are not built";
  if (FindProgram("zip").empty()) GTEST_SKIP() << "the zip tool is not installed";
  // Paths below are made by plain concatenation, so this must end in a separator.
  const std::string folder = sandbox_.Work();
  std::string numbers;
  // 20000 different numbers, about 109 KB, keep the compressed data far longer than the 204 bytes
  // the damage below reaches into.
  for (int i = 0; i < 20000; ++i) numbers += std::to_string(i) + "\n";
  testing::WriteFile(folder + "big.txt", numbers);
  ProcessOptions in_folder;
  in_folder.working_folder = folder;
  ASSERT_TRUE(RunProcess(FindProgram("zip"), {"-q", "damaged.zip", "big.txt"}, in_folder)
                  .Succeeded());
  std::string archive = testing::ReadFile(folder + "damaged.zip");
  // Four bytes replace four, so the archive keeps its length and the offsets stored in it still
  // hold.
  archive.replace(200, 4, "XXXX");  // inside big.txt's compressed data
  testing::WriteFile(folder + "damaged.zip", archive);

  const ProcessResult result = Run({"/t", folder + "damaged.zip"});
  // Checked before the text, because a run that ended any other way would make the expectations
  // below meaningless.
  ASSERT_EQ(result.exit_code, 1) << result.standard_error;
  const std::string text = JobFailureText(result.standard_error, result.exit_code);
  EXPECT_NE(text.find("big.txt: compressed data invalid"), std::string::npos) << text;
  EXPECT_NE(text.find("Testing " + folder + "damaged.zip failed."), std::string::npos) << text;
  EXPECT_EQ(text.find("Testing archive"), std::string::npos) << text;
}

TEST(JobFailureText, TheTeeWritesBothStreamsWhole) {
  std::ostringstream first, second;
  // The tee is declared after both streams, so it is destroyed before them.
  TeeStream tee(first, second);
  tee << "quarno: " << std::string(5000, 'x') << '\n' << 42;
  tee.flush();
  EXPECT_EQ(first.str(), second.str());
  // "quarno: " is 8 characters, the newline 1 and "42" 2, making 5011. Equal contents alone would
  // also pass if both streams had lost the same characters.
  EXPECT_EQ(first.str().size(), 8u + 5000 + 1 + 2);
}

}  // namespace
}  // namespace quarno
