// Colours between RGB and hue-saturation-lightness, as fractions 0..1 or on the
// integer scale (hue 0..239, saturation and lightness 0..240), and a colour made
// lighter or darker by moving its lightness.
#pragma once

#include "platform/gui/colors.hpp"

namespace quarno {

inline constexpr int HSLRange = 240;

struct THSL {
  double H = 0, S = 0, L = 0;
};
struct THSLRange {
  int H = 0, S = 0, L = 0;
};

// One channel (0..255) for hue h between the bounds m1 and m2.
int HueToRGB(double m1, double m2, double h);
TColor HSLtoRGB(double H, double S, double L);
TColor HSLRangeToRGB(int H, int S, int L);
// The colour's three bytes as they stand (no system-colour lookup).
THSL RGBtoHSL(TColor color);
THSLRange RGBtoHSLRange(TColor color);

// `current` when `amount` is 0; otherwise `color` (system colours resolved)
// with its lightness raised by 10 and then moved by `amount` (down to 0 when
// `darker`, up to at most 100 otherwise).
TColor AdjustLuminance(TColor color, TColor current, int amount, bool darker);

}  // namespace quarno
