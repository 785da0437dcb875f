/*
 * Builds the password prompt and keeps the entry's echo mode in step with its check box, both on
 * each click and when the dialog is shown.
 */
#include "app/dialogs/password_dialog.hpp"

namespace quarno {

void ApplyPasswordHiding(QLineEdit* edit, const TQyAquaCheckControl* hide) {
  // Echo mode changes only what is drawn; text() still returns the real characters.
  edit->setEchoMode(hide->Checked() ? QLineEdit::Password : QLineEdit::Normal);
}

TPasswordForm::TPasswordForm(QWidget* parent)
    : TQuarnoDialog(parent, "TPasswordForm", QString(kShortCaption) + "Enter Password", 320,
                    140) {
  AddLabel(this, "Please enter password for:", 8, 8);
  PasswordLabel = AddPathLabel(this, "PasswordLabel", 8, 26, width() - 16);
  PasswordEdit = AddEdit(this, "PasswordEdit", 8, 46, 304);
  HidePasswordAquaCheckBox =
      AddCheck(this, "HidePasswordAquaCheckBox", "Hide Password", 8, 76, 150, true);
  AddOkCancel("OK", 104);
  HidePasswordAquaCheckBox->OnClick = [this](QObject*) {
    ApplyPasswordHiding(PasswordEdit, HidePasswordAquaCheckBox);
  };
  // Only the tick is listed for storage, not the typed password.
  Store("Hide Pass", {"HidePasswordAquaCheckBox.Checked"});
  // The stored state is applied once form storage has restored it.
  OnShow = [this](QObject*) { ApplyPasswordHiding(PasswordEdit, HidePasswordAquaCheckBox); };
}

}  // namespace quarno
