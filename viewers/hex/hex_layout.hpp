// The hex viewer's grid: column 0 the offsets, 1 the markers, then two
// nibble columns per byte, an empty spacer and one character column per
// byte, so 3 * BytesPerLine + 3 columns. Offsets and positions are 64-bit.
#pragma once

#include <cstdint>
#include <string>

namespace quarno {

enum TOffsetDisplayStyle { odHex, odDec, odOctal, odNone };

struct THexLayout {
  int BytesPerLine = 16;
  int BytesPerColumn = 2;  // at least 1
  bool ShowMarkerColumn = true;
  bool SwapNibbles = false;
  TOffsetDisplayStyle OffsetDisplay = odHex;
  char OffsetSeparator = ':';
  std::int64_t DataSize = 0;

  int ColCount() const { return 3 * BytesPerLine + 3; }
  std::int64_t RowCount() const;
  int FirstCharColumn() const { return 2 * BytesPerLine + 3; }
  int SpacerColumn() const { return 2 * BytesPerLine + 2; }
  bool IsHexColumn(int col) const { return col >= 2 && col < SpacerColumn(); }
  bool IsCharColumn(int col) const { return col >= FirstCharColumn() && col < ColCount(); }
  // Width of a column in characters: nibble columns that end a group are two.
  int ColumnChars(int col) const;
  // The offset column's text for a row, and its width in characters.
  std::string OffsetText(std::int64_t row) const;
  int OffsetChars() const;
  // Data position of a hex or character cell (-1 for other columns); which
  // nibble a hex cell shows (0 high, 1 low, as SwapNibbles says).
  std::int64_t PositionOf(int col, std::int64_t row) const;
  int NibbleOf(int col) const;
  // The hex cell of a byte's nibble, and its character cell.
  int HexColumn(std::int64_t position, int nibble) const;
  int CharColumn(std::int64_t position) const;
  // Which column group (0, 1, ...) a hex column belongs to.
  int GroupOf(int col) const { return (col - 2) / (2 * BytesPerColumn); }
};

}  // namespace quarno
