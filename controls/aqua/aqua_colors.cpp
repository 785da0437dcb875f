/*
 * Derives the colours of the aqua controls from a few base values. Shade resolves a system colour
 * and moves each channel towards 0 or 255 by a percentage; AquaBaseColor and AquaBackground both
 * end in that rule or build on it. The background comes from one sampler shared by the whole
 * process, which SetAquaBackgroundSampler replaces without any locking.
 */
#include "controls/aqua/aqua_colors.hpp"

#include <algorithm>

#include "controls/dialog/parent_color.hpp"

namespace quarno {

namespace {

// Mode 5 and unknown modes fall to 0 %, which leaves the resolved colour as it is.
int Percent(int mode) {
  switch (mode) {
    case 0: case 6: return 15;
    case 1: case 7: return 30;
    case 2: case 8: return 45;
    case 3: case 9: return 60;
    case 4: return 6;
    default: return 0;
  }
}

int ShadeChannel(int c, int p, bool lighter) {
  // Lightening moves by a share of the distance to 255, darkening by a share of the value. For c =
  // 100 and 30 % lighter, 155 * 30 / 100 is 46.5, rounded to the even 46, giving 146.
  const int moved = lighter ? c + DivRoundEven((255 - c) * p, 100)
                            : c - DivRoundEven(c * p, 100);
  return std::clamp(moved, 0, 255);
}

bool ParentSampler(const QWidget& control, TColor& color) {
  if (!control.parentWidget()) return false;
  color = ParentColorOf(control);
  return true;
}

AquaBackgroundSampler& Sampler() {
  static AquaBackgroundSampler sampler = ParentSampler;
  return sampler;
}

}  // namespace

TColor Shade(TColor color, int mode) {
  // Every system colour index is looked up, not only those the old table had.
  const TColor rgb = IsSystemColor(color) ? ColorToRGB(color) : color;
  const int p = Percent(mode);
  const bool lighter = mode >= 6 && mode <= 9;
  return RGB(ShadeChannel(GetRValue(rgb), p, lighter), ShadeChannel(GetGValue(rgb), p, lighter),
             ShadeChannel(GetBValue(rgb), p, lighter));
}

TColor SchemeColor(TQyCustomColor scheme, TColor button_color) {
  switch (scheme) {
    case aqua::ccPaleBlue: return RGB(114, 156, 252);
    case aqua::ccNeonBlue: return RGB(0, 100, 255);
    case aqua::ccNeonGreen: return RGB(166, 246, 26);
    case aqua::ccNeonPink: return RGB(247, 128, 207);
    case aqua::ccOrange: return RGB(246, 187, 26);
    case aqua::ccViolet: return RGB(194, 8, 247);
    case aqua::ccRose: return RGB(247, 53, 122);
    case aqua::ccPepermint: return RGB(163, 249, 210);
    case aqua::ccBurntOrange: return RGB(244, 138, 33);
    case aqua::ccBrown: return RGB(146, 89, 7);
    case aqua::ccNone: break;
  }
  return button_color;
}

TColor AquaBaseColor(TColor button_color, TQyCustomColor scheme, bool lit) {
  TColor b = button_color;
  // At most one pass matches: darkening turns 255 into 217 and leaves 0 alone, so the result
  // equals none of the later entries.
  for (TColor pure : {0xFF00FF, 0xFFFF00, 0xFF0000, 0x00FFFF, 0x00FF00, 0x0000FF}) {
    if (b == pure) b = Shade(b, kDarker15);
  }
  b = SchemeColor(scheme, b);
  return lit ? Shade(b, kLighter60) : b;
}

AquaBackgroundSampler SetAquaBackgroundSampler(AquaBackgroundSampler sampler) {
  AquaBackgroundSampler previous = Sampler();
  // An empty function puts the parent sampler back, so Sampler() can be called without a test.
  Sampler() = sampler ? std::move(sampler) : AquaBackgroundSampler(ParentSampler);
  return previous;
}

TColor AquaBackground(const QWidget& control, TColor background_error) {
  TColor sampled = background_error;
  // A sampler may have written to the colour before it returned false, so the fallback is assigned
  // again.
  if (!Sampler()(control, sampled)) sampled = background_error;
  return Shade(sampled, kResolve);
}

}  // namespace quarno
