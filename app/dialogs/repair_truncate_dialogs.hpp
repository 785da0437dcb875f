// Two dialogs that name one archive to rework: the zip to repair (and where
// the repaired copy goes), and the archive whose names are cut to 8.3.
#pragma once

#include <string>
#include <vector>

#include "app/dialogs/dialog_base.hpp"

namespace quarno {

class TRepairZipForm : public TQuarnoDialog {
 public:
  explicit TRepairZipForm(QWidget* parent = nullptr);

  QLineEdit* ZipEdit;
  TQyAqua* ZipBrowseAquaButton;
  QLineEdit* SaveAsEdit;
  TQyAqua* SaveAsBrowseAquaButton;

  // After a repair: the entries found in the damaged zip that could not be
  // taken into the repaired one, by name ("" where no name could be read).
  const std::vector<std::string>& Unrecovered() const { return unrecovered_; }

 protected:
  void OkClicked() override;

 private:
  void UpdateOk();
  std::vector<std::string> unrecovered_;
};

class TTruncateForm : public TQuarnoDialog {
 public:
  explicit TTruncateForm(QWidget* parent = nullptr);

  QLineEdit* ZipEdit;
  TQyAqua* BrowseAquaButton;
};

}  // namespace quarno
