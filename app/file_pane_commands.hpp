// The file-system pane's own commands: wiping the selected files, showing
// the properties of the selection and making a shortcut in the tree's folder.
#pragma once

#include <string>
#include <vector>

namespace quarno {

struct TDialogCommands;
class TMainForm;

void WireFilePaneCommands(TDialogCommands& commands);

// The selected items of the file-system list, in list order.
struct FilePaneItem {
  std::string path;
  bool folder = false;
};
std::vector<FilePaneItem> SelectedFilePaneItems(const TMainForm& window);
// The same, without the folders.
std::vector<std::string> SelectedFilePaneFiles(const TMainForm& window);

}  // namespace quarno
