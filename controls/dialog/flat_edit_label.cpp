/*
 * Draws a line edit whose outline depends on focus and pointer, and corrects its text at two
 * moments: while a key is typed and when the focus leaves. Enter, leave and focus handlers ask for
 * a repaint; painting lets QLineEdit draw first and then covers the margin. On focus loss a
 * fallback text is tried before the required check, so that check matters only without a usable
 * fallback.
 */
#include "controls/dialog/flat_edit_label.hpp"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include "controls/dialog/parent_color.hpp"
#include "platform/base/message_box.hpp"
#include "platform/gui/canvas.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno {

TFlatEdEditLabel::TFlatEdEditLabel(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  // Keeps the text clear of the three-pixel band that paintEvent draws over.
  setTextMargins(kBorder, kBorder, kBorder, kBorder);
  SetColor(clBtnFace);
  resize(width(), 19);
  connect(this, &QLineEdit::textChanged, this, [this] {
    // Also runs when focusOutEvent puts in the fallback text, not just on typing.
    if (OnChange) OnChange(this);
  });
}

void TFlatEdEditLabel::SetColor(TColor color) {
  color_ = color;
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, ToQColor(color));
  setPalette(palette);
}

void TFlatEdEditLabel::FitHeight() {
  TFont font = FromQFont(this->font());
  // For a text height of 13 this gives 13 + 2 * 3 = 19.
  resize(width(), TextMeasure().TextHeight(font) + 2 * kBorder);
}

void TFlatEdEditLabel::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange) FitHeight();
}

void TFlatEdEditLabel::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  QPainter painter(this);
  TCanvas canvas(painter);
  TRect r = Rect(0, 0, width(), height());
  canvas.Brush.Color = ParentColorOf(*this);
  // The band stays kBorder pixels wide: three plain frames, or the one-pixel edge, which shrinks r
  // through BF_ADJUST, and two plain ones.
  int frames = 3;
  if (ShowsEdge()) {
    canvas.DrawEdge(r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    frames = 2;
  }
  for (int i = 0; i < frames; ++i) {
    canvas.FrameRect(r);
    InflateRect(r, -1, -1);
  }
}

void TFlatEdEditLabel::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  if (char_upper_ != cuNone && typed.size() == 1 && typed[0].isLower()) {
    const QString current = text();
    const bool all_selected = !current.isEmpty() && selectedText() == current;
    const bool word_start = char_upper_ == cuAllFirst && current.endsWith(' ');
    if (current.isEmpty() || all_selected || word_start) {
      // The text of a key event can't be changed, so a copy carries the capital; in an empty edit
      // a typed "a" goes in as "A".
      QKeyEvent upper(event->type(), event->key(), event->modifiers(), typed.toUpper(),
                      event->isAutoRepeat(), event->count());
      QLineEdit::keyPressEvent(&upper);
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void TFlatEdEditLabel::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  update();
}

void TFlatEdEditLabel::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  update();
  if (text().trimmed().isEmpty() && !text_empty_.trimmed().isEmpty()) {
    setText(text_empty_);
    return;
  }
  // Only the user moving on counts as leaving: a message box or menu taking
  // the focus would otherwise ask again as soon as it closes.
  const Qt::FocusReason reason = event->reason();
  const bool leaving = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                       reason == Qt::MouseFocusReason;
  if (!leaving || !required_ || !text().trimmed().isEmpty()) return;
  if (!required_message_.trimmed().isEmpty()) {
    CurrentMessageBox().MessageDlg(required_message_.toStdString(), mtError, {mbOK});
  }
  // Runs even without a message, so a blank required edit takes the focus back either way.
  setFocus(Qt::OtherFocusReason);
}

void TFlatEdEditLabel::enterEvent(QEnterEvent* event) {
  QLineEdit::enterEvent(event);
  mouse_over_ = true;
  update();
}

void TFlatEdEditLabel::leaveEvent(QEvent* event) {
  QLineEdit::leaveEvent(event);
  mouse_over_ = false;
  update();
}

}  // namespace quarno
