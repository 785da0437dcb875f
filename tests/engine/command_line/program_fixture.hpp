// Runs the built quarno as a user would: no display, a desktop of its own (fake
// xdg tools, a private registry store) and temp files inside the sandbox.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/command_line.hpp"
#include "engine/registry_helpers.hpp"
#include "platform/base/files.hpp"
#include "platform/base/process.hpp"
#include "tests/engine/registry/desktop_sandbox.hpp"
#include "tests/support/build_paths.hpp"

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
    return RunWith({}, arguments, extra);
  }
  // The same with variables set ("NAME=value") in the program's environment.
  ProcessResult RunWith(const std::vector<std::string>& environment,
                        const std::vector<std::string>& arguments,
                        const ProcessOptions& extra = ProcessOptions()) {
    ForceDirectories(sandbox_.Root() + "tmp");
    std::vector<std::string> command = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                        "-u", "QT_QPA_PLATFORM", "-u", kParamMarkVariable,
                                        "-u", kParamFileVariable,
                                        "TMPDIR=" + sandbox_.Root() + "tmp"};
    command.insert(command.end(), environment.begin(), environment.end());
    command.push_back(program_);
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProcessOptions options = extra;
    options.timeout = std::chrono::seconds(60);
    return RunProcess("/usr/bin/env", command, options);
  }
  // The program started as Run() starts it and not waited for, its output going
  // nowhere: its process id (the caller waits for it), -1 when it cannot start.
  pid_t Start(const std::vector<std::string>& arguments) {
    ForceDirectories(sandbox_.Root() + "tmp");
    std::vector<std::string> command = {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                        "-u", "QT_QPA_PLATFORM", "-u", kParamMarkVariable,
                                        "-u", kParamFileVariable,
                                        "TMPDIR=" + sandbox_.Root() + "tmp", program_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : command) argv.push_back(text.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return child;
  }
  // Writes "Param" as the context-menu library does; the variable that names it
  // for the start it was written for.
  std::string HandOver(const std::string& text) {
    WriteFile(sandbox_.StoreFolder() + "Param", text);
    return std::string(kParamMarkVariable) + "=" + ParamFileMark(sandbox_.StoreFolder() + "Param");
  }
  // The program on a terminal of its own (script gives it one), `typed` and a new
  // line at its input: so a user answers its prompts, a password among them. What
  // it wrote to the terminal comes back as its standard error.
  ProcessResult RunAtTerminal(const std::string& typed,
                              const std::vector<std::string>& arguments) {
    std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + program_;
    for (const std::string& argument : arguments) line += " '" + argument + "'";
    ProcessOptions options;
    options.timeout = std::chrono::seconds(60);
    ProcessResult raw = RunProcess(
        "/bin/sh", {"-c", "printf '%s\\n' \"$0\" | script -qec \"$1\" /dev/null", typed, line},
        options);
    ProcessResult result;
    result.exit_code = raw.exit_code;
    result.standard_error = raw.standard_output + raw.standard_error;
    return result;
  }
  // The options a user sets to take whole trees: add goes into subfolders and
  // keeps paths, extract keeps paths.
  void KeepFoldersOnAddAndExtract() {
    RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Config", "True", "AddSubDir_Checked");
    RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Config", "True", "AddUsePath_Checked");
    RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Config", "True",
                   "ExtractUsePath_Checked");
  }
  // A folder under /tmp that any user may enter and write, removed at the end.
  std::string OpenFolder() {
    if (open_folder_.empty()) {
      char folder_template[] = "/tmp/quarno-open-XXXXXX";
      if (::mkdtemp(folder_template) == nullptr) return {};
      ::chmod(folder_template, 0777);
      open_folder_ = std::string(folder_template) + "/";
    }
    return open_folder_;
  }
  void TearDown() override {
    if (!open_folder_.empty()) RunProcess("rm", {"-rf", open_folder_});
  }
  // As root every file can be read and every folder entered: the program then
  // runs as "nobody" with its settings, home and temp files in OpenFolder(), so
  // that files only root may read stand for unreadable ones. The sandbox's
  // settings are copied there first.
  ProcessResult RunAsUser(const std::vector<std::string>& arguments) {
    const std::string home = OpenFolder();
    ForceDirectories(home + "config");
    CopyFile(sandbox_.StoreFolder() + "current_user.reg", home + "config/current_user.reg", false);
    RunProcess("chmod", {"-R", "a+rwX", home + "config"});
    std::vector<std::string> command = {
        "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "HOME=" + home, "TMPDIR=" + home,
        "QUARNO_CONFIG_HOME=" + home + "config", "XDG_CONFIG_HOME=" + home + "config",
        "XDG_DATA_HOME=" + home + "data", program_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const bool root = ::geteuid() == 0;
    if (root) {
      command.insert(command.begin(),
                     {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/env"});
    }
    ProcessOptions options;
    options.timeout = std::chrono::seconds(60);
    return RunProcess(root ? "setpriv" : "/usr/bin/env", command, options);
  }
  // As root: setpriv is there and "nobody" may run the built program (a build
  // folder only root may enter rules it out).
  bool CanRunAsUser() const {
    if (::geteuid() != 0) return true;
    if (FindProgram("setpriv").empty()) return false;
    return RunProcess("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                  "/usr/bin/test", "-x", program_})
        .Succeeded();
  }

  // Runs a peer tool (with the C locale) in the work folder, or in folder; false
  // when the tool is not here or failed.
  bool Peer(const std::string& program, const std::vector<std::string>& arguments,
            const std::string& folder = {}) {
    if (FindProgram(program).empty()) return false;
    ProcessOptions options;
    options.working_folder = folder.empty() ? sandbox_.Work() : folder;
    options.extra_environment = {{"LC_ALL", "C"}};
    return RunProcess(program, arguments, options).Succeeded();
  }
  // Every name below a folder, hidden ones too, relative to it.
  static std::set<std::string> TreeUnder(const std::string& folder) {
    std::set<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      found.insert(std::filesystem::relative(it->path(), folder).generic_string());
    }
    return found;
  }
  bool Have(std::initializer_list<const char*> programs) const {
    for (const char* program : programs) {
      if (FindProgram(program).empty()) return false;
    }
    return true;
  }

  bool Built(const std::string& library) const {
    return FileExists(std::string(QUARNO_BIN_DIR) + "/" + library);
  }
  bool ZipLibrariesBuilt() const { return Built("zipdll.so") && Built("unzdll.so"); }

  const std::string program_ = std::string(QUARNO_BIN_DIR) + "/quarno";
  DesktopSandbox sandbox_;
  std::string open_folder_;
};

}  // namespace quarno::testing
