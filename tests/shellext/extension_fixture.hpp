// The stage of the end-to-end tests: a temp folder with the registry store, the
// selected files, and a recording fake of the program that the registry names.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/shellext/shell_host.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno::test {

// One start of the fake program: its argument vector (argv[0] first) and the
// parameter file as it found it.
struct ProgramRun {
  std::vector<std::string> argv;
  std::optional<std::string> param;
  // The value of QUARNO_STARTED_FROM_MENU it saw ("<unset>" without one).
  std::string started_from_menu;
};

class ExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::string& Root() const { return root_; }
  const std::string& ConfigFolder() const { return config_; }
  const std::string& FakeProgram() const { return fake_program_; }
  // A file (made with its folders) or folder under the selection folder.
  std::string MakeFile(const std::string& relative, const std::string& contents = "");
  std::string MakeFolder(const std::string& relative);

  // "Software\Quarno\Common": the program's path and the supported extensions;
  // nullopt leaves a value out.
  void WriteCommon(std::optional<std::string> path, std::optional<std::string> support);
  // Every menu item the configuration window can write, in its order, under the
  // lower-case key names it uses.
  void WriteProgramMenus();
  void WriteMenuValue(const std::string& kind, const std::string& caption,
                      const std::string& command);
  void DeleteKey(const std::string& key);

  // Waits until the library is idle (every handler must be released by then),
  // then returns the runs of the fake program since the last call.
  std::vector<ProgramRun> TakeRuns();
  // A new handler for the selection, its menu, a pick of the item with this
  // text, and the one run that must follow.
  ProgramRun RunItem(const std::vector<std::string>& selection, const std::string& caption);

 private:
  std::optional<testing::ScratchFolder> scratch_;
  std::string root_;
  std::string config_;
  std::string runs_;
  std::string fake_program_;
};

using testing::ReadFile;
using testing::WriteFile;
bool PathExists(const std::string& path);

}  // namespace quarno::test
