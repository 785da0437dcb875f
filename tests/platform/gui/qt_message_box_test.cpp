/*
 * Opens real modal boxes through QtMessageBox and answers them from inside, since each call blocks
 * until its box closes. A test first queues a zero-delay timer, then makes the call; the box's own
 * event loop fires the timer, whose lambda finds the active modal widget, notes what it shows and
 * presses, closes or types. The call then returns, and the test compares its result with the
 * platform's ids or modal results. Presser and PasswordTyper package that lambda for message boxes
 * and password dialogs.
 */
#include "platform/gui/qt_message_box.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/support/qt_test_app.hpp"

namespace quarno {
namespace {

// Presses the button with this caption on the next box that opens, and notes
// the box's texts and buttons.
struct Presser {
  // Must match the button text in full, with the & that marks its shortcut. It stands first so
  // that Presser{"&No"} fills it.
  std::string caption_to_press;
  QStringList seen_buttons;
  QString seen_title, seen_text, default_caption;

  // Call this before the blocking call; afterwards would be too late. The lambda keeps this, so
  // the Presser has to outlive the box.
  void Arm() {
    QTimer::singleShot(0, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      seen_title = box->windowTitle();
      seen_text = box->text();
      if (box->defaultButton()) default_caption = box->defaultButton()->text();
      // The loop runs on after the click, so captions behind the pressed button are noted too.
      for (QAbstractButton* b : box->buttons()) {
        seen_buttons << b->text();
        if (b->text().toStdString() == caption_to_press) b->click();
      }
    });
  }
};

TEST(QtMessageBoxTest, MessageBoxReturnsThePlatformIds) {
  QtMessageBox seam;
  Presser presser{"&No"};
  presser.Arm();
  // MB_DEFBUTTON2 makes the second of Yes, No and Cancel the default, which is why default_caption
  // must be "&No".
  EXPECT_EQ(seam.MessageBox("Quarno", "Delete it?", MB_YESNOCANCEL | MB_ICONQUESTION |
                                                        MB_DEFBUTTON2),
            IDNO);
  EXPECT_EQ(presser.seen_title, "Quarno");
  EXPECT_EQ(presser.seen_text, "Delete it?");
  EXPECT_EQ(presser.default_caption, "&No");
  EXPECT_EQ(presser.seen_buttons.size(), 3);
}

// A text taller than the screen stays whole and scrolls; the box and its
// button stay on the screen. A short one is shown as it is.
TEST(QtMessageBoxTest, ALongTextScrollsWholeInsideTheScreen) {
  std::string long_text;
  // The line break goes in front of each line but the first, so the text has no empty last line.
  for (int i = 1; i <= 300; ++i) long_text += (i == 1 ? "" : "\n") + std::string("line ") + std::to_string(i);
  const struct {
    std::string text;
    bool scrolls;
  } cases[] = {{long_text, true}, {"Short.\nTwo lines.", false}};
  for (const auto& c : cases) {
    QtMessageBox seam;
    // The lambda copies its findings into these locals, because the box is no longer there to ask
    // once MessageBox returns.
    QString seen_text;
    bool scrolls = false;
    int scroll_range = 0;
    int box_bottom = 0;
    int screen_bottom = 0;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      seen_text = box->text();
      if (auto* scroll = box->findChild<QScrollArea*>()) {
        scrolls = scroll->widget() != nullptr && scroll->widget()->inherits("QLabel");
        // A scroll bar's maximum is above 0 when the content is taller than the visible part.
        scroll_range = scroll->verticalScrollBar()->maximum();
      }
      // Both values are heights, not coordinates; the box's includes the window frame.
      box_bottom = box->frameGeometry().height();
      screen_bottom = box->screen()->availableGeometry().height();
      box->buttons().front()->click();
    });
    EXPECT_EQ(seam.MessageBox("Quarno", c.text, MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(seen_text.toStdString(), c.text);
    EXPECT_EQ(scrolls, c.scrolls);
    if (c.scrolls) EXPECT_GT(scroll_range, 0);
    EXPECT_LE(box_bottom, screen_bottom);
  }
}

TEST(QtMessageBoxTest, MessageDlgReturnsModalResults) {
  QtMessageBox seam;
  Presser presser{"Yes to &All"};
  presser.Arm();
  // MessageDlg takes no title, so "Confirm" has to come from mtConfirmation.
  EXPECT_EQ(seam.MessageDlg("Overwrite?", mtConfirmation, mbYesAllNoAllCancel), mrYesToAll);
  EXPECT_EQ(presser.seen_title, "Confirm");
  EXPECT_EQ(presser.seen_buttons.size(), 5);
}

// Enter on a question whose Yes cannot be undone answers its default, No.
TEST(QtMessageBoxTest, EnterTakesTheChosenDefault) {
  QtMessageBox seam;
  QString default_caption;
  QTimer::singleShot(0, [&default_caption] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    if (box->defaultButton()) default_caption = box->defaultButton()->text();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key goes straight to the box and not to a focused button, so the box itself must pick
    // its default. sendEvent handles the event before it returns, which is why a local event will
    // do.
    QApplication::sendEvent(box, &press);
  });
  EXPECT_EQ(seam.MessageDlg("Wipe it?", mtWarning, TMsgDlgButtons{mbYes, mbNo}.WithDefault(mbNo)), mrNo);
  EXPECT_EQ(default_caption, "&No");
}

TEST(QtMessageBoxTest, EscapeOnABoxWithoutCancelGivesItsOnlyButton) {
  QtMessageBox seam;
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // Stands in for the Escape key, which makes a QDialog reject itself. With MB_OK there is no
    // cancel id to give, so the answer is still IDOK.
    box->reject();
  });
  EXPECT_EQ(seam.MessageBox("Quarno", "Done.", MB_OK), IDOK);
}

TEST(QtMessageBoxTest, InputQueryGivesTheTypedText) {
  QtMessageBox seam;
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->textValue(), "old");
    dialog->setTextValue("new name");
    dialog->accept();
  });
  std::string value = "old";
  EXPECT_TRUE(seam.InputQuery("Rename", "New name:", value));
  EXPECT_EQ(value, "new name");

  // Closing the dialog counts as a refusal: the query returns false and leaves the earlier "new
  // name" in place.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_FALSE(seam.InputQuery("Rename", "New name:", value));
  EXPECT_EQ(value, "new name");
}

// Types into the next password dialog and presses the button with `caption`
// (or closes the dialog when it is empty), noting what the dialog showed.
struct PasswordTyper {
  // This and the next field are the inputs, filled in that order by the braces; the rest is filled
  // in by the lambda.
  QString typed;
  QString caption_to_press;
  QStringList seen_buttons;
  QString seen_title, seen_prompt, seen_start, default_caption;
  bool masked = false;

  void Arm() {
    QTimer::singleShot(0, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      seen_title = dialog->windowTitle();
      if (auto* label = dialog->findChild<QLabel*>()) seen_prompt = label->text();
      auto* edit = dialog->findChild<QLineEdit*>();
      ASSERT_NE(edit, nullptr);
      masked = edit->echoMode() == QLineEdit::Password;
      // Read before setText replaces it, to show that the caller's string was offered as the
      // starting text.
      seen_start = edit->text();
      edit->setText(typed);
      // The press waits until the loop is over, so the captions and the default are noted first.
      QPushButton* to_press = nullptr;
      for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        seen_buttons << b->text();
        if (b->isDefault()) default_caption = b->text();
        if (b->text() == caption_to_press) to_press = b;
      }
      // A caption that no button has also ends in close(), so the dialog does not stay open and
      // block the test.
      if (to_press)
        to_press->click();
      else
        dialog->close();
    });
  }
};

TEST(QtMessageBoxTest, PasswordQueryIsMaskedAndOffersTheButtonsAskedFor) {
  QtMessageBox seam;
  // In this dialog mbNoToAll appears as "Cancel all", while its result remains mrNoToAll.
  const TMsgDlgButtons unzip{mbOK, mbCancel, mbNoToAll};
  PasswordTyper typer{"s3cret", "OK"};
  typer.Arm();
  std::string password = "start";
  EXPECT_EQ(seam.PasswordQuery("Password", "Enter Password ", password, unzip), mrOk);
  EXPECT_EQ(password, "s3cret");
  EXPECT_TRUE(typer.masked);
  EXPECT_EQ(typer.seen_title, "Password");
  EXPECT_EQ(typer.seen_prompt, "Enter Password ");
  EXPECT_EQ(typer.seen_start, "start");
  EXPECT_EQ(typer.seen_buttons, (QStringList{"OK", "Cancel", "Cancel all"}));
  EXPECT_EQ(typer.default_caption, "OK");

  struct Case {
    QString press;
    TMsgDlgButtons buttons;
    TModalResult expected;
  };
  const std::vector<Case> cases = {
      {"Cancel all", unzip, mrNoToAll},
      {"&Abort", TMsgDlgButtons{mbOK, mbCancel, mbNoToAll, mbAbort}, mrAbort},
      {"Cancel", mbOKCancel, mrCancel},
      {"", mbOKCancel, mrCancel},  // closed without a button
  };
  for (const Case& test : cases) {
    PasswordTyper other{"typed", test.press};
    other.Arm();
    // Set again for each case, so that the empty string found afterwards must come from the query.
    password = "start";
    EXPECT_EQ(seam.PasswordQuery("Password", "Enter Password ", password, test.buttons),
              test.expected)
        << test.press.toStdString();
    EXPECT_EQ(password, "") << test.press.toStdString();  // only OK gives the text
  }
}

}  // namespace
}  // namespace quarno
