// Two dialogs that name one archive to rework: the zip to repair (and where
// the repaired copy goes), and the archive whose names are cut to 8.3.
#pragma once

#include "app/dialogs/dialog_base.hpp"

namespace quarno {

class TRepairZipForm : public TQuarnoDialog {
 public:
  explicit TRepairZipForm(QWidget* parent = nullptr);

  QLineEdit* ZipEdit;
  TQyAqua* ZipBrowseAquaButton;
  QLineEdit* SaveAsEdit;
  TQyAqua* SaveAsBrowseAquaButton;

 protected:
  void OkClicked() override;

 private:
  void UpdateOk();
};

class TTruncateForm : public TQuarnoDialog {
 public:
  explicit TTruncateForm(QWidget* parent = nullptr);

  QLineEdit* ZipEdit;
  TQyAqua* BrowseAquaButton;
};

}  // namespace quarno
