// The failure of a job started from the file manager's menu, as its message
// box tells it.
#include "app/job_failure.hpp"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace quarno {
namespace {

TEST(JobFailureText, TellsTheFailureLinesWithoutTheProgramsPrefix) {
  std::string many;
  for (int i = 1; i <= kMaxFailureLines + 2; ++i) many += "quarno: line " + std::to_string(i) + "\n";
  std::string first_lines;
  for (int i = 1; i <= kMaxFailureLines; ++i) {
    first_lines += (i == 1 ? "" : "\n") + std::string("line ") + std::to_string(i);
  }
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
      {"a long list is cut, with the count of the rest", many, 1, first_lines + "\n... and 2 more."},
  };
  for (const auto& c : cases) EXPECT_EQ(JobFailureText(c.errors, c.exit_code), c.text) << c.what;
}

TEST(JobFailureText, TheTeeWritesBothStreamsWhole) {
  std::ostringstream first, second;
  TeeStream tee(first, second);
  tee << "quarno: " << std::string(5000, 'x') << '\n' << 42;
  tee.flush();
  EXPECT_EQ(first.str(), second.str());
  EXPECT_EQ(first.str().size(), 8u + 5000 + 1 + 2);
}

}  // namespace
}  // namespace quarno
