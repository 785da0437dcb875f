/*
 * Converts the class library's font value to and from a QFont and maps design font names to DejaVu
 * families. One table serves two routes: a direct lookup by name, and registration with Qt, which
 * ToQFont triggers itself so its callers need no set-up call. Sizes are kept in points, and
 * heights are derived from them with the screen's pixels per inch.
 */
#include "platform/gui/fonts.hpp"

#include <cmath>

#include "platform/base/strings.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno {

namespace {

struct Substitution {
  const char* design_name;
  const char* family;
};

// The fonts the windows name, and the nearest DejaVu family.
constexpr Substitution kSubstitutions[] = {
    {"MS Sans Serif", "DejaVu Sans"},
    {"Microsoft Sans Serif", "DejaVu Sans"},
    {"MS Shell Dlg", "DejaVu Sans"},
    {"MS Shell Dlg 2", "DejaVu Sans"},
    {"Tahoma", "DejaVu Sans"},
    {"Verdana", "DejaVu Sans"},
    {"Arial", "DejaVu Sans"},
    {"Helvetica", "DejaVu Sans"},
    {"Small Fonts", "DejaVu Sans"},
    {"System", "DejaVu Sans"},
    {"Times New Roman", "DejaVu Serif"},
    {"MS Serif", "DejaVu Serif"},
    {"Georgia", "DejaVu Serif"},
    {"Courier New", "DejaVu Sans Mono"},
    {"Courier", "DejaVu Sans Mono"},
    {"Fixedsys", "DejaVu Sans Mono"},
    {"Terminal", "DejaVu Sans Mono"},
    {"Lucida Console", "DejaVu Sans Mono"},
    {"Abadi MT Condensed Light", "DejaVu Sans"},
};

}  // namespace

int TFont::Height() const {
  const int ppi = Screen().PixelsPerInch();
  // Size 8 at 96 pixels per inch gives 8 * 96 / 72 = 10.67, rounded and negated to -11.
  return -static_cast<int>(std::lround(static_cast<double>(Size) * ppi / 72.0));
}

void TFont::SetHeight(int height) {
  const int ppi = Screen().PixelsPerInch();
  if (ppi <= 0) return;
  // Height -11 at 96 pixels per inch gives 8.25, stored as 8; -10 gives 7.5 and also becomes 8, so
  // a height may not read back exactly.
  Size = static_cast<int>(std::lround(static_cast<double>(-height) * 72.0 / ppi));
}

std::string SubstituteFontName(const std::string& name) {
  for (const Substitution& s : kSubstitutions) {
    if (SameText(name, s.design_name)) return s.family;
  }
  return name;
}

void InstallFontSubstitutions() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const Substitution& s : kSubstitutions) {
    QFont::insertSubstitution(QString::fromLatin1(s.design_name), QString::fromLatin1(s.family));
  }
}

QFont ToQFont(const TFont& font) {
  InstallFontSubstitutions();
  QFont q(QString::fromStdString(font.Name));
  // Qt requires a point size above zero.
  q.setPointSize(font.Size > 0 ? font.Size : 8);
  q.setBold((font.Style & fsBold) != 0);
  q.setItalic((font.Style & fsItalic) != 0);
  q.setUnderline((font.Style & fsUnderline) != 0);
  q.setStrikeOut((font.Style & fsStrikeOut) != 0);
  if (font.Pitch == fpFixed) q.setFixedPitch(true);
  q.setStyleStrategy(QFont::NoAntialias);
  return q;
}

// Charset stays at its default and fpVariable comes back as fpDefault, so a trip through ToQFont
// can lose both.
TFont FromQFont(const QFont& q, TColor color) {
  TFont font;
  font.Name = q.family().toStdString();
  // pointSize is -1 for a font sized in pixels, which therefore comes back as 8 points.
  font.Size = q.pointSize() > 0 ? q.pointSize() : 8;
  font.Style = (q.bold() ? fsBold : 0) | (q.italic() ? fsItalic : 0) |
               (q.underline() ? fsUnderline : 0) | (q.strikeOut() ? fsStrikeOut : 0);
  font.Pitch = q.fixedPitch() ? fpFixed : fpDefault;
  font.Color = color;
  return font;
}

TFont MenuFont() {
  TFont font;
  font.Name = "Tahoma";
  font.Size = 8;
  font.Color = clMenuText;
  return font;
}

}  // namespace quarno
