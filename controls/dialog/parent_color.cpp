/*
 * Reads a parent's background from its palette and rounds quotients with whole numbers alone.
 */
#include "controls/dialog/parent_color.hpp"

namespace quarno {

TColor ParentColorOf(const QWidget& control, TColor fallback) {
  const QWidget* parent = control.parentWidget();
  if (!parent) return fallback;
  return FromQColor(parent->palette().color(parent->backgroundRole()));
}

int DivRoundEven(long long num, long long den) {
  long long q = num / den, r = num % den;
  // Moves the remainder into 0..den-1: -7/2 gives q -3, r -1, then q -4, r 1; the tie keeps the
  // even -4.
  if (r < 0) {
    r += den;
    --q;
  }
  if (2 * r > den || (2 * r == den && (q & 1))) ++q;
  return static_cast<int>(q);
}

}  // namespace quarno
