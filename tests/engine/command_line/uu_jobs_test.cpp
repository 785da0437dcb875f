// /a onto UU files: a UU file holds one file. Every file asked for is either in
// the coded file (as uudeview reads it) or named by the job with exit 1, and a
// coded file that already held something keeps it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/command_line/program_fixture.hpp"

namespace quarno {
namespace {

using ::testing::HasSubstr;
using testing::ReadFile;
using testing::WriteFile;

class UUJobs : public testing::ProgramTest {
 protected:
  // What uudeview decodes from the coded file: file name -> bytes.
  std::map<std::string, std::string> Decoded(const std::string& coded, const std::string& into) {
    ForceDirectories(into);
    RunProcess("uudeview", {"-i", "-q", "-p", into, coded});
    std::map<std::string, std::string> files;
    for (const std::string& name : TreeUnder(into)) files[name] = ReadFile(into + "/" + name);
    return files;
  }
};

TEST_F(UUJobs, EveryFileIsCodedOrNamedAndAnOldFileKeepsWhatItHeld) {
  if (FindProgram("uudeview").empty()) GTEST_SKIP() << "uudeview reads the files back";
  const std::string work = sandbox_.Work();
  // Some lines of data each: the peer passes by a file of one line.
  std::string first;
  std::string other;
  for (int i = 0; i < 100; ++i) {
    first += "the first file, line " + std::to_string(i) + "\n";
    other += "the other file, line " + std::to_string(i) + "\n";
  }
  WriteFile(work + "t.txt", first);
  WriteFile(work + "o.txt", other);
  struct Row {
    std::string label;
    std::string before;  // what n.uue holds before the job ("": no file)
    std::vector<std::string> added;
    bool empty_file = false;  // n.uue is there before the job, with nothing in it
  };
  const std::vector<Row> rows = {
      {"one file", "", {"t.txt"}},
      {"two files", "", {"t.txt", "o.txt"}},
      {"onto a coded file", "held", {"o.txt"}},
      {"onto an empty file", "", {"t.txt"}, true},
  };
  for (const Row& row : rows) {
    const std::string coded = work + "n.uue";
    DeleteFile(coded);
    if (row.empty_file) WriteFile(coded, "");
    if (!row.before.empty()) ASSERT_EQ(Run({"/a", coded, work + "t.txt"}).exit_code, 0);
    const std::string before = row.before.empty() ? std::string() : ReadFile(coded);
    std::vector<std::string> command = {"/a", coded};
    for (const std::string& file : row.added) command.push_back(work + file);
    const ProcessResult result = Run(command);

    const auto decoded = Decoded(coded, work + "out-" + std::to_string(&row - rows.data()));
    bool all_in = true;
    for (const std::string& file : row.added) {
      const auto found = decoded.find(file);
      if (found != decoded.end()) {
        EXPECT_EQ(found->second, ReadFile(work + file)) << row.label;
        continue;
      }
      all_in = false;
      EXPECT_THAT(result.standard_error, HasSubstr(work + file)) << row.label;
    }
    EXPECT_EQ(result.exit_code, all_in ? 0 : 1) << row.label << ": " << result.standard_error;
    if (!row.before.empty()) {
      // Kept as it was and named, or grown with the old file still in it.
      if (ReadFile(coded) == before)
        EXPECT_THAT(result.standard_error, HasSubstr(coded)) << row.label;
      else
        EXPECT_EQ(decoded.count("t.txt"), 1u) << row.label;
    }
  }
}

}  // namespace
}  // namespace quarno
