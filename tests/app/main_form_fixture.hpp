// A main window test: the application, a private home and settings store, scripted
// answers to every question and dialog, a scratch folder and zips made by the zip peer.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_launcher.hpp"
#include "app/dialog_commands.hpp"
#include "app/dialogs/dialog_runner.hpp"
#include "app/main_block.hpp"
#include "app/main_form.hpp"
#include "controls/engine_views/ark_list_view.hpp"
#include "platform/base/message_box.hpp"
#include "tests/app/app_fixture.hpp"
#include "tests/controls/storage/settings_fixture.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/shell_sandbox.hpp"
#include "tests/support/test_files.hpp"
#include "tests/support/wait_for.hpp"

namespace quarno::testing {

inline bool HaveZipPeer() { return std::system("command -v zip >/dev/null 2>&1") == 0; }

// A zip made by the zip peer from the given files (name, bytes) in folder.
inline std::string MakeZip(const std::string& folder, const std::string& zip_name,
                           const std::vector<std::pair<std::string, std::string>>& files) {
  namespace fs = std::filesystem;
  for (const auto& [name, bytes] : files) {
    fs::create_directories(fs::path(folder + name).parent_path());
    std::ofstream(folder + name, std::ios::binary) << bytes;
  }
  std::string command = "cd '" + folder + "' && zip -q -X '" + zip_name + "'";
  for (const auto& file : files) command += " '" + file.first + "'";
  if (std::system(command.c_str()) != 0) return {};
  return folder + zip_name;
}

// Records what would be opened instead of opening it.
class OpenedFiles {
 public:
  OpenedFiles() : saved_(CommandLauncher()) {
    CommandLauncher().Open = [this](const std::string& file) {
      files.push_back(file);
      contents.push_back(ReadFile(file));
      return true;
    };
  }
  ~OpenedFiles() { CommandLauncher() = saved_; }
  std::vector<std::string> files, contents;

 private:
  TCommandLauncher saved_;
};

class MainFormTest : public ::testing::Test {
 protected:
  MainFormTest() : commands_(DialogCommands()) { seam_.emplace(answers_); }
  ~MainFormTest() override { DialogCommands() = commands_; }

  static int Row(TMainForm& window, const std::string& name) {
    for (int i = 0; i < window.ArkListView1()->RowCount(); ++i) {
      if (window.ArkListView1()->CellText(i, TArkListView::kNameColumn) == name) return i;
    }
    return -1;
  }
  static void SelectOnly(TMainForm& window, const std::string& name) {
    TArkListView* list = window.ArkListView1();
    list->clearSelection();
    const int row = Row(window, name);
    ASSERT_GE(row, 0) << name;
    list->SetRowSelected(row, true);
  }

  // The window as the program starts it (splash, window, archive opened
  // once it is on screen), the message loop run until it is.
  static std::unique_ptr<TMainForm> Started(const std::string& archive = "") {
    auto window = StartMainWindow(archive);
    EXPECT_TRUE(OnScreen(*window));
    return window;
  }
  // A shown window with the archive open.
  static std::unique_ptr<TMainForm> WindowOn(const std::string& archive) {
    auto window = std::make_unique<TMainForm>();
    window->SetCommandLineArchive(archive);
    window->show();
    EXPECT_TRUE(OnScreen(*window));
    return window;
  }
  // Waits until the shown window is painted and has done what it does then
  // (opening the archive it was started on).
  static bool OnScreen(TMainForm& window) {
    return WaitFor([&window] { return window.FirstPaintDone(); });
  }
  // Selects exactly the file-system list's items in folder whose names pass.
  static void SelectInFilePane(TMainForm& window, const std::string& folder,
                               const std::function<bool(const std::string& name)>& wanted);

  const TDialogCommands commands_;  // as wired, put back after each test
  // Home, data folder and trash of the window's own: nothing it keeps or
  // throws away reaches the user's.
  ShellSandbox sandbox_;
  AppGuard guard_;
  ScopedDialogRunner dialogs_;
  SettingsFolder settings_;
  ScriptedMessageBox answers_;
  std::optional<ScopedMessageBoxSeam> seam_;
  ScratchFolder work_folder_{"mainform"};
  std::string work_ = work_folder_.Path();
};

}  // namespace quarno::testing
