/*
 * Asks for a password and for the sizes of a spanned archive, and checks both before the dialog
 * may close. The OkClicked overrides do the checking: a bad input shows a message and returns
 * without closing, so the user can correct it. The callers read the accessors after OK; for the
 * sizes these go through SpanSizeOf and SpanNumber, which put a default in place of unusable
 * input.
 */
#include "app/dialogs/add_password_span_dialogs.hpp"

#include <charconv>

#include "platform/base/message_box.hpp"
#include "platform/base/strings.hpp"

namespace quarno {
namespace {

// Entry by entry the sizes behind SpanSizeNames; a change here must be made there too, and in the
// bound of 8 in SpanSizeOf.
constexpr std::int64_t kSpanSizes[] = {102400, 512000, 730112, 1024000,
                                       1457664, 2048000, 4096000, 8192000};
constexpr int kDefaultSpanEntry = 3;  // 1024000 (1000 kB)

}  // namespace

TAddPaddwordForm::TAddPaddwordForm(QWidget* parent)
    : TQuarnoDialog(parent, "TAddPaddwordForm", QString(kShortCaption) + "Enter Password", 300,
                    170) {
  AddLabel(this, "Password:", 8, 8);
  PasswordEdit = AddEdit(this, "PasswordEdit", 8, 24, 284);
  ReEnterLabel = AddLabel(this, "Re-enter Password:", 8, 52, "ReEnterLabel");
  ReEnterEdit = AddEdit(this, "ReEnterEdit", 8, 68, 284);
  HidePasswordAquaCheckBox =
      AddCheck(this, "HidePasswordAquaCheckBox", "Hide Password", 8, 100, 150, true);
  AddOkCancel("OK", 134);
  HidePasswordAquaCheckBox->OnClick = [this](QObject*) { ApplyHiding(); };
  auto* storage = Store("Hide Pass", {"HidePasswordAquaCheckBox.Checked"});
  (void)storage;
  // Applied again on showing, because the stored check state may differ from the one the
  // constructor saw.
  OnShow = [this](QObject*) { ApplyHiding(); };
  ApplyHiding();
}

// With hiding off the typed password can be read, so the second field is hidden and OkClicked
// ignores its text.
void TAddPaddwordForm::ApplyHiding() {
  const bool hide = HidePasswordAquaCheckBox->Checked();
  PasswordEdit->setEchoMode(hide ? QLineEdit::Password : QLineEdit::Normal);
  ReEnterEdit->setEchoMode(QLineEdit::Password);
  ReEnterEdit->setVisible(hide);
  ReEnterLabel->setVisible(hide);
}

// Two empty fields are identical and pass, so Password() can be empty after OK.
void TAddPaddwordForm::OkClicked() {
  if (HidePasswordAquaCheckBox->Checked() && PasswordEdit->text() != ReEnterEdit->text()) {
    ShowMessage("Passwords are not identical. Enter again.");
    return;
  }
  CloseWith(mrOk);
}

QStringList SpanSizeNames() {
  return {"102400 (100 kB)",         "512000 (500 kB)",   "730112 (720 kB Disk)",
          "1024000 (1000 kB)",       "1457664 (1.44 MB Disk)", "2048000 (2000 kB)",
          "4096000 (4000 kB)",       "8192000 (8000 kB)"};
}

// An index outside 0 to 7, such as -1 for no selection, gives 1024000.
std::int64_t SpanSizeOf(int index) {
  return index >= 0 && index < 8 ? kSpanSizes[index] : kSpanSizes[kDefaultSpanEntry];
}

// The whole trimmed text must be a number: " 12 " gives 12, while "12 kB", "+5", an empty text and
// a value too large for 64 bits give the fallback. "-5" is returned as -5, and
// TAddSpanForm::OkClicked turns it away.
std::int64_t SpanNumber(const std::string& text, std::int64_t fallback) {
  const std::string trimmed = Trim(text);
  std::int64_t value = 0;
  const auto [end, error] =
      std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  if (error != std::errc() || end != trimmed.data() + trimmed.size() || trimmed.empty()) {
    return fallback;
  }
  return value;
}

TAddSpanForm::TAddSpanForm(QWidget* parent)
    : TQuarnoDialog(parent, "TAddSpanForm", QString(kShortCaption) + "Span Values", 300, 200) {
  AddLabel(this, "Maximum volume size (bytes):", 8, 8);
  // The list starts on the size that OK uses when nothing else is picked, so
  // the text shown is always the value used.
  SizeAquaComboList =
      AddCombo(this, "SizeAquaComboList", SpanSizeNames(), 8, 24, 284, kDefaultSpanEntry);
  AddLabel(this, "Keep free on first disk:", 8, 56);
  FreeDisk1Edit = AddEdit(this, "FreeDisk1Edit", 8, 72, 140, "0");
  AddLabel(this, "Minimum free volume size:", 8, 104);
  MinFreeVolEdit = AddEdit(this, "MinFreeVolEdit", 8, 120, 140, "65536");
  AddOkCancel("OK", 164);
}

void TAddSpanForm::OkClicked() {
  // Sizes are byte counts: a negative one is no size at all.
  for (QLineEdit* edit : {FreeDisk1Edit, MinFreeVolEdit}) {
    if (SpanNumber(TextOf(edit), 0) < 0) {
      ShowMessage(TextOf(edit) + " is not a valid size. Please enter 0 or more bytes.");
      // The focus goes to the first field that failed; the other is not looked at until the next
      // OK.
      edit->setFocus();
      return;
    }
  }
  CloseWith(mrOk);
}

}  // namespace quarno
