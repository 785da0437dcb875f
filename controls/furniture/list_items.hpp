// The rows and columns behind the list views. The view asks only for the rows
// it shows, so a list of many thousand rows costs no more to show than a page;
// in owner-data mode the rows are not even kept, but asked of the owner.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QImage>
#include <QPointer>

#include "platform/gui/image_list.hpp"

namespace quarno {

enum TColumnImageAlign { ciaLeftOfText, ciaRightOfText };

struct TListColumn {
  std::string Caption;
  int Width = 50;
  Qt::Alignment Alignment = Qt::AlignLeft;
  int ImageIndex = -1;
  TColumnImageAlign ImageAlignment = ciaRightOfText;
  bool AllowResize = true;
};

struct TListItem {
  std::string Caption;
  std::vector<std::string> SubItems;
  int ImageIndex = -1;
  int StateIndex = -1;
  int Indent = 0;
  void* Data = nullptr;
};

class TListItemsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  // --- columns
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  TListColumn& Column(int index) { return columns_.at(static_cast<std::size_t>(index)); }
  const TListColumn& Column(int index) const { return columns_.at(static_cast<std::size_t>(index)); }
  TListColumn& AddColumn(const std::string& caption, int width);
  void ClearColumns();

  // --- rows
  int Count() const;
  // The row as shown: in owner-data mode asked of the owner each time.
  TListItem Item(int index) const;
  // Column 0 is the caption, column n the (n-1)th sub-item, "" past the end.
  std::string ColumnText(int index, int column) const;
  int Add(TListItem item);
  void Insert(int index, TListItem item);
  void Delete(int index);
  void Clear();
  void SetItems(std::vector<TListItem> items);
  void SetCaption(int index, const std::string& caption);
  // Moves one row; the view's selection follows it.
  void Move(int from, int to);
  // Puts the rows in the order of `order` (old indexes, new order); the
  // selection follows the rows.
  void Reorder(const std::vector<int>& order);

  // --- owner data
  using TGetItemEvent = std::function<void(int index, TListItem& item)>;
  void SetOwnerData(bool owner_data, TGetItemEvent get_item = nullptr);
  bool OwnerData() const { return owner_data_; }
  void SetOwnerDataCount(int count);

  // --- the small image list: an item's ImageIndex picks its picture
  void SetSmallImages(const TImageList* images);
  // The item's small image; null without one.
  QImage SmallImage(int index) const;

  // --- the view's questions
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // How many rows the view asked for since the last reset (for tests and
  // the benchmark: the view must ask only for what it shows).
  mutable long long rows_asked = 0;

 private:
  std::vector<TListColumn> columns_;
  std::vector<TListItem> items_;
  bool owner_data_ = false;
  int owner_count_ = 0;
  TGetItemEvent get_item_;
  QPointer<const TImageList> small_images_;
};

}  // namespace quarno
