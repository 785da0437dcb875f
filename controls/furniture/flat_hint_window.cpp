/*
 * Measures, places and paints the hint box. ActivateHint calls HintRect, which takes a fresh look,
 * stores the text and picks the arrow's corner from the pointer's screen quarter; painting then
 * relies on that stored state. The extra width and height added when measuring must match the
 * margins PaintTo takes off again, or the text would wrap differently from how it was measured.
 */
#include "controls/furniture/flat_hint_window.hpp"

#include <QPainter>

#include "controls/furniture/flat_hint.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno {

namespace {
// Room around the text: the arrow strip and margins across, a frame down.
constexpr int kExtraWidth = 22;
constexpr int kExtraHeight = 6;
constexpr int kStrip = 15;
}  // namespace

TFlatHintWindow::TFlatHintWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // The hint must not take the focus from the control being used, nor, with the next attribute,
  // catch the mouse events meant for the widgets beneath it.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Gives HintSize a usable look even before the first HintRect.
  look_ = CurrentLook();
}

FlatHintLook TFlatHintWindow::CurrentLook() {
  FlatHintLook look;
  if (const TFlatHint* hint = TFlatHint::Current()) look = hint->Look();
  // A width of 22 or less would leave the text no column to wrap in.
  if (look.MaxHintWidth <= kExtraWidth) look.MaxHintWidth = FlatHintLook().MaxHintWidth;
  return look;
}

QSize TFlatHintWindow::HintSize(const std::string& text) const {
  QImage scratch(1, 1, QImage::Format_RGB32);
  TCanvas canvas(scratch);
  canvas.Font = look_.Font;
  // With the default maximum of 200 the text wraps at 178. DT_CALCRECT draws nothing and sets r to
  // the space needed: a text of 100 x 13 gives a window of 122 x 19.
  TRect r = Rect(0, 0, look_.MaxHintWidth - kExtraWidth, 0);
  canvas.DrawText(text, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  return QSize(RectWidth(r) + kExtraWidth, RectHeight(r) + kExtraHeight);
}

// Not a pure query: it replaces the look, the text and the arrow's corner that the next paint
// uses. The box opens towards the middle of the screen: on a 1920 x 1080 screen a 122 x 19 box for
// a pointer at (1900, 100) goes to (1773, 105).
QRect TFlatHintWindow::HintRect(const std::string& text, QPoint pointer) {
  look_ = CurrentLook();
  text_ = text;
  const QSize size = HintSize(text);
  const int w = size.width(), h = size.height();
  const int x = pointer.x(), y = pointer.y();
  const bool left = x < Screen().Width() / 2;
  const bool top = y < Screen().Height() / 2;
  if (top && left) {
    arrow_type_ = atTopLeft;
    // Below and to the right the gap is 12 instead of 5, as the pointer's picture extends that way
    // from its hot spot.
    return QRect(x + 12, y + 12, w, h);
  }
  if (top) {
    arrow_type_ = atTopRight;
    return QRect(x - w - 5, y + 5, w, h);
  }
  if (left) {
    arrow_type_ = atBottomLeft;
    return QRect(x + 5, y - h - 5, w, h);
  }
  arrow_type_ = atBottomRight;
  return QRect(x - w - 5, y - h - 5, w, h);
}

void TFlatHintWindow::ActivateHint(const std::string& text, QPoint pointer) {
  setGeometry(HintRect(text, pointer));
  show();
  raise();
  // A window already visible at the same geometry would otherwise keep its old text.
  update();
}

void TFlatHintWindow::PaintTo(QImage& image) const {
  TCanvas c(image);
  c.Font = look_.Font;
  const int w = image.width(), h = image.height();
  const bool strip_left = arrow_type_ == atTopLeft || arrow_type_ == atBottomLeft;
  const TRect strip = strip_left ? Rect(1, 1, kStrip, h - 1) : Rect(w - kStrip, 1, w - 1, h - 1);
  const TRect text = strip_left ? Rect(kStrip, 1, w - 1, h - 1) : Rect(1, 1, w - kStrip, h - 1);
  c.Brush.Color = look_.ColorArrowBackground;
  c.FillRect(strip);
  c.Brush.Color = look_.ColorBackground;
  c.FillRect(text);
  c.Brush.Color = look_.ColorBorder;
  c.FrameRect(Rect(0, 0, w, h));

  // Two one-pixel bars meeting at the tip and a diagonal shaft, mirrored for
  // the other corners.
  static const TPoint kArrow[] = {{0, 0}, {0, 6}, {1, 6}, {1, 0}, {6, 0}, {6, 1}, {2, 1}, {2, 4}, {5, 7},
                                  {6, 7}, {3, 4}, {3, 3}, {6, 6}, {7, 6}, {3, 2}, {4, 2}, {7, 5}, {7, 6}};
  const bool right = !strip_left;
  const bool bottom = arrow_type_ == atBottomLeft || arrow_type_ == atBottomRight;
  // The tip lies three pixels in from the corner. Point (6, 0) of the shape lands on (9, 3) at the
  // top left and on (w - 10, h - 4) at the bottom right.
  const TPoint tip{right ? w - 4 : 3, bottom ? h - 4 : 3};
  std::vector<TPoint> points;
  for (const TPoint& p : kArrow) points.push_back({tip.X + (right ? -p.X : p.X), tip.Y + (bottom ? -p.Y : p.Y)});
  c.Pen.Color = look_.ColorArrow;
  c.Brush.Color = look_.ColorBorder;
  c.Polygon(points);

  // For a left strip the box runs from 18 to w - 4, which is w - 22 wide: exactly the width that
  // was measured.
  TRect box = text;
  box.Left += 3;
  box.Right -= 3;
  box.Top += 1;
  box.Bottom -= 1;
  c.Brush.Style = bsClear;
  c.Font.Color = look_.Font.Color;
  c.DrawText(text_, box, DT_WORDBREAK | DT_NOPREFIX);
}

void TFlatHintWindow::paintEvent(QPaintEvent*) {
  // The image starts uninitialised; the strip, the text area and the frame together cover all of
  // it.
  QImage image(size(), QImage::Format_RGB32);
  PaintTo(image);
  QPainter painter(this);
  painter.drawImage(0, 0, image);
}

}  // namespace quarno
