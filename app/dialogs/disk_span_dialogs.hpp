// Cutting any file into disk-sized pieces with an index, and joining them
// again from the index.
#pragma once

#include <cstdint>

#include "app/dialogs/dialog_base.hpp"

namespace quarno {

class TWriteSpanForm : public TQuarnoDialog {
 public:
  explicit TWriteSpanForm(QWidget* parent = nullptr);

  QLineEdit* SourceEdit;
  TQyAqua* SourceBrowseAquaButton;
  QLineEdit* TargetEdit;
  TQyAqua* TargetBrowseAquaButton;
  TQyAquaComboList* SizeAquaComboList;
  TQyAquaCheckBox* MakeBatchCheckBox;

  std::int64_t DiskSize() const;
};

class TReadSpanForm : public TQuarnoDialog {
 public:
  explicit TReadSpanForm(QWidget* parent = nullptr);

  QLineEdit* UnspanEdit;
  TQyAqua* BrowseAquaButton;
};

}  // namespace quarno
