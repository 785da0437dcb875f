// The class library's font as a value (name, size, colour, style, pitch,
// character set) and the table that maps the font names the windows were
// designed with to the families Debian installs (DejaVu).
#pragma once

#include <string>

#include <QFont>

#include "platform/gui/colors.hpp"

namespace quarno {

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = int;  // a set of TFontStyle bits

enum TFontPitch { fpDefault, fpVariable, fpFixed };

inline constexpr int DEFAULT_CHARSET = 1;

struct TFont {
  std::string Name = "MS Sans Serif";
  int Size = 8;  // points
  TColor Color = clWindowText;
  TFontStyles Style = 0;
  TFontPitch Pitch = fpDefault;
  int Charset = DEFAULT_CHARSET;

  // The class library's Height: the negative cell height in pixels at the
  // screen's pixels per inch.
  int Height() const;
  void SetHeight(int height);

  bool operator==(const TFont&) const = default;
};

// The installed family that stands in for a design font name ("MS Sans Serif"
// -> "DejaVu Sans", "Courier New" -> "DejaVu Sans Mono"); a name not in the
// table is returned unchanged.
std::string SubstituteFontName(const std::string& name);

// Registers the table with Qt's own font substitution, so a QFont that keeps a
// design name ("Tahoma") draws with its DejaVu family. Safe to call often.
void InstallFontSubstitutions();

// The font in Qt terms. The family keeps the design name (Qt substitutes it);
// the size is in points.
QFont ToQFont(const TFont& font);
// Back from Qt: name, size, style and pitch (the colour is not part of a QFont).
TFont FromQFont(const QFont& font, TColor color = clWindowText);

// The font the desktop draws menus with.
TFont MenuFont();

}  // namespace quarno
