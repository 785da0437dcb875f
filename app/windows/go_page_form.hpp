// The preview's "Go to Page Number" dialog.
#pragma once

#include "app/dialogs/dialog_base.hpp"

namespace quarno {

class TGoPageForm : public TQuarnoDialog {
 public:
  explicit TGoPageForm(QWidget* parent = nullptr);
  TVxSpinEdit* PageNum;
};

}  // namespace quarno
