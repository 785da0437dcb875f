#include "controls/dialog/hsl_colors.hpp"

#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"

namespace quarno {
namespace {

TEST(HslColors, RedOnTheIntegerScaleAndBack) {
  const THSLRange red = RGBtoHSLRange(RGB(255, 0, 0));
  EXPECT_EQ(red.H, 0);
  EXPECT_EQ(red.S, 240);
  EXPECT_EQ(red.L, 120);
  EXPECT_EQ(HSLRangeToRGB(red.H, red.S, red.L), RGB(255, 0, 0));
}

TEST(HslColors, PrimariesAndMixesRoundTripOnTheFractionScale) {
  for (TColor c : {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0),
                   RGB(0, 255, 255), RGB(255, 0, 255), RGB(51, 102, 153), RGB(200, 30, 90)}) {
    const THSL hsl = RGBtoHSL(c);
    EXPECT_EQ(HSLtoRGB(hsl.H, hsl.S, hsl.L), c) << std::hex << c;
  }
}

TEST(HslColors, EveryGreyHasNoSaturationAndRoundTrips) {
  for (int g = 0; g <= 255; ++g) {
    const THSL hsl = RGBtoHSL(RGB(g, g, g));
    EXPECT_EQ(hsl.S, 0) << g;
    EXPECT_EQ(hsl.H, 0) << g;
    EXPECT_EQ(HSLtoRGB(hsl.H, hsl.S, hsl.L), RGB(g, g, g)) << g;
  }
}

TEST(HslColors, HueToRgbWrapsOnceAndPicksItsSegment) {
  struct Case {
    double h;
    int channel;
  } cases[] = {
      {-0.25, 0},       // 0.75 after the wrap: the lower bound m1
      {1.0 / 12, 128},  // rising segment: 0.5 * 255 = 127.5 rounds to even
      {0.3, 255},       // upper bound
      {0.6, 102},       // falling segment: (2/3 - 0.6) * 6 = 0.4
      {1.1, 153},       // 0.1 after the wrap: 0.6 * 255
  };
  for (const Case& c : cases) EXPECT_EQ(HueToRGB(0, 1, c.h), c.channel) << c.h;
}

TEST(HslColors, AdjustLuminanceMovesLightnessWithinItsBounds) {
  ScopedGuiServices services;
  // L of pure red is 120; the amount of 0 answers the second argument.
  EXPECT_EQ(AdjustLuminance(RGB(255, 0, 0), RGB(1, 2, 3), 0, true), RGB(1, 2, 3));
  // A colour with L = 60 darkened by 130 is black.
  const TColor dark_red = HSLRangeToRGB(0, 240, 60);
  ASSERT_EQ(RGBtoHSLRange(dark_red).L, 60);
  EXPECT_EQ(AdjustLuminance(dark_red, clWhite, 130, true), RGB(0, 0, 0));
  // 120 + 10 - 50 = 80.
  EXPECT_EQ(RGBtoHSLRange(AdjustLuminance(RGB(255, 0, 0), 0, 50, true)).L, 80);
  // Lightening stops at 100.
  EXPECT_EQ(RGBtoHSLRange(AdjustLuminance(RGB(255, 0, 0), 0, 50, false)).L, 100);
  // White darkened by less than the 10 it gained first would pass the scale:
  // the lightness is held at 240 and the channels at 255.
  EXPECT_EQ(AdjustLuminance(clWhite, 0, 5, true), RGB(255, 255, 255));
  // System colours are resolved first.
  EXPECT_EQ(AdjustLuminance(clBtnFace, 0, 5, true),
            AdjustLuminance(GetSysColor(COLOR_BTNFACE), 0, 5, true));
}

}  // namespace
}  // namespace quarno
