// The colour arithmetic the aqua controls share: the shade rule, the colour
// schemes, the base colour and the background read from the parent.
#pragma once

#include <functional>

#include <QObject>
#include <QWidget>

#include "platform/gui/colors.hpp"

namespace quarno {

namespace aqua {
Q_NAMESPACE
enum TQyCustomColor {
  ccNone, ccPaleBlue, ccNeonBlue, ccNeonGreen, ccNeonPink, ccOrange,
  ccViolet, ccRose, ccPepermint, ccBurntOrange, ccBrown
};
Q_ENUM_NS(TQyCustomColor)
}  // namespace aqua
using aqua::TQyCustomColor;

// Shade modes: darker 15, 30, 45, 60 and 6 %, the colour itself, and lighter
// 15, 30, 45 and 60 %.
enum AquaShade {
  kDarker15 = 0, kDarker30 = 1, kDarker45 = 2, kDarker60 = 3, kDarker6 = 4,
  kResolve = 5, kLighter15 = 6, kLighter30 = 7, kLighter45 = 8, kLighter60 = 9
};

// The family's one colour rule, in integer arithmetic with halves rounded to
// even. Every system colour is resolved through the current table.
TColor Shade(TColor color, int mode);

// The scheme's base colour; `button_color` for ccNone.
TColor SchemeColor(TQyCustomColor scheme, TColor button_color);

// The base colour of an enabled control: the button colour (a pure primary or
// secondary darkened 15 % first), or the scheme's, lightened 60 % when lit.
TColor AquaBaseColor(TColor button_color, TQyCustomColor scheme, bool lit);

// Reads the colour of the parent under the control; false when it cannot be
// read. Tests install their own.
using AquaBackgroundSampler = std::function<bool(const QWidget& control, TColor& color)>;
AquaBackgroundSampler SetAquaBackgroundSampler(AquaBackgroundSampler sampler);

// The background bg: the sampled colour, or `background_error` when nothing
// can be read, resolved through the shade rule.
TColor AquaBackground(const QWidget& control, TColor background_error);

}  // namespace quarno
