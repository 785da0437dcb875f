/*
 * Carries out the wipe, properties and shortcut commands and hands them to the window's command
 * table through WireFilePaneCommands, the one way in to them from other files. Wiping takes its
 * paths from SelectedFilePaneItems, which reads the list's selected rows afresh on each call,
 * while the shortcut command takes its folder from the tree. A wipe run and a made shortcut both
 * end by refreshing the list.
 */
#include "app/file_pane_commands.hpp"

#include <filesystem>

#include "app/dialog_commands.hpp"
#include "app/dialogs/dialog_runner.hpp"
#include "app/main_form.hpp"
#include "engine/ark_dir.hpp"
#include "engine/shortcuts.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "shell/shell_explorer_tree_view.hpp"
#include "shell/shell_item_data.hpp"
#include "shell/shell_utils.hpp"

namespace quarno {

namespace fs = std::filesystem;

namespace {

// Wipes the selected files in list order; the first item that cannot be
// wiped ends the run, and the files before it stay wiped.
void WipeFiles(TMainForm& window) {
  const std::vector<FilePaneItem> items = SelectedFilePaneItems(window);
  if (items.empty()) {
    ShowMessage("Select some files first!");
    return;
  }
  // Any answer but Yes leaves the files alone, and No is the default button.
  if (MessageDlg("Wiping files deletes them irrevocably.\r\nAre you sure you want to wipe the selected file(s)?",
                 mtConfirmation, TMsgDlgButtons{mbYes, mbNo}.WithDefault(mbNo)) != mrYes) {
    return;
  }
  for (const FilePaneItem& item : items) {
    const std::string name = ExtractFileName(item.path);
    if (item.folder) {
      MessageDlg("Cannot wipe folder " + name + " because folders cannot be wiped", mtError, TMsgDlgButtons{mbOK});
      break;
    }
    std::error_code error;
    // The link itself is judged, not its target, so a symbolic link ends the run here even when it
    // points to a regular file.
    if (!fs::is_regular_file(fs::symlink_status(item.path, error))) {
      MessageDlg("Cannot wipe file " + name + " because it does not exist", mtError, TMsgDlgButtons{mbOK});
      break;
    }
    WipeFile(item.path);
  }
  // A break above lands here too, so the list is reread even after a run that stopped part-way.
  window.ShellExplorerListView1()->RefreshItems();
}

void FileProperties(TMainForm& window) {
  TShellExplorerListView* list = window.ShellExplorerListView1();
  // The list counts only with both the focus and a selection; otherwise the tree's selected node
  // is used, and with neither nothing happens.
  if (list->hasFocus() && !list->SelectedRows().empty()) {
    list->ShowProperties();
  } else if (TShellTreeNode* node = window.ShellExplorerTreeView1()->Selected()) {
    window.ShellExplorerTreeView1()->ShowNodeProperties(node);
  }
}

// The user picks the file a shortcut opens; a desktop entry for it is made
// in the folder selected in the tree.
void CreateShortcutHere(TMainForm& window) {
  const std::string folder = window.ShellExplorerTreeView1()->GetSelectedPath();
  if (folder.empty()) {
    ShowMessage("Select a directory first!");
    return;
  }
  FileDialogRequest request;
  request.title = "Create Shortcut";
  request.filter = "All files (*.*)|*";
  std::string target;
  if (!ChooseFile(request, target) || target.empty()) return;
  TArkDir& engine = window.ArkDir1();
  std::string why;
  // The temporary handler writes to the local why, so the window's own must be back on every way
  // out, a throw included; a call after this function returned would write to a dead variable.
  // Each message replaces the one before, so the last is shown.
  const auto shown = engine.OnCMessage;
  engine.OnCMessage = [&why](TObject*, int, const std::string& message) { why = message; };
  bool made = false;
  try {
    made = CreateShortcut(engine, target, kShortcutOwnFolder, folder);
  } catch (...) {
    engine.OnCMessage = shown;
    throw;
  }
  engine.OnCMessage = shown;
  if (!made) {
    MessageDlg(why.empty() ? "Cannot make a shortcut to " + target : why, mtError, TMsgDlgButtons{mbOK});
    return;
  }
  window.ShellExplorerListView1()->RefreshItems();
  window.SetStatusText("Done");
}

}  // namespace

std::vector<FilePaneItem> SelectedFilePaneItems(const TMainForm& window) {
  std::vector<FilePaneItem> items;
  const TShellExplorerListView* list = window.ShellExplorerListView1();
  for (int row : list->SelectedRows()) {
    const TShellItemData* item = list->ItemList.GetItem(row);
    if (!item) continue;
    const std::string path = item->GetPath();
    if (path.empty()) continue;
    std::error_code error;
    // A link to a folder gets folder = false, since links are not followed; a path whose status
    // cannot be read does too.
    items.push_back({path, fs::is_directory(fs::symlink_status(path, error))});
  }
  return items;
}

std::vector<std::string> SelectedFilePaneFiles(const TMainForm& window) {
  std::vector<std::string> files;
  for (const FilePaneItem& item : SelectedFilePaneItems(window)) {
    if (!item.folder) files.push_back(item.path);
  }
  return files;
}

void WireFilePaneCommands(TDialogCommands& commands) {
  commands.WipeFiles = WipeFiles;
  commands.FileProperties = FileProperties;
  commands.CreateShortcut = CreateShortcutHere;
}

}  // namespace quarno
