/*
 * Recolours a line edit on focus changes and turns certain keys into a move to a neighbouring
 * control. Focus handlers pass the stored colour pairs to one routine that writes them into the
 * palette, and the colour getters read the palette back, so they report what is shown rather than
 * what is configured. Key handling settles the move first, lets QLineEdit act, then shifts the
 * focus.
 */
#include "controls/dialog/flat_edit.hpp"

#include <QKeyEvent>

namespace quarno {

TFlatEdEdit::TFlatEdEdit(QWidget* parent) : QLineEdit(parent) {}

TColor TFlatEdEdit::Color() const { return FromQColor(palette().color(QPalette::Base)); }
TColor TFlatEdEdit::FontColor() const { return FromQColor(palette().color(QPalette::Text)); }

void TFlatEdEdit::Paint(TColor background, TColor text) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, ToQColor(background));
  palette.setColor(QPalette::Text, ToQColor(text));
  setPalette(palette);
}

void TFlatEdEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (use_colors_) Paint(color_on_enter_, font_on_enter_);
}

void TFlatEdEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (use_colors_) Paint(color_on_exit_, font_on_exit_);
}

void TFlatEdEdit::keyPressEvent(QKeyEvent* event) {
  if (!parentWidget()) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  const int key = event->key();
  int move = 0;  // 1 next control, -1 previous
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
    move = 1;
  } else if (key == Qt::Key_Up) {
    move = -1;
  } else if (key != Qt::Key_Backspace && key != Qt::Key_Delete && key != Qt::Key_Escape &&
             chars_to_next_ >= 1 && text().size() + 1 == chars_to_next_) {
    // The length is taken before the key is inserted: with chars_to_next_ at 4, a character typed
    // after three others moves on.
    move = 1;
  }
  // The key is handled here first; the focus moves on after it, as a posted
  // next-control request would.
  QLineEdit::keyPressEvent(event);
  if (move != 0) focusNextPrevChild(move > 0);
}

}  // namespace quarno
