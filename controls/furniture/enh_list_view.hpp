// The list view with sorting by clicked column (smart comparison of dates,
// times and numbers), sort arrows in the header, type-ahead search in the sort
// column, owner-drawn rows and header, and its widths, sort state and view
// style kept in the registry. Rows live in a model the view asks only for what
// it shows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QHeaderView>
#include <QPointer>
#include <QString>
#include <QTreeView>

#include "controls/furniture/list_items.hpp"
#include "controls/furniture/list_view_settings.hpp"
#include "platform/gui/canvas.hpp"
#include "platform/gui/list_style_view.hpp"

namespace quarno {

class TfxEnhListView;

// Owner-draw state flags of a row.
inline constexpr unsigned ODS_SELECTED = 0x01;
inline constexpr unsigned ODS_FOCUS = 0x10;

// The header that draws sort arrows and lets the owner draw its items.
class TEnhListHeader : public QHeaderView {
  Q_OBJECT

 public:
  explicit TEnhListHeader(TfxEnhListView& list);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;
  void initStyleOptionForIndex(QStyleOptionHeader* option, int logical_index) const override;

 private:
  TfxEnhListView& list_;
};

class TfxEnhListView : public QTreeView {
  Q_OBJECT
  Q_PROPERTY(TAutoColumnSort AutoColumnSort READ AutoColumnSort WRITE SetAutoColumnSort)
  Q_PROPERTY(TAutoSortStyle AutoSortStyle READ AutoSortStyle WRITE SetAutoSortStyle)
  Q_PROPERTY(bool AutoResort READ AutoResort WRITE SetAutoResort)
  Q_PROPERTY(bool AutoSortAscending READ AutoSortAscending WRITE SetAutoSortAscending)
  Q_PROPERTY(bool ColumnSearch READ ColumnSearch WRITE SetColumnSearch)
  Q_PROPERTY(bool NoColumnResize READ NoColumnResize WRITE SetNoColumnResize)
  Q_PROPERTY(bool ReverseSortArrows READ ReverseSortArrows WRITE SetReverseSortArrows)
  Q_PROPERTY(bool ShowSortArrows READ ShowSortArrows WRITE SetShowSortArrows)
  Q_PROPERTY(TfxEnhLVSaveSettings* SaveSettings READ SaveSettings)
  Q_PROPERTY(quarno::TImageList* SmallImages READ SmallImages WRITE SetSmallImages)
  Q_PROPERTY(TLVStyle Style READ Style WRITE SetStyle)
  Q_PROPERTY(TViewStyle ViewStyle READ ViewStyle WRITE SetViewStyle)
  Q_PROPERTY(bool ColumnClick READ ColumnClick WRITE SetColumnClick)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
  Q_PROPERTY(bool HideSelection READ HideSelection WRITE SetHideSelection)
  Q_PROPERTY(QString Version READ Version STORED false)

 public:
  enum TAutoColumnSort { acsNoSort, acsSort, acsSortToggle };
  Q_ENUM(TAutoColumnSort)
  enum TAutoSortStyle { assSmart, assDefault };
  Q_ENUM(TAutoSortStyle)
  enum TLVStyle { lvStandard, lvOwnerDrawFixed };
  Q_ENUM(TLVStyle)
  enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
  Q_ENUM(TViewStyle)
  enum TSortAs { saNone, saString, saNumeric, saDateTime };

  explicit TfxEnhListView(QWidget* parent = nullptr);
  ~TfxEnhListView() override;

  // --- events
  std::function<void(QObject* sender, const TListItem& item1, const TListItem& item2, int sort_column,
                     TSortAs& sort_as, int& comp_result)>
      OnSortItems;
  std::function<void(QObject* sender, int sort_column, bool ascending)> OnSortBegin;
  std::function<void(QObject* sender, int sort_column, bool ascending)> OnSortFinished;
  std::function<void(QObject* sender, int column)> OnColumnClick;
  std::function<void(QObject* control, int& height)> OnMeasureItem;
  std::function<void(QObject* control, TCanvas& canvas, int index, const TRect& rect, unsigned state,
                     bool& default_drawing, bool& full_row_select)>
      OnDrawItem;
  std::function<void(QObject* control, TCanvas& canvas, int index, int sub_item, const TRect& rect,
                     unsigned state, bool& default_drawing)>
      OnDrawSubItem;
  std::function<void(QObject* control, TCanvas& canvas, int index, const TRect& rect, unsigned state)>
      OnAfterDefaultDrawItem;
  // Assigning it (through SetOnDrawHeader) lets the owner draw header items.
  using TDrawHeaderEvent = std::function<void(QObject* control, TCanvas& canvas, int index, TRect& rect,
                                              bool selected, bool& default_drawing)>;
  void SetOnDrawHeader(TDrawHeaderEvent handler);
  const TDrawHeaderEvent& OnDrawHeader() const { return on_draw_header_; }

  // --- rows and columns
  TListItemsModel& Items() { return *items_; }
  const TListItemsModel& Items() const { return *items_; }
  TListColumn& AddColumn(const std::string& caption, int width);
  int ColumnCount() const { return items_->ColumnCount(); }
  int ColumnWidth(int column) const { return columnWidth(column); }
  void SetColumnWidth(int column, int width) { setColumnWidth(column, width); }
  // Adds a row (and sorts again when AutoResort asks for it).
  int AddItem(TListItem item);
  void SetItemCaption(int index, const std::string& caption);
  std::string ColumnText(int index, int column) const { return items_->ColumnText(index, ActualColumnIndex(column)); }

  // The small image list; rows show its pictures by their image index.
  TImageList* SmallImages() const { return small_images_; }
  void SetSmallImages(TImageList* images);

  // --- sorting
  int SortColumn() const { return sort_column_; }
  void SetSortColumn(int column) { sort_column_ = column; }
  bool SortAscending() const { return sort_ascending_; }
  void SetSortAscending(bool ascending);
  void SortByColumn(int column, bool ascending);
  void ResortItems();
  void SetSortAndSort(int column, bool ascending);
  void BeginItemUpdate();
  void EndItemUpdate();
  // What a click on a header does.
  void ColumnClicked(int column);

  // --- other operations
  void AutoSizeColumns(bool include_headers);
  // Both indexes must name rows (0..count-1); anything else does nothing.
  void MoveListItem(int from, int to);
  bool SelectByPrefix(const std::string& text, int column);
  bool SelectBySubstring(const std::string& text, int column);
  // One typed character of type-ahead search at a tick count (ms).
  void TypeAhead(char c, std::uint32_t ticks);
  const std::string& SearchText() const { return search_text_; }
  int FocusedIndex() const;
  std::vector<int> SelectedIndexes() const;
  void SelectItem(int index, bool focus = true);

  // --- settings
  TfxEnhLVSaveSettings* SaveSettings() const { return save_settings_; }
  void SaveSettingsNow();
  // True when something was stored.
  bool LoadSettingsNow();
  // What the window calls once it has set the list up.
  void Loaded();

  // A picture the header shows beside a column's caption, and whether on its
  // right; none here.
  virtual QImage HeaderImage(int column, bool& right_of_text) const {
    (void)column;
    (void)right_of_text;
    return QImage();
  }
  bool HeaderOwnerDrawn() const { return show_sort_arrows_ || static_cast<bool>(on_draw_header_); }
  // Whether owner-drawn rows paint their selection across every column unless
  // OnDrawItem says otherwise.
  virtual bool FullRowSelectByDefault() const { return false; }

  // --- the mapping from display position to column (identity here)
  virtual int ActualColumnIndex(int column) const { return column; }
  virtual int ColumnByDisplayPosition(int position) const { return position; }

  // --- properties
  TAutoColumnSort AutoColumnSort() const { return auto_column_sort_; }
  void SetAutoColumnSort(TAutoColumnSort value);
  TAutoSortStyle AutoSortStyle() const { return auto_sort_style_; }
  void SetAutoSortStyle(TAutoSortStyle value);
  bool AutoResort() const { return auto_resort_; }
  void SetAutoResort(bool value) { auto_resort_ = value; }
  bool AutoSortAscending() const { return auto_sort_ascending_; }
  void SetAutoSortAscending(bool value);
  bool ColumnSearch() const { return column_search_; }
  void SetColumnSearch(bool value) { column_search_ = value; }
  bool NoColumnResize() const { return no_column_resize_; }
  void SetNoColumnResize(bool value);
  bool ReverseSortArrows() const { return reverse_sort_arrows_; }
  void SetReverseSortArrows(bool value);
  bool ShowSortArrows() const { return show_sort_arrows_; }
  void SetShowSortArrows(bool value);
  TLVStyle Style() const { return style_; }
  void SetStyle(TLVStyle value);
  TViewStyle ViewStyle() const { return view_style_; }
  // Icon, small-icon and list styles are drawn by StyleView over the rows.
  void SetViewStyle(TViewStyle value);
  TListStyleView* StyleView() const { return styles_; }
  bool ColumnClick() const { return column_click_; }
  void SetColumnClick(bool value);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value);
  bool MultiSelect() const { return multi_select_; }
  void SetMultiSelect(bool value);
  bool HideSelection() const { return hide_selection_; }
  void SetHideSelection(bool value) { hide_selection_ = value; viewport()->update(); }
  virtual QString Version() const { return "TfxEnhListView v3.71"; }
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);

  // The height of an owner-drawn row.
  int RowHeight() const { return row_height_; }
  // The sort arrow picture (up or down), side s; empty when s < 1.
  QImage SortArrow(bool ascending) const;
  // Draws one header item as the owner-drawn header does.
  void DrawHeaderItem(TCanvas& canvas, int column, TRect rect, bool pressed);

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyboardSearch(const QString& search) override;
  virtual void SaveExtraSettings(class TRegIniFile&) {}
  virtual void LoadExtraSettings(class TRegIniFile&) {}

 private:
  friend class TEnhListHeader;
  void MeasureItem();
  void DefaultDrawItem(TCanvas& canvas, int index, const TRect& rect, unsigned state, bool full_row) const;
  bool FindItem(const std::string& text, int column, bool prefix);
  int CompareBySortEvent(const TListItem& a, const TListItem& b);

  TListItemsModel* items_;
  TEnhListHeader* header_;
  TListStyleView* styles_;
  TfxEnhLVSaveSettings* save_settings_;
  TAutoColumnSort auto_column_sort_ = acsNoSort;
  TAutoSortStyle auto_sort_style_ = assSmart;
  bool auto_resort_ = true;
  bool auto_sort_ascending_ = true;
  bool column_search_ = false;
  bool no_column_resize_ = false;
  bool reverse_sort_arrows_ = false;
  bool show_sort_arrows_ = false;
  TLVStyle style_ = lvStandard;
  TViewStyle view_style_ = vsReport;
  bool column_click_ = true;
  bool read_only_ = false;
  bool multi_select_ = false;
  bool hide_selection_ = true;
  TFont font_;
  int sort_column_ = -1;
  bool sort_ascending_ = true;
  bool sort_needed_ = false;
  int update_count_ = 0;
  std::string search_text_;
  std::uint32_t last_key_ticks_ = 0;
  bool searched_before_ = false;
  int row_height_ = 0;
  TDrawHeaderEvent on_draw_header_;
  QPointer<TImageList> small_images_;
};

}  // namespace quarno
