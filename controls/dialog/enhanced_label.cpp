/*
 * Adds vertical alignment and ellipsis flags to those of the base label, whose measuring and
 * painting pick them up through the virtual DrawTextFlags.
 */
#include "controls/dialog/enhanced_label.hpp"

#include "platform/gui/canvas.hpp"

namespace quarno {

void TLabel95::SetShowEllipses(TEllipsesStyle style) {
  if (show_ellipses_ == style) return;
  show_ellipses_ = style;
  if (style != esNone) SetAutoSize(false);
  update();
}

void TLabel95::SetVerticalAlignment(TVerticalAlignment alignment) {
  if (vertical_alignment_ == alignment) return;
  vertical_alignment_ = alignment;
  update();
}

unsigned TLabel95::DrawTextFlags() const {
  unsigned flags = TCustomLabel::DrawTextFlags();
  // DT_VCENTER and DT_BOTTOM work only with DT_SINGLELINE, so text aligned this way is kept on one
  // line.
  if (vertical_alignment_ == vaCenter) flags |= DT_VCENTER | DT_SINGLELINE;
  if (vertical_alignment_ == vaBottom) flags |= DT_BOTTOM | DT_SINGLELINE;
  if (show_ellipses_ == esEnd) flags |= DT_END_ELLIPSIS;
  if (show_ellipses_ == esPath) flags |= DT_PATH_ELLIPSIS;
  return flags;
}

}  // namespace quarno
