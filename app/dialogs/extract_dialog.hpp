// The extract dialog: the target folder and the options of an extraction. The
// caller reads the controls after OK; nothing is extracted before.
#pragma once

#include "app/dialogs/folder_dialog.hpp"

namespace quarno {

class TExtractForm : public TFolderDialog {
 public:
  explicit TExtractForm(QWidget* parent = nullptr);

  TQyAquaRadioButton* SelectedAquaRadioButton;
  TQyAquaRadioButton* AllAquaRadioButton;
  TQyAquaRadioButton* MaskAquaRadioButton;
  TQyAquaRadioButton* SelFolderAquaRadioButton;
  QLineEdit* MaskEdit;
  TQyAquaCheckBox* RestoreAquaCheckBox;
  TQyAquaCheckBox* ConfirmAquaCheckBox;
  TQyAquaCheckBox* ArcInArcAquaCheckBox;
  TQyAquaCheckBox* ArcInArc2FolderAquaCheckBox;
  TQyAquaCheckBox* Ex2ArcNameAquaCheckBox;
  TQyAquaCheckBox* RunAVAquaCheckBox;
  TLabel95* ArchiveLabel;

  // The archive the caller extracts, shown under the options.
  void SetArchiveName(const std::string& name);
  // For callers with no selection to offer (the command line): "Entire
  // Archive" chosen and the choice of what to extract disabled.
  void EntireArchiveOnly();

 protected:
  bool FolderUsable(const std::string& folder) override;

 private:
  void ArcInArcClicked();
};

}  // namespace quarno
