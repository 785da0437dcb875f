// quarno runs the command-line jobs itself, with no window-system library
// loaded, and replaces itself with quarno-window (beside it, same arguments) for
// the main window and the dialog jobs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/base/files.hpp"
#include "platform/base/process.hpp"
#include "tests/engine/command_line/program_fixture.hpp"

namespace quarno {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// A copy of quarno in a folder of its own, beside a stand-in window program that
// writes down what it was started with.
class WindowHandover : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    if (!Built("quarno-window")) GTEST_SKIP() << "built without the window program";
    ForceDirectories(folder_);
    ASSERT_TRUE(CopyFile(program_, folder_ + "quarno", false));
    ::chmod((folder_ + "quarno").c_str(), 0755);
    WriteFile(folder_ + "quarno-window", "#!/bin/sh\necho \"$#:$*\" > \"$0.args\"\nexit 7\n");
    ::chmod((folder_ + "quarno-window").c_str(), 0755);
  }

  // The copy with a display (offscreen, or the one given) or with none;
  // from_menu marks it as the context-menu library does.
  ProcessResult RunCopy(const std::vector<std::string>& arguments, bool display,
                        bool from_menu = false,
                        const std::string& display_setting = "QT_QPA_PLATFORM=offscreen") {
    std::vector<std::string> command = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                                        "QT_QPA_PLATFORM", "-u", "QUARNO_STARTED_FROM_MENU"};
    if (display) command.push_back(display_setting);
    if (from_menu) command.push_back("QUARNO_STARTED_FROM_MENU=1");
    command.push_back(folder_ + "quarno");
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.timeout = std::chrono::seconds(60);
    return RunProcess("/usr/bin/env", command, options);
  }
  // What the stand-in was started with ("" when it was not), taken away.
  std::string HandedOver() {
    const std::string record = folder_ + "quarno-window.args";
    if (!FileExists(record)) return {};
    const std::string text = ReadFile(record);
    DeleteFile(record);
    return text;
  }

  const std::string folder_ = sandbox_.Work() + "program/";
};

TEST_F(WindowHandover, WindowsGoToTheWindowProgramWithTheSameArguments) {
  const std::string archive = sandbox_.Work() + "some archive.zip";
  const struct {
    std::vector<std::string> arguments;
    std::string handed_over;
  } cases[] = {
      {{}, "0:\n"},
      {{archive}, "1:" + archive + "\n"},
      {{"/d", archive, "b"}, "3:/d " + archive + " b\n"},
      {{"/F", archive}, "2:/F " + archive + "\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult result = RunCopy(c.arguments, true);
    EXPECT_EQ(result.exit_code, 7) << c.handed_over << result.standard_error;
    EXPECT_EQ(HandedOver(), c.handed_over);
  }
  // quarno recorded its own path, not the window program's, before handing over.
  EXPECT_THAT(ReadFile(sandbox_.StoreFolder() + "current_user.reg"),
              ::testing::HasSubstr(folder_ + "quarno\""));
}

TEST_F(WindowHandover, OtherJobsAndDisplaylessDialogJobsStayInQuarno) {
  const std::string missing = sandbox_.Work() + "missing.zip";
  EXPECT_EQ(RunCopy({"/t", missing}, true).exit_code, 2);
  EXPECT_EQ(RunCopy({"--version"}, true).exit_code, 0);
  const ProcessResult dialog = RunCopy({"/f"}, false);
  EXPECT_EQ(dialog.exit_code, 3);
  EXPECT_THAT(dialog.standard_error, ::testing::HasSubstr("needs a display"));
  EXPECT_EQ(HandedOver(), "");
}

// A job from the file manager's menu has nobody reading its standard error:
// with a display the window program runs it, to show its failure in a box.
// Without a display, or from a terminal, it stays here; so it does where Qt
// draws off screen, where nobody could answer the box.
TEST_F(WindowHandover, MenuJobsGoToTheWindowProgramOnlyWithADisplay) {
  const std::string missing = sandbox_.Work() + "missing.zip";
  const struct {
    bool display, from_menu;
    std::string setting;
    int exit_code;
    std::string handed_over;
  } cases[] = {
      {true, true, "DISPLAY=:99", 7, "2:/t " + missing + "\n"},
      {true, true, "WAYLAND_DISPLAY=wayland-9", 7, "2:/t " + missing + "\n"},
      {true, true, "QT_QPA_PLATFORM=offscreen", 2, ""},
      {false, true, "", 2, ""},
      {true, false, "DISPLAY=:99", 2, ""},
  };
  for (const auto& c : cases) {
    const ProcessResult result = RunCopy({"/t", missing}, c.display, c.from_menu, c.setting);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.display << c.from_menu << result.standard_error;
    EXPECT_EQ(HandedOver(), c.handed_over) << c.display << c.from_menu;
  }
  // The main window is no job: opened from the menu it is the same window.
  EXPECT_EQ(RunCopy({missing}, true, true).exit_code, 7);
  EXPECT_EQ(HandedOver(), "1:" + missing + "\n");
}

TEST_F(WindowHandover, AMissingWindowProgramIsReportedAsNotAvailable) {
  DeleteFile(folder_ + "quarno-window");
  const ProcessResult result = RunCopy({}, true);
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_THAT(result.standard_error, ::testing::HasSubstr("quarno-window"));
}

// Loading and relocating the window-system libraries costs several times what a
// small job takes, and libgcab's GLib stack about as much as the job: quarno
// needs neither (cabinet writing loads its own library when it is used).
TEST_F(WindowHandover, QuarnoNeedsNoWindowSystemOrGLibLibrary) {
  if (FindProgram("readelf").empty()) GTEST_SKIP() << "readelf is not installed";
  ProcessOptions options;
  const ProcessResult result = RunProcess("readelf", {"-d", "-W", program_}, options);
  ASSERT_TRUE(result.Succeeded()) << result.standard_error;
  std::istringstream lines(result.standard_output);
  int needed = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("(NEEDED)") == std::string::npos) continue;
    ++needed;
    for (const char* window_system : {"Qt", "X11", "xcb", "EGL", "GL", "fontconfig", "glib", "gio",
                                      "gobject", "gcab"}) {
      EXPECT_EQ(line.find(window_system), std::string::npos) << line;
    }
  }
  EXPECT_GT(needed, 0);
}

}  // namespace
}  // namespace quarno
