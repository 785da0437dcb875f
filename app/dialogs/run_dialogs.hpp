// Running a member: which file to run or view and how much to extract for it,
// and which of several setup programs to start.
#pragma once

#include <QListWidget>

#include "app/dialogs/dialog_base.hpp"

namespace quarno {

class TRunFileForm : public TQuarnoDialog {
 public:
  explicit TRunFileForm(QWidget* parent = nullptr);

  TFlatEdEditLabel* FileToRunEdit;
  QLineEdit* CommandLineEdit;
  TQyAquaRadioButton* AllRadioButton;
  TQyAquaRadioButton* SingleRadioButton;
  TQyAquaCheckBox* RestoreFoldersCheckBox;
  TQyAquaCheckBox* HTMLCheckBox;

 private:
  void FileChanged();
};

class TSetupInstallForm : public TQuarnoDialog {
 public:
  explicit TSetupInstallForm(QWidget* parent = nullptr);

  QListWidget* InstallListBox;
};

}  // namespace quarno
