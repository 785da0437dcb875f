// A list as it is printed: its columns with their on-screen widths and
// alignment, and its rows with their cells and small icons, taken from the
// list view the main window shows.
#pragma once

#include <string>
#include <vector>

#include <QImage>

class QTreeView;

namespace quarno {

enum class TCellAlign { kLeft, kRight, kCenter };

struct TPrintedColumn {
  std::string caption;
  int width = 0;  // on screen, in pixels
  TCellAlign align = TCellAlign::kLeft;
};

struct TPrintedRow {
  std::vector<std::string> cells;
  QImage icon;  // the small icon, or null
};

struct TPrintedList {
  std::vector<TPrintedColumn> columns;
  std::vector<TPrintedRow> rows;
};

// The visible columns in their on-screen order and every top-level row in
// list order.
TPrintedList PrintedListFromView(const QTreeView& view);

}  // namespace quarno
