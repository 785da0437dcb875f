// The conversion and merge dialogs: target name and type, folder structure and
// the password of the archive they write.
#pragma once

#include <string>

#include "app/dialogs/dialog_base.hpp"

namespace quarno {

class TTargetArchiveForm : public TQuarnoDialog {
 public:
  QLineEdit* SourceEdit = nullptr;  // the conversion dialog only
  TQyAqua* SourceBrowseAquaButton = nullptr;
  QLineEdit* TargetEdit;
  TQyAqua* TargetBrowseAquaButton;
  TQyAquaComboList* TypeAquaComboList;
  TQyAquaCheckBox* PasswordAquaCheckBox;
  TQyAqua* PasswordAquaButton;
  TQyAquaCheckBox* FolderStructureAquaCheckBox;

  // The password the "Password" button collected ("" when none).
  const std::string& Password() const { return password_; }

 protected:
  TTargetArchiveForm(QWidget* parent, const char* class_name, const QString& caption,
                     bool with_source, const QString& ok_caption);

 private:
  void TypeChanged();
  void AskPassword();

  std::string password_;
};

class TConvertArchiveForm : public TTargetArchiveForm {
 public:
  explicit TConvertArchiveForm(QWidget* parent = nullptr);
};

class TMergeArchivesForm : public TTargetArchiveForm {
 public:
  explicit TMergeArchivesForm(QWidget* parent = nullptr);
};

}  // namespace quarno
