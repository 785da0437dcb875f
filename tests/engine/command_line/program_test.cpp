// The built program runs its command-line jobs with no display at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/files.hpp"
#include "platform/base/process.hpp"
#include "tests/engine/registry/desktop_sandbox.hpp"

namespace quarno {
namespace {

using testing::DesktopSandbox;
using ::testing::HasSubstr;
using testing::WriteFileText;

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FileExists(program_)) GTEST_SKIP() << "quarno is not built";
  }
  ProcessResult Run(const std::vector<std::string>& arguments) {
    ProcessOptions options;
    options.extra_environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
    options.timeout = std::chrono::seconds(60);
    return RunProcess(program_, arguments, options);
  }

  const std::string program_ = std::string(QUARNO_BIN_DIR) + "/quarno";
  DesktopSandbox sandbox_;
};

TEST_F(Program, JobRunsHeadlessAndConsumesParam) {
  const std::string folder = sandbox_.Work() + "out";
  WriteFileText(sandbox_.StoreFolder() + "Param", "");
  const ProcessResult result = Run({"/e", folder});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_TRUE(DirectoryExists(folder));
  EXPECT_FALSE(FileExists(sandbox_.StoreFolder() + "Param"));
  EXPECT_EQ(sandbox_.Calls("xdg-open").size(), 1u);
}

TEST_F(Program, BadInputExitsNonZeroWithOneLine) {
  const ProcessResult result = Run({"/t", sandbox_.Work() + "missing.zip"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.standard_error, "quarno: " + sandbox_.Work() + "missing.zip does not exist.\n");
  EXPECT_EQ(Run({"/d"}).exit_code, 2);  // nothing to add
  const ProcessResult dialog = Run({"/f"});
  EXPECT_EQ(dialog.exit_code, 3);
  EXPECT_THAT(dialog.standard_error, HasSubstr("not built yet"));
}

}  // namespace
}  // namespace quarno
