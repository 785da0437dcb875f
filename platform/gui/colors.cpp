#include "platform/gui/colors.hpp"

#include "platform/gui/gui_environment.hpp"

namespace quarno {

TColor GetSysColor(int index) { return SystemColors().SysColor(index); }

TColor ColorToRGB(TColor color) {
  // Only the low byte of a system colour is its index; the rest are flags.
  if (IsSystemColor(color)) return GetSysColor(color & 0xFF);
  return color;
}

QColor ToQColor(TColor color) {
  if (color == clNone) return QColor(0, 0, 0, 0);
  const TColor rgb = ColorToRGB(color);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

}  // namespace quarno
