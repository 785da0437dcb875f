// The password the engine asks for while members are read; "Hide Password" is
// shared with the add dialog's password entry.
#pragma once

#include <string>

#include "app/dialogs/dialog_base.hpp"

namespace quarno {

class TPasswordForm : public TQuarnoDialog {
 public:
  explicit TPasswordForm(QWidget* parent = nullptr);

  TLabel95* PasswordLabel;
  QLineEdit* PasswordEdit;
  TQyAquaCheckBox* HidePasswordAquaCheckBox;

  void SetFileName(const std::string& name) {
    PasswordLabel->SetCaption(QString::fromStdString(name));
  }
  std::string Password() const { return TextOf(PasswordEdit); }
};

// "*" for each character while the box is ticked, the clear text otherwise.
void ApplyPasswordHiding(QLineEdit* edit, const TQyAquaCheckControl* hide);

}  // namespace quarno
