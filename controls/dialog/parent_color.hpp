// The colour a control's parent shows behind it, which the controls that take
// their colour from the parent (or blend into it) read.
#pragma once

#include <QWidget>

#include "platform/gui/colors.hpp"

namespace quarno {

// The parent's background colour as 0x00BBGGRR; `fallback` without a parent.
TColor ParentColorOf(const QWidget& control, TColor fallback = clBtnFace);

// Integer division rounded to the nearest integer, halves to the even
// neighbour; `den` must be positive. Used where pixel figures are derived
// from percentages.
int DivRoundEven(long long num, long long den);

}  // namespace quarno
