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

std::vector<char> TArkListView::SelectionMarks() const {
  // Ranges rather than one index per cell, and flags rather than a sort: a
  // selection of 100,000 rows stays cheap.
  std::vector<char> marks(static_cast<size_t>(RowCount()), 0);
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    const int last = std::min(range.bottom(), RowCount() - 1);
    for (int row = std::max(range.top(), 0); row <= last; ++row) marks[static_cast<size_t>(row)] = 1;
  }
  return marks;
}

std::vector<int> TArkListView::SelectedRows() const {
  const std::vector<char> marks = SelectionMarks();
  std::vector<int> rows;
  for (size_t row = 0; row < marks.size(); ++row) {
    if (marks[row]) rows.push_back(static_cast<int>(row));
  }
  return rows;
}

std::vector<int> TArkListView::SelectedMemberIndexes() const {
  std::vector<int> members;
  for (int row : SelectedRows()) {
    const int member = model_->MemberIndex(row);
    if (member >= 0) members.push_back(member);
  }
  return members;
}

bool TArkListView::IsRowSelected(int row) const {
  return selectionModel()->isRowSelected(row, QModelIndex());
}

void TArkListView::SelectMarked(const std::vector<char>& marks) {
  // Neighbouring rows go as one range.
  QItemSelection selection;
  const int last_column = model_->columnCount() - 1;
  const int rows = std::min(RowCount(), static_cast<int>(marks.size()));
  for (int row = 0; row < rows;) {
    if (!marks[static_cast<size_t>(row)]) {
      ++row;
      continue;
    }
    const int first = row;
    while (row < rows && marks[static_cast<size_t>(row)]) ++row;
    selection.append(QItemSelectionRange(model_->index(first, 0), model_->index(row - 1, last_column)));
  }
  // The selection model compares the old selection with the new one range by
  // range, and merges a change into it the same way: with thousands of ranges
  // on both sides that is quadratic. Through an empty selection each step
  // has one side empty.
  selectionModel()->clearSelection();
  if (!selection.isEmpty()) selectionModel()->select(selection, QItemSelectionModel::Select);
}

void TArkListView::SetRowsSelected(const std::vector<int>& rows, bool selected) {
  std::vector<char> marks = SelectionMarks();
  for (int row : rows) {
    if (row >= 0 && row < static_cast<int>(marks.size())) marks[static_cast<size_t>(row)] = selected ? 1 : 0;
  }
  SelectMarked(marks);
}

void TArkListView::InvertRowSelection() {
  std::vector<char> marks = SelectionMarks();
  for (char& mark : marks) mark = mark ? 0 : 1;
  SelectMarked(marks);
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
