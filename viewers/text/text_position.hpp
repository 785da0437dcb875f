// Text positions of the editor: (column, line), both from 1. Column 1 is
// before the first character; a tab is one column of the stored line.
#pragma once

#include <cstdint>

namespace quarno {

struct TTextPos {
  int Column = 1;
  int Line = 1;
  bool operator==(const TTextPos&) const = default;
};

// Earlier by line, then by column.
constexpr bool PosBefore(TTextPos a, TTextPos b) {
  return a.Line < b.Line || (a.Line == b.Line && a.Column < b.Column);
}

enum TCodeSelectionMode : std::uint8_t { smNormal, smLine, smColumn };

}  // namespace quarno
