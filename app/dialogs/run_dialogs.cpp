/*
 * The run dialog derives its option boxes from the typed path: each change of the path passes
 * through FileChanged, which enables the controls and switches the HTML options on or off. The
 * setup dialog just offers an empty list box for its opener to fill.
 */
#include "app/dialogs/run_dialogs.hpp"

#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

TRunFileForm::TRunFileForm(QWidget* parent)
    : TQuarnoDialog(parent, "TRunFileForm", QString(kLongCaption) + "Run or view file", 400,
                    230) {
  AddLabel(this, "File to run or view:", 8, 8);
  FileToRunEdit = AddPathEdit(this, "FileToRunEdit", 8, 24, 384, "");
  AddLabel(this, "Command Line:", 8, 52);
  CommandLineEdit = AddEdit(this, "CommandLineEdit", 8, 68, 384);
  AddLabel(this, "Files to extract for run or view:", 8, 100);
  QWidget* files = AddPanel(this, "FilesPanel", 16, 118, 180, 40);
  AllRadioButton = AddRadio(files, "AllRadioButton", "All", 0, 0, 170, true);
  SingleRadioButton = AddRadio(files, "SingleRadioButton", "Single", 0, 20, 170);
  RestoreFoldersCheckBox =
      AddCheck(this, "RestoreFoldersCheckBox", "Restore folders", 204, 118, 180);
  HTMLCheckBox = AddCheck(this, "HTMLCheckBox", "HTML embeded files", 204, 138, 180);
  AddOkCancel("Run", 192);
  connect(FileToRunEdit, &QLineEdit::textChanged, this, [this] { FileChanged(); });
  // This handler and the next keep one rule: HTML checked implies restored folders. Checking HTML
  // turns the folders on, and clearing the folders turns HTML off.
  HTMLCheckBox->OnClick = [this](QObject*) {
    if (HTMLCheckBox->Checked()) RestoreFoldersCheckBox->SetChecked(true);
  };
  RestoreFoldersCheckBox->OnClick = [this](QObject*) {
    if (!RestoreFoldersCheckBox->Checked()) HTMLCheckBox->SetChecked(false);
  };
  // Runs again at each show, so the options match the path even if the boxes were set differently
  // in the meantime.
  OnShow = [this](QObject*) { FileChanged(); };
  FileChanged();
}

void TRunFileForm::FileChanged() {
  const QString file = FileToRunEdit->text();
  const bool filled = !file.isEmpty();
  // A path with a wildcard names no single file to start, so OK stays disabled for "*.exe".
  ok_->SetEnabled(filled && !file.contains('*') && !file.contains('?'));
  for (TQyAquaCheckControl* option : std::initializer_list<TQyAquaCheckControl*>{
           AllRadioButton, SingleRadioButton, RestoreFoldersCheckBox}) {
    option->SetEnabled(filled);
  }
  // Case is ignored, so "Index.HTM" counts as HTML. Each edit that leaves such an extension checks
  // both boxes again, even if the user had cleared them. For other names only the HTML box is
  // cleared; the folders box keeps its state.
  const std::string extension = LowerCase(ExtractFileExt(file.toStdString()));
  if (extension == ".htm" || extension == ".html") {
    HTMLCheckBox->SetEnabled(filled);
    HTMLCheckBox->SetChecked(true);
    RestoreFoldersCheckBox->SetChecked(true);
  } else {
    HTMLCheckBox->SetEnabled(false);
    HTMLCheckBox->SetChecked(false);
  }
}

TSetupInstallForm::TSetupInstallForm(QWidget* parent)
    : TQuarnoDialog(parent, "TSetupInstallForm", QString(kShortCaption) + "Select which file to run",
                    320, 260) {
  AddLabel(this, "Please, select one:", 8, 8);
  InstallListBox = new QListWidget(this);
  InstallListBox->setObjectName("InstallListBox");
  InstallListBox->setGeometry(8, 24, 304, 190);
  AddOkCancel("Install", 224);
}

}  // namespace quarno
