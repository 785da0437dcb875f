/*
 * Shows message boxes, an input line and a password query as modal Qt dialogs. Apart from the
 * input line, which Qt runs itself, each call builds its dialog on the stack, waits in exec and
 * turns the outcome into the button id or modal result its caller expects. The two message box
 * calls add their own push buttons, keep a list pairing them with ids, and pass the box through
 * ScrollLongText before showing it. Which buttons appear, and which is the default, is left to
 * helpers such as MessageBoxButtons and MessageDlgDefault.
 */
#include "platform/gui/qt_message_box.hpp"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quarno {

namespace {

// Null when no window of the program is active; the dialog then opens without a parent.
QWidget* DialogParent() { return QApplication::activeWindow(); }

QString Text(const std::string& s) { return QString::fromStdString(s); }

QString TitleOr(const std::string& caption) {
  return caption.empty() ? QGuiApplication::applicationDisplayName() : Text(caption);
}

QMessageBox::Icon IconOfFlags(unsigned flags) {
  switch (flags & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

QMessageBox::Icon IconOfType(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: return QMessageBox::NoIcon;
  }
  return QMessageBox::NoIcon;
}

// A text taller than this part of the screen scrolls inside the box: the box
// must keep its buttons on the screen, and the text must stay whole (a job's
// failure names every member and why).
constexpr double kTallestTextPart = 0.6;

// Has to run after the text is set and before exec. The label is found by the object name Qt gives
// it inside the box; if there is none, the box is shown unchanged.
void ScrollLongText(QMessageBox& box) {
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (label == nullptr || box.layout() == nullptr) return;
  const QScreen* screen = box.screen() != nullptr ? box.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // With 1000 usable pixels the limit is 600: a text 600 high stays as it is, one of 601 gets the
  // scroll area.
  const int tallest = static_cast<int>(screen->availableGeometry().height() * kTallestTextPart);
  if (label->sizeHint().height() <= tallest) return;
  auto* scroll = new QScrollArea(&box);
  scroll->setObjectName(QStringLiteral("message_scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The swap comes before setWidget, which takes the label out of the box and would leave
  // replaceWidget nothing to find. It returns the label's old layout item, which is now ours to
  // delete; the label itself lives on.
  delete box.layout()->replaceWidget(label, scroll);
  scroll->setWidget(label);
  // The horizontal bar is off, so the width must hold the whole label plus the vertical bar, or
  // line ends would be cut.
  scroll->setMinimumSize(label->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width(),
                         tallest);
}

}  // namespace

// An ampersand marks the letter that serves as the button's access key. An id without a caption
// gives an empty string.
std::string MessageBoxButtonCaption(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    default: return "";
  }
}

std::string MessageDlgButtonCaption(TMsgDlgBtn button) {
  switch (button) {
    case mbYes: return "&Yes";
    case mbNo: return "&No";
    case mbOK: return "OK";
    case mbCancel: return "Cancel";
    case mbAbort: return "&Abort";
    case mbRetry: return "&Retry";
    case mbIgnore: return "&Ignore";
    case mbAll: return "&All";
    case mbNoToAll: return "N&o to All";
    case mbYesToAll: return "Yes to &All";
    case mbHelp: return "&Help";
  }
  return "";
}

// Differs from the message dialog in one caption only: mbNoToAll reads "Cancel all" here.
std::string PasswordButtonCaption(TMsgDlgBtn button) {
  return button == mbNoToAll ? "Cancel all" : MessageDlgButtonCaption(button);
}

int QtMessageBox::DoMessageBox(const std::string& caption, const std::string& text,
                               unsigned flags) {
  QMessageBox box(IconOfFlags(flags), TitleOr(caption), Text(text), QMessageBox::NoButton,
                  DialogParent());
  const std::vector<int> ids = MessageBoxButtons(flags);
  const int default_id = MessageBoxDefault(flags);
  std::vector<std::pair<QPushButton*, int>> buttons;
  QPushButton* escape = nullptr;
  for (int id : ids) {
    QPushButton* button =
        box.addButton(Text(MessageBoxButtonCaption(id)), QMessageBox::ActionRole);
    buttons.emplace_back(button, id);
    if (id == default_id) box.setDefaultButton(button);
    if (id == IDCANCEL) escape = button;
  }
  // Escape means Cancel; a box with a single button closes with it.
  if (!escape && buttons.size() == 1) escape = buttons.front().first;
  // With several buttons and no Cancel, such as Yes and No, none is set, and Escape does nothing:
  // the user has to pick a button.
  if (escape) box.setEscapeButton(escape);
  ScrollLongText(box);
  box.exec();
  for (const auto& [button, id] : buttons) {
    if (box.clickedButton() == button) return id;
  }
  // Reached when the box ended without a click on one of these buttons. A single button's id is
  // then the only possible answer; otherwise it counts as Cancel.
  return ids.size() == 1 ? ids.front() : IDCANCEL;
}

TModalResult QtMessageBox::DoMessageDlg(const std::string& message, TMsgDlgType type,
                                        TMsgDlgButtons buttons) {
  QMessageBox box(IconOfType(type), TitleOr(MessageDlgCaption(type)), Text(message),
                  QMessageBox::NoButton, DialogParent());
  const TMsgDlgBtn default_button = MessageDlgDefault(buttons);
  std::vector<std::pair<QPushButton*, TMsgDlgBtn>> shown;
  QPushButton* escape = nullptr;
  for (TMsgDlgBtn b : buttons.InOrder()) {
    QPushButton* button = box.addButton(Text(MessageDlgButtonCaption(b)), QMessageBox::ActionRole);
    shown.emplace_back(button, b);
    if (b == default_button) box.setDefaultButton(button);
    // Cancel takes Escape whenever it is present, and No does so only in its absence, so the order
    // in which the buttons come does not matter.
    if (b == mbCancel || (b == mbNo && !buttons.Contains(mbCancel))) escape = button;
  }
  if (escape) box.setEscapeButton(escape);
  ScrollLongText(box);
  box.exec();
  for (const auto& [button, b] : shown) {
    if (box.clickedButton() == button) return ModalResultOf(b);
  }
  return mrCancel;
}

bool QtMessageBox::DoInputQuery(const std::string& caption, const std::string& prompt,
                                std::string& value) {
  bool ok = false;
  const QString answer = QInputDialog::getText(DialogParent(), TitleOr(caption), Text(prompt),
                                               QLineEdit::Normal, Text(value), &ok);
  // The caller's value, which was also the starting text, is replaced only on OK.
  if (!ok) return false;
  value = answer.toStdString();
  return true;
}

TModalResult QtMessageBox::DoPasswordQuery(const std::string& caption, const std::string& prompt,
                                           std::string& password, TMsgDlgButtons buttons) {
  QDialog dialog(DialogParent());
  dialog.setWindowTitle(TitleOr(caption));
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(Text(prompt), &dialog);
  auto* edit = new QLineEdit(Text(password), &dialog);
  edit->setEchoMode(QLineEdit::Password);
  label->setBuddy(edit);
  layout->addWidget(label);
  layout->addWidget(edit);
  auto* row = new QHBoxLayout;
  layout->addLayout(row);

  const TMsgDlgBtn default_button = MessageDlgDefault(buttons);
  for (TMsgDlgBtn b : PasswordQueryButtons(buttons)) {
    auto* button = new QPushButton(Text(PasswordButtonCaption(b)), &dialog);
    button->setObjectName(QStringLiteral("button%1").arg(static_cast<int>(b)));
    // Push buttons in a dialog are auto-default unless told otherwise and would take over Enter
    // when focused; this keeps Enter in the edit line tied to the default button.
    button->setAutoDefault(false);
    if (b == default_button) button->setDefault(true);
    const TModalResult result = ModalResultOf(b);
    // The result is captured by value because it ends with this pass of the loop, while the dialog
    // outlives its buttons. done closes the dialog and makes exec return that result.
    QObject::connect(button, &QPushButton::clicked, &dialog,
                     [&dialog, result] { dialog.done(result); });
    row->addWidget(button);
  }
  edit->setFocus();
  // Escape and the window's close box reject the dialog: that counts as Cancel.
  const int result = dialog.exec();
  // Rejected is 0, so a button whose modal result were 0 would also come back as mrCancel.
  if (result == QDialog::Rejected) return mrCancel;
  // The typed text is handed back whichever button ended the dialog, so the result, not a changed
  // password, tells what was chosen.
  password = edit->text().toStdString();
  return result;
}

}  // namespace quarno
