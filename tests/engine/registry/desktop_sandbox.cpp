/*
 * Builds a private desktop environment for a test and takes it down again. The constructor creates
 * the folders, redirects the environment variables to them and writes shell scripts in place of
 * the desktop tools. Each script appends its arguments to a log of its own, which Calls parses
 * back into argument lists. The destructor restores the variables before it deletes the folder
 * tree.
 */
#include "tests/engine/registry/desktop_sandbox.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "platform/base/files.hpp"
#include "platform/base/temp_folder.hpp"

namespace quarno::testing {

namespace {

const char* const kTools[] = {"xdg-open", "xdg-email", "update-mime-database",
                              "update-desktop-database"};

}  // namespace

DesktopSandbox::DesktopSandbox() : root_(CreateUniqueTempFolder("desktop")) {
  for (const char* folder : {"home", "data", "config", "store", "work", "bin", "calls"}) {
    ForceDirectories(root_ + folder);
  }
  SetEnv("HOME", root_ + "home");
  SetEnv("XDG_DATA_HOME", root_ + "data");
  SetEnv("XDG_CONFIG_HOME", root_ + "config");
  SetEnv("XDG_CACHE_HOME", root_ + "home/.cache");
  SetEnv("XDG_DESKTOP_DIR", root_ + "home/Desktop");
  SetEnv("QUARNO_CONFIG_HOME", root_ + "store");
  const char* path = std::getenv("PATH");
  // The fake tools come first so that they hide installed ones. The old path stays behind them
  // because the scripts themselves need tr and cat.
  SetEnv("PATH", root_ + "bin:" + (path ? path : "/usr/bin:/bin"));
  // Each call appends its arguments, one per line with line feeds escaped, and
  // a line "--" after them.
  for (const char* tool : kTools) {
    const std::string script = root_ + "bin/" + tool;
    const std::string log = root_ + "calls/" + tool;
    // The script looks for its .exit file on every call and exits with 0 when there is none, so
    // SetExitStatus takes effect without rewriting the script.
    WriteFile(
        script,
        "#!/bin/sh\n"
        "for a in \"$@\"; do printf '%s' \"$a\" | tr '\\n' '\\001'; printf '\\n'; done >> '" +
            log +
            "'\n"
            "echo -- >> '" +
            log +
            "'\n"
            "status=0\n"
            "[ -f '" +
            script + ".exit' ] && status=$(cat '" + script +
            ".exit')\n"
            "exit $status\n");
    ::chmod(script.c_str(), 0755);
  }
}

DesktopSandbox::~DesktopSandbox() {
  for (const auto& [name, value] : saved_) {
    // An empty optional means the variable was not set before, which differs from being set to an
    // empty string.
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  RemoveFolderTree(root_, PrivateTempBase());
}

void DesktopSandbox::SetEnv(const char* name, const std::string& value) {
  // Only the first value seen is saved. Setting a variable twice would otherwise record the
  // sandbox's own value as the original.
  if (saved_.find(name) == saved_.end()) {
    const char* old = std::getenv(name);
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  ::setenv(name, value.c_str(), 1);
}

std::vector<std::vector<std::string>> DesktopSandbox::Calls(const std::string& tool) const {
  std::vector<std::vector<std::string>> calls;
  std::istringstream in(ReadFile(root_ + "calls/" + tool));
  std::string line;
  std::vector<std::string> current;
  while (std::getline(in, line)) {
    if (line == "--") {
      calls.push_back(current);
      current.clear();
      continue;
    }
    // Turns the byte that the script wrote for a line feed back into one, after the log has been
    // split into lines.
    for (char& c : line) {
      if (c == '\001') c = '\n';
    }
    current.push_back(line);
  }
  return calls;
}

void DesktopSandbox::SetExitStatus(const std::string& tool, int status) {
  WriteFile(root_ + "bin/" + tool + ".exit", std::to_string(status));
}

void DesktopSandbox::RemoveTool(const std::string& tool) { DeleteFile(root_ + "bin/" + tool); }

}  // namespace quarno::testing
