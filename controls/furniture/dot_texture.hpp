// The dotted texture of grip buttons and tabs: a 3 x 3 tile of the face colour
// with one dot in each texture colour, repeated over a rectangle; nothing on a
// rectangle under 3 x 3.
#pragma once

#include "platform/gui/canvas.hpp"

namespace quarno {

inline void PaintDotTexture(TCanvas& canvas, const TRect& r, TColor dot1, TColor dot2) {
  if (RectWidth(r) < 3 || RectHeight(r) < 3) return;
  for (int y = r.Top; y + 2 < r.Bottom; y += 3) {
    for (int x = r.Left; x + 2 < r.Right; x += 3) {
      canvas.SetPixel(x + 1, y + 1, ColorToRGB(dot1));
      canvas.SetPixel(x + 2, y + 2, ColorToRGB(dot2));
    }
  }
}

}  // namespace quarno
