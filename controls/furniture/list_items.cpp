/*
 * Backs a list view with columns and rows and answers Qt's questions about them. Rows come from
 * one of two sources: items_, or in owner-data mode the get_item_ callback with owner_count_ as
 * the row count. Count, Item and ColumnText hide that choice, and rowCount and data build on them.
 * Each change to rows or columns sits between the matching begin and end calls, or a pair of
 * layout signals, because Qt views keep their own state in step through these. The methods that
 * edit single rows, and Reorder, do nothing in owner-data mode.
 */
#include "controls/furniture/list_items.hpp"

#include <algorithm>

namespace quarno {

// The returned reference points into columns_, so it holds only until the next AddColumn or
// ClearColumns; finish setting up one column before adding another.
TListColumn& TListItemsModel::AddColumn(const std::string& caption, int width) {
  const int at = ColumnCount();
  beginInsertColumns(QModelIndex(), at, at);
  columns_.push_back(TListColumn{caption, width});
  endInsertColumns();
  return columns_.back();
}

void TListItemsModel::ClearColumns() {
  beginResetModel();
  columns_.clear();
  endResetModel();
}

int TListItemsModel::Count() const {
  return owner_data_ ? owner_count_ : static_cast<int>(items_.size());
}

// The two modes treat a bad index differently: owner-data mode returns a default item without
// asking the owner, while stored rows throw std::out_of_range through at().
TListItem TListItemsModel::Item(int index) const {
  if (owner_data_) {
    TListItem item;
    if (get_item_ && index >= 0 && index < owner_count_) get_item_(index, item);
    return item;
  }
  return items_.at(static_cast<std::size_t>(index));
}

std::string TListItemsModel::ColumnText(int index, int column) const {
  if (index < 0 || index >= Count() || column < 0) return std::string();
  if (owner_data_) {
    // Item runs the owner's callback, so it is called once here and the result kept for both the
    // caption and the sub-items.
    const TListItem item = Item(index);
    if (column == 0) return item.Caption;
    return static_cast<std::size_t>(column) <= item.SubItems.size() ? item.SubItems[column - 1] : "";
  }
  const TListItem& item = items_[static_cast<std::size_t>(index)];
  if (column == 0) return item.Caption;
  // Column 2 needs SubItems[1], so it has text only when there are at least two sub-items; a
  // shorter row gives an empty string.
  return static_cast<std::size_t>(column) <= item.SubItems.size() ? item.SubItems[column - 1] : "";
}

// Outside owner-data mode the row goes in at the end, so its index is the new Count() minus one.
int TListItemsModel::Add(TListItem item) {
  Insert(Count(), std::move(item));
  return Count() - 1;
}

void TListItemsModel::Insert(int index, TListItem item) {
  if (owner_data_) return;
  // An index out of range is pulled to the nearest end: with three rows, 9 appends at 3 and -1
  // inserts at 0.
  index = std::clamp(index, 0, Count());
  beginInsertRows(QModelIndex(), index, index);
  items_.insert(items_.begin() + index, std::move(item));
  endInsertRows();
}

void TListItemsModel::Delete(int index) {
  if (owner_data_ || index < 0 || index >= Count()) return;
  beginRemoveRows(QModelIndex(), index, index);
  items_.erase(items_.begin() + index);
  endRemoveRows();
}

void TListItemsModel::Clear() {
  beginResetModel();
  items_.clear();
  endResetModel();
}

void TListItemsModel::SetItems(std::vector<TListItem> items) {
  beginResetModel();
  items_ = std::move(items);
  // The request counter starts over with the new rows.
  rows_asked = 0;
  endResetModel();
}

void TListItemsModel::SetCaption(int index, const std::string& caption) {
  if (owner_data_ || index < 0 || index >= Count()) return;
  items_[static_cast<std::size_t>(index)].Caption = caption;
  // Only the caption cell is announced as changed, so the view keeps its selection and scroll
  // position, which a reset would not.
  emit dataChanged(this->index(index, 0), this->index(index, 0));
}

void TListItemsModel::Move(int from, int to) {
  if (owner_data_ || from == to) return;
  // Qt names the row before which the moved row lands.
  if (!beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to)) return;
  // `to` is the row's final index, counted after its removal. Moving row 1 to 3 tells Qt 4, the
  // row it lands before, but once row 1 is erased the insertion point is 3.
  TListItem item = std::move(items_[static_cast<std::size_t>(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(item));
  endMoveRows();
}

// `order` must be a permutation of the row indexes; only its length is checked here. Each old
// index is used to place and to move out one row.
void TListItemsModel::Reorder(const std::vector<int>& order) {
  if (owner_data_ || order.size() != items_.size()) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // The inverse of `order`: for {2, 0, 1}, new_place is {1, 2, 0}, so what was row 0 is now row 1.
  std::vector<int> new_place(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) new_place[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
  std::vector<TListItem> sorted;
  sorted.reserve(items_.size());
  for (int old_index : order) sorted.push_back(std::move(items_[static_cast<std::size_t>(old_index)]));
  items_ = std::move(sorted);
  // Read after layoutAboutToBeChanged, since a selection model may create its persistent indexes
  // in answer to that signal. They must be remapped before layoutChanged, or the selection would
  // stay on row numbers instead of following the items.
  const QModelIndexList persistent = persistentIndexList();
  QModelIndexList moved;
  moved.reserve(persistent.size());
  for (const QModelIndex& i : persistent) {
    moved.append(index(new_place[static_cast<std::size_t>(i.row())], i.column()));
  }
  changePersistentIndexList(persistent, moved);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Turning owner-data mode on drops the stored rows, and turning it off again does not bring them
// back. The columns and owner_count_ are left alone.
void TListItemsModel::SetOwnerData(bool owner_data, TGetItemEvent get_item) {
  beginResetModel();
  owner_data_ = owner_data;
  get_item_ = std::move(get_item);
  if (owner_data_) items_.clear();
  endResetModel();
}

void TListItemsModel::SetOwnerDataCount(int count) {
  beginResetModel();
  // A negative count becomes 0, so Count() is never negative.
  owner_count_ = std::max(count, 0);
  endResetModel();
}

void TListItemsModel::SetSmallImages(const TImageList* images) {
  beginResetModel();
  small_images_ = images;
  endResetModel();
}

QImage TListItemsModel::SmallImage(int index) const {
  if (!small_images_ || index < 0 || index >= Count()) return QImage();
  // In owner-data mode this asks the owner for the whole item just to learn its image index.
  // small_images_ is a QPointer, so a list destroyed elsewhere reads as null in the check above.
  return small_images_->Image(owner_data_ ? Item(index).ImageIndex : items_[static_cast<std::size_t>(index)].ImageIndex);
}

int TListItemsModel::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : Count();
}

int TListItemsModel::columnCount(const QModelIndex& parent) const {
  // At least one column is reported, so captions still show in a list with no columns defined.
  return parent.isValid() ? 0 : std::max(ColumnCount(), 1);
}

QVariant TListItemsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  if (role == Qt::DisplayRole) {
    // Counts display requests per cell: one row drawn with three columns adds 3.
    ++rows_asked;
    return QString::fromStdString(ColumnText(index.row(), index.column()));
  }
  if (role == Qt::DecorationRole && index.column() == 0) {
    const QImage image = SmallImage(index.row());
    return image.isNull() ? QVariant() : QVariant(image);
  }
  // columnCount may report a column that columns_ lacks, and Column() would throw for it, so the
  // index is checked against ColumnCount().
  if (role == Qt::TextAlignmentRole && index.column() < ColumnCount()) {
    return QVariant::fromValue(Column(index.column()).Alignment | Qt::AlignVCenter);
  }
  return QVariant();
}

QVariant TListItemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount()) return QVariant();
  if (role == Qt::DisplayRole) return QString::fromStdString(Column(section).Caption);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Column(section).Alignment | Qt::AlignVCenter);
  return QVariant();
}

}  // namespace quarno
