// Check-out: where the archive is unpacked, where its shortcuts go and how many
// are made. The maximum-icons text and the scanner box are kept in the
// program's INI file.
#pragma once

#include "app/dialogs/dialog_base.hpp"

namespace quarno {

class TCheckOutForm : public TQuarnoDialog {
 public:
  enum Location { kStartMenu, kPrograms, kDesktop, kQuickLaunch, kOtherFolder };

  explicit TCheckOutForm(QWidget* parent = nullptr);

  QLineEdit* FolderEdit;
  TQyAqua* FolderBrowseAquaButton;
  TQyAquaComboList* LocationsAquaComboList;
  QLabel* GroupLabel;
  QLineEdit* GroupEdit;
  TQyAqua* GroupBrowseAquaButton;
  TQyAquaComboList* IconsForAquaComboList;
  QLineEdit* MaxIconsEdit;
  TQyAquaCheckBox* RunAntivirusCheckBox;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void UpdateOk();
  void LocationChanged();
};

}  // namespace quarno
