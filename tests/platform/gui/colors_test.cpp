/*
 * Checks that colour values turn into the right channels, whether they are plain colours or system
 * colours that stand for an index. System colours are looked up in the colour table of the current
 * GuiServices, so each test first puts a ScopedGuiServices in place, either the default one or one
 * with a table of its own. Plain colours hold red in the lowest byte, and the conversions to and
 * from QColor have to swap that order.
 */
#include "platform/gui/colors.hpp"

#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"

namespace quarno {
namespace {

// A table that gives every index a colour of its own, so a value read as raw
// bytes (0x0F, 0x00, 0x80 for clBtnFace) cannot pass.
class IndexColors : public SystemColorTable {
 public:
  // Index 15 gives (15, 240, 7): the index appears in red and mirrored in green, so swapped
  // channels show up as well.
  TColor SysColor(int index) const override { return RGB(index, 255 - index, 7); }
};

TEST(ColorsTest, EverySystemColourResolvesThroughTheTable) {
  ScopedGuiServices services(GuiServices{.colors = std::make_shared<IndexColors>()});
  const TColor named[] = {
      clScrollBar, clBackground, clActiveCaption, clInactiveCaption, clMenu, clWindow,
      clWindowFrame, clMenuText, clWindowText, clCaptionText, clActiveBorder,
      clInactiveBorder, clAppWorkSpace, clHighlight, clHighlightText, clBtnFace, clBtnShadow,
      clGrayText, clBtnText, clInactiveCaptionText, clBtnHighlight, cl3DDkShadow, cl3DLight,
      clInfoText, clInfoBk, clHotLight, clGradientActiveCaption, clGradientInactiveCaption,
      clMenuHighlight, clMenuBar};
  for (TColor color : named) {
    // The low byte of a system colour is its index, from which the expected colour is computed.
    const int index = color & 0xFF;
    EXPECT_EQ(ColorToRGB(color), RGB(index, 255 - index, 7)) << index;
    const QColor q = ToQColor(color);
    EXPECT_EQ(q, QColor(index, 255 - index, 7)) << index;
  }
  for (int index = 0; index <= kLastSystemColorIndex; ++index) {
    EXPECT_EQ(ColorToRGB(SystemColor(index)), RGB(index, 255 - index, 7));
  }
}

TEST(ColorsTest, ClassicTableGivesTheDesignedColours) {
  ScopedGuiServices services;
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(212, 208, 200));
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clHighlight), RGB(10, 36, 106));
  EXPECT_EQ(ColorToRGB(clInfoBk), RGB(255, 255, 225));
  EXPECT_EQ(ColorToRGB(SystemColor(25)), clBlack);   // an index without a colour
  EXPECT_EQ(ColorToRGB(SystemColor(200)), clBlack);  // past the table
  // A table entry that was itself a system colour would still be unresolved after the lookup, so
  // none may be one.
  for (int index = 0; index <= kLastSystemColorIndex; ++index) {
    EXPECT_FALSE(IsSystemColor(ColorToRGB(SystemColor(index))));
  }
}

TEST(ColorsTest, PlainColoursConvertByteOrder) {
  ScopedGuiServices services;
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412);
  EXPECT_EQ(ToQColor(0x563412), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(FromQColor(QColor(0x12, 0x34, 0x56)), 0x563412);
  EXPECT_EQ(ToQColor(clRed), QColor(Qt::red));
  // clNone passes through unresolved and becomes a fully transparent QColor.
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_EQ(ToQColor(clNone).alpha(), 0);
}

}  // namespace
}  // namespace quarno
