/*
 * Converts between grid cells and data positions, and works out column widths and offset texts.
 * Everything is computed from the fields of THexLayout on each call with nothing cached, so a
 * changed field takes effect at once. PositionOf and NibbleOf lead from a cell to the data,
 * HexColumn and CharColumn back.
 */
#include "viewers/hex/hex_layout.hpp"

#include <cinttypes>
#include <cstdio>

namespace quarno {

namespace {

std::string Printf(const char* format, std::uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string PadLeft(std::string text, std::size_t width, char pad) {
  if (text.size() < width) text.insert(0, width - text.size(), pad);
  return text;
}

}  // namespace

// Rounds up for a partly filled last line: 17 bytes at 16 a line give 2 rows. Empty data still
// gets one row.
std::int64_t THexLayout::RowCount() const {
  const std::int64_t rows = (DataSize + BytesPerLine - 1) / BytesPerLine;
  return rows < 1 ? 1 : rows;
}

int THexLayout::ColumnChars(int col) const {
  if (col == 0) return OffsetChars();
  if (col == 1) return ShowMarkerColumn ? 1 : 0;
  // Nibble columns start at 2, so with two bytes a group the groups end at 5, 9, 13: each is 1
  // modulo 4.
  if (IsHexColumn(col) && col % (2 * BytesPerColumn) == 1) return 2;
  return 1;
}

int THexLayout::OffsetChars() const {
  // The last row has the largest offset, so its digits set the width for every row: F0 needs 2 + 3
  // for "0x" and the separator.
  const auto last = static_cast<std::uint64_t>((RowCount() - 1) * BytesPerLine);
  switch (OffsetDisplay) {
    case odHex: return static_cast<int>(Printf("%" PRIX64, last).size()) + 3;
    case odDec: return static_cast<int>(Printf("%" PRIu64, last).size()) + 1;
    case odOctal: return static_cast<int>(Printf("%#" PRIo64, last).size()) + 3;
    case odNone: return 0;
  }
  return 0;
}

std::string THexLayout::OffsetText(std::int64_t row) const {
  const auto offset = static_cast<std::uint64_t>(row * BytesPerLine);
  const auto width = static_cast<std::size_t>(OffsetChars());
  switch (OffsetDisplay) {
    case odHex: return "0x" + PadLeft(Printf("%" PRIX64, offset), width - 3, '0') + OffsetSeparator;
    case odDec: return PadLeft(Printf("%" PRIu64, offset), width - 1, ' ') + OffsetSeparator;
    case odOctal: return "o " + PadLeft(Printf("%#" PRIo64, offset), width - 3, '0') + OffsetSeparator;
    case odNone: return " ";
  }
  return {};
}

std::int64_t THexLayout::PositionOf(int col, std::int64_t row) const {
  if (IsHexColumn(col)) return row * BytesPerLine + (col - 2) / 2;
  if (IsCharColumn(col)) return row * BytesPerLine + (col - FirstCharColumn());
  return -1;
}

int THexLayout::NibbleOf(int col) const {
  const int index = (col - 2) % 2;
  return SwapNibbles ? 1 - index : index;
}

int THexLayout::HexColumn(std::int64_t position, int nibble) const {
  const int index = static_cast<int>(position % BytesPerLine);
  return 2 + 2 * index + (SwapNibbles ? 1 - nibble : nibble);
}

int THexLayout::CharColumn(std::int64_t position) const {
  return FirstCharColumn() + static_cast<int>(position % BytesPerLine);
}

}  // namespace quarno
