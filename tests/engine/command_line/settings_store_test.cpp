// A job's start with a settings store grown large (other programs' keys, years of
// lists): the job still runs in bounded room, and the store keeps every value.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/command_line/program_fixture.hpp"
#include "tests/support/sanitized_build.hpp"

namespace quarno {
namespace {

using testing::ReadFile;
using testing::WriteFile;

class BigSettingsStore : public testing::ProgramTest {};

TEST_F(BigSettingsStore, AJobStartsInBoundedRoomAndKeepsEveryValue) {
  if (!ZipLibrariesBuilt() || FindProgram("prlimit").empty()) GTEST_SKIP() << "no zip or prlimit";
  const std::string work = sandbox_.Work();
  KeepFoldersOnAddAndExtract();  // the store holds the program's own settings too
  const std::string store = sandbox_.StoreFolder() + "current_user.reg";
  std::string text = ReadFile(store);
  // About 50 MB: 400,000 values in 4,000 keys.
  const std::string filler(96, 'x');
  for (int key = 0; key < 4000; ++key) {
    text += "\n[HKEY_CURRENT_USER\\Software\\Other\\Lists\\K" + std::to_string(key) + "]\n";
    for (int value = 0; value < 100; ++value)
      text += "\"v" + std::to_string(value) + "\"=\"" + filler + "\"\n";
  }
  text += "\n[HKEY_CURRENT_USER\\Software\\Other\\Last]\n\"end\"=\"kept\"\n";
  WriteFile(store, text);
  WriteFile(work + "a.txt", "a");
  ASSERT_TRUE(Peer("zip", {"-q", work + "a.zip", "a.txt"}));

  // The job runs under a bound on its address space: the store is parsed once,
  // not once for each settings object the job makes.
  // (A sanitized program reserves its shadow memory beyond any such bound: there
  // the job runs unbounded and only the store is checked.)
  ProcessOptions options;
  options.timeout = std::chrono::seconds(120);
#ifdef QUARNO_SANITIZED_BUILD
  const ProcessResult result = RunProcess(program_, {"/t", work + "a.zip"}, options);
#else
  const ProcessResult result =
      RunProcess("prlimit", {"--as=" + std::to_string(1024LL * 1024 * 1024), "--", program_,
                             "/t", work + "a.zip"},
                 options);
#endif
  EXPECT_EQ(result.exit_code, 0) << result.standard_error.substr(0, 400);
  EXPECT_FALSE(result.timed_out);
  const std::string after = ReadFile(store);
  EXPECT_GE(after.size(), text.size() - 1000);
  EXPECT_NE(after.find("\"end\"=\"kept\""), std::string::npos);
}

}  // namespace
}  // namespace quarno
