/*
 * Gives the dialogs a common frame and a set of helpers that create named controls at fixed
 * coordinates. Each helper makes the control a child of the given parent, so Qt deletes it along
 * with that parent. The browse helpers build on AddButton, and they tie a button to an edit that
 * must already have its place and size. AddOkCancel or AddOkCancelAt sets ok_ and cancel_, and key
 * handling relies on ok_. Click and Choose change a control from code and then run its handler, as
 * a user's action would.
 */
#include "app/dialogs/dialog_base.hpp"

#include <algorithm>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPalette>

#include "app/dialogs/browse_folder_dialog.hpp"
#include "platform/gui/colors.hpp"

namespace quarno {

TQuarnoDialog::TQuarnoDialog(QWidget* parent, const char* class_name, const QString& caption,
                             int width, int height)
    : TDialogForm(parent) {
  SetClassName(class_name);
  // The object name is the class name without its first letter: "TCheckOutForm" becomes
  // "CheckOutForm".
  setObjectName(QString(class_name).mid(1));
  setWindowTitle(caption);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  // Children sit at absolute positions with no layout to move them, so the size is fixed.
  setFixedSize(width, height);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ToQColor(clBtnFace));
  setPalette(palette);
  setAutoFillBackground(true);
}

QLabel* TQuarnoDialog::AddLabel(QWidget* parent, const QString& text, int x, int y,
                                const char* name) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->move(x, y);
  label->adjustSize();
  return label;
}

TLabel95* TQuarnoDialog::AddPathLabel(QWidget* parent, const char* name, int x, int y,
                                      int width) {
  auto* label = new TLabel95(parent);
  label->setObjectName(name);
  label->SetShowAccelChar(false);
  label->SetTransparent(true);
  label->SetCaption(" ");  // sized to one line before the width is fixed
  label->SetShowEllipses(TLabel95::esPath);
  label->setGeometry(x, y, width, label->height());
  label->SetCaption("");
  return label;
}

QLineEdit* TQuarnoDialog::AddEdit(QWidget* parent, const char* name, int x, int y, int width,
                                  const QString& text) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setGeometry(x, y, width, 21);
  edit->setText(text);
  return edit;
}

TFlatEdEditLabel* TQuarnoDialog::AddPathEdit(QWidget* parent, const char* name, int x, int y,
                                             int width, const QString& text_empty) {
  auto* edit = new TFlatEdEditLabel(parent);
  edit->setObjectName(name);
  edit->move(x, y);
  edit->resize(width, edit->height());
  edit->SetTextEmpty(text_empty);
  // A path is typed as it stands: no capital letters put in.
  edit->SetCharUpper(TFlatEdEditLabel::cuNone);
  return edit;
}

// Enter presses OK from any child that lets the key through, provided an OK button was added and
// is visible; other keys go to the base form.
void TQuarnoDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && ok_ != nullptr && ok_->isVisible()) {
    Press(ok_);
    event->accept();
    return;
  }
  TDialogForm::keyPressEvent(event);
}

TQyAqua* TQuarnoDialog::AddButton(QWidget* parent, const char* name, const QString& caption,
                                  int x, int y, int width, int height) {
  auto* button = new TQyAqua(parent);
  button->setObjectName(name);
  button->SetCaption(caption);
  // A caption never runs past the button's rounded ends.
  const int needed = QFontMetrics(button->Font()).horizontalAdvance(caption) + 24;
  button->setGeometry(x, y, std::max(width, needed), height);
  return button;
}

TQyAquaCheckBox* TQuarnoDialog::AddCheck(QWidget* parent, const char* name,
                                         const QString& caption, int x, int y, int width,
                                         bool checked) {
  auto* box = new TQyAquaCheckBox(parent);
  box->setObjectName(name);
  box->SetCaption(caption);
  box->SetChecked(checked);
  box->setGeometry(x, y, width, TQyAquaCheckControl::kHeight);
  return box;
}

TQyAquaRadioButton* TQuarnoDialog::AddRadio(QWidget* parent, const char* name,
                                            const QString& caption, int x, int y, int width,
                                            bool checked) {
  auto* radio = new TQyAquaRadioButton(parent);
  radio->setObjectName(name);
  radio->SetCaption(caption);
  radio->setGeometry(x, y, width, TQyAquaCheckControl::kHeight);
  if (checked) radio->SetChecked(true);
  return radio;
}

TQyAquaComboList* TQuarnoDialog::AddCombo(QWidget* parent, const char* name,
                                          const QStringList& items, int x, int y, int width,
                                          int index) {
  auto* combo = new TQyAquaComboList(parent);
  combo->setObjectName(name);
  combo->SetItems(items);
  // The index is set after the items, so that it refers to an entry already in the list.
  combo->SetItemIndex(index);
  combo->setGeometry(x, y, width, 21);
  return combo;
}

TVxSpinEdit* TQuarnoDialog::AddSpin(QWidget* parent, const char* name, int x, int y, int width,
                                    double min, double max, double value) {
  auto* spin = new TVxSpinEdit(parent);
  spin->setObjectName(name);
  spin->SetMinValue(min);
  spin->SetMaxValue(max);
  // The limits go in before the value, so the value meets the final range and not the control's
  // initial one.
  spin->SetValue(value);
  spin->setGeometry(x, y, width, 21);
  return spin;
}

QWidget* TQuarnoDialog::AddPanel(QWidget* parent, const char* name, int x, int y, int width,
                                 int height) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  panel->setGeometry(x, y, width, height);
  return panel;
}

QWidget* TQuarnoDialog::AddPage(QTabWidget* pages, const QString& title) {
  auto* page = new QWidget(pages);
  // The page takes the dialog's palette and paints its own background, so it shows the same face
  // colour as the rest.
  page->setPalette(palette());
  page->setAutoFillBackground(true);
  pages->addTab(page, title);
  return page;
}

// Works from the right edge inwards, moving each button once its real width is known. In a dialog
// 340 wide with both buttons 80 wide, Cancel lands at 340 - 8 - 80 = 252 and OK at 252 - 6 - 80 =
// 166.
void TQuarnoDialog::AddOkCancel(const QString& ok_caption, int y, const char* ok_name,
                                const char* cancel_name, const QString& cancel_caption) {
  cancel_ = AddButton(this, cancel_name, cancel_caption, 0, y);
  cancel_->move(width() - 8 - cancel_->width(), y);
  ok_ = AddButton(this, ok_name, ok_caption, 0, y);
  ok_->move(cancel_->x() - 6 - ok_->width(), y);
  // The call goes through the virtual OkClicked, so a dialog that overrides it decides whether OK
  // closes the window.
  ok_->OnClick = [this](QObject*) { OkClicked(); };
  cancel_->OnClick = [this](QObject*) { CloseWith(mrCancel); };
}

// For dialogs with set button positions: x stays as given, so a caption too long for button_width
// makes the button grow to the right.
void TQuarnoDialog::AddOkCancelAt(const QString& ok_caption, int ok_x, int cancel_x, int y,
                                  const char* ok_name, const char* cancel_name,
                                  const QString& cancel_caption, int button_width) {
  ok_ = AddButton(this, ok_name, ok_caption, ok_x, y, button_width);
  cancel_ = AddButton(this, cancel_name, cancel_caption, cancel_x, y, button_width);
  ok_->OnClick = [this](QObject*) { OkClicked(); };
  cancel_->OnClick = [this](QObject*) { CloseWith(mrCancel); };
}

TQyAqua* TQuarnoDialog::AddBrowse(QWidget* parent, const char* name, QLineEdit* edit,
                                  FileDialogKind kind, const char* filter, int x, int y,
                                  std::function<void(const std::string&)> chosen) {
  TQyAqua* button = AddBrowseButton(parent, name, edit, x, y - 2);
  // The handler keeps the filter and edit as plain pointers, so both must last as long as the
  // button; a string literal does for the filter.
  button->OnClick = [this, edit, kind, filter, chosen](QObject*) {
    std::string file_name = TextOf(edit);
    const char* title = kind == FileDialogKind::kSave ? "Save As" : "Open";
    if (!ChooseFile({kind, title, filter, ""}, file_name)) return;
    SetTextOf(edit, file_name);
    // The callback is optional and runs after the edit already holds the new name; a cancelled
    // choice never gets here.
    if (chosen) chosen(file_name);
  };
  return button;
}

// Keeps the requested right edge and lets a wide caption push the button left, shortening the edit
// if they would meet. Take an edit at 8, 340 wide, and a button asked for at 356, 76 wide, that
// needs 90: its right edge stays 432, it moves to 342, and the edit shrinks to 342 - 6 - 8 = 328.
// The edit never gets narrower than 20.
TQyAqua* TQuarnoDialog::AddBrowseButton(QWidget* parent, const char* name, QLineEdit* edit,
                                        int x, int y, int width) {
  TQyAqua* button = AddButton(parent, name, "Browse...", x, y, width);
  const int right = x + width;
  button->move(right - button->width(), y);
  if (edit->geometry().right() >= button->x() - 4) {
    edit->resize(std::max(20, button->x() - 6 - edit->x()), edit->height());
  }
  return button;
}

TQyAqua* TQuarnoDialog::AddFolderBrowse(QWidget* parent, const char* name, QLineEdit* edit,
                                        int x, int y) {
  TQyAqua* button = AddBrowseButton(parent, name, edit, x, y - 2);
  button->OnClick = [this, edit](QObject*) {
    const std::string folder = BrowseForFolder(this, TextOf(edit));
    // An empty result means the browser was cancelled, so the edit keeps its text.
    if (!folder.empty()) SetTextOf(edit, folder);
  };
  return button;
}

// Sets registry storage under kSettingsKey and returns the object so that a dialog can change
// this, as the check-out form does. Properties are given as "MaxIconsEdit.Text", beginning with
// the object name passed to the Add helpers, so renaming a control means changing its entry too.
TFormStorage* TQuarnoDialog::Store(const std::string& section,
                                   std::initializer_list<const char*> props) {
  auto* storage = new TFormStorage(this);
  storage->SetUseRegistry(true);
  storage->SetIniFileName(kSettingsKey);
  storage->SetIniSection(QString::fromStdString(section));
  storage->SetOptions({});
  for (const char* prop : props) storage->StoredProps().Add(prop);
  return storage;
}

// Null and disabled controls are ignored. A radio button can only be switched on, while a check
// box toggles; the handler runs last, so it reads the new state.
void Click(TQyAquaCheckControl* box) {
  if (box == nullptr || !box->Enabled()) return;
  if (qobject_cast<TQyAquaRadioButton*>(box)) {
    box->SetChecked(true);
  } else {
    box->SetChecked(!box->Checked());
  }
  if (box->OnClick) box->OnClick(box);
}

// The handler runs even when index equals the current choice.
void Choose(TQyAquaPickList* list, int index) {
  if (list == nullptr || !list->Enabled()) return;
  list->SetItemIndex(index);
  if (list->OnChange) list->OnChange(list);
}

// This and SetTextOf convert through UTF-8, so a path with non-ASCII letters survives the way from
// edit to string and back.
std::string TextOf(const QLineEdit* edit) { return edit->text().toStdString(); }

void SetTextOf(QLineEdit* edit, const std::string& text) {
  edit->setText(QString::fromStdString(text));
}

}  // namespace quarno
