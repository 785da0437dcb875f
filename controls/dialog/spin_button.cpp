/*
 * Turns mouse presses on a diagonally split square into repeated clicks for its upper or lower
 * half. A press stores the half in first_pressed_ and pressed_, clicks once and starts the timer,
 * whose ticks click again. Dragging away clears pressed_ but leaves first_pressed_ and the timer
 * alone, so coming back to the same half resumes the repeat. Releasing the left button ends it
 * all. Painting goes through Paint, which draws the whole button into an image.
 */
#include "controls/dialog/spin_button.hpp"

#include <QMouseEvent>
#include <QPainter>

#include "platform/gui/canvas.hpp"

namespace quarno {

namespace {

// The built-in arrows: 5 x 3 triangles on a transparent ground.
QImage BuiltInArrow(bool up) {
  QImage arrow(5, 3, QImage::Format_ARGB32);
  arrow.fill(Qt::transparent);
  // Row 0 fills x 0 to 4, row 1 fills 1 to 3, row 2 only x 2; for the up arrow the rows are
  // flipped, which puts the tip at y 0.
  for (int row = 0; row < 3; ++row) {
    const int y = up ? 2 - row : row;
    for (int x = row; x < 5 - row; ++x) arrow.setPixelColor(x, y, Qt::black);
  }
  return arrow;
}

// A disabled button shows its arrows in the grey-text colour.
QImage Greyed(const QImage& glyph) {
  // The conversion guarantees an alpha channel and direct pixels, as setPixelColor cannot put a
  // colour into an indexed image.
  QImage grey = glyph.convertToFormat(QImage::Format_ARGB32);
  const QColor colour = ToQColor(clGrayText);
  for (int y = 0; y < grey.height(); ++y) {
    for (int x = 0; x < grey.width(); ++x) {
      if (grey.pixelColor(x, y).alpha() != 0) grey.setPixelColor(x, y, colour);
    }
  }
  return grey;
}

}  // namespace

TVxSpinButton::TVxSpinButton(QWidget* parent)
    : QWidget(parent), up_glyph_(BuiltInArrow(true)), down_glyph_(BuiltInArrow(false)) {
  resize(20, 20);
  connect(&repeat_timer_, &QTimer::timeout, this, &TVxSpinButton::TimerTick);
}

void TVxSpinButton::SetUpGlyph(const QImage& glyph) {
  up_glyph_ = glyph.isNull() ? BuiltInArrow(true) : glyph;
  update();
}

void TVxSpinButton::SetDownGlyph(const QImage& glyph) {
  down_glyph_ = glyph.isNull() ? BuiltInArrow(false) : glyph;
  update();
}

TVxSpinButton::Half TVxSpinButton::HalfAt(QPoint p) const {
  // The test is x/w + y/h < 1 multiplied out to avoid division. In a 20 x 20 button (5, 5) gives
  // 200 < 400, the top half; (10, 10) gives 400, and the diagonal itself counts as bottom.
  const long w = width(), h = height();
  // Above the diagonal from the lower-left to the upper-right corner.
  return p.x() * h + p.y() * w < w * h ? Half::kTop : Half::kBottom;
}

void TVxSpinButton::SetPressed(Half half) {
  if (pressed_ == half) return;
  pressed_ = half;
  update();
}

void TVxSpinButton::Click(Half half) {
  if (half == Half::kTop && OnTopClick) OnTopClick(this);
  if (half == Half::kBottom && OnBottomClick) OnBottomClick(this);
}

void TVxSpinButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled()) return;
  // The focus moves before the first click, so the edit already has it when the click handler
  // changes its value.
  if (focus_control_ && focus_control_->focusPolicy() != Qt::NoFocus &&
      !focus_control_->hasFocus()) {
    focus_control_->setFocus(Qt::MouseFocusReason);
  }
  mouse_down_ = true;
  if (pressed_ == Half::kNone) {
    first_pressed_ = HalfAt(event->position().toPoint());
    SetPressed(first_pressed_);
    Click(first_pressed_);
  }
  // The long first pause keeps a single short press from counting twice; TimerTick then switches
  // to the shorter one.
  repeat_timer_.start(kInitRepeatPause);
}

void TVxSpinButton::TimerTick() {
  repeat_timer_.setInterval(kRepeatPause);
  // The timer keeps running while the pointer is off the half; pressed_ is kNone then, and the
  // beat passes without a click.
  if (pressed_ != Half::kNone && mouse_down_) Click(pressed_);
}

void TVxSpinButton::mouseMoveEvent(QMouseEvent* event) {
  if (!mouse_down_) return;
  const QPoint p = event->position().toPoint();
  // The rectangle test is needed because HalfAt looks only at the diagonal: (-5, 3) would count as
  // top.
  const bool over_first = rect().contains(p) && HalfAt(p) == first_pressed_;
  SetPressed(over_first ? first_pressed_ : Half::kNone);
}

void TVxSpinButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  mouse_down_ = false;
  repeat_timer_.stop();
  first_pressed_ = Half::kNone;
  SetPressed(Half::kNone);
}

QImage TVxSpinButton::Paint() const {
  const int w = width(), h = height();
  QImage image(size(), QImage::Format_RGB32);
  {
    // The inner block ends the canvas before the image is returned, so nothing is still painting
    // on it.
    TCanvas canvas(image);
    canvas.Brush.Color = clBtnFace;
    canvas.FillRect(Rect(0, 0, w, h));
    canvas.Brush.Color = clWindowFrame;
    canvas.FrameRect(Rect(0, 0, w, h));
    const bool top = pressed_ == Half::kTop, bottom = pressed_ == Half::kBottom;
    // The up half's edges: its top and left light unless it is pressed.
    canvas.Pen.Color = top ? clBtnShadow : clBtnHighlight;
    canvas.MoveTo(1, h - 2);
    canvas.LineTo(1, 1);
    canvas.LineTo(w - 1, 1);
    // The down half's edges: its bottom and right dark unless it is pressed.
    canvas.Pen.Color = bottom ? clBtnHighlight : clBtnShadow;
    canvas.MoveTo(w - 2, 1);
    canvas.LineTo(w - 2, h - 2);
    canvas.LineTo(0, h - 2);
    // The diagonal between the halves.
    canvas.Pen.Color = clBtnShadow;
    canvas.MoveTo(1, h - 2);
    canvas.LineTo(w - 1, 0);
    // Each glyph is centred in a quarter of the button and nudged one pixel towards the middle. At
    // 20 x 20 the quarters are 10 wide, so a 5 x 3 arrow lands at (3, 4) for up and (11, 12) for
    // down.
    const int qw = w / 2, qh = h / 2;
    const QImage up = isEnabled() ? up_glyph_ : Greyed(up_glyph_);
    const QImage down = isEnabled() ? down_glyph_ : Greyed(down_glyph_);
    canvas.Draw((qw - up.width()) / 2 + 1, (qh - up.height()) / 2 + 1, up);
    canvas.Draw(qw + (qw - down.width()) / 2 - 1, qh + (qh - down.height()) / 2 - 1, down);
  }
  return image;
}

void TVxSpinButton::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, Paint()); }

}  // namespace quarno
