/*
 * Builds one form for both converting and merging archives; the conversion variant adds a source
 * row on top. Picking a type runs TypeChanged, which rewrites the target's extension and switches
 * the options that depend on the format. Picking a source file runs it as well, so the target name
 * follows. The password is gathered in a separate dialog and kept in password_ for the caller.
 */
#include "app/dialogs/convert_merge_dialogs.hpp"

#include "app/dialogs/add_password_span_dialogs.hpp"
#include "app/dialogs/archive_types.hpp"
#include "app/dialogs/dialog_runner.hpp"

namespace quarno {
namespace {

// Builds name and pattern pairs joined by bars, in the form "Zip|*.zip|Cab|*.cab". It relies on
// TypeExtension using the same index order as AddTypeNames.
std::string WritableFilter() {
  std::string filter;
  const QStringList names = AddTypeNames();
  for (int i = 0; i < names.size(); ++i) {
    if (!filter.empty()) filter += "|";
    filter += names[i].toStdString() + "|*" + TypeExtension(i);
  }
  return filter;
}

}  // namespace

TTargetArchiveForm::TTargetArchiveForm(QWidget* parent, const char* class_name,
                                       const QString& caption, bool with_source,
                                       const QString& ok_caption)
    : TQuarnoDialog(parent, class_name, caption, 440, with_source ? 230 : 186) {
  // y runs down the form as rows are added. The source row takes 44 pixels, exactly the difference
  // between the heights 230 and 186, so the buttons keep their distance from the last check box.
  int y = 8;
  if (with_source) {
    AddLabel(this, "Source:", 8, y);
    SourceEdit = AddEdit(this, "SourceEdit", 8, y + 16, 340);
    SourceBrowseAquaButton = AddBrowseButton(this, "SourceBrowseAquaButton", SourceEdit, 356, y + 14, 76);
    y += 44;
  }
  AddLabel(this, "Target:", 8, y);
  TargetEdit = AddEdit(this, "TargetEdit", 8, y + 16, 340);
  TargetBrowseAquaButton = AddBrowseButton(this, "TargetBrowseAquaButton", TargetEdit, 356, y + 14, 76);
  y += 44;
  AddLabel(this, "Archive Type:", 8, y);
  TypeAquaComboList = AddCombo(this, "TypeAquaComboList", ConvertTypeNames(), 8, y + 16, 340);
  y += 46;
  PasswordAquaCheckBox =
      AddCheck(this, "PasswordAquaCheckBox", "Protect with password", 8, y, 180);
  PasswordAquaButton = AddButton(this, "PasswordAquaButton", "Password", 196, y - 4, 80);
  FolderStructureAquaCheckBox =
      AddCheck(this, "FolderStructureAquaCheckBox", "Save folder structure", 8, y + 22, 180, true);
  AddOkCancel(ok_caption, height() - 36);
  PasswordAquaButton->SetEnabled(false);

  TypeAquaComboList->OnChange = [this](QObject*) { TypeChanged(); };
  PasswordAquaCheckBox->OnClick = [this](QObject*) {
    PasswordAquaButton->SetEnabled(PasswordAquaCheckBox->Checked() &&
                                   PasswordAquaCheckBox->Enabled());
  };
  PasswordAquaButton->OnClick = [this](QObject*) { AskPassword(); };
  // Null in the merge form, which has no source row.
  if (SourceBrowseAquaButton) {
    SourceBrowseAquaButton->OnClick = [this](QObject*) {
      std::string name = TextOf(SourceEdit);
      if (ChooseFile({FileDialogKind::kOpen, "Open", kReadableArchivesFilter, ""}, name)) {
        SetTextOf(SourceEdit, name);
        TypeChanged();  // the target follows the new source
      }
    };
  }
  TargetBrowseAquaButton->OnClick = [this](QObject*) {
    std::string name = TextOf(TargetEdit);
    const std::string extension = TypeExtension(TypeAquaComboList->ItemIndex());
    if (ChooseFile({FileDialogKind::kSave, "Save As", WritableFilter(), extension}, name)) {
      SetTextOf(TargetEdit, name);
    }
  };
}

void TTargetArchiveForm::TypeChanged() {
  const std::string extension = TypeExtension(TypeAquaComboList->ItemIndex());
  if (SourceEdit) {
    if (!SourceEdit->text().isEmpty()) {
      // The target is derived from the source again each time, replacing a name typed by hand; an
      // empty source leaves the target as it is.
      SetTextOf(TargetEdit, WithExtension(TextOf(SourceEdit), extension));
    }
  } else {
    SetTextOf(TargetEdit, WithExtension(TextOf(TargetEdit), extension));
  }
  FolderStructureAquaCheckBox->SetEnabled(extension != ".cab" && extension != ".rs");
  const bool zip = extension == ".zip";
  PasswordAquaCheckBox->SetEnabled(zip);
  // Same condition as in the check box handler: the type must allow a password and the box must be
  // ticked.
  PasswordAquaButton->SetEnabled(zip && PasswordAquaCheckBox->Checked());
}

void TTargetArchiveForm::AskPassword() {
  TAddPaddwordForm form(this);
  // Cancel or an empty entry keeps the earlier password. Unticking the box does not clear it
  // either, so password_ alone does not tell whether protection is wanted.
  if (ShowDialog(form) == mrOk && !form.Password().empty()) password_ = form.Password();
}

TConvertArchiveForm::TConvertArchiveForm(QWidget* parent)
    : TTargetArchiveForm(parent, "TConvertArchiveForm",
                         QString(kLongCaption) + "Convert Archive", true, "Convert") {}

TMergeArchivesForm::TMergeArchivesForm(QWidget* parent)
    : TTargetArchiveForm(parent, "TMergeArchivesForm", QString(kLongCaption) + "Merge Archives",
                         false, "Merge") {}

}  // namespace quarno
