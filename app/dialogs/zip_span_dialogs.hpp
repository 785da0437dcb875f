// Writing a zip as a standard span of volumes, and reading one back.
#pragma once

#include <cstdint>

#include "app/dialogs/dialog_base.hpp"

namespace quarno {

// The target proposed for a source: its folder + "spanned/" + its file name.
std::string SpannedTarget(const std::string& source);

class TWriteZipSpanForm : public TQuarnoDialog {
 public:
  explicit TWriteZipSpanForm(QWidget* parent = nullptr);

  QLineEdit* SourceEdit;
  TQyAqua* SourceBrowseAquaButton;
  QLineEdit* TargetEdit;
  TQyAqua* TargetBrowseAquaButton;
  TQyAquaComboList* SizeAquaComboList;
  QLineEdit* FreeDisk1Edit;
  QLineEdit* MinFreeVolEdit;

  // 0 for "Automatic", else the chosen size in bytes.
  std::int64_t VolumeSize() const;
};

class TReadZipSpanForm : public TQuarnoDialog {
 public:
  explicit TReadZipSpanForm(QWidget* parent = nullptr);

  QLineEdit* SourceEdit;
  TQyAqua* SourceBrowseAquaButton;
  QLineEdit* TargetEdit;
  TQyAqua* TargetBrowseAquaButton;
};

}  // namespace quarno
