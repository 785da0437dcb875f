// The self-extractor dialogs: the options of a self-extracting archive made
// from a zip, and the confirmation before the self-extractor module is removed.
#pragma once

#include <string>

#include <QTabWidget>

#include "app/dialogs/dialog_base.hpp"
#include "engine/engine_records.hpp"

namespace quarno {

class TZipToSfxForm : public TQuarnoDialog {
 public:
  explicit TZipToSfxForm(QWidget* parent = nullptr);

  QTabWidget* PageControl;
  QLineEdit* CaptionEdit;
  TQyAquaRadioButton* AskUserARB;
  TQyAquaRadioButton* AlwaysOverwriteARB;
  TQyAquaRadioButton* SkipExtractionARB;
  TQyAquaCheckBox* CmdLineCB;
  TQyAquaCheckBox* FileListCB;
  TQyAquaCheckBox* HideOverwriteCB;
  TQyAquaCheckBox* AutoRunCB;
  TQyAquaCheckBox* NoMsgShowCB;
  TQyAquaCheckBox* LaunchCB;
  QLineEdit* MsgEdit;
  TQyAquaRadioButton* OkBttnRB;
  TQyAquaRadioButton* OkCancelRB;
  TQyAquaRadioButton* YesNoRB;
  QLineEdit* IconPathEdit;
  TQyAqua* IconBrowseAquaButton;
  TVxSpinEdit* IconSpinEdit;
  QLabel* Image1;
  QLineEdit* ExtractPathEdit;
  TQyAqua* ExtractPathBrowseAquaButton;
  QLineEdit* CommandEdit;

  // The icon shown in the preview: its file and index ("" when none showed).
  const std::string& ShownIconFile() const { return shown_icon_; }
  // The choices as the zip component takes them; texts pass unchanged.
  void FillOptions(SfxOptionsType& options) const;

 private:
  void LoadCustomIcon(const std::string& file, int index);
  void ShowStoredIcon();

  std::string shown_icon_;
};

class TSfxToZipForm : public TQuarnoDialog {
 public:
  explicit TSfxToZipForm(QWidget* parent = nullptr);

  TLabel95* ExeLabel;
  TLabel95* ZipLabel;
};

}  // namespace quarno
