/*
 * Paints the glossy button body shared by the aqua controls and tests whether a point lies on a
 * rounded shape. PaintGel stacks figures from the dark rim inwards and then adds the two light
 * zones, each call covering part of the one before, so their order makes the picture. The region
 * tests build a path and keep no state.
 */
#include "controls/aqua/aqua_gel.hpp"

#include <QPainterPath>

#include "controls/aqua/aqua_colors.hpp"

namespace quarno {

void AquaFigure(TCanvas& canvas, int x1, int y1, int x2, int y2, int corner, TColor fill,
                TColor outline) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = fill;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = outline;
  // A negative corner asks for an ellipse. PaintGel passes r - 2 and r - 4, so r has to be at
  // least 4 for all its figures to stay rounded rectangles.
  if (corner < 0) {
    canvas.Ellipse(x1, y1, x2, y2);
  } else {
    canvas.RoundRect(x1, y1, x2, y2, corner, corner);
  }
}

void PaintGel(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor c, bool pressed,
              int r) {
  // Pressing shifts the left and top edges of the light zones by two pixels; the dark body stays
  // in place.
  const int o = pressed ? 2 : 0;
  // Both are measured from y2 and not from the height, so they mean half and a third when y1 is 0,
  // as the drop-down passes it: y2 = 22 gives 11 and 7.
  const int m = y2 / 2, t = y2 / 3;
  AquaFigure(canvas, x1, y1, x2, y2, r, Shade(c, kDarker60));
  AquaFigure(canvas, x1 + 1, y1 + 1, x2, y2, r, Shade(c, kDarker30));
  AquaFigure(canvas, x1 + 2, y1 + 2, x2, y2, r - 2, Shade(c, kDarker15));
  AquaFigure(canvas, x1 + 3, y1 + 3, x2 - 1, y2 - 1, r - 4, Shade(c, kResolve));
  AquaFigure(canvas, x1 + o + 3, y1 + o + 3, x2 - 1, t + 2, r, Shade(c, kLighter15));
  AquaFigure(canvas, x1 + o + 4, y1 + o + 3, x2 - 2, t + 1, r, Shade(c, kLighter30));
  AquaFigure(canvas, x1 + o + 4, y1 + o + 3, x2 - 2, t, r, Shade(c, kLighter60),
             Shade(c, kLighter45));
  AquaFigure(canvas, x1 + o + 3, m + y1 + o, x2 - 3, y2 - 2, r, Shade(c, kLighter15));
  AquaFigure(canvas, x1 + o + 4, m + y1 + o + 1, x2 - 3, y2 - 2, 3, Shade(c, kLighter30));
  AquaFigure(canvas, x1 + o + 5, m + y1 + o + 2, x2 - 3, y2 - 2, 3, Shade(c, kLighter45));
  AquaFigure(canvas, x1 + o + 6, m + y1 + o + 3, x2 - 4, y2 - 4, 4, Shade(c, kLighter60));
}

bool InRoundRectRegion(QPoint p, int x1, int y1, int x2, int y2, int corner) {
  QPainterPath path;
  // The corner is a full width, as in RoundRect, while Qt wants a radius: 8 becomes 4.
  path.addRoundedRect(QRectF(x1, y1, x2 - x1, y2 - y1), corner / 2.0, corner / 2.0);
  // Tests the pixel's centre, so x2 and y2 lie outside: with x2 = 143, pixel 142 counts and 143
  // does not.
  return path.contains(QPointF(p.x() + 0.5, p.y() + 0.5));
}

bool InEllipseRegion(QPoint p, int x1, int y1, int x2, int y2) {
  QPainterPath path;
  path.addEllipse(QRectF(x1, y1, x2 - x1, y2 - y1));
  return path.contains(QPointF(p.x() + 0.5, p.y() + 0.5));
}

}  // namespace quarno
