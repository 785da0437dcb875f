/*
 * Collects a zip file, a name for the unprotected copy and the password to remove. Choosing the
 * source by browsing also proposes the target name, and every change to either name decides again
 * whether OK is enabled.
 */
#include "app/dialogs/remove_password_dialog.hpp"

#include "app/dialogs/archive_types.hpp"
#include "app/dialogs/dialog_runner.hpp"
#include "app/dialogs/password_dialog.hpp"
#include "platform/base/paths.hpp"

namespace quarno {
// Swaps the extension for the suffix: "a/b.zip" with "_passfree.zip" becomes "a/b_passfree.zip".
// An empty name stays empty instead of turning into a bare suffix.
std::string WithSuffix(const std::string& name, const std::string& suffix) {
  if (name.empty()) return name;
  return name.substr(0, name.size() - ExtractFileExt(name).size()) + suffix;
}

TRemovePassForm::TRemovePassForm(QWidget* parent)
    : TQuarnoDialog(parent, "TRemovePassForm",
                    QString(kLongCaption) + "Remove Password From Zip", 400, 200) {
  AddLabel(this, "Enter Zip file to unprotect:", 8, 8);
  ZipEdit = AddEdit(this, "ZipEdit", 8, 24, 300);
  ZipBrowseAquaButton = AddBrowseButton(this, "ZipBrowseAquaButton", ZipEdit, 316, 22, 76);
  AddLabel(this, "Save unprotected Zip file as:", 8, 52);
  SaveAsEdit = AddEdit(this, "SaveAsEdit", 8, 68, 300);
  SaveAsBrowseAquaButton = AddBrowseButton(this, "SaveAsBrowseAquaButton", SaveAsEdit, 316, 66, 76);
  AddLabel(this, "Enter the password to remove:", 8, 96);
  PassEdit = AddEdit(this, "PassEdit", 8, 112, 200);
  HidePassAquaCheckBox =
      AddCheck(this, "HidePassAquaCheckBox", "Hide password", 216, 114, 150, true);
  AddOkCancel("Remove", 164);
  // This box is not given to Store, so its initial tick can be applied here without waiting for
  // OnShow.
  ApplyPasswordHiding(PassEdit, HidePassAquaCheckBox);
  HidePassAquaCheckBox->OnClick = [this](QObject*) {
    ApplyPasswordHiding(PassEdit, HidePassAquaCheckBox);
  };
  ZipBrowseAquaButton->OnClick = [this](QObject*) {
    std::string name = TextOf(ZipEdit);
    if (!ChooseFile({FileDialogKind::kOpen, "Open", kZipArchivesFilter, ""}, name)) return;
    SetTextOf(ZipEdit, name);
    // Replaces whatever target name was there; typing the source by hand leaves the target alone.
    SetTextOf(SaveAsEdit, WithSuffix(name, "_passfree.zip"));
  };
  SaveAsBrowseAquaButton->OnClick = [this](QObject*) {
    std::string name = TextOf(SaveAsEdit);
    if (ChooseFile({FileDialogKind::kSave, "Save As", kZipArchivesFilter, ".zip"}, name)) {
      SetTextOf(SaveAsEdit, name);
    }
  };
  // textChanged fires for text set by code as well as typed text, so browsing also updates OK.
  for (QLineEdit* edit : {static_cast<QLineEdit*>(ZipEdit), static_cast<QLineEdit*>(SaveAsEdit)}) {
    connect(edit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  }
  // No signal has fired yet, so the starting state is set by hand.
  UpdateOk();
}

// Only the two names count; an empty password does not hold OK back.
void TRemovePassForm::UpdateOk() {
  ok_->SetEnabled(!ZipEdit->text().isEmpty() && !SaveAsEdit->text().isEmpty());
}

}  // namespace quarno
