/*
 * Implements a button that becomes checked by a click or by gaining focus and stays checked when
 * clicked again. A left press sets captured_; the release needs that flag, then takes focus,
 * checks the button and calls OnClick last. Checking one button clears its siblings, and the tab
 * stop follows the check.
 */
#include "controls/aqua/aqua_radio_button.hpp"

#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/gui/canvas.hpp"

namespace quarno {

TQyAquaRadioButton::TQyAquaRadioButton(QWidget* parent)
    : TQyAquaCheckControl(parent, "AquaRadioButton") {}

void TQyAquaRadioButton::SetChecked(bool value) {
  if (checked_ == value) return;
  checked_ = value;
  SetTabStop(value);
  update();
  // A button being cleared stops here, so the calls to the siblings below never start a walk of
  // their own.
  if (!value || !parentWidget()) return;
  const auto siblings =
      parentWidget()->findChildren<TQyAquaRadioButton*>(Qt::FindDirectChildrenOnly);
  for (TQyAquaRadioButton* other : siblings) {
    if (other != this) other->SetChecked(false);
  }
}

TColor TQyAquaRadioButton::CaptionColor() const {
  return state_ == kHot || focused_ ? Shade(FontColor(), kLighter30) : FontColor();
}

void TQyAquaRadioButton::PaintMark(TCanvas& canvas, int, int, int) const {
  if (!checked_) return;
  const int h = height();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clBlack;
  canvas.Pen.Color = clBlack;
  // The dot spans the middle third of the height: a button 18 high gets a circle from 6 to 12 on
  // both axes.
  canvas.Ellipse(h / 3, h / 3, 2 * h / 3, 2 * h / 3);
}

void TQyAquaRadioButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (Enabled() && InRegion(event->position().toPoint())) SetState(kPressed);
  captured_ = true;
}

void TQyAquaRadioButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !Enabled() || !captured_) return;
  state_ = kNormal;
  captured_ = false;
  TakeFocus();
  SetChecked(true);
  update();
  if (OnClick) OnClick(this);
}

// The radio button handles no keys; they go on to the window.
void TQyAquaRadioButton::keyPressEvent(QKeyEvent* event) { event->ignore(); }
void TQyAquaRadioButton::keyReleaseEvent(QKeyEvent* event) { event->ignore(); }

void TQyAquaRadioButton::focusInEvent(QFocusEvent*) {
  focused_ = true;
  if (Enabled()) SetChecked(true);
  captured_ = false;
  update();
  if (OnEnter) OnEnter(this);
}

void TQyAquaRadioButton::focusOutEvent(QFocusEvent*) {
  focused_ = false;
  update();
  if (OnExit) OnExit(this);
}

}  // namespace quarno
