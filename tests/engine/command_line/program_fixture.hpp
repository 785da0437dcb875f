// Runs the built quarno as a user would: no display, a desktop of its own (fake
// xdg tools, a private registry store) and temp files inside the sandbox.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/registry_helpers.hpp"
#include "platform/base/files.hpp"
#include "platform/base/process.hpp"
#include "tests/engine/registry/desktop_sandbox.hpp"

namespace quarno::testing {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FileExists(program_)) GTEST_SKIP() << "quarno is not built";
  }
  // The program with no display at all: the variables a window system would be
  // found by are removed, not only emptied. Its temp files (a member /r hands
  // over outlives the run) stay inside the sandbox.
  ProcessResult Run(const std::vector<std::string>& arguments,
                    const ProcessOptions& extra = ProcessOptions()) {
    ForceDirectories(sandbox_.Root() + "tmp");
    std::vector<std::string> command = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                        "-u", "QT_QPA_PLATFORM", "TMPDIR=" + sandbox_.Root() + "tmp",
                                        program_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProcessOptions options = extra;
    options.timeout = std::chrono::seconds(60);
    return RunProcess("/usr/bin/env", command, options);
  }
  // The options a user sets to take whole trees: add goes into subfolders and
  // keeps paths, extract keeps paths.
  void KeepFoldersOnAddAndExtract() {
    RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Config", "True", "AddSubDir_Checked");
    RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Config", "True", "AddUsePath_Checked");
    RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Config", "True",
                   "ExtractUsePath_Checked");
  }
  bool Built(const std::string& library) const {
    return FileExists(std::string(QUARNO_BIN_DIR) + "/" + library);
  }
  bool ZipLibrariesBuilt() const { return Built("zipdll.so") && Built("unzdll.so"); }

  const std::string program_ = std::string(QUARNO_BIN_DIR) + "/quarno";
  DesktopSandbox sandbox_;
};

}  // namespace quarno::testing
