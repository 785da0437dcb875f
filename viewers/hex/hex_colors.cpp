/*
 * Inverts colours and stores changed ones, calling the owner back only when a value differs.
 */
#include "viewers/hex/hex_colors.hpp"

namespace quarno {

TColor InvertColor(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return RGB(255 - GetRValue(rgb), 255 - GetGValue(rgb), 255 - GetBValue(rgb));
}

TColors::TColors(std::function<void()> changed)
    : changed_(std::move(changed)), odd_inverse_(InvertColor(clBlue)), even_inverse_(InvertColor(clNavy)) {}

void TColors::Set(TColor& field, TColor value) {
  if (field == value) return;
  field = value;
  if (changed_) changed_();
}

void TColors::SetOddColumn(TColor c) {
  // The inverse goes first because Set calls the owner back, and a repaint from there must find
  // both values matching.
  odd_inverse_ = InvertColor(c);
  Set(odd_, c);
}

void TColors::SetEvenColumn(TColor c) {
  even_inverse_ = InvertColor(c);
  Set(even_, c);
}

}  // namespace quarno
