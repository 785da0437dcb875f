/*
 * Holds what a square mark with a caption beside it needs: hover and pressed states, focus and the
 * painting of the face. Paint draws background, gel square and caption, then hands the measured
 * text box to PaintMark, where the derived class adds its mark. captured_ tells pressed from hot
 * here, but the press handler of the derived class sets it.
 */
#include "controls/aqua/aqua_check_control.hpp"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "controls/aqua/aqua_gel.hpp"
#include "platform/gui/canvas.hpp"

namespace quarno {

TQyAquaCheckControl::TQyAquaCheckControl(QWidget* parent, const char* caption)
    : QWidget(parent), caption_(caption) {
  font_.Size = 8;
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  // Whatever size it is given, the control stays 17 pixels high.
  setFixedHeight(kHeight);
  resize(97, kHeight);
}

void TQyAquaCheckControl::SetFont(const QFont& font) {
  TFont copy = FromQFont(font, font_.Color);
  StoreAndRepaint(*this, font_, copy);
}

bool TQyAquaCheckControl::InRegion(QPoint p) const {
  // Spans the full width, so the caption reacts to the pointer as well as the square.
  return InRoundRectRegion(p, 2, 2, width() - 1, height() - 2, 8);
}

void TQyAquaCheckControl::SetState(int state) { StoreAndRepaint(*this, state_, state); }

void TQyAquaCheckControl::TakeFocus() {
  setFocus(Qt::MouseFocusReason);
  // Qt sends the focus event only once the window is active, so the flag is set here without
  // waiting for it.
  focused_ = true;
  update();
}

void TQyAquaCheckControl::mouseMoveEvent(QMouseEvent* event) {
  if (!enabled_) return;
  const bool inside = InRegion(event->position().toPoint());
  SetState(inside ? (captured_ ? kPressed : kHot) : kNormal);
}

void TQyAquaCheckControl::leaveEvent(QEvent*) {
  captured_ = false;
  SetState(kNormal);
}

QImage TQyAquaCheckControl::Paint() const {
  QImage image(size(), QImage::Format_RGB32);
  {
    TCanvas canvas(image);
    const int H = height();
    const TColor bg = AquaBackground(*this, background_error_);
    canvas.Brush.Color = bg;
    canvas.FillRect(Rect(0, 0, width(), H));
    // Focus lightens the square just as the pointer does.
    const TColor b = enabled_ ? AquaBaseColor(button_color_, custom_color_,
                                              state_ == kHot || focused_)
                              : bg;
    AquaFigure(canvas, 0, 0, H, H, 8, Shade(bg, kDarker6));
    AquaFigure(canvas, 0, 0, H - 1, H - 1, 8, Shade(bg, kDarker45));
    AquaFigure(canvas, 0, 0, H - 2, H - 2, 8, Shade(bg, kDarker60));
    // At height 17 the gel is 15 by 14, which leaves the shadows showing at the right and below.
    PaintGel(canvas, 0, 0, H - 2, H - 3, b, state_ == kPressed);

    // Stay zero without a caption, and PaintMark is still called with them.
    int text_width = 0, text_y = 0, text_height = 0;
    const std::string caption = caption_.toStdString();
    if (!caption.empty()) {
      canvas.Font = font_;
      canvas.Brush.Style = bsClear;
      text_height = canvas.TextHeight(caption);
      text_width = canvas.TextWidth(caption);
      // Text 13 high in a control of 17 starts at (16 - 13) / 2 = 1; taller text starts at 0 and
      // not above the edge.
      text_y = std::max((H - 1 - text_height) / 2, 0);
      canvas.Font.Color = enabled_ ? CaptionColor() : Shade(bg, kDarker15);
      canvas.TextOut(H + 5, text_y, caption);
    }
    // Comes last so that the mark lies over the gel and may reach beyond the square.
    PaintMark(canvas, text_width, text_y, text_height);
  }
  return image;
}

void TQyAquaCheckControl::paintEvent(QPaintEvent*) {
  if (!parentWidget()) return;
  QPainter(this).drawImage(0, 0, Paint());
}

}  // namespace quarno
