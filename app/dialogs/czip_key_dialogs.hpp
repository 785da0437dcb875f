// The keys of a CZip-protected zip: asked when one is opened, and collected
// with the zip to protect.
#pragma once

#include <string>

#include "app/dialogs/dialog_base.hpp"

namespace quarno {

class TCryptoZipDecryptForm : public TQuarnoDialog {
 public:
  explicit TCryptoZipDecryptForm(QWidget* parent = nullptr);

  TVxSpinEdit* VxSpinEdit1;
  TVxSpinEdit* VxSpinEdit2;
  TVxSpinEdit* VxSpinEdit3;

  // Leaving a key edit: a value outside 0..65535 is told, with the value.
  bool CheckKey(TVxSpinEdit* edit);

 protected:
  void OkClicked() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class TCryptoZipEncryptForm : public TQuarnoDialog {
 public:
  explicit TCryptoZipEncryptForm(QWidget* parent = nullptr);

  QLineEdit* ZipEdit;
  TQyAqua* BrowseAquaButton;
  TVxSpinEdit* VxSpinEdit1;
  TVxSpinEdit* VxSpinEdit2;
  TVxSpinEdit* VxSpinEdit3;

 private:
  void UpdateOk();
};

// The message for a key out of range: "%f is not a valid value. ...".
std::string KeyRangeMessage(double value);

}  // namespace quarno
