/*
 * Turns what a list view shows into plain strings, widths and images that can be printed without
 * the view. The header is walked first to fix the columns, then each top-level row is read through
 * that same column order, so cell i of a row belongs to column i.
 */
#include "app/windows/printed_list.hpp"

#include <QHeaderView>
#include <QIcon>
#include <QTreeView>

namespace quarno {

namespace {

// Right wins over centre, and vertical flags are ignored: AlignRight with AlignVCenter gives
// kRight.
TCellAlign AlignOf(const QVariant& value) {
  if (!value.isValid()) return TCellAlign::kLeft;
  const int flags = value.toInt();
  if (flags & Qt::AlignRight) return TCellAlign::kRight;
  if (flags & Qt::AlignHCenter) return TCellAlign::kCenter;
  return TCellAlign::kLeft;
}

}  // namespace

TPrintedList PrintedListFromView(const QTreeView& view) {
  TPrintedList list;
  const QAbstractItemModel* model = view.model();
  if (!model) return list;
  const QHeaderView* header = view.header();
  // Maps a printed position to its model column: with the header order 2, 0, 1 and column 0 hidden
  // it holds 2, 1.
  std::vector<int> logical;
  for (int visual = 0; visual < header->count(); ++visual) {
    const int column = header->logicalIndex(visual);
    if (header->isSectionHidden(column)) continue;
    logical.push_back(column);
    TPrintedColumn printed;
    printed.caption = model->headerData(column, Qt::Horizontal).toString().toStdString();
    printed.width = header->sectionSize(column);
    printed.align = AlignOf(model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole));
    list.columns.push_back(printed);
  }
  for (int row = 0; row < model->rowCount(); ++row) {
    TPrintedRow printed;
    for (size_t i = 0; i < logical.size(); ++i) {
      const QModelIndex index = model->index(row, logical[i]);
      printed.cells.push_back(model->data(index).toString().toStdString());
      // Cells align as their column does on screen.
      if (row == 0 && i > 0) {
        // The first row speaks for the whole column and overrides the header's alignment; the
        // first printed column keeps the header's.
        const QVariant align = model->data(index, Qt::TextAlignmentRole);
        if (align.isValid()) list.columns[i].align = AlignOf(align);
      }
    }
    if (!logical.empty()) {
      // The icon comes from the column shown first, which need not be model column 0.
      const QVariant decoration = model->data(model->index(row, logical[0]), Qt::DecorationRole);
      if (decoration.canConvert<QIcon>())
        printed.icon = decoration.value<QIcon>().pixmap(16, 16).toImage();
      else if (decoration.canConvert<QImage>())
        printed.icon = decoration.value<QImage>();
    }
    list.rows.push_back(std::move(printed));
  }
  return list;
}

}  // namespace quarno
