// The small markup of the credit panel's lines: bold, italic and underline
// tags, colour tags by hexadecimal value or by name, and "<<" for a literal
// "<". Style and colour carry over from one line to the next.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/colors.hpp"
#include "platform/gui/fonts.hpp"

namespace quarno {

struct CreditTextState {
  TFontStyles style = 0;
  TColor color = clBlack;
};

// A run of text drawn in one style and colour. `color_tagged` is set while a
// colour tag opened on this line is still open (the gradient yields to it).
struct CreditPiece {
  std::string text;
  TFontStyles style = 0;
  TColor color = clBlack;
  bool color_tagged = false;
};

// Splits a line into pieces, applying its tags to `state`; `font_color` is
// what the closing colour tags go back to. Never reads past the line's end.
std::vector<CreditPiece> ParseCreditLine(const std::string& line, CreditTextState& state,
                                         TColor font_color);

// The line with every "<" up to and including the next ">" removed: the text
// a line is measured by for its alignment.
std::string StripCreditTags(const std::string& line);

// A colour of the name table ("RED", "NAVY", ...), compared in upper case;
// false for a name not in it.
bool CreditColorByName(const std::string& name, TColor& color);

// Row k of n of the vertical gradient: each channel begin + k * ((end -
// begin) div n), wrapping in 8 bits.
TColor CreditGradientColor(TColor begin, TColor end, int k, int n);

}  // namespace quarno
