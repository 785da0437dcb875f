#include "controls/engine_views/ark_list_view.hpp"

#include <algorithm>

#include <QHeaderView>
#include <QItemSelection>

#include "engine/ark_dir.hpp"
#include "platform/base/message_box.hpp"

namespace quarno {

const char* const kLargeListQuestion =
    "Large file list will takelong time to load, \r\n"
    "are you sure want to load it?\r\n"
    "You can extract/add/test without loading the list.";

TArkListView::TArkListView(QWidget* parent) : QTreeView(parent), model_(new TArkListModel(this)) {
  setModel(model_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setIconSize(QSize(16, 16));
  static constexpr int kWidths[TArkListModel::kColumnCount] = {200, 50, 120, 120, 50, 40, 70, 200, 200};
  for (int i = 0; i < TArkListModel::kColumnCount; ++i) header()->resizeSection(i, kWidths[i]);
  styles_ = new TListStyleView(this);
}

std::string TArkListView::StoredPath(int row) const {
  const ContentType* member = model_->Member(row);
  return member ? member->Path.str() : std::string();
}

std::string TArkListView::CellText(int row, int column) const {
  return model_->CellText(row, column).toStdString();
}

void TArkListView::ReloadContents() {
  if (!ArkitDir()) return;
  const TArkDir& engine = *ArkitDir();
  model_->Clear();
  if (engine.ContentCount > kLargeListRows) {
    if (MessageDlg(kLargeListQuestion, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes) return;
  }
  model_->ShowMembers(engine.ContentCount);
  FitShortColumns();
}

std::vector<int> TArkListView::SelectedRows() const {
  std::vector<int> rows;
  // Ranges rather than one index per cell: a selection of 100,000 rows stays cheap.
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

bool TArkListView::IsRowSelected(int row) const {
  return selectionModel()->isRowSelected(row, QModelIndex());
}

void TArkListView::SetRowsSelected(const std::vector<int>& rows, bool selected) {
  QItemSelection selection;
  const int last_column = model_->columnCount() - 1;
  for (int row : rows) {
    if (row < 0 || row >= RowCount()) continue;
    selection.select(model_->index(row, 0), model_->index(row, last_column));
  }
  selectionModel()->select(selection, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                          QItemSelectionModel::Rows);
}

QRect TArkListView::RowRect(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  const QRect first = visualRect(model_->index(row, 0));
  return QRect(0, first.top(), viewport()->width(), first.height());
}

void TArkListView::FitShortColumns() {
  // The widths were chosen for the narrow font the windows were designed with;
  // the fonts that stand in for it are wider, and a date or a CRC cut short
  // says nothing. Those columns grow to their widest text and never shrink, so
  // a width the user chose stays when it is wide enough. Names and paths keep
  // their widths and are shortened with an ellipsis.
  for (int column : {kSizeColumn, kTypeColumn, kModifiedColumn, kCompColumn, kRatioColumn, kCrcColumn}) {
    const int wanted = std::max(sizeHintForColumn(column), header()->sectionSizeHint(column));
    if (wanted > columnWidth(column)) setColumnWidth(column, wanted);
  }
}

}  // namespace quarno
