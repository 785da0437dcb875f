/*
 * Keeps a number as the text of a line edit, with no second copy: Value parses the text at each
 * call, and SetValue clamps and writes it back. Buttons and arrow keys meet in Step, which reads,
 * adds the increment and writes. Key presses are filtered before QLineEdit sees them, while the
 * range is applied to typed text when the focus leaves. LayoutButtons creates, places or replaces
 * the button and runs again on resize, font and direction changes.
 */
#include "controls/dialog/spin_edit.hpp"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>

#include "controls/dialog/spin_button.hpp"
#include "controls/dialog/up_down.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno {

TVxSpinEdit::TVxSpinEdit(QWidget* parent) : QLineEdit(parent) {
  setText("0");
  // textChanged also fires for text set by the program, so OnChange reports SetValue and setText
  // as well as typing; quiet_ mutes it during a step.
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (!quiet_ && OnChange) OnChange(this);
  });
  LayoutButtons();
}

SpinValueType TVxSpinEdit::Type() const {
  switch (value_type_) {
    case vtFloat: return SpinValueType::kFloat;
    case vtHex: return SpinValueType::kHex;
    case vtInteger: break;
  }
  return SpinValueType::kInteger;
}

char TVxSpinEdit::Separator() const { return Locale().FormatSettings().DecimalSeparator; }

double TVxSpinEdit::Value() const {
  return SpinTextToValue(text().toStdString(), Type(), min_value_, Separator());
}

void TVxSpinEdit::SetValue(double value) {
  value = SpinCheckValue(value, min_value_, max_value_);
  setText(QString::fromStdString(SpinValueToText(value, Type(), decimal_, Separator())));
}

void TVxSpinEdit::SetValueType(TValueType type) {
  if (value_type_ == type) return;
  value_type_ = type;
  // value_type_ is already the new type here, so the old text is read by the new rules: "10" going
  // from integer to hexadecimal reads as 16 and is written as "10" again.
  SetValue(Value());
  if (type != vtFloat) {
    increment_ = SpinRound(increment_);
    // An increment such as 0.4 rounds to 0, and steps would then do nothing.
    if (increment_ == 0) increment_ = 1;
  }
}

void TVxSpinEdit::SetDecimal(int decimals) {
  decimals = std::clamp(decimals, 0, 255);
  if (decimal_ == decimals) return;
  decimal_ = decimals;
  SetValue(Value());
}

void TVxSpinEdit::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  // Indexed by TAlignment, so the entries must stay in the order of that enum.
  const Qt::Alignment flags[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
  // Qt mirrors left and right itself for right-to-left reading.
  setAlignment(flags[alignment] | Qt::AlignVCenter);
}

void TVxSpinEdit::SetButtonKind(TSpinButtonKind kind) {
  if (button_kind_ == kind) return;
  button_kind_ = kind;
  LayoutButtons();
}

void TVxSpinEdit::SetEditorEnabled(bool value) {
  // Only typing, the menu and drops are closed off; Step looks at isReadOnly instead, so the
  // buttons and arrow keys still change the value.
  editor_enabled_ = value;
  setContextMenuPolicy(value ? Qt::DefaultContextMenu : Qt::NoContextMenu);
  setAcceptDrops(value);
}

void TVxSpinEdit::Step(bool up) {
  if (isReadOnly()) {
    QApplication::beep();
    return;
  }
  // The texts are compared rather than the numbers: a step at the limit rewrites the same text and
  // raises no OnChange, yet the top or bottom click event below still fires.
  const QString before = text();
  quiet_ = true;
  SetValue(Value() + (up ? increment_ : -increment_));
  quiet_ = false;
  if (text() != before) {
    // setText clears the modified flag, so it must be set after SetValue; it comes before OnChange
    // so that the handler sees it.
    setModified(true);
    if (OnChange) OnChange(this);
  }
  const TNotifyEvent& event = up ? OnTopClick : OnBottomClick;
  if (event) event(this);
}

bool TVxSpinEdit::IsValidChar(QChar c) const {
  // Signs pass at any position, since a character is not judged by its place. "1-2" can be typed,
  // and Value then gives MinValue.
  if (c.unicode() < 0x20 || c == '+' || c == '-' || (c >= '0' && c <= '9')) return true;
  if (value_type_ == vtFloat) {
    if (c == QChar(Separator())) return !text().contains(c);
    if (c == 'E' || c == 'e') return !text().contains('E', Qt::CaseInsensitive);
  }
  if (value_type_ == vtHex) {
    return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  }
  return false;
}

void TVxSpinEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (arrow_keys_ && (key == Qt::Key_Up || key == Qt::Key_Down)) {
    Step(key == Qt::Key_Up);
    event->accept();
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
    // Dialog keys belong to the window (its default and cancel buttons).
    event->ignore();
    return;
  }
  const bool may_edit = editor_enabled_ && !isReadOnly();
  // These shortcuts may carry a control character as their text, which the rule for a disabled
  // editor further down would let through, so they are settled first.
  if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
    if (may_edit) QLineEdit::keyPressEvent(event);
    return;
  }
  const QString typed = event->text();
  // Keys without text, such as Home or the left arrow, move the cursor and pass. Delete arrives
  // with or without a text depending on the platform, so it is stopped both here and below.
  if (typed.isEmpty()) {
    if (!editor_enabled_ && key == Qt::Key_Delete) return;
    QLineEdit::keyPressEvent(event);
    return;
  }
  const QChar c = typed.front();
  const bool control = c.unicode() < 0x20 || c.unicode() == 0x7F;
  bool accepted;
  if (!editor_enabled_) {
    // With typing switched off, control characters still pass, which keeps copying possible;
    // backspace and delete would change the text.
    accepted = control && c != '\b' && c.unicode() != 0x7F;
  } else {
    accepted = control || IsValidChar(c);
  }
  if (!accepted) {
    QApplication::beep();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TVxSpinEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A held mouse button means the focus came by a click, where selecting everything would disturb
  // the cursor being placed.
  if (auto_select_ && QApplication::mouseButtons() == Qt::NoButton) selectAll();
}

void TVxSpinEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  const double value = Value();
  // Text within the range stays as typed, so "007" is not reformatted; with a range of 1 to 10,
  // "50" becomes "10".
  if (SpinCheckValue(value, min_value_, max_value_) != value) SetValue(value);
}

void TVxSpinEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  LayoutButtons();
}

void TVxSpinEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
      LayoutButtons();
      break;
    case QEvent::EnabledChange:
      if (spin_button_) spin_button_->setEnabled(isEnabled());
      if (up_down_) up_down_->setEnabled(isEnabled());
      break;
    default:
      break;
  }
}

void TVxSpinEdit::LayoutButtons() {
  // Never lower than the font needs: its line and the frame.
  setMinimumHeight(fontMetrics().height() + 6);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Read after the minimum height is set, because that call can make the widget taller.
  const int w = width(), h = height();
  int side = 0;
  if (button_kind_ == bkDiagonal) {
    // Deleting through the QPointer leaves it null, so a later call does nothing here, and a
    // switch back builds a new button.
    delete up_down_;
    if (!spin_button_) {
      spin_button_ = new TVxSpinButton(this);
      spin_button_->SetFocusControl(this);
      spin_button_->setCursor(Qt::ArrowCursor);
      spin_button_->OnTopClick = [this](QObject*) { StepUp(); };
      spin_button_->OnBottomClick = [this](QObject*) { StepDown(); };
      spin_button_->show();
    }
    // A square inside the sunken frame at the right (left for right-to-left).
    side = std::max(h - 3, 1);
    // With a 100 x 24 edit the side is 21 and the left edge 77, which leaves two pixels free at
    // the right and below.
    spin_button_->setGeometry(rtl ? 1 : w - h + 1, 1, side, side);
    spin_button_->setEnabled(isEnabled());
  } else {
    delete spin_button_;
    if (!up_down_) {
      up_down_ = new TVxUpDown(this);
      up_down_->setCursor(Qt::ArrowCursor);
      up_down_->OnClick = [this](bool up) {
        Step(up);
        // Brings the position back to the middle, so the next click starts from 0 again.
        up_down_->SetPosition(0);
      };
      up_down_->show();
    }
    side = TVxUpDown::PreferredWidth();
    up_down_->setGeometry(rtl ? 0 : w - side, 0, side, h);
    up_down_->setEnabled(isEnabled());
  }
  // Reserves the button's width so that the text does not run beneath it.
  setTextMargins(rtl ? side : 0, 0, rtl ? 0 : side, 0);
}

}  // namespace quarno
