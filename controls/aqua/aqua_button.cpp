/*
 * Draws a glossy button and turns mouse events into its normal, pressed and hot states. The
 * handlers pass each change to SetState, which asks for a repaint, and the painting reads the
 * state back. Paint builds the whole face in an image, first the background, then the body, then
 * caption and glyph on top, and paintEvent copies it to the widget. A press inside the shape sets
 * captured_, without which a release does not call OnClick; leaving the widget clears it.
 */
#include "controls/aqua/aqua_button.hpp"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "controls/aqua/aqua_gel.hpp"
#include "platform/gui/canvas.hpp"

namespace quarno {

namespace {

// One gloss layer: corners relative to the offset start, colour mode, corner.
struct Gloss {
  int x1, y1, x2, y2, corner;
};

}  // namespace

TQyAqua::TQyAqua(QWidget* parent) : QWidget(parent) {
  font_.Size = 10;
  font_.Style = fsBold;
  // Without tracking, Qt sends move events only while a button is held, and the hot state would
  // not show.
  setMouseTracking(true);
  resize(75, 25);
}

void TQyAqua::SetImages(TImageList* images) {
  if (images_ == images) return;
  images_ = images;
  update();
}

void TQyAqua::SetFont(const QFont& font) {
  // A QFont carries no colour, so the present one is handed on to survive the change.
  TFont copy = FromQFont(font, font_.Color);
  StoreAndRepaint(*this, font_, copy);
}

bool TQyAqua::InRegion(QPoint p) const {
  const int w = width(), h = height();
  if (shape_ == bsOrb) return InEllipseRegion(p, 1, 1, w - 2, h - 3);
  // At the default 75 by 25 this is a rectangle from (2, 2) to (74, 23) with corners of 23, so a
  // click in an outer corner misses.
  return InRoundRectRegion(p, 2, 2, w - 1, h - 2, h - 2);
}

void TQyAqua::SetState(int state) {
  if (state_ == state) return;
  state_ = state;
  update();
}

void TQyAqua::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A press that fails this test leaves captured_ false, so the release after it does nothing.
  if (enabled_ && InRegion(event->position().toPoint())) {
    SetState(kPressed);
    captured_ = true;
  }
}

void TQyAqua::mouseMoveEvent(QMouseEvent* event) {
  if (!enabled_) return;
  const bool inside = InRegion(event->position().toPoint());
  // While captured, leaving the shape only drops the pressed look; coming back restores it.
  if (captured_) {
    SetState(inside ? kPressed : kNormal);
  } else {
    SetState(inside ? kHot : kNormal);
  }
}

void TQyAqua::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !enabled_ || !captured_) return;
  // State and capture are reset before the handler runs, so code called from OnClick finds the
  // button released.
  SetState(kNormal);
  captured_ = false;
  // The click fires wherever the pointer is released.
  if (OnClick) OnClick(this);
}

void TQyAqua::leaveEvent(QEvent*) {
  captured_ = false;
  SetState(kNormal);
}

void TQyAqua::PaintBody(TCanvas& canvas, TColor bg, TColor b) const {
  // The face is 3 pixels lower in height than the control, which leaves the shadows visible
  // beneath it: at height 25 they end at 25, 24 and 23 and the face at 22.
  const int w = width(), H = height(), h = H - 3;
  const bool orb = shape_ == bsOrb;
  const int r = orb ? kEllipse : small_corners_ ? 8 : H;
  AquaFigure(canvas, 0, 0, w, H, r, Shade(bg, orb ? kDarker15 : kDarker6));
  AquaFigure(canvas, 0, 0, w - 1, H - 1, r, Shade(bg, kDarker45));
  AquaFigure(canvas, 0, 0, w - 2, H - 2, r, Shade(bg, kDarker60));
  const bool pressed = state_ == kPressed;
  // An orb ignores small corners. For a button, PaintGel replaces all the layers below.
  if (!orb && small_corners_) {
    PaintGel(canvas, 0, 0, w - 2, h, b, pressed, r);
    return;
  }
  AquaFigure(canvas, 0, 0, w - 2, h, r, Shade(b, kDarker60));
  AquaFigure(canvas, 1, 1, w - 2, h, r, Shade(b, kDarker30));
  // The corner shrinks along with the inset figure to follow the outer curve. For an orb, r is a
  // marker for an ellipse and not a size, so it must be passed unchanged.
  AquaFigure(canvas, 2, 2, w - 2, h, orb ? r : r - 2, Shade(b, kDarker15));
  AquaFigure(canvas, 3, 3, w - 3, h - 1, orb ? r : r - 4, Shade(b, kResolve));
  // The first three layers form the highlight in the upper third, the other four the glow from the
  // middle down. Height 25 gives h = 22, t = 7 and m = 11.
  const int t = h / 3, m = h / 2;
  const Gloss button[7] = {
      {5, 3, w - 7, t + 2, r},      {7, 3, w - 9, t + 1, r},      {8, 3, w - 10, t, r},
      {3, m, w - 5, h - 2, r},      {5, m + 1, w - 7, h - 2, r},  {7, m + 2, w - 9, h - 2, r},
      {9, m + 3, w - 11, h - 4, r}};
  const Gloss ellipse[7] = {
      {5, 3, w - 7, t + 2, r},      {6, 3, w - 8, t + 1, r},      {7, 3, w - 9, t, r},
      {3, m, w - 5, h - 2, r},      {4, m + 1, w - 6, h - 2, r},  {5, m + 2, w - 7, h - 2, r},
      {7, m + 2, w - 9, h - 4, r}};
  const int modes[7] = {kLighter15, kLighter30, kLighter60, kLighter15,
                        kLighter30, kLighter45, kLighter60};
  // Only the top left corners move when pressed, so the layers shrink towards the bottom right.
  const int o = pressed ? 2 : 0;
  for (int i = 0; i < 7; ++i) {
    const Gloss& g = orb ? ellipse[i] : button[i];
    // The two shades are the same except on layer 2, the last of the upper highlight.
    AquaFigure(canvas, g.x1 + o, g.y1 + o, g.x2, g.y2, g.corner, Shade(b, modes[i]),
               Shade(b, i == 2 ? kLighter45 : modes[i]));
  }
}

void TQyAqua::PaintCaption(TCanvas& canvas, TColor bg, TColor b) const {
  const int w = width(), H = height(), h = H - 3;
  const bool pressed = state_ == kPressed;
  const int p = pressed ? 1 : 0;
  const bool has_glyph = images_ && images_->Count() > 0;
  const std::string caption = caption_.toStdString();
  // A caption hidden until the pointer is over the button hides its glyph too, since the branch
  // for a glyph alone needs an empty caption.
  const bool show = caption_mouse_over_ ? (state_ == kPressed || state_ == kHot)
                                        : true;
  if (!caption.empty() && show) {
    canvas.Font = font_;
    canvas.Brush.Style = bsClear;
    const TSize extent = canvas.TextExtent(caption);
    const int g = has_glyph ? images_->Width() + 2 : 0;
    const int y = std::max((h + 2 - extent.cy) / 2, 0) + p;
    // Centres glyph and text as one group. With w = 75, a glyph 16 wide and text 30 wide, g is 18
    // and x is 13: the glyph starts at 13 and the text at 31.
    const int x = (w - g - extent.cx) / 2 + p;
    if (enabled_) {
      canvas.Font.Color = Shade(b, kLighter30);
      // At rest the light copy lies 2 pixels below the caption; pressed, both use y - 1 and the
      // caption covers it.
      canvas.TextOut(g + x, pressed ? y - 1 : y + 1, caption);
      canvas.Font.Color = font_color_;
    } else {
      canvas.Font.Color = Shade(bg, kDarker15);
    }
    canvas.TextOut(g + x, y - 1, caption);
    if (has_glyph) {
      images_->Draw(canvas, x, (H - images_->Height()) / 2 + p, image_index_, enabled_);
    }
  } else if (caption.empty() && has_glyph) {
    images_->Draw(canvas, (w - images_->Width()) / 2 + p, (H - images_->Height()) / 2 + p,
                  image_index_, enabled_);
  }
}

QImage TQyAqua::Paint() const {
  QImage image(size(), QImage::Format_RGB32);
  {
    TCanvas canvas(image);
    const TColor bg = AquaBackground(*this, background_error_);
    canvas.Brush.Color = bg;
    canvas.FillRect(Rect(0, 0, width(), height()));
    // A disabled button takes the background as its base, so all its shades lose the colour. When
    // the caption appears on hover, that is the hover sign and the base is not lightened.
    const TColor b = enabled_ ? AquaBaseColor(button_color_, custom_color_,
                                              state_ == kHot && !caption_mouse_over_)
                              : bg;
    PaintBody(canvas, bg, b);
    PaintCaption(canvas, bg, b);
  }
  return image;
}

void TQyAqua::paintEvent(QPaintEvent*) {
  if (!parentWidget()) return;
  QPainter(this).drawImage(0, 0, Paint());
}

}  // namespace quarno
