/*
 * A tool bar that shrinks to a thin strip with a tab and grows back when the tab is clicked. The
 * controls sit in a child widget whose place follows from ClientRect; Reframe applies it, and most
 * setters end there. SetMaximized switches between the two states, keeping the expanded thickness
 * in full_size_ and the auto-size choice in saved_auto_size_ while the bar is collapsed. Realign
 * lets the parent's layout react to a changed size. Painting goes to an off-screen image first.
 */
#include "controls/furniture/tool_bar.hpp"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "controls/furniture/dot_texture.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno {

TfxToolBar::TfxToolBar(QWidget* parent) : QWidget(parent), client_(new QWidget(this)) {
  buttons_ = new QBoxLayout(QBoxLayout::LeftToRight, client_);
  buttons_->setContentsMargins(0, 0, 0, 0);
  buttons_->setSpacing(0);
  // This stretch stays the last layout item and pushes the controls to the start; AddControl
  // relies on it when it inserts at count() - 1.
  buttons_->addStretch(1);
  // Without tracking, move events come only while a button is held, and the tab would not light up
  // under a passing mouse.
  setMouseTracking(true);
  resize(200, 26);
  full_size_ = height();
}

void TfxToolBar::AddControl(QWidget* control) {
  control->setParent(client_);
  buttons_->insertWidget(buttons_->count() - 1, control);
  control->show();
  // Setting auto-size again measures the layout anew, now with the added control.
  if (auto_size_ && maximized_) SetAutoSize(true);
}

void TfxToolBar::SetAlign(TAlign align) {
  TAlignLayout::SetAlignOf(this, align);
  Reframe();
}

// The alignment decides first. A bar aligned to none of the four sides goes by its shape, and a
// square one counts as vertical.
bool TfxToolBar::Horizontal() const {
  const TAlign a = TAlignLayout::AlignOf(this);
  if (a == alTop || a == alBottom) return true;
  if (a == alLeft || a == alRight) return false;
  return width() > height();
}

// The thickness the edge lines take from the bar's short side, 2 pixels each; edges at the two
// ends do not count.
int TfxToolBar::BordersAcross() const {
  return Horizontal() ? ((edges_ & ebTop) ? 2 : 0) + ((edges_ & ebBottom) ? 2 : 0)
                      : ((edges_ & ebLeft) ? 2 : 0) + ((edges_ & ebRight) ? 2 : 0);
}

TRect TfxToolBar::TabRect() const {
  TRect r = Rect(0, 0, width(), height());
  if (edges_ & ebLeft) r.Left += 2;
  if (edges_ & ebTop) r.Top += 2;
  if (edges_ & ebRight) r.Right -= 2;
  if (edges_ & ebBottom) r.Bottom -= 2;
  // The tab spans the bar's thickness, and only its length depends on the state. With the default
  // settings a 200 x 26 bar has its tab at (0, 2)-(10, 26) when expanded; collapsed, the tab is 62
  // long.
  const int length = maximized_ ? tab_max_ : tab_min_;
  if (Horizontal()) r.Right = r.Left + length;
  else r.Bottom = r.Top + length;
  return r;
}

TRect TfxToolBar::ClientRect() const {
  TRect r = Rect(0, 0, width(), height());
  if (edges_ & ebLeft) r.Left += 2;
  if (edges_ & ebTop) r.Top += 2;
  if (edges_ & ebRight) r.Right -= 2;
  if (edges_ & ebBottom) r.Bottom -= 2;
  if (show_tab_) {
    // A collapsed bar has no client area at all.
    const int in = maximized_ ? tab_max_ + tab_indent_ : (Horizontal() ? width() : height());
    // The clamp turns the oversized inset of a collapsed bar into an empty rectangle instead of a
    // reversed one. Expanded with the defaults, the inset is 10 + 4 = 14.
    if (Horizontal()) r.Left = std::min(r.Left + in, r.Right);
    else r.Top = std::min(r.Top + in, r.Bottom);
  }
  return r;
}

void TfxToolBar::Reframe() {
  const TRect c = ClientRect();
  client_->setGeometry(ToQRect(c));
  // With an empty area the controls are hidden as a whole, so their own visibility is not touched.
  client_->setVisible(!IsRectEmpty(c));
  buttons_->setDirection(Horizontal() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  update();
}

void TfxToolBar::Realign() {
  if (parentWidget() == nullptr) return;
  // Under a parent with any other layout, or none, the bar just keeps the size it was given.
  if (auto* layout = qobject_cast<TAlignLayout*>(parentWidget()->layout())) layout->Realign();
}

void TfxToolBar::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Reframe();
}

void TfxToolBar::SetShowTab(bool value) {
  show_tab_ = value;
  Reframe();
}

void TfxToolBar::SetEdgeBorders(int edges) {
  // Only the four edge bits are kept. The collapsed thickness includes the edge lines, so it is
  // worked out again: 10 + 2 = 12 with the top edge alone, 14 with top and bottom.
  edges_ = edges & 15;
  if (!maximized_) {
    if (Horizontal()) resize(width(), tab_max_ + BordersAcross());
    else resize(tab_max_ + BordersAcross(), height());
  }
  Reframe();
}

void TfxToolBar::SetMaximized(bool value) {
  if (value == maximized_) return;
  if (value) {
    // Must be set before SetAutoSize is called below, which in the collapsed state would only
    // store the value.
    maximized_ = true;
    if (Horizontal()) resize(width(), full_size_);
    else resize(full_size_, height());
    SetAutoSize(saved_auto_size_);
    if (OnMaximize) OnMaximize(this);
  } else {
    // The auto-size choice and the thickness are saved before they are overwritten. A 26-pixel bar
    // with default settings shrinks to 12 and later returns to 26, unless auto-size then measures
    // another value.
    saved_auto_size_ = auto_size_;
    auto_size_ = false;
    full_size_ = Horizontal() ? height() : width();
    maximized_ = false;
    if (Horizontal()) resize(width(), tab_max_ + BordersAcross());
    else resize(tab_max_ + BordersAcross(), height());
    if (OnRestore) OnRestore(this);
  }
  Realign();
  Reframe();
}

// Besides the length of the expanded tab, this value sets the thickness of the collapsed bar,
// hence the resize.
void TfxToolBar::SetTabSizeMaximized(int value) {
  tab_max_ = std::max(value, 0);
  if (!maximized_) {
    if (Horizontal()) resize(width(), tab_max_ + BordersAcross());
    else resize(tab_max_ + BordersAcross(), height());
    Realign();
  }
  Reframe();
}

void TfxToolBar::SetAutoSize(bool value) {
  if (!maximized_) {
    saved_auto_size_ = value;
    return;
  }
  auto_size_ = value;
  if (value) {
    const QSize hint = buttons_->sizeHint();
    if (Horizontal()) resize(width(), hint.height() + BordersAcross());
    else resize(hint.width() + BordersAcross(), height());
    // The measured size also becomes the one to expand to.
    full_size_ = Horizontal() ? height() : width();
    Realign();
  }
}

void TfxToolBar::SetBarHeight(int h) {
  // Height is the thickness of a horizontal bar only. For a vertical bar it is the length, which
  // changes at once even while collapsed.
  if (!maximized_ && Horizontal()) {
    full_size_ = h;
    return;
  }
  resize(width(), h);
  if (Horizontal()) full_size_ = h;
  Realign();
}

void TfxToolBar::SetBarWidth(int w) {
  // The same rule with the axes exchanged: only a collapsed vertical bar puts the width aside.
  if (!maximized_ && !Horizontal()) {
    full_size_ = w;
    return;
  }
  resize(w, height());
  if (!Horizontal()) full_size_ = w;
  Realign();
}

void TfxToolBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Reframe();
}

// --- the tab under the mouse ----------------------------------------------------------

void TfxToolBar::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  pressed_ = event->button() == Qt::LeftButton && show_tab_ && PtInRect(TabRect(), TPoint{p.x(), p.y()});
}

void TfxToolBar::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const bool on_tab = show_tab_ && PtInRect(TabRect(), TPoint{p.x(), p.y()});
  // Press and release must both hit the tab with the left button, so dragging off it before
  // letting go cancels the click.
  const bool toggle = pressed_ && event->button() == Qt::LeftButton && on_tab;
  pressed_ = false;
  if (toggle) SetMaximized(!maximized_);
}

void TfxToolBar::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const bool on_tab = show_tab_ && PtInRect(TabRect(), TPoint{p.x(), p.y()});
  if (on_tab != lit_) {
    lit_ = on_tab;
    update();
  }
}

void TfxToolBar::leaveEvent(QEvent* event) {
  // Once the mouse is outside, no move event would come to turn the highlight off.
  if (lit_) {
    lit_ = false;
    update();
  }
  QWidget::leaveEvent(event);
}

// --- painting ---------------------------------------------------------------------------

int TfxToolBar::DrawArrow(TCanvas& c, TColor color, int n, int o, const TRect& r) const {
  // Makes the line count odd and at least 1: 8 becomes 7, and 0 becomes -1, then 1. Seven lines
  // give a base of 13.
  if (n % 2 == 0) --n;
  n = std::max(n, 1);
  const int L = 2 * n - 1;
  const int w = RectWidth(r), h = RectHeight(r);
  c.Pen.Color = color;
  const bool horizontal = Horizontal();
  // Collapsed vertical and expanded horizontal bars draw columns with the apex
  // to the right; the others rows with the apex downward.
  const bool columns = maximized_ ? horizontal : !horizontal;
  int along, across;
  if (columns) {
    along = o >= 0 ? r.Left + o : (maximized_ ? r.Left : r.Right) + o - L;
    across = r.Top + (maximized_ ? (h - L) / 2 : (h - L + 1) / 2);
  } else {
    along = o >= 0 ? r.Top + o : r.Bottom + o - L;
    across = r.Left + (maximized_ ? (w - L) / 2 + 1 : (w - L + 1) / 2);
  }
  for (int i = 0; i < n; ++i) {
    // Each line is 2 pixels shorter and starts one further in, so a base of 13 runs 13, 11, 9 and
    // so on down to the single-pixel apex.
    const int length = L - 2 * i;
    if (columns) {
      c.MoveTo(along + i, across + i);
      c.LineTo(along + i, across + i + length);
    } else {
      c.MoveTo(across + i, along + i);
      c.LineTo(across + i + length, along + i);
    }
  }
  return L;
}

void TfxToolBar::PaintEdges(TCanvas& c) {
  const int w = width(), h = height();
  // Draws a shadow line with a highlight line one pixel beside it, together the 2 pixels that
  // TabRect and ClientRect leave for an edge. The bottom and right pairs therefore start at h - 2
  // and w - 2.
  const auto etched = [&](int x1, int y1, int x2, int y2, int dx, int dy) {
    c.Pen.Color = clBtnShadow;
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
    c.Pen.Color = clBtnHighlight;
    c.MoveTo(x1 + dx, y1 + dy);
    c.LineTo(x2 + dx, y2 + dy);
  };
  if (edges_ & ebTop) etched(0, 0, w, 0, 0, 1);
  if (edges_ & ebBottom) etched(0, h - 2, w, h - 2, 0, 1);
  if (edges_ & ebLeft) etched(0, 0, 0, h, 1, 0);
  if (edges_ & ebRight) etched(w - 2, 0, w - 2, h, 1, 0);
}

void TfxToolBar::PaintTab(TCanvas& c) {
  TRect t = TabRect();
  int L = t.Left, T = t.Top, R = t.Right, B = t.Bottom;
  const TColor brush = lit_ ? tab_highlight_ : tab_color_;
  const bool horizontal = Horizontal();
  c.Brush.Color = brush;
  c.Brush.Style = bsSolid;
  TRect rest;
  TRect arrow_box;
  int arrow_size = 0;
  if (maximized_) {
    R -= 1;
    B -= 1;
    L -= 1;
    c.Pen.Color = brush;
    c.Polygon({{R, T}, {R, B}, {L, B}, {L, T}, {R, T}});
    c.Pen.Color = clBtnShadow;
    c.MoveTo(R, T);
    c.LineTo(R, B);
    c.LineTo(L, B);
    arrow_box = Rect(L, T, R, B);
    // With the default 10-pixel tab, L = -1 and R = 9 give size 4, which DrawArrow lowers to 3
    // lines with a base of 5.
    arrow_size = horizontal ? (R - L - 2) / 2 : (B - T - 2) / 2;
    const int base = DrawArrow(c, arrow_color_, arrow_size, 2, arrow_box);
    if (horizontal) T += base;
    else L += base;
    rest = Rect(L + 2, T + 2, R - 2, B - 2);
  } else {
    R -= 1;
    B -= 1;
    const int D = horizontal ? B - T : R - L;
    // The cut is as long as the tab is thick, so the end slants at 45 degrees. A default collapsed
    // tab has D = 9 and its corner moves from x = 61 to 52.
    TPoint cut = horizontal ? TPoint{R - D, B} : TPoint{R, B - D};
    c.Pen.Color = cl3DDkShadow;
    c.Polygon({{L, T}, {R, T}, cut, {L, B}, {L, T}});
    ++L;
    ++T;
    --R;
    --B;
    if (horizontal) --R;
    else --B;
    c.Pen.Color = clWhite;
    c.MoveTo(L, B);
    c.LineTo(L, T);
    c.LineTo(R, T);
    // Measured again because the inner outline has shrunk; the old D would not fit its slant.
    const int D2 = horizontal ? B - T : R - L;
    cut = horizontal ? TPoint{R - D2, B} : TPoint{R, B - D2};
    c.Pen.Color = clBtnShadow;
    c.MoveTo(R, T);
    c.LineTo(cut.X, cut.Y);
    c.LineTo(L, B);
    arrow_box = Rect(L, T, R, B);
    arrow_size = horizontal ? (B - T) / 2 : (R - L) / 2;
    const int base = DrawArrow(c, arrow_color_, arrow_size, 2, arrow_box);
    if (horizontal) {
      // The texture starts past the arrow and stops where the slant begins. With the defaults that
      // leaves (8, 5)-(52, 8), one row of tiles.
      L += base + 2;
      R -= B - T;
      rest = Rect(L, T + 2, R, B - 2);
    } else {
      T += base + 2;
      B -= R - L;
      rest = Rect(L + 2, T, R - 2, B);
    }
  }
  // The dotted texture, a 3 x 3 tile repeated over what is left.
  PaintDotTexture(c, rest, texture1_, texture2_);
  // The texture may reach under the arrow, which stays on top.
  DrawArrow(c, arrow_color_, arrow_size, 2, arrow_box);
  // Only the collapsed strip has room for the caption; expanded, the controls take that place.
  if (maximized_ || caption_.empty()) return;
  c.Brush.Style = bsClear;
  c.Font.Color = clBtnText;
  if (horizontal) {
    TRect text = Rect(t.Right + 10, 0, width(), height());
    c.DrawText(caption_, text, DT_SINGLELINE | DT_VCENTER);
  } else {
    // Vertical bars show the caption turned, reading upwards.
    QPainter& p = c.Painter();
    p.save();
    // Turned text runs upwards from its origin, so the origin lies a full text width further down
    // and the caption ends 10 pixels below the tab.
    p.translate(0, t.Bottom + 10 + c.TextWidth(caption_));
    p.rotate(-90);
    p.setPen(ToQColor(clBtnText));
    p.setFont(ToQFont(c.Font));
    p.drawText(QPoint(0, (width() + TextMeasure().Ascent(c.Font)) / 2 - 1), QString::fromStdString(caption_));
    p.restore();
  }
}

void TfxToolBar::paintEvent(QPaintEvent*) {
  // Building the picture off-screen keeps the background fill from flashing through. The inner
  // block ends the canvas before the image is drawn.
  QImage image(size(), QImage::Format_RGB32);
  {
    TCanvas c(image);
    c.Brush.Color = clBtnFace;
    c.FillRect(Rect(0, 0, width(), height()));
    PaintEdges(c);
    if (show_tab_) PaintTab(c);
  }
  QPainter painter(this);
  painter.drawImage(0, 0, image);
}

}  // namespace quarno
