// Confirms the virus scanner and its parameters before a scan; the values are
// the options dialog's scanner fields.
#pragma once

#include <string>
#include <vector>

#include "app/dialogs/dialog_base.hpp"

namespace quarno {

class TScanForm : public TQuarnoDialog {
 public:
  explicit TScanForm(QWidget* parent = nullptr);

  QLineEdit* ScanNameEdit;
  QLineEdit* ScanParamEdit;

  // The program and its arguments for scanning the folder: the parameters
  // split at blanks outside double quotes, then the folder as one argument of
  // its own, so blanks in it never split it.
  std::vector<std::string> ScanCommand(const std::string& folder) const;
};

}  // namespace quarno
