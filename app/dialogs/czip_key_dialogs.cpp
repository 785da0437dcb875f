#include "app/dialogs/czip_key_dialogs.hpp"

#include <cstdio>

#include <QEvent>
#include <QFocusEvent>

#include "app/dialogs/archive_types.hpp"
#include "app/dialogs/dialog_runner.hpp"
#include "platform/base/message_box.hpp"

namespace quarno {
std::string KeyRangeMessage(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return std::string(text) + " is not a valid value. Please enter a value between 0 and 65535";
}

TCryptoZipDecryptForm::TCryptoZipDecryptForm(QWidget* parent)
    : TQuarnoDialog(parent, "TCryptoZipDecryptForm",
                    QString(kShortCaption) + "Remove CZip Protection", 300, 150) {
  TVxSpinEdit** edits[] = {&VxSpinEdit1, &VxSpinEdit2, &VxSpinEdit3};
  const char* const names[] = {"VxSpinEdit1", "VxSpinEdit2", "VxSpinEdit3"};
  const char* const captions[] = {"First Key:", "Second Key:", "Third Key:"};
  for (int i = 0; i < 3; ++i) {
    const int y = 8 + i * 32;
    AddLabel(this, captions[i], 8, y + 3);
    // The range is checked when the edit is left, so a wrong value is told
    // rather than quietly clamped.
    *edits[i] = AddSpin(this, names[i], 90, y, 100, 0, 65535, 0);
    (*edits[i])->installEventFilter(this);
    AddLabel(this, "(0 ... 65535)", 198, y + 3);
  }
  AddOkCancel("OK", 114);
}

bool TCryptoZipDecryptForm::CheckKey(TVxSpinEdit* edit) {
  const double value = edit->Value();
  if (value >= 0 && value <= 65535) return true;
  ShowMessage(KeyRangeMessage(value));
  return false;
}

void TCryptoZipDecryptForm::OkClicked() {
  // Return presses OK without leaving the edit, so the keys are checked here
  // too: a key out of range would open the archive with a key never typed.
  for (TVxSpinEdit* edit : {VxSpinEdit1, VxSpinEdit2, VxSpinEdit3}) {
    if (!CheckKey(edit)) {
      edit->setFocus();
      return;
    }
  }
  CloseWith(mrOk);
}

bool TCryptoZipDecryptForm::eventFilter(QObject* watched, QEvent* event) {
  // Only leaving the edit for another control is checked; the focus that a
  // message box or the closing window takes away is not the user moving on.
  if (event->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    auto* edit = qobject_cast<TVxSpinEdit*>(watched);
    if (edit && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      CheckKey(edit);
    }
  }
  return TQuarnoDialog::eventFilter(watched, event);
}

TCryptoZipEncryptForm::TCryptoZipEncryptForm(QWidget* parent)
    : TQuarnoDialog(parent, "TCryptoZipEncryptForm", QString(kLongCaption) + "CZip Protection",
                    380, 190) {
  AddLabel(this, "Enter Zip file to protect:", 8, 8);
  ZipEdit = AddEdit(this, "ZipEdit", 8, 24, 280);
  BrowseAquaButton = AddBrowseButton(this, "BrowseAquaButton", ZipEdit, 296, 22, 76);
  TVxSpinEdit** edits[] = {&VxSpinEdit1, &VxSpinEdit2, &VxSpinEdit3};
  const char* const names[] = {"VxSpinEdit1", "VxSpinEdit2", "VxSpinEdit3"};
  const char* const captions[] = {"First Key:", "Second Key:", "Third Key:"};
  for (int i = 0; i < 3; ++i) {
    const int y = 56 + i * 30;
    AddLabel(this, captions[i], 8, y + 3);
    *edits[i] = AddSpin(this, names[i], 90, y, 100, 1, 65535, 1);
    AddLabel(this, "(1 ... 65535)", 198, y + 3);
    connect(*edits[i], &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  }
  AddOkCancel("OK", 154);
  connect(ZipEdit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  BrowseAquaButton->OnClick = [this](QObject*) {
    std::string name = TextOf(ZipEdit);
    if (ChooseFile({FileDialogKind::kOpen, "Open", kZipArchivesFilter, ""}, name)) {
      SetTextOf(ZipEdit, name);
    }
  };
  UpdateOk();
}

void TCryptoZipEncryptForm::UpdateOk() {
  bool keys = true;
  for (TVxSpinEdit* edit : {VxSpinEdit1, VxSpinEdit2, VxSpinEdit3}) {
    // A key past 65535 is taken as typed only until the edit is left; OK
    // waits for a key in range, so Return cannot take it.
    if (edit && (edit->Value() < 1 || edit->Value() > 65535)) keys = false;
  }
  if (ok_) ok_->SetEnabled(!ZipEdit->text().isEmpty() && keys);
}

}  // namespace quarno
