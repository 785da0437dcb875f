/*
 * Gives a new page layout its default fonts, all of them in black.
 */
#include "app/windows/text_options.hpp"

namespace quarno {

namespace {

TFont MakeFont(const char* name, int size, TFontStyles style) {
  TFont font;
  font.Name = name;
  font.Size = size;
  font.Color = clBlack;
  font.Style = style;
  return font;
}

}  // namespace

// FooterFont must stay declared before PageNumFont: members are initialized in declaration order,
// and PageNumFont copies it.
TTextOptions::TTextOptions()
    : BodyFont(MakeFont("Arial", 10, 0)),
      HeaderFont(MakeFont("Times New Roman", 18, fsBold)),
      FooterFont(MakeFont("Times New Roman", 10, fsItalic)),
      PageNumFont(FooterFont) {}

}  // namespace quarno
