/*
 * Checks the colour arithmetic the aqua controls are painted with: shading by mode, scheme
 * colours, system colours and the base colour of a button. Shade is tested against a table of
 * worked values and then against a second, floating point calculation over all schemes. The base
 * colour test comes last and builds on the same shades.
 */
#include "controls/aqua/aqua_colors.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"

namespace quarno {
namespace {

// Grey inputs put one number through all three channels. For example, 15 % of 255 is 38.25,
// rounded to 38, which leaves 217.
TEST(AquaShade, ModesDarkenLightenAndRoundHalvesToEven) {
  struct Case {
    int channel, mode, expected;
  } cases[] = {
      {255, kDarker15, 217}, {255, kDarker30, 179}, {255, kDarker45, 140},
      {255, kDarker60, 102}, {255, kDarker6, 240},  {255, kResolve, 255},
      {0, kLighter15, 38},   {0, kLighter30, 76},  // 76.5 ties both ways   {0, kLighter45, 115},
      {0, kLighter60, 153},  {200, kDarker6, 188},  {217, kLighter60, 240},
      // Ties: 50 * 15 % = 7.5 -> 8, 30 * 15 % = 4.5 -> 4, 245 + 1.5 -> 247.
      {50, kDarker15, 42},   {30, kDarker15, 26},   {245, kLighter15, 247},
      {250, kDarker6, 235},  // 15.0 exactly
      {128, 10, 128},        // modes past the table leave the colour
  };
  for (const Case& c : cases) {
    const TColor shaded = Shade(RGB(c.channel, c.channel, c.channel), c.mode);
    EXPECT_EQ(shaded, RGB(c.expected, c.expected, c.expected))
        << c.channel << " mode " << c.mode;
  }
}

// Every scheme through every mode against the rule worked out in floating point
// (its nearbyint rounds halves to even as well).
TEST(AquaShade, EverySchemeThroughEveryMode) {
  // Indexed by mode: 0 to 5 darken and 6 to 9 lighten, with 0 % at mode 5, which leaves the colour
  // alone.
  const int percent[10] = {15, 30, 45, 60, 6, 0, 15, 30, 45, 60};
  for (int s = aqua::ccNone; s <= aqua::ccBrown; ++s) {
    const TColor base = SchemeColor(static_cast<TQyCustomColor>(s), RGB(17, 34, 51));
    for (int mode = 0; mode <= 9; ++mode) {
      // Darkening takes a share of the channel, lightening adds a share of what is missing to 255.
      // Pale blue's red of 114 gives 114 - 68 = 46 in mode 3 and 114 + 85 = 199 in mode 9.
      auto channel = [&](int c) {
        const double p = percent[mode] / 100.0;
        return static_cast<int>(mode >= 6 ? c + std::nearbyint((255 - c) * p)
                                           : c - std::nearbyint(c * p));
      };
      const TColor expected = RGB(channel(GetRValue(base)), channel(GetGValue(base)),
                                  channel(GetBValue(base)));
      EXPECT_EQ(Shade(base, mode), expected) << "scheme " << s << " mode " << mode;
    }
  }
  EXPECT_EQ(SchemeColor(aqua::ccPaleBlue, 0), RGB(114, 156, 252));
  EXPECT_EQ(SchemeColor(aqua::ccBrown, 0), RGB(146, 89, 7));
}

TEST(AquaShade, SystemColoursAreResolvedWhateverTheirIndex) {
  ScopedGuiServices services;
  EXPECT_EQ(Shade(clBtnFace, kResolve), GetSysColor(COLOR_BTNFACE));
  // Index 0 and indexes past 24 were read as raw bytes before.
  EXPECT_EQ(Shade(clScrollBar, kResolve), GetSysColor(COLOR_SCROLLBAR));
  EXPECT_EQ(Shade(clMenuBar, kResolve), GetSysColor(COLOR_MENUBAR));
  // The system colour is looked up first and shaded afterwards, so both ways round give the same
  // result.
  EXPECT_EQ(Shade(clHotLight, kDarker15), Shade(GetSysColor(COLOR_HOTLIGHT), kDarker15));
}

TEST(AquaShade, BaseColourDarkensPureColoursAndTakesTheScheme) {
  EXPECT_EQ(AquaBaseColor(0xFF0000, aqua::ccNone, false), RGB(0, 0, 217));
  EXPECT_EQ(AquaBaseColor(0x00FF00, aqua::ccNone, false), RGB(0, 217, 0));
  // Only a full 255 counts as pure: 0xFE0000, one step below, is not darkened.
  EXPECT_EQ(AquaBaseColor(0xFE0000, aqua::ccNone, false), 0xFE0000);
  EXPECT_EQ(AquaBaseColor(0xFF0000, aqua::ccPaleBlue, false), RGB(114, 156, 252));
  // The hot look is applied after the darkening: 255 becomes 217, then 60 % lighter gives 240, and
  // the zeros become 153.
  EXPECT_EQ(AquaBaseColor(0xFF0000, aqua::ccNone, true), RGB(153, 153, 240));
}

}  // namespace
}  // namespace quarno
