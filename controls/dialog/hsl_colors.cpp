/*
 * Converts colours both ways between bytes and hue, saturation and lightness, with one pair
 * working on fractions and one on the integer scale. The integer functions rescale and round
 * around the fractional ones. The luminance change goes to the integer scale, moves the lightness
 * and converts back, passing hue and saturation on as they are.
 */
#include "controls/dialog/hsl_colors.hpp"

#include <algorithm>
#include <cmath>

namespace quarno {

namespace {

// Nearest integer, halves to the even neighbour (the default rounding mode).
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

int Channel(double v) { return std::clamp(RoundEven(255 * v), 0, 255); }

}  // namespace

int HueToRGB(double m1, double m2, double h) {
  // HSLtoRGB shifts the hue by a third either way, so one wrap is enough for H in 0..1.
  if (h < 0) {
    h += 1;
  } else if (h >= 1) {
    h -= 1;
  }
  double v;
  if (6 * h < 1) {
    v = m1 + (m2 - m1) * 6 * h;
  } else if (2 * h < 1) {
    v = m2;
  } else if (3 * h < 2) {
    v = m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
  } else {
    v = m1;
  }
  return Channel(v);
}

TColor HSLtoRGB(double H, double S, double L) {
  if (S == 0) {
    const int c = Channel(L);
    return RGB(c, c, c);
  }
  const double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
  // Pure red, H 0, S 1 and L 0.5, gives m2 = 1 and m1 = 0, and so 255, 0, 0.
  const double m1 = 2 * L - m2;
  return RGB(HueToRGB(m1, m2, H + 1.0 / 3), HueToRGB(m1, m2, H), HueToRGB(m1, m2, H - 1.0 / 3));
}

TColor HSLRangeToRGB(int H, int S, int L) {
  // A lightness past the scale would give channels above 255.
  L = std::clamp(L, 0, HSLRange);
  S = std::clamp(S, 0, HSLRange);
  return HSLtoRGB(H / double(HSLRange - 1), S / double(HSLRange), L / double(HSLRange));
}

THSL RGBtoHSL(TColor color) {
  const double r = GetRValue(color) / 255.0, g = GetGValue(color) / 255.0,
               b = GetBValue(color) / 255.0;
  const double max = std::max({r, g, b}), min = std::min({r, g, b});
  THSL hsl;
  hsl.L = (max + min) / 2;
  // Greys leave here with hue and saturation 0; d would be 0 below and is a divisor.
  if (max == min) return hsl;
  const double d = max - min;
  hsl.S = hsl.L < 0.5 ? d / (max + min) : d / (2 - max - min);
  if (r == max) {
    hsl.H = (g - b) / d;
  } else if (g == max) {
    hsl.H = 2 + (b - r) / d;
  } else {
    hsl.H = 4 + (r - g) / d;
  }
  hsl.H /= 6;
  // Reds that lean to blue come out negative, since g - b is below 0.
  if (hsl.H < 0) hsl.H += 1;
  return hsl;
}

THSLRange RGBtoHSLRange(TColor color) {
  const THSL hsl = RGBtoHSL(color);
  return {RoundEven((HSLRange - 1) * hsl.H), RoundEven(HSLRange * hsl.S),
          RoundEven(HSLRange * hsl.L)};
}

TColor AdjustLuminance(TColor color, TColor current, int amount, bool darker) {
  if (amount == 0) return current;
  THSLRange hsl = RGBtoHSLRange(ColorToRGB(color));
  hsl.L += 10;
  hsl.L = darker ? std::max(hsl.L - amount, 0) : std::min(hsl.L + amount, 100);
  return HSLRangeToRGB(hsl.H, hsl.S, hsl.L);
}

}  // namespace quarno
