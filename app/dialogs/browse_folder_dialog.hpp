// The folder chooser used wherever a folder is asked for: the extract dialog's
// folder controls without its options.
#pragma once

#include "app/dialogs/folder_dialog.hpp"

namespace quarno {

class TBrowseFolderForm : public TFolderDialog {
 public:
  explicit TBrowseFolderForm(QWidget* parent = nullptr);
};

// Shows the folder browser; the chosen folder (trailing separator) or "" on Cancel.
std::string BrowseForFolder(QWidget* parent, const std::string& start = {});

}  // namespace quarno
