/*
 * A bar that resizes the pane lying against it, by dragging or through buttons drawn on the bar.
 * SizedControl finds the pane from the splitter's alignment, and every size change goes through
 * SetControlSize, which clamps it and has the parent's layout place everything again. A press
 * records the starting point and size, moves size the pane from these, and the release decides
 * between a button click and the end of a drag. The maximised and minimised states share
 * restore_pos_, the size to return to. Painting and hit testing both use ButtonRect and
 * WindowsButtonRect, so what is drawn and what reacts stay the same.
 */
#include "controls/furniture/splitter.hpp"

#include <algorithm>
#include <cstdlib>

#include <QMouseEvent>
#include <QPainter>

#include "controls/furniture/dot_texture.hpp"
#include "controls/furniture/mul_div.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno {

namespace {
// A drag far past either end: the base clamps it to the limit.
constexpr int kFarAway = 3000;
// A press that moves less than this along the drag direction is a click.
constexpr int kClickSlop = 6;
}  // namespace

TfxSplitter::TfxSplitter(QWidget* parent) : QWidget(parent) {
  // Without tracking, Qt sends move events only while a button is held, and the cursor and
  // highlight could not follow a hovering mouse.
  setMouseTracking(true);
  resize(10, 10);
}

// Tests a point one pixel outside the splitter, on the side it is aligned to: with alLeft and a
// left edge at 100, the pane must cover x = 99. Returns null without a parent, for other
// alignments or when no visible sibling is there, so callers must check.
QWidget* TfxSplitter::SizedControl() const {
  QWidget* parent = parentWidget();
  if (parent == nullptr) return nullptr;
  const QRect g = geometry();
  QPoint p;
  switch (Align()) {
    case alTop: p = QPoint(g.left(), g.top() - 1); break;
    case alBottom: p = QPoint(g.left(), g.bottom() + 1); break;
    case alLeft: p = QPoint(g.left() - 1, g.top()); break;
    case alRight: p = QPoint(g.right() + 1, g.top()); break;
    default: return nullptr;
  }
  for (QObject* child : parent->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w == nullptr || w == this || w->isHidden() || w->isWindow()) continue;
    QRect r = w->geometry();
    // A pane of no size still counts as lying against the splitter.
    if (r.width() == 0) r.setWidth(1);
    if (r.height() == 0) r.setHeight(1);
    if (r.contains(p)) return w;
  }
  return nullptr;
}

int TfxSplitter::ControlSize(const QWidget& control) const {
  return Vertical() ? control.width() : control.height();
}

void TfxSplitter::Realign() {
  if (parentWidget() == nullptr) return;
  // Only a TAlignLayout is realigned; with another layout, or none, this does nothing.
  if (auto* layout = qobject_cast<TAlignLayout*>(parentWidget()->layout())) layout->Realign();
}

// Takes any size, even far out of range, and brings it between min_size_ and what the client pane
// can spare. Does nothing when no pane is found.
void TfxSplitter::SetControlSize(int size) {
  QWidget* control = SizedControl();
  if (control == nullptr) return;
  // The room there is: what the client pane can give up and still keep MinSize.
  int room = 0;
  for (QObject* child : parentWidget()->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w != nullptr && !w->isHidden() && TAlignLayout::AlignOf(w) == alClient) {
      room = std::max(0, ControlSize(*w) - min_size_);
    }
  }
  // With a pane of 200, a client pane of 300 and min_size_ 30, the room is 270 and the limit 470.
  // Without a client pane the room is 0 and the pane can only shrink. The limit is never below
  // min_size_, as std::clamp requires.
  const int limit = std::max(ControlSize(*control) + room, min_size_);
  size = std::clamp(size, min_size_, limit);
  if (Vertical()) control->resize(size, control->height());
  else control->resize(control->width(), size);
  Realign();
}

// Setting the current state again changes nothing and fires no event; the same holds when there is
// no pane to size.
void TfxSplitter::SetMaximized(bool value) {
  if (value == maximized_) return;
  QWidget* control = SizedControl();
  if (control == nullptr) return;
  if (value) {
    // A minimised pane is already at its collapsed size, so restore_pos_ keeps the size from
    // before that. Otherwise the present size is stored, unless a restore position was given,
    // which counts for one use.
    if (minimized_) minimized_ = false;
    else if (!restore_pos_given_) restore_pos_ = ControlSize(*control);
    restore_pos_given_ = false;
    const TAlign a = Align();
    // bsNetscape always shrinks the pane. The other style shrinks it for alTop and alRight and
    // grows it for the other sides; SetMinimized goes the opposite way.
    if (button_style_ == bsNetscape) SetControlSize(-kFarAway);
    else SetControlSize(a == alTop || a == alRight ? -kFarAway : kFarAway);
    maximized_ = true;
    if (OnMaximize) OnMaximize(this);
  } else {
    SetControlSize(restore_pos_);
    maximized_ = false;
    if (OnRestore) OnRestore(this);
  }
  update();
}

// Mirrors SetMaximized and shares its restore_pos_. Going straight from maximised to minimised
// clears the other flag without firing OnRestore, so the two are not both set.
void TfxSplitter::SetMinimized(bool value) {
  if (value == minimized_) return;
  QWidget* control = SizedControl();
  if (control == nullptr) return;
  if (value) {
    if (maximized_) maximized_ = false;
    else if (!restore_pos_given_) restore_pos_ = ControlSize(*control);
    restore_pos_given_ = false;
    const TAlign a = Align();
    SetControlSize(a == alTop || a == alRight ? kFarAway : -kFarAway);
    minimized_ = true;
    if (OnMinimize) OnMinimize(this);
  } else {
    SetControlSize(restore_pos_);
    minimized_ = false;
    if (OnRestore) OnRestore(this);
  }
  update();
}

void TfxSplitter::SetButtonWidthType(TfxButtonWidthType value) {
  width_type_ = value;
  // Runs the stored width through the setter again, because the new type may have a tighter range:
  // 250 pixels becomes 100 when switched to btwPercentage.
  SetButtonWidth(button_width_);
}

void TfxSplitter::SetButtonWidth(int value) {
  value = std::max(value, 0);
  if (width_type_ == btwPercentage) value = std::min(value, 100);
  button_width_ = value;
  update();
}

void TfxSplitter::SetAutoHighlightColor(bool value) {
  auto_highlight_ = value;
  // Turning the automatic colour off puts a fixed colour in place of the derived one.
  highlight_color_ = value ? DerivedHighlightColor() : 0xFFCFCF;
  update();
}

TColor TfxSplitter::DerivedHighlightColor() {
  const TColor caption = ColorToRGB(clActiveCaption), face = ColorToRGB(clBtnFace);
  // Moves each channel 180/255 of the way from the caption colour to the face colour. From 200 to
  // 100 that is -100 * 180 / 255, rounded to -71, giving 129.
  const auto mix = [](int c, int f) { return c + MulDiv(f - c, 180, 255); };
  return RGB(mix(GetRValue(caption), GetRValue(face)), mix(GetGValue(caption), GetGValue(face)),
             mix(GetBValue(caption), GetBValue(face)));
}

// --- the button -----------------------------------------------------------------------

TRect TfxSplitter::WindowsButtonRect(int button) const {
  // The buttons are squares as wide as the bar is thick.
  const int t = Vertical() ? width() : height();
  // Vertical splitters list close, maximise, minimise from the top; horizontal
  // ones minimise, maximise, close towards the right end.
  std::vector<int> shown;
  const int order_vertical[] = {wbClose, wbMax, wbMin};
  const int order_horizontal[] = {wbMin, wbMax, wbClose};
  for (int b : Vertical() ? order_vertical : order_horizontal) {
    if (windows_buttons_ & b) shown.push_back(b);
  }
  const auto it = std::find(shown.begin(), shown.end(), button);
  // A button that is not in windows_buttons_ has an empty rectangle, which the callers use to skip
  // it.
  if (it == shown.end()) return TRect{};
  const int i = static_cast<int>(it - shown.begin());
  // On a vertical bar 10 wide showing close and minimise, minimise has i = 1 and starts at y = 10.
  // On a horizontal bar 200 wide and 10 high with three buttons, the first starts at x = 200 - 30
  // = 170. Each is then shrunk by one pixel per side.
  TRect r = Vertical() ? Bounds(0, i * t, t, t)
                       : Bounds(width() - static_cast<int>(shown.size()) * t + i * t, 0, t, t);
  InflateRect(r, -1, -1);
  return r;
}

// The area of the whole button, or of all window buttons together; empty when there is nothing to
// show.
TRect TfxSplitter::ButtonRect() const {
  if (!show_button_) return TRect{};
  TRect r;
  if (button_style_ == bsNetscape) {
    const int along = Vertical() ? height() : width();
    // A percentage is taken of the bar's length: 30 on a bar 400 long gives 120, centred from 140.
    const int length = width_type_ == btwPixels ? button_width_ : along * button_width_ / 100;
    if (length < 1) return TRect{};
    if (Vertical()) {
      r = Bounds(1, (along - length) / 2, width() - 2, length);
    } else {
      r = Bounds((along - length) / 2, 1, length, height() - 2);
    }
  } else {
    bool any = false;
    for (int b : {wbMin, wbMax, wbClose}) {
      const TRect one = WindowsButtonRect(b);
      if (IsRectEmpty(one)) continue;
      // The first rectangle seeds the union; starting from the zero rectangle would stretch the
      // area to the corner at 0, 0.
      if (!any) r = one;
      r = Rect(std::min(r.Left, one.Left), std::min(r.Top, one.Top), std::max(r.Right, one.Right),
               std::max(r.Bottom, one.Bottom));
      any = true;
    }
    if (!any) return TRect{};
  }
  // Keeps the button off the outer pixel of the bar, where the bevel is drawn, and a bevelled bar
  // gives up three more pixels on each side across its thickness.
  r.Left = std::max(r.Left, 1);
  r.Top = std::max(r.Top, 1);
  r.Right = std::min(r.Right, width() - 1);
  r.Bottom = std::min(r.Bottom, height() - 1);
  if (beveled_) {
    if (Vertical()) InflateRect(r, -3, 0);
    else InflateRect(r, 0, -3);
  }
  return r;
}

int TfxSplitter::WindowsButtonAt(QPoint point) const {
  for (int b : {wbMin, wbMax, wbClose}) {
    if (PtInRect(WindowsButtonRect(b), TPoint{point.x(), point.y()})) return b;
  }
  // Zero stands for no button, which the press handler relies on.
  return 0;
}

// --- mouse ------------------------------------------------------------------------------

void TfxSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  // Global coordinates, because the splitter itself moves during a drag and a position relative to
  // it would shift along.
  press_point_ = event->globalPosition().toPoint();
  QWidget* control = SizedControl();
  press_size_ = control ? ControlSize(*control) : 0;
  // With window buttons, ButtonRect also covers the gaps between them, so the press must hit an
  // actual button.
  pressed_on_button_ = PtInRect(ButtonRect(), TPoint{p.x(), p.y()}) &&
                       (button_style_ == bsNetscape || WindowsButtonAt(p) != 0);
  // A press on the button arms a drag as well; the release settles which of the two it was.
  dragging_ = allow_drag_ && control != nullptr;
}

void TfxSplitter::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const bool on_button = PtInRect(ButtonRect(), TPoint{p.x(), p.y()});
  if (on_button) setCursor(ScreenCursor(button_cursor_));
  else if (allow_drag_) setCursor(Vertical() ? Qt::SplitHCursor : Qt::SplitVCursor);
  else setCursor(ScreenCursor(button_cursor_));
  // Repaints only when the mouse enters or leaves the button, not on every move.
  if (button_style_ == bsNetscape && on_button != lit_) {
    lit_ = on_button;
    update();
  }
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
  const QPoint d = event->globalPosition().toPoint() - press_point_;
  int delta = 0;
  switch (Align()) {
    case alLeft: delta = d.x(); break;
    // The sign makes a pull away from the pane's own edge enlarge it: with alRight, 20 pixels to
    // the left gives d.x() = -20 and a delta of +20.
    case alRight: delta = -d.x(); break;
    case alTop: delta = d.y(); break;
    case alBottom: delta = -d.y(); break;
    default: return;
  }
  // Sized from the press, not from the last move, so a pointer that went past the limit takes hold
  // again only when it comes back to it.
  SetControlSize(press_size_ + delta);
}

void TfxSplitter::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  const QPoint d = event->globalPosition().toPoint() - press_point_;
  // Only movement across the bar counts: 5 pixels is still a click, 6 is a drag. The release must
  // also fall on the button.
  const int moved = std::abs(Vertical() ? d.x() : d.y());
  const bool click = pressed_on_button_ && moved < kClickSlop && PtInRect(ButtonRect(), TPoint{p.x(), p.y()});
  pressed_on_button_ = false;
  if (click) {
    // The splitter does not also size: the pane goes back to where it was.
    if (dragging_) SetControlSize(press_size_);
    dragging_ = false;
    if (button_style_ == bsNetscape) {
      SetMaximized(!maximized_);
    } else {
      switch (WindowsButtonAt(p)) {
        case wbMin: SetMinimized(!minimized_); break;
        case wbMax: SetMaximized(!maximized_); break;
        case wbClose: if (OnClose) OnClose(this); break;
        default: break;
      }
    }
    return;
  }
  if (dragging_) {
    dragging_ = false;
    EndDrag();
  }
}

// Settles the state after a drag. A pane left at min_size_ counts as maximised and keeps the
// earlier restore_pos_, so with bsNetscape the next click brings it back to that size. Any other
// size becomes the new restore_pos_. OnMoved fires last, after a possible OnMaximize or OnRestore.
void TfxSplitter::EndDrag() {
  QWidget* control = SizedControl();
  if (control == nullptr) return;
  const bool was = maximized_;
  maximized_ = ControlSize(*control) <= min_size_;
  if (maximized_) {
    SetControlSize(min_size_);
    if (!was && OnMaximize) OnMaximize(this);
  } else {
    restore_pos_ = ControlSize(*control);
    restore_pos_given_ = false;
    if (was && OnRestore) OnRestore(this);
  }
  update();
  if (OnMoved) OnMoved(this);
}

void TfxSplitter::leaveEvent(QEvent* event) {
  if (lit_) {
    lit_ = false;
    update();
  }
  QWidget::leaveEvent(event);
}

void TfxSplitter::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // -1 means no restore size is known yet; the first resize that finds a pane supplies it.
  if (restore_pos_ == -1) {
    if (QWidget* control = SizedControl()) restore_pos_ = ControlSize(*control);
  }
}

// --- painting -------------------------------------------------------------------------

void TfxSplitter::paintEvent(QPaintEvent*) {
  // Worked out at each paint, so the highlight follows a change of the system colours.
  if (auto_highlight_) highlight_color_ = DerivedHighlightColor();
  QPainter painter(this);
  TCanvas canvas(painter);
  canvas.Brush.Color = color_;
  canvas.FillRect(Rect(0, 0, width(), height()));
  if (beveled_) {
    TRect r = Rect(0, 0, width(), height());
    Frame3D(canvas, r, clBtnHighlight, clBtnShadow, 1);
  }
  const TRect r = ButtonRect();
  if (IsRectEmpty(r)) return;
  if (button_style_ == bsNetscape) DrawNetscape(canvas, r);
  else DrawWindows(canvas);
}

// Draws into an image the size of the button and copies it to the bar in one step. The inner block
// ends the image's canvas before the image is used.
void TfxSplitter::DrawNetscape(TCanvas& canvas, const TRect& r) {
  const int w = RectWidth(r), h = RectHeight(r);
  QImage bitmap(w, h, QImage::Format_RGB32);
  {
    TCanvas c(bitmap);
    c.Brush.Color = clGray;
    c.FillRect(Rect(0, 0, w, h));
    c.Pen.Color = clWhite;
    c.MoveTo(1, h - 1);
    c.LineTo(1, 1);
    c.LineTo(w - 1, 1);
    const TColor face = lit_ ? highlight_color_ : button_color_;
    const TRect inner = Rect(2, 2, w - 1, h - 1);
    c.Brush.Color = face;
    c.FillRect(inner);
    // The arrows point across the splitter, at the pane it collapses to (away
    // from it while collapsed); they run along it as far as twice their depth.
    const bool vertical = Vertical();
    const int across_size = vertical ? RectWidth(inner) : RectHeight(inner);
    const int across_start = vertical ? inner.Left : inner.Top;
    // An odd depth lets the arrow run from a tip one pixel long to a base of 2 * n - 1. An inner
    // face 5 across gives n = 5 and span = 9; one 6 across also gives 5.
    int n = across_size % 2 == 0 ? across_size - 1 : across_size;
    n = std::max(n, 1);
    const int span = 2 * n - 1;
    const TAlign a = Align();
    bool toward_start = a == alLeft || a == alTop;
    if (maximized_) toward_start = !toward_start;
    const int along_start = (vertical ? inner.Top : inner.Left) + 4;
    const int along_end = (vertical ? inner.Bottom : inner.Right) - 4 - span;
    const int c0 = across_start + (across_size - n) / 2;
    c.Pen.Color = arrow_color_;
    const auto arrow = [&](int at) {
      for (int i = 0; i < n; ++i) {
        // Line i is 2 * i + 1 long and centred on the tip, so the tip lies on the side the arrow
        // points to. Counting `across` backwards turns the arrow round.
        const int across = toward_start ? c0 + i : c0 + n - 1 - i;
        const int from = at + n - 1 - i;
        if (vertical) {
          c.MoveTo(across, from);
          c.LineTo(across, from + 2 * i + 1);
        } else {
          c.MoveTo(from, across);
          c.LineTo(from + 2 * i + 1, across);
        }
      }
    };
    // Both arrows are drawn or neither, so they cannot overlap. For an inner face from 2 to 99
    // with span 9, they start at 6 and 86, and the texture runs from 17 to 84.
    if (along_end >= along_start + span) {
      arrow(along_start);
      arrow(along_end);
    }
    // The dotted texture between the arrows.
    const TRect tex = vertical ? Rect(inner.Left, along_start + span + 2, inner.Right, along_end - 2)
                               : Rect(along_start + span + 2, inner.Top, along_end - 2, inner.Bottom);
    PaintDotTexture(c, tex, texture1_, texture2_);
  }
  canvas.Draw(r.Left, r.Top, bitmap);
}

void TfxSplitter::DrawWindows(TCanvas& canvas) {
  canvas.Brush.Color = color_;
  canvas.FillRect(ButtonRect());
  for (int b : {wbMin, wbMax, wbClose}) {
    TRect r = WindowsButtonRect(b);
    if (IsRectEmpty(r)) continue;
    canvas.Brush.Color = clBtnFace;
    canvas.FillRect(r);
    TRect edge = r;
    canvas.DrawEdge(edge, EDGE_RAISED, BF_RECT);
    canvas.Pen.Color = clBtnText;
    const int l = r.Left + 2, t = r.Top + 2, rr = r.Right - 3, bb = r.Bottom - 3;
    // A face of 5 pixels or less in either direction leaves no room for a sign and stays blank.
    if (rr <= l || bb <= t) continue;
    // The button of the state now in force shows the restore sign, since clicking it again
    // restores the pane.
    const bool restore = (b == wbMin && minimized_) || (b == wbMax && maximized_);
    if (b == wbClose) {
      canvas.MoveTo(l, t);
      canvas.LineTo(rr + 1, bb + 1);
      canvas.MoveTo(rr, t);
      canvas.LineTo(l - 1, bb + 1);
    } else if (restore) {
      canvas.Brush.Style = bsClear;
      canvas.Rectangle(l, t + 1, rr, bb + 1);
      // Back to a solid brush, so that the face of the next button is filled.
      canvas.Brush.Style = bsSolid;
    } else if (b == wbMax) {
      canvas.Brush.Style = bsClear;
      canvas.Rectangle(l, t, rr + 1, bb + 1);
      canvas.Brush.Style = bsSolid;
    } else {
      canvas.MoveTo(l, bb);
      canvas.LineTo(rr + 1, bb);
    }
  }
}

}  // namespace quarno
