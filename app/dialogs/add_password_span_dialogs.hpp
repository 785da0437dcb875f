// The two small dialogs the add dialog opens: the password for the files
// added, and the volume sizes of a spanned zip.
#pragma once

#include <cstdint>
#include <string>

#include "app/dialogs/dialog_base.hpp"

namespace quarno {

class TAddPaddwordForm : public TQuarnoDialog {
 public:
  explicit TAddPaddwordForm(QWidget* parent = nullptr);

  QLineEdit* PasswordEdit;
  QLineEdit* ReEnterEdit;
  QLabel* ReEnterLabel;
  TQyAquaCheckBox* HidePasswordAquaCheckBox;

  std::string Password() const { return TextOf(PasswordEdit); }

 protected:
  void OkClicked() override;

 private:
  void ApplyHiding();
};

// The eight volume sizes of the span lists, "102400 (100 kB)" ... "8192000 (8000 kB)".
QStringList SpanSizeNames();
// The bytes of entry 0..7 of SpanSizeNames.
std::int64_t SpanSizeOf(int index);
// The integer the edit holds, or the fallback when it holds none.
std::int64_t SpanNumber(const std::string& text, std::int64_t fallback);

class TAddSpanForm : public TQuarnoDialog {
 public:
  explicit TAddSpanForm(QWidget* parent = nullptr);

  TQyAquaComboList* SizeAquaComboList;
  QLineEdit* FreeDisk1Edit;
  QLineEdit* MinFreeVolEdit;

  // What OK hands to the engine.
  std::int64_t VolumeSize() const { return SpanSizeOf(SizeAquaComboList->ItemIndex()); }
  std::int64_t KeepFreeOnDisk1() const { return SpanNumber(TextOf(FreeDisk1Edit), 0); }
  std::int64_t MinFreeVolume() const { return SpanNumber(TextOf(MinFreeVolEdit), 65536); }

 protected:
  void OkClicked() override;
};

}  // namespace quarno
