// Where the archive's file list is exported, and in which of three formats.
#pragma once

#include "app/dialogs/dialog_base.hpp"

namespace quarno {

class TExportListForm : public TQuarnoDialog {
 public:
  explicit TExportListForm(QWidget* parent = nullptr);

  QLineEdit* ExportEdit;
  TQyAqua* BrowseAquaButton;
  TQyAquaComboList* ExportAquaComboList;

  // ".htm", ".txt" or ".csv" for the format entry (".htm" for any other).
  static std::string FormatExtension(int index);
};

}  // namespace quarno
