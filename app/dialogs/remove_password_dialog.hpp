// Remove Known Password: the zip, the name of its unprotected copy and the
// password to remove. The dialog checks no password itself.
#pragma once

#include "app/dialogs/dialog_base.hpp"

namespace quarno {

class TRemovePassForm : public TQuarnoDialog {
 public:
  explicit TRemovePassForm(QWidget* parent = nullptr);

  QLineEdit* ZipEdit;
  TQyAqua* ZipBrowseAquaButton;
  QLineEdit* SaveAsEdit;
  TQyAqua* SaveAsBrowseAquaButton;
  QLineEdit* PassEdit;
  TQyAquaCheckBox* HidePassAquaCheckBox;

 private:
  void UpdateOk();
};

// The name with its extension replaced by the suffix ("_passfree.zip").
std::string WithSuffix(const std::string& name, const std::string& suffix);

}  // namespace quarno
