/*
 * Overlaps two rectangles by taking their innermost edges; ones that merely touch give false and a
 * zeroed result.
 */
#include "platform/gui/geometry.hpp"

#include <algorithm>

namespace quarno {

bool IntersectRect(TRect& result, const TRect& a, const TRect& b) {
  result = Rect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                std::min(a.Bottom, b.Bottom));
  if (IsRectEmpty(result)) {
    result = TRect{};
    return false;
  }
  return true;
}

}  // namespace quarno
