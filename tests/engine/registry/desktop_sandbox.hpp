// A desktop of its own for one test: HOME, the XDG folders and the registry
// store's folder point into a fresh temp folder, and PATH starts with a folder
// of fake desktop tools (xdg-open, xdg-email, update-mime-database,
// update-desktop-database) that record their arguments and exit with a status
// the test chooses. Everything is put back when the sandbox ends.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_files.hpp"

namespace quarno::testing {

class DesktopSandbox {
 public:
  DesktopSandbox();
  ~DesktopSandbox();
  DesktopSandbox(const DesktopSandbox&) = delete;
  DesktopSandbox& operator=(const DesktopSandbox&) = delete;

  // The sandbox folder, trailing '/'.
  const std::string& Root() const { return root_; }
  std::string Home() const { return root_ + "home/"; }
  std::string DataHome() const { return root_ + "data/"; }
  std::string ConfigHome() const { return root_ + "config/"; }
  // The registry store's folder (also where "Param" is read), trailing '/'.
  std::string StoreFolder() const { return root_ + "store/"; }
  // A folder for the test's own files, trailing '/'.
  std::string Work() const { return root_ + "work/"; }

  // The calls of a fake tool so far, each its argument list.
  std::vector<std::vector<std::string>> Calls(const std::string& tool) const;
  // The exit status of the tool's next calls.
  void SetExitStatus(const std::string& tool, int status);
  // Takes a tool off PATH (as if it were not installed).
  void RemoveTool(const std::string& tool);

 private:
  void SetEnv(const char* name, const std::string& value);

  std::string root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace quarno::testing
