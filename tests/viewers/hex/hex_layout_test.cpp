/*
 * Pins the geometry of a hex view that shows sixteen bytes a row: the offset text of a row, and
 * the mapping between grid columns and byte positions. The table test sets up a fresh layout for
 * each case. The column test keeps one layout and changes it on the way, so its later checks
 * depend on the assignments above them.
 */
#include "viewers/hex/hex_layout.hpp"

#include <gtest/gtest.h>

namespace quarno {
namespace {

TEST(HexLayout, RowsAndOffsetTexts) {
  // A started row counts as a whole one: 33 bytes give 3 rows, and 1000 give 63, the last at 62 *
  // 16 = 992.
  const struct {
    std::int64_t size;
    TOffsetDisplayStyle style;
    std::int64_t row;
    std::int64_t rows;
    const char* text;
  } cases[] = {
      {0, odHex, 0, 1, "0x0:"},
      {0, odDec, 0, 1, "0:"},
      {0, odOctal, 0, 1, "o 0:"},
      {0, odNone, 0, 1, " "},
      {33, odHex, 2, 3, "0x20:"},
      {33, odHex, 0, 3, "0x00:"},
      {1000, odDec, 1, 63, " 16:"},
      {1000, odDec, 62, 63, "992:"},
      {1000, odOctal, 1, 63, "o 00020:"},
      {1000, odOctal, 62, 63, "o 01740:"},
      {std::int64_t{5} << 32, odHex, 0, std::int64_t{5} << 28, "0x000000000:"},
      {std::int64_t{5} << 32, odHex, (std::int64_t{5} << 28) - 1, std::int64_t{5} << 28, "0x4FFFFFFF0:"},
  };
  for (const auto& c : cases) {
    THexLayout layout;
    layout.DataSize = c.size;
    layout.OffsetDisplay = c.style;
    EXPECT_EQ(layout.RowCount(), c.rows) << c.size;
    EXPECT_EQ(layout.OffsetText(c.row), c.text) << c.size << " row " << c.row;
    // Padding keeps offsets equally wide, so a row's text must fill exactly the width the layout
    // reports.
    EXPECT_EQ(static_cast<int>(layout.OffsetText(c.row).size()), c.style == odNone ? 1 : layout.OffsetChars());
  }
}

TEST(HexLayout, ColumnsAndCellMapping) {
  THexLayout layout;
  // Offset, marker, 32 nibble columns, spacer and 16 characters add up to 51.
  EXPECT_EQ(layout.ColCount(), 51);
  EXPECT_EQ(layout.SpacerColumn(), 34);
  EXPECT_EQ(layout.FirstCharColumn(), 35);
  // The last nibble column of each two-byte group is two characters wide.
  const int widths[] = {1, 1, 1, 2, 1, 1, 1, 2};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(layout.ColumnChars(2 + i), widths[i]) << 2 + i;
  EXPECT_EQ(layout.ColumnChars(34), 1);
  EXPECT_EQ(layout.ColumnChars(1), 1);
  layout.ShowMarkerColumn = false;
  EXPECT_EQ(layout.ColumnChars(1), 0);

  layout.DataSize = 40;
  EXPECT_EQ(layout.PositionOf(2, 1), 16);
  EXPECT_EQ(layout.PositionOf(5, 1), 17);
  EXPECT_EQ(layout.PositionOf(36, 2), 33);
  EXPECT_EQ(layout.PositionOf(34, 0), -1);
  // Position 17 is byte 1 of its row, hence column 2 + 2 * 1 = 4.
  EXPECT_EQ(layout.HexColumn(17, 0), 4);
  EXPECT_EQ(layout.CharColumn(17), 36);
  EXPECT_EQ(layout.NibbleOf(4), 0);
  layout.SwapNibbles = true;
  EXPECT_EQ(layout.NibbleOf(4), 1) << "the first column shows the low nibble";
  EXPECT_EQ(layout.HexColumn(17, 0), 5);
  EXPECT_EQ(layout.GroupOf(6), 1);
}

}  // namespace
}  // namespace quarno
