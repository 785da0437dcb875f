// The list view with the extended styles (grid lines, full-row selection,
// headers the user can drag, ...), a column display order that is saved with
// the other settings, per-column images and resize permission, and an
// owner-data mode in which the owner supplies each row when it is shown.
#pragma once

#include <vector>

#include "controls/furniture/enh_list_view.hpp"

namespace quarno {

class TCustomExtListView : public TfxEnhListView {
  Q_OBJECT
  Q_PROPERTY(int ExtendedStyles READ ExtendedStyles WRITE SetExtendedStyles)
  Q_PROPERTY(bool OwnerData READ OwnerData WRITE SetOwnerData)

 public:
  // The extended styles, in their order, as bits.
  enum TLVExtendedStyle : unsigned {
    lvxGridLines = 1u << 0, lvxSubItemImages = 1u << 1, lvxCheckboxes = 1u << 2,
    lvxTrackSelect = 1u << 3, lvxHeaderDragDrop = 1u << 4, lvxFullRowSelect = 1u << 5,
    lvxOneClickActivate = 1u << 6, lvxTwoClickActivate = 1u << 7, lvxFlatScrollBar = 1u << 8,
    lvxInfoTip = 1u << 9, lvxUnderlineHot = 1u << 10, lvxUnderlineCold = 1u << 11,
    lvxLabelTip = 1u << 12
  };

  explicit TCustomExtListView(QWidget* parent = nullptr);

  // Underlining asks for click activation: one-click is added when needed.
  int ExtendedStyles() const { return static_cast<int>(extended_styles_); }
  void SetExtendedStyles(int styles);

  // Column indexes in display order. A new order is taken only when it is a
  // permutation of the columns.
  std::vector<int> ColumnsOrder() const;
  bool SetColumnsOrder(const std::vector<int>& order);
  int ColumnByDisplayPosition(int position) const override;

  void SetColumnAllowResize(int column, bool allow);
  void SetColumnImage(int column, int image_index, TColumnImageAlign alignment);

  // Owner-data mode: rows are asked of OnGetItem when shown.
  bool OwnerData() const { return Items().OwnerData(); }
  void SetOwnerData(bool owner_data);
  void SetItemsCount(int count) { Items().SetOwnerDataCount(count); }
  TListItemsModel::TGetItemEvent OnGetItem;

  QString Version() const override { return "TfxExtListView v3.71"; }
  // Column images show while the header is not drawn by the list or its
  // owner and the small image list holds pictures.
  QImage HeaderImage(int column, bool& right_of_text) const override;
  bool FullRowSelectByDefault() const override { return (extended_styles_ & lvxFullRowSelect) != 0; }

 protected:
  void SaveExtraSettings(TRegIniFile& reg) override;
  void LoadExtraSettings(TRegIniFile& reg) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  void ApplyResizeModes();
  unsigned extended_styles_ = 0;
};

}  // namespace quarno
