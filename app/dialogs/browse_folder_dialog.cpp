/*
 * Sets up the folder browser on top of TFolderDialog and wraps it in one modal call that returns a
 * path.
 */
#include "app/dialogs/browse_folder_dialog.hpp"

#include "app/dialogs/dialog_runner.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

TBrowseFolderForm::TBrowseFolderForm(QWidget* parent)
    : TFolderDialog(parent, "TBrowseFolderForm", QString(kLongCaption) + "Browse for folders",
                    "Folder:", "BrowseShellExplorerTreeView", "OK", 516, 440) {
  Store("Extract", {"fxSplitter1.Maximized"});
}

std::string BrowseForFolder(QWidget* parent, const std::string& start) {
  TBrowseFolderForm form(parent);
  // An empty start leaves the form with whatever folder it came up with.
  if (!start.empty()) form.SetFolder(start);
  if (ShowDialog(form) != mrOk) return {};
  return IncludeTrailingPathDelimiter(form.Folder());
}

}  // namespace quarno
