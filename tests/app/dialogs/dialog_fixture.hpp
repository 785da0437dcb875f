// What every dialog test needs: a private settings store, a scratch folder, the
// scripted message boxes and the dialog runner that plays the dialogs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/dialogs/dialog_runner.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/registry.hpp"
#include "platform/gui/gui_environment.hpp"
#include "platform/shellns/shell_namespace.hpp"
#include "shell/shell_explorer_tree_view.hpp"
#include "tests/controls/storage/settings_fixture.hpp"
#include "tests/support/mouse_events.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno::testing {

// A mouse click on the node of folder, a child of parent, in a dialog's tree:
// parent is selected and opened first so the node is there to be clicked.
// False when the node is not found.
inline bool ClickTreeFolder(TShellExplorerTreeView& tree, const std::string& parent, const std::string& folder) {
  tree.SelectPath(parent);
  tree.Expand(tree.Selected());
  PidlPtr pidl(IDListFromPath(folder));
  TShellTreeNode* node = tree.GetNodeFromPIDL(pidl.get(), false);
  if (node == nullptr) return false;
  const QModelIndex index = tree.Model()->indexFromItem(node);
  tree.scrollTo(index);
  Click(*tree.viewport(), tree.visualRect(index).center());
  return true;
}

class DialogTest : public ::testing::Test {
 protected:
  DialogTest() {
    // INI files and the program's data folder land in the scratch folder too.
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home) old_data_home_ = data_home;
    had_data_home_ = data_home != nullptr;
    setenv("XDG_DATA_HOME", (scratch_ + "data").c_str(), 1);
    // The favourites place points into the scratch folder, never beside the program.
    std::filesystem::create_directories(scratch_ + "fav");
    Write("Software\\Quarno\\Config", "FavoritesFolderEdit_Text", scratch_ + "fav/");
  }
  ~DialogTest() override {
    if (had_data_home_) setenv("XDG_DATA_HOME", old_data_home_.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
  }

  std::string Scratch(const std::string& name = "") const { return scratch_ + name; }
  void MakeFile(const std::string& path, const std::string& bytes = "x") { WriteFile(path, bytes); }
  static void Write(const std::string& key, const std::string& name, const std::string& value) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(key, true));
    registry.WriteString(name, value);
  }
  static std::string Read(const std::string& key, const std::string& name) {
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(key) || !registry.ValueExists(name)) return "<missing>";
    return registry.ReadString(name);
  }
  // The texts of the messages shown so far.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& question : boxes_.Questions()) texts.push_back(question.text);
    return texts;
  }

  SettingsFolder settings_;
  ScopedGuiServices services_;
  ScopedScriptedMessageBox boxes_;
  ScopedDialogRunner runner_;

 private:
  ScratchFolder scratch_folder_{"dialogs-"};
  std::string scratch_ = scratch_folder_.Path();
  std::string old_data_home_;
  bool had_data_home_ = false;
};

}  // namespace quarno::testing
