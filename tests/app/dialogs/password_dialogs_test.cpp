/*
 * Drives the password, decrypt, encrypt and remove-password dialogs as shown forms and checks echo
 * modes, range messages and when OK is enabled. A test builds its form on the stack, changes it by
 * setText, clicks or keys, and reads the widgets back. The fixture supplies the settings store,
 * the recorded message boxes and runner_, whose file answer has to be queued before the browse
 * button that consumes it is pressed.
 */
#include <QApplication>
#include <QFocusEvent>

#include <functional>

#include "app/dialogs/czip_key_dialogs.hpp"
#include "app/dialogs/password_dialog.hpp"
#include "app/dialogs/remove_password_dialog.hpp"
#include "tests/app/dialogs/dialog_fixture.hpp"

namespace quarno {
namespace {

using PasswordDialogTest = testing::DialogTest;

// sendEvent delivers the event before it returns, so the edit's focus-out handling is finished
// when the caller looks at the messages. The edit need not hold the focus first, and no other
// widget gains it.
void LeaveEdit(QWidget* edit) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(edit, &out);
}

TEST_F(PasswordDialogTest, TheStoredHideStateIsSharedAndAppliedOnShowing) {
  // Stored before the form is shown, so the box comes up unticked and the text readable; the click
  // further down turns both round.
  Write("Software\\Quarno\\Hide Pass", "HidePasswordAquaCheckBox_Checked", "False");
  TPasswordForm form;
  form.SetFileName("docs/report.doc");
  form.show();
  EXPECT_FALSE(form.HidePasswordAquaCheckBox->Checked());
  EXPECT_EQ(form.PasswordEdit->echoMode(), QLineEdit::Normal);
  Click(form.HidePasswordAquaCheckBox);
  EXPECT_EQ(form.PasswordEdit->echoMode(), QLineEdit::Password);
  form.PasswordEdit->setText("");  // an empty answer is the caller's to judge
  Press(form.OkButton());
  EXPECT_EQ(form.result(), mrOk);
  EXPECT_EQ(form.PasswordLabel->Caption(), "docs/report.doc");
}

TEST_F(PasswordDialogTest, DecryptKeysOutOfRangeAreToldWhenTheEditIsLeft) {
  struct Case {
    const char* typed;
    bool told;
  } cases[] = {{"70000", true}, {"65535", false}, {"0", false}, {"-1", true}};
  for (const Case& c : cases) {
    // Messages pile up over the cases: without this, 65535 would still find the box raised for
    // 70000.
    boxes_.Clear();
    TCryptoZipDecryptForm form;
    form.show();
    form.VxSpinEdit2->setText(c.typed);
    LeaveEdit(form.VxSpinEdit2);
    if (c.told) {
      EXPECT_EQ(Messages(), (std::vector<std::string>{KeyRangeMessage(std::stod(c.typed))}));
    } else {
      EXPECT_TRUE(Messages().empty()) << c.typed;
    }
  }
  // The value is printed as a double with six decimals, hence 70000.000000, while the two bounds
  // are whole numbers.
  EXPECT_EQ(KeyRangeMessage(70000),
            "70000.000000 is not a valid value. Please enter a value between 0 and 65535");
}

TEST_F(PasswordDialogTest, EncryptNeedsAZipAndThreeKeysOtherThanZero) {
  TCryptoZipEncryptForm form;
  form.show();
  // The first key already starts at a valid 1, so it is the empty zip name that keeps OK off here.
  EXPECT_EQ(form.VxSpinEdit1->Value(), 1);
  EXPECT_FALSE(form.OkButton()->Enabled());
  runner_.AnswerFile("/data/a b.zip");
  Press(form.BrowseAquaButton);
  EXPECT_EQ(TextOf(form.ZipEdit), "/data/a b.zip");
  EXPECT_TRUE(form.OkButton()->Enabled());
  // A single zero key is enough to disable OK, even with the zip name filled in.
  form.VxSpinEdit3->setText("0");
  EXPECT_FALSE(form.OkButton()->Enabled());
  form.VxSpinEdit3->setText("9");
  EXPECT_TRUE(form.OkButton()->Enabled());
  form.ZipEdit->clear();
  EXPECT_FALSE(form.OkButton()->Enabled());
}

// The key edits step by one from the arrow keys and from their spin button,
// and never leave 1 ... 65535 however long the user keeps stepping.
TEST_F(PasswordDialogTest, EncryptKeysStepByKeysAndButtonAndStayInRange) {
  TCryptoZipEncryptForm form;
  form.show();
  TVxSpinEdit* key = form.VxSpinEdit2;
  ASSERT_NE(key->SpinButton(), nullptr);
  TVxSpinButton& button = *key->SpinButton();
  const QPoint up(2, 2);                                          // upper-left half
  const QPoint down(button.width() - 3, button.height() - 3);     // lower-right half
  struct Case {
    const char* start;
    std::function<void()> step;
    double expected;
  } cases[] = {
      {"1", [&] { testing::TypeKey(*key, Qt::Key_Up); }, 2},
      {"1", [&] { testing::TypeKey(*key, Qt::Key_Down); }, 1},
      {"65535", [&] { testing::TypeKey(*key, Qt::Key_Up); }, 65535},
      {"100", [&] { testing::Click(button, up); }, 101},
      {"100", [&] { testing::Click(button, down); }, 99},
      {"65535", [&] { testing::Click(button, up); }, 65535},
      {"1", [&] { testing::Click(button, down); }, 1},
  };
  for (const Case& c : cases) {
    // Each case sets its own start, so no step builds on the one before.
    key->setText(c.start);
    c.step();
    EXPECT_EQ(key->Value(), c.expected) << c.start;
    // The cast drops the decimals: to_string of the double 2 would give "2.000000", but the edit
    // shows "2".
    EXPECT_EQ(key->text().toStdString(), std::to_string(static_cast<int>(c.expected))) << c.start;
  }
}

TEST_F(PasswordDialogTest, RemovePasswordProposesThePassFreeNameAndNeedsBothNames) {
  TRemovePassForm form;
  form.show();
  EXPECT_FALSE(form.OkButton()->Enabled());
  runner_.AnswerFile("/a/data.zip");
  Press(form.ZipBrowseAquaButton);
  EXPECT_EQ(TextOf(form.SaveAsEdit), "/a/data_passfree.zip");
  EXPECT_TRUE(form.OkButton()->Enabled());
  EXPECT_EQ(form.PassEdit->echoMode(), QLineEdit::Password);
  Click(form.HidePassAquaCheckBox);
  EXPECT_EQ(form.PassEdit->echoMode(), QLineEdit::Normal);
  // The source name is still filled in, so the empty target alone turns OK off.
  form.SaveAsEdit->clear();
  EXPECT_FALSE(form.OkButton()->Enabled());
  // The dot in the folder "/a.b" does not count as the start of an extension, so the suffix goes
  // after "noext".
  EXPECT_EQ(WithSuffix("/a.b/noext", "_fixed.zip"), "/a.b/noext_fixed.zip");
}

}  // namespace
}  // namespace quarno
