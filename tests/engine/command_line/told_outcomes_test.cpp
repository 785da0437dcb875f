// Jobs whose outcome must be told as it is: a sound archive is not called damaged,
// a damaged one is not called something else, nothing is stood in for by an empty
// file, and every failure says what happened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "tests/engine/command_line/program_fixture.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ReadFile;
using testing::WriteFile;

std::set<std::string> TreeUnder(const std::string& folder) {
  std::set<std::string> found;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    found.insert(std::filesystem::relative(it->path(), folder).generic_string());
  }
  return found;
}

class ToldOutcomes : public testing::ProgramTest {
 protected:
  // Runs a peer in the work folder; false when it is missing or failed.
  bool Peer(const std::string& program, const std::vector<std::string>& arguments) {
    if (FindProgram(program).empty()) return false;
    ProcessOptions options;
    options.working_folder = sandbox_.Work();
    options.extra_environment = {{"LC_ALL", "C"}};
    return RunProcess(program, arguments, options).Succeeded();
  }
};

// Two members of one name are two members: a test checks each and calls both OK.
TEST_F(ToldOutcomes, ACabinetWithTwoMembersOfOneNameTestsWhole) {
  if (!Built("cabinet_writer.so")) GTEST_SKIP() << "no cabinet library";
  const std::string work = sandbox_.Work();
  WriteFile(work + "same", "first");
  WriteFile(work + "samf", "second");
  if (!Peer("gcab", {"-c", "-n", "twice.cab", "same", "samf"})) GTEST_SKIP() << "no gcab here";
  // gcab refuses a name twice; the second name is changed in place (same length,
  // and a file entry carries no check value).
  std::string bytes = ReadFile(work + "twice.cab");
  const size_t at = bytes.find(std::string("samf\0", 5));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 3] = 'e';
  WriteFile(work + "twice.cab", bytes);

  const ProcessResult result = Run({"/t", work + "twice.cab"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_output << result.standard_error;
  const std::string said = result.standard_output + result.standard_error;
  EXPECT_THAT(said, Not(HasSubstr("FAIL")));
  size_t told = 0;
  for (size_t at = said.find("same OK"); at != std::string::npos; at = said.find("same OK", at + 1)) {
    ++told;
  }
  EXPECT_EQ(told, 2u) << said;
}

}  // namespace
}  // namespace quarno
