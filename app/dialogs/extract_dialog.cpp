/*
 * Adds the extraction choices to the folder dialog's side panel and refuses a target folder that
 * cannot be written to. The base class runs the folder controls and, after checking or creating
 * the folder, calls FolderUsable; OK closes the dialog only when that returns true. The choices
 * are listed for form storage, and one check box follows another both on a click and when the
 * dialog shows.
 */
#include "app/dialogs/extract_dialog.hpp"

#include <unistd.h>

#include "platform/base/message_box.hpp"

namespace quarno {

TExtractForm::TExtractForm(QWidget* parent)
    : TFolderDialog(parent, "TExtractForm", QString(kLongCaption) + "Extract files",
                    "Extract to:", "ExtractShellExplorerTreeView", "Extract", 696, 440, 244) {
  QWidget* side = SidePanel();
  QWidget* choices = AddPanel(side, "ExtractPanel", 0, 52, 236, 110);
  AddLabel(choices, "Extract:", 0, 0);
  SelectedAquaRadioButton =
      AddRadio(choices, "SelectedAquaRadioButton", "Selected Files", 8, 18, 200, true);
  AllAquaRadioButton = AddRadio(choices, "AllAquaRadioButton", "Entire Archive", 8, 38, 200);
  MaskAquaRadioButton = AddRadio(choices, "MaskAquaRadioButton", "Using filter:", 8, 58, 100);
  MaskEdit = AddEdit(choices, "MaskEdit", 110, 56, 120, "*");
  SelFolderAquaRadioButton =
      AddRadio(choices, "SelFolderAquaRadioButton", "Selected Folder", 8, 80, 200);

  QWidget* options = AddPanel(side, "OptionsPanel", 0, 170, 236, 150);
  AddLabel(options, "Options:", 0, 0);
  RestoreAquaCheckBox =
      AddCheck(options, "RestoreAquaCheckBox", "Restore original folders", 8, 18, 220, true);
  ConfirmAquaCheckBox =
      AddCheck(options, "ConfirmAquaCheckBox", "Confirm file overwrites", 8, 38, 220, true);
  ArcInArcAquaCheckBox =
      AddCheck(options, "ArcInArcAquaCheckBox", "Unpack all levels", 8, 58, 220, true);
  ArcInArc2FolderAquaCheckBox = AddCheck(options, "ArcInArc2FolderAquaCheckBox",
                                         "Keep in separate folder", 24, 78, 200, true);
  Ex2ArcNameAquaCheckBox =
      AddCheck(options, "Ex2ArcNameAquaCheckBox", "Append archive name", 8, 98, 220);
  RunAVAquaCheckBox =
      AddCheck(options, "RunAVAquaCheckBox", "Run antivirus scanner", 8, 118, 220);
  ArchiveLabel = AddPathLabel(side, "ArchiveLabel", 0, 326, side->width() - 8);

  ArcInArcAquaCheckBox->OnClick = [this](QObject*) { ArcInArcClicked(); };
  // Each entry is an object name and a property, so renaming a control above means changing its
  // entry here. The splitter comes from the base class. The target folder is not in this list.
  Store("Extract", {"SelectedAquaRadioButton.Checked", "AllAquaRadioButton.Checked",
                    "MaskAquaRadioButton.Checked", "MaskEdit.Text", "RestoreAquaCheckBox.Checked",
                    "ConfirmAquaCheckBox.Checked", "ArcInArcAquaCheckBox.Checked",
                    "ArcInArc2FolderAquaCheckBox.Checked", "Ex2ArcNameAquaCheckBox.Checked",
                    "RunAVAquaCheckBox.Checked", "fxSplitter1.Maximized"});
  // The base constructor has already set OnShow to fill the path edit and mark the current place.
  // Assigning a new handler would lose that, so the old one is copied and called first.
  auto previous_show = OnShow;
  OnShow = [this, previous_show](QObject* sender) {
    if (previous_show) previous_show(sender);
    ArcInArcClicked();  // the stored tick decides the dependent box
  };
}

void TExtractForm::ArcInArcClicked() {
  // Only the enabled state changes. The dependent box keeps its tick while disabled, so its
  // Checked value means something only together with the "Unpack all levels" box.
  ArcInArc2FolderAquaCheckBox->SetEnabled(ArcInArcAquaCheckBox->Checked());
}

void TExtractForm::SetArchiveName(const std::string& name) {
  ArchiveLabel->SetCaption(QString::fromStdString(name));
}

void TExtractForm::EntireArchiveOnly() {
  AllAquaRadioButton->SetChecked(true);
  // The chosen button is disabled along with the others, leaving nothing here for the user to
  // change.
  for (TQyAquaRadioButton* radio : {SelectedAquaRadioButton, AllAquaRadioButton,
                                    MaskAquaRadioButton, SelFolderAquaRadioButton}) {
    radio->SetEnabled(false);
  }
  MaskEdit->setEnabled(false);
}

bool TExtractForm::FolderUsable(const std::string& folder) {
  // Extraction writes here; a folder that refuses it is told now, before the
  // dialog closes and the caller starts.
  if (::access(folder.c_str(), W_OK | X_OK) == 0) return true;
  ShowMessage("Unable to write to the folder <" + folder + ">.");
  DirectoryEdit()->setFocus();
  return false;
}

}  // namespace quarno
