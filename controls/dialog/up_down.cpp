/*
 * Draws two stacked arrow buttons and reports a left press on either through OnClick at once,
 * without repeating. The position moves one step within -1 to 1 before the call, and the call
 * comes even when the position is already at its end.
 */
#include "controls/dialog/up_down.hpp"

#include <algorithm>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "platform/gui/canvas.hpp"

namespace quarno {

TVxUpDown::TVxUpDown(QWidget* parent) : QWidget(parent) { resize(PreferredWidth(), 20); }

int TVxUpDown::PreferredWidth() {
  return std::min(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent), 15);
}

void TVxUpDown::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const bool up = event->position().y() < height() / 2.0;
  position_ = std::clamp(position_ + (up ? 1 : -1), -1, 1);
  if (OnClick) OnClick(up);
}

void TVxUpDown::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  TCanvas canvas(painter);
  const int w = width(), h = height(), half = h / 2;
  for (int i = 0; i < 2; ++i) {
    // The lower button takes the odd pixel: a height of 21 gives rows 0 to 9 and 10 to 20.
    TRect r = Rect(0, i * half, w, i == 0 ? half : h);
    canvas.Brush.Color = clBtnFace;
    canvas.FillRect(r);
    canvas.DrawEdge(r, EDGE_RAISED, BF_RECT);
    canvas.Brush.Color = clBtnText;
    const int cx = w / 2, cy = i * half + half / 2;
    for (int row = 0; row < 3; ++row) {
      // Rows widen from 1 to 3 to 5 pixels away from the tip, which is at the top for the upper
      // arrow and at the bottom for the lower.
      const int y = i == 0 ? cy - 1 + row : cy + 1 - row;
      canvas.FillRect(Rect(cx - row, y, cx + row + 1, y + 1));
    }
  }
}

}  // namespace quarno
