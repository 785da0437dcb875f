// The layered gel figures the aqua controls are drawn from, and the regions a
// press must fall in.
#pragma once

#include <QPoint>

#include "platform/gui/canvas.hpp"

namespace quarno {

// One figure filled and outlined: a rounded rectangle with corner diameter
// `corner`, or an ellipse when `corner` is negative.
void AquaFigure(TCanvas& canvas, int x1, int y1, int x2, int y2, int corner, TColor fill,
                TColor outline);
inline void AquaFigure(TCanvas& canvas, int x1, int y1, int x2, int y2, int corner,
                       TColor color) {
  AquaFigure(canvas, x1, y1, x2, y2, corner, color, color);
}
inline constexpr int kEllipse = -1;

// The small-corner gel over (x1, y1, x2, y2) in colour `c`: four body layers
// and seven gloss layers, the gloss moved by (2, 2) while pressed.
void PaintGel(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor c, bool pressed,
              int corner = 8);

// Whether a point lies in the platform's rounded-rectangle or elliptic region
// (right and bottom edges outside).
bool InRoundRectRegion(QPoint p, int x1, int y1, int x2, int y2, int corner);
bool InEllipseRegion(QPoint p, int x1, int y1, int x2, int y2);

}  // namespace quarno
