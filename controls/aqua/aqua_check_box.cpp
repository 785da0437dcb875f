/*
 * Lets the mouse and the space bar toggle a check box, and draws its tick and focus frame on the
 * face painted by the base class. The toggle comes on release, not on press, for both. The focus
 * events keep focused_ up to date, which decides whether the space bar counts and whether the
 * frame is drawn.
 */
#include "controls/aqua/aqua_check_box.hpp"

#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/gui/canvas.hpp"

namespace quarno {

namespace {

// Only Shift rules the key out; space with Ctrl or Alt still counts.
bool PlainSpace(const QKeyEvent& event) {
  return event.key() == Qt::Key_Space && !(event.modifiers() & Qt::ShiftModifier);
}

}  // namespace

TQyAquaCheckBox::TQyAquaCheckBox(QWidget* parent)
    : TQyAquaCheckControl(parent, "AquaCheckBox") {
  SetTabStop(true);
}

std::vector<TPoint> TQyAquaCheckBox::TickPoints(int h) {
  // For h = 17, a = 8, q = 4 and e = 2, giving (8,12), (19,-2), (19,-4), (8,8), (4,4), (4,6). The
  // negative heights lie above the control and are cut off.
  const int a = h / 2, q = h / 4, e = h / 8;
  return {{a, a + q}, {h + e, -e}, {h + e, -q}, {a, a}, {a - q, a - q}, {a - q, a - q + e}};
}

void TQyAquaCheckBox::PaintMark(TCanvas& canvas, int text_width, int text_y,
                                int text_height) const {
  const int h = height();
  if (focused_ && !Caption().isEmpty()) {
    canvas.Brush.Style = bsClear;
    canvas.Pen.Style = psDot;
    canvas.Pen.Color = clBlack;
    // The caption starts at h + 5, so the frame stands one pixel outside it.
    canvas.Rectangle(h + 4, text_y - 1, h + 6 + text_width, text_y + text_height + 2);
    canvas.Pen.Style = psSolid;
  }
  if (checked_) {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clBlack;
    canvas.Pen.Color = clBlack;
    canvas.Polygon(TickPoints(h));
  }
}

void TQyAquaCheckBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (Enabled() && InRegion(event->position().toPoint())) {
    SetState(kPressed);
    if (!focused_) TakeFocus();
  }
  captured_ = true;
}

void TQyAquaCheckBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !Enabled() || !captured_) return;
  // Set directly, as the one update below covers both the state and the tick.
  state_ = kNormal;
  captured_ = false;
  checked_ = !checked_;
  update();
  if (OnClick) OnClick(this);
}

void TQyAquaCheckBox::keyPressEvent(QKeyEvent* event) {
  if (!PlainSpace(*event) || !focused_) {
    QWidget::keyPressEvent(event);
    return;
  }
  captured_ = true;
  if (Enabled()) TakeFocus();
}

void TQyAquaCheckBox::keyReleaseEvent(QKeyEvent* event) {
  // A held key sends repeated releases, which would flip the check over and over.
  if (!PlainSpace(*event) || !focused_ || event->isAutoRepeat()) {
    QWidget::keyReleaseEvent(event);
    return;
  }
  if (Enabled()) {
    checked_ = !checked_;
    update();
  }
  captured_ = false;
}

void TQyAquaCheckBox::focusInEvent(QFocusEvent*) {
  focused_ = true;
  update();
  if (OnEnter) OnEnter(this);
}

void TQyAquaCheckBox::focusOutEvent(QFocusEvent*) {
  focused_ = false;
  update();
  if (OnExit) OnExit(this);
}

}  // namespace quarno
