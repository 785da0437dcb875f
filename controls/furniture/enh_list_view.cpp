/*
 * Runs a list of columns that sorts its rows, searches them as the user types, lets handlers draw
 * them and keeps its layout in a settings store. The model holds items and columns; the view holds
 * the sort column, the direction and the update count. New items, captions and options ask for
 * order through ResortItems, which sorts at once or, inside BeginItemUpdate and EndItemUpdate,
 * leaves a mark for the last EndItemUpdate. SortByColumn works out an order of row numbers and
 * gives it to the model. Loaded restores widths and sort for existing columns, so they must be
 * added before it.
 */
#include "controls/furniture/enh_list_view.hpp"

#include <algorithm>
#include <numeric>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QIcon>
#include <QPixmap>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include "controls/furniture/smart_compare.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/reg_ini_file.hpp"
#include "platform/base/strings.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno {
namespace {

// Gives owner-drawn rows the height the list measured.
class RowHeightDelegate : public QStyledItemDelegate {
 public:
  explicit RowHeightDelegate(TfxEnhListView& list) : QStyledItemDelegate(&list), list_(list) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Read at each call, so a new height shows only after the view lays its rows out again;
    // MeasureItem asks for that.
    if (list_.Style() == TfxEnhListView::lvOwnerDrawFixed) size.setHeight(list_.RowHeight());
    return size;
  }

 private:
  TfxEnhListView& list_;
};

// Right wins when both flags are set; anything else, such as a vertical flag alone, counts as
// left.
unsigned AlignmentFlags(Qt::Alignment alignment) {
  if (alignment & Qt::AlignRight) return DT_RIGHT;
  if (alignment & Qt::AlignHCenter) return DT_CENTER;
  return DT_LEFT;
}

}  // namespace

// --- header ---------------------------------------------------------------------------

TEnhListHeader::TEnhListHeader(TfxEnhListView& list) : QHeaderView(Qt::Horizontal, &list), list_(list) {
  setSectionsClickable(true);
  setStretchLastSection(false);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TEnhListHeader::paintSection(QPainter* painter, const QRect& rect, int logical_index) const {
  if (!list_.HeaderOwnerDrawn()) return QHeaderView::paintSection(painter, rect, logical_index);
  TCanvas canvas(*painter);
  canvas.Font = list_.Font();
  TRect r = FromQRect(rect);
  bool default_drawing = true;
  // The flag starts true, so the built-in drawing runs when there is no handler or when the
  // handler leaves it set.
  if (list_.OnDrawHeader()) list_.OnDrawHeader()(&list_, canvas, logical_index, r, false, default_drawing);
  if (default_drawing) list_.DrawHeaderItem(canvas, logical_index, r, false);
}

void TEnhListHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logical_index) const {
  QHeaderView::initStyleOptionForIndex(option, logical_index);
  bool right = false;
  const QImage image = list_.HeaderImage(logical_index, right);
  // Without an image the option stays as the base class filled it.
  if (image.isNull()) return;
  option->icon = QIcon(QPixmap::fromImage(image));
  option->iconAlignment = (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

// --- the list -------------------------------------------------------------------------

TfxEnhListView::TfxEnhListView(QWidget* parent)
    : QTreeView(parent),
      items_(new TListItemsModel(this)),
      header_(new TEnhListHeader(*this)),
      save_settings_(new TfxEnhLVSaveSettings(this)) {
  setHeader(header_);
  // Taking a header turns its sections unclickable (the view's own sorting
  // is off); the list sorts itself on a click.
  header_->setSectionsClickable(column_click_);
  setModel(items_);
  setItemDelegate(new RowHeightDelegate(*this));
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setItemsExpandable(false);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFont(ToQFont(font_));
  // The flag is tested at each click, so SetColumnClick can change it without connecting again.
  connect(header_, &QHeaderView::sectionClicked, this, [this](int column) {
    if (column_click_) ColumnClicked(column);
  });
  MeasureItem();
  styles_ = new TListStyleView(this);
}

void TfxEnhListView::SetViewStyle(TViewStyle value) {
  view_style_ = value;
  // The cast relies on TViewStyle and TListStyle numbering their styles alike; a style added to
  // one must go in the same place in the other.
  styles_->SetStyle(static_cast<TListStyle>(value));
}

TfxEnhListView::~TfxEnhListView() {
  // Done in the destructor's body, while the header and its widths still exist; the base class
  // takes them down afterwards.
  if (save_settings_->AutoSave) SaveSettingsNow();
}

void TfxEnhListView::SetOnDrawHeader(TDrawHeaderEvent handler) {
  on_draw_header_ = std::move(handler);
  header_->viewport()->update();
}

TListColumn& TfxEnhListView::AddColumn(const std::string& caption, int width) {
  TListColumn& column = items_->AddColumn(caption, width);
  setColumnWidth(items_->ColumnCount() - 1, width);
  if (no_column_resize_) header_->setSectionResizeMode(QHeaderView::Fixed);
  return column;
}

int TfxEnhListView::AddItem(TListItem item) {
  const int index = items_->Add(std::move(item));
  // With auto resort on, every added item sorts the whole list. Put a long run of additions
  // between BeginItemUpdate and EndItemUpdate to sort once.
  if (auto_resort_) ResortItems();
  return index;
}

void TfxEnhListView::SetItemCaption(int index, const std::string& caption) {
  items_->SetCaption(index, caption);
  if (auto_resort_) ResortItems();
}

// --- sorting ----------------------------------------------------------------------------

void TfxEnhListView::SetSortAscending(bool ascending) {
  sort_ascending_ = ascending;
  // Only the arrow is drawn again; the rows keep their order until something sorts them.
  header_->viewport()->update();
}

void TfxEnhListView::SetAutoSortAscending(bool value) {
  auto_sort_ascending_ = value;
  // The value is both the direction a newly clicked column starts with and, from now on, the
  // current one.
  SetSortAscending(value);
}

void TfxEnhListView::SetAutoColumnSort(TAutoColumnSort value) {
  auto_column_sort_ = value;
  // Turning sorting off leaves the rows as they were last sorted.
  if (value != acsNoSort) ResortItems();
}

void TfxEnhListView::SetAutoSortStyle(TAutoSortStyle value) {
  auto_sort_style_ = value;
  ResortItems();
}

// Asks the handler to compare two items, or to name a way of comparing their texts. With saNone
// the handler's own result counts; with saString, saNumeric or saDateTime it is replaced by a
// comparison made here. The handler gets the column less one: -1 is the caption and 0 the first
// subitem, so sort column 2 reads SubItems[1]. SortByColumn must set sort_column_ before this is
// called.
int TfxEnhListView::CompareBySortEvent(const TListItem& a, const TListItem& b) {
  TSortAs sort_as = saNone;
  int result = 0;
  OnSortItems(this, a, b, sort_column_ - 1, sort_as, result);
  if (sort_as == saNone) return result;
  const auto text = [this](const TListItem& item) -> std::string {
    const int column = sort_column_ - 1;
    if (column < 0) return item.Caption;
    // An item with fewer subitems than the column needs compares as empty text.
    return static_cast<std::size_t>(column) < item.SubItems.size() ? item.SubItems[column] : "";
  };
  const std::string ta = text(a), tb = text(b);
  const TFormatSettings& fs = Locale().FormatSettings();
  switch (sort_as) {
    case saString: return AnsiCompareStr(ta, tb);
    case saNumeric: {
      double x = 0, y = 0;
      // Text that is no number counts as 0, so it sorts between negative and positive numbers.
      if (!ReadSortNumber(ta, fs, x)) x = 0;
      if (!ReadSortNumber(tb, fs, y)) y = 0;
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case saDateTime: {
      TDateTime x = 0, y = 0;
      ReadSortDateTime(ta, fs, x);
      ReadSortDateTime(tb, fs, y);
      return x < y ? -1 : x > y ? 1 : 0;
    }
    default: return result;
  }
}

void TfxEnhListView::SortByColumn(int column, bool ascending) {
  // Cleared before the work, so a list with nothing to sort, such as one with a single row, does
  // not keep the mark.
  sort_needed_ = false;
  sort_column_ = column;
  if (OnSortBegin) OnSortBegin(this, column, !ascending);
  const int count = items_->Count();
  // With OwnerData or fewer than two rows nothing moves, yet both the begin and the finish event
  // still fire.
  if (!items_->OwnerData() && count > 1) {
    // Row numbers are sorted, not the rows: an order of 2, 0, 1 means that old row 2 comes first.
    // The model changes once, in Reorder.
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    const int direction = ascending ? 1 : -1;
    // A stable merge sort: a comparison that is not consistent (a handler's, or
    // texts that mix numbers and words) may give an odd order but never reads
    // outside the rows.
    if (OnSortItems) {
      std::vector<TListItem> rows;
      rows.reserve(order.size());
      for (int i = 0; i < count; ++i) rows.push_back(items_->Item(i));
      // The sign is turned rather than the finished order reversed: equal rows give 0 either way
      // and keep their order in a descending sort too.
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareBySortEvent(rows[static_cast<std::size_t>(a)], rows[static_cast<std::size_t>(b)]) *
                   direction < 0;
      });
    } else {
      const TFormatSettings& fs = Locale().FormatSettings();
      const int actual = ActualColumnIndex(column);
      // Each row's text is fetched and parsed once, before the sort, because the comparison runs
      // many more times than there are rows. Without assSmart only the text part of the key is
      // filled, and only that part is compared.
      std::vector<SortKey> keys(order.size());
      for (int i = 0; i < count; ++i) {
        std::string text = items_->ColumnText(i, actual);
        if (auto_sort_style_ == assSmart) keys[static_cast<std::size_t>(i)] = MakeSortKey(std::move(text), fs);
        else keys[static_cast<std::size_t>(i)].text = std::move(text);
      }
      const bool smart = auto_sort_style_ == assSmart;
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const SortKey& x = keys[static_cast<std::size_t>(a)];
        const SortKey& y = keys[static_cast<std::size_t>(b)];
        const int c = smart ? SmartCompare(x, y) : AnsiCompareStr(x.text, y.text);
        return c * direction < 0;
      });
    }
    items_->Reorder(order);
  }
  if (OnSortFinished) OnSortFinished(this, column, !ascending);
}

// Sorts by the current column and direction, or leaves the mark while an update is open. It needs
// automatic sorting with a column that exists, or an OnSortItems handler, which is enough by
// itself. If neither holds, the mark stays set and the rows stay put.
void TfxEnhListView::ResortItems() {
  sort_needed_ = true;
  const bool by_column = auto_column_sort_ != acsNoSort && sort_column_ >= 0 && sort_column_ < ColumnCount();
  if ((by_column || OnSortItems) && update_count_ == 0) SortByColumn(sort_column_, sort_ascending_);
}

void TfxEnhListView::SetSortAndSort(int column, bool ascending) {
  if (auto_column_sort_ == acsSortToggle) {
    sort_ascending_ = column == sort_column_ ? !ascending : ascending;
  }
  header_->viewport()->update();
  SortByColumn(column, ascending);
}

void TfxEnhListView::BeginItemUpdate() {
  // Updates nest: only the outermost call stops painting.
  if (update_count_++ == 0) setUpdatesEnabled(false);
}

void TfxEnhListView::EndItemUpdate() {
  // An end without a begin is ignored, so the count never falls below zero. After two begins the
  // first end takes it from 2 to 1 and does nothing more; the second paints again and does the
  // sort put off meanwhile.
  if (update_count_ == 0) return;
  if (--update_count_ == 0) {
    setUpdatesEnabled(true);
    if (sort_needed_) ResortItems();
  }
}

void TfxEnhListView::ColumnClicked(int column) {
  if (auto_column_sort_ == acsSortToggle) {
    // Compared with the old sort column, so this must come before SortByColumn stores the new one.
    // A second click on a column turns the direction; a click on another starts from the automatic
    // one.
    sort_ascending_ = column == sort_column_ ? !sort_ascending_ : auto_sort_ascending_;
  }
  if (OnColumnClick) OnColumnClick(this, column);
  if (auto_column_sort_ != acsNoSort) SortByColumn(column, sort_ascending_);
  // Set even when clicks do not sort: TypeAhead searches this column, and a later sort by handler
  // uses it.
  sort_column_ = column;
  header_->viewport()->update();
}

// --- other operations --------------------------------------------------------------

void TfxEnhListView::AutoSizeColumns(bool include_headers) {
  BeginItemUpdate();
  for (int c = 0; c < ColumnCount(); ++c) {
    int width = sizeHintForColumn(c);
    if (include_headers) width = std::max(width, header_->sectionSizeHint(c));
    // The size hint is -1 when the tree has no rows, and a width must not be negative.
    setColumnWidth(c, std::max(width, 0));
  }
  EndItemUpdate();
}

void TfxEnhListView::MoveListItem(int from, int to) {
  const int count = items_->Count();
  // Positions outside the list and a move to the same place are ignored. The move itself asks for
  // no sort, so the item stays there unless one was already waiting.
  if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
  BeginItemUpdate();
  items_->Move(from, to);
  EndItemUpdate();
}

int TfxEnhListView::FocusedIndex() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

std::vector<int> TfxEnhListView::SelectedIndexes() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  // The selection model gives rows in the order of its ranges; callers get them top to bottom.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TfxEnhListView::SelectItem(int index, bool focus) {
  const QModelIndex row = items_->index(index, 0);
  const auto flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
  // Without focus the current item stays where it was, and FindItem starts its next search from
  // there.
  if (focus) selectionModel()->setCurrentIndex(row, flags);
  else selectionModel()->select(row, flags);
  scrollTo(row);
}

bool TfxEnhListView::FindItem(const std::string& text, int column, bool prefix) {
  const int count = items_->Count();
  if (count == 0) return false;
  // From the item after the focused one, or from the first when none is.
  const int focused = FocusedIndex();
  const int start = focused >= 0 ? focused + 1 : 0;
  for (int k = 0; k < count; ++k) {
    // Wraps round, so the focused item is tried last: with 5 items and item 3 focused the order is
    // 4, 0, 1, 2, 3.
    const int i = (start + k) % count;
    const std::string item_text = ColumnText(i, column);
    // The prefix match ignores letter case, the substring match does not. The text is cut to the
    // prefix's length in bytes first, so a shorter item cannot match.
    const bool match = prefix ? AnsiCompareText(item_text.substr(0, text.size()), text) == 0
                              : item_text.find(text) != std::string::npos;
    if (match) {
      SelectItem(i);
      return true;
    }
  }
  return false;
}

bool TfxEnhListView::SelectByPrefix(const std::string& text, int column) { return FindItem(text, column, true); }
bool TfxEnhListView::SelectBySubstring(const std::string& text, int column) { return FindItem(text, column, false); }

void TfxEnhListView::TypeAhead(char c, std::uint32_t ticks) {
  // A pause of more than 1000 ticks starts a new search text. The flag covers the first key, which
  // has no earlier time to compare with.
  if (!searched_before_ || ticks - last_key_ticks_ > 1000) search_text_.clear();
  const std::string before = search_text_;
  search_text_ += c;
  last_key_ticks_ = ticks;
  searched_before_ = true;
  if (!SelectByPrefix(search_text_, sort_column_)) {
    QApplication::beep();
    // A letter that finds nothing is dropped, but its time counts: after "ab" and a failed "x" the
    // next key in time still extends "ab".
    search_text_ = before;
  }
}

void TfxEnhListView::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  // Space is search text here too and does not reach the view's own key handling. Keys with Ctrl
  // or Alt go on to the view as commands.
  if (column_search_ && text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() <= 127 &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    TypeAhead(static_cast<char>(text[0].unicode()), Clock().TickCount());
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

void TfxEnhListView::keyboardSearch(const QString& search) {
  // The view's own search would compete with TypeAhead for keys passed on to it, so it is silenced
  // while column search is on.
  if (!column_search_) QTreeView::keyboardSearch(search);
}

// --- settings ----------------------------------------------------------------------------

void TfxEnhListView::SaveSettingsNow() {
  const TfxEnhLVSaveSettings& s = *save_settings_;
  // A list whose columns were never added must not replace the stored widths with an empty text.
  if (ColumnCount() == 0 || s.RegistryKey.empty()) return;
  // Settings are a convenience: a store that cannot be written must not take
  // the window down with it.
  try {
    TRegIniFile reg(s.RegistryKey);
    SaveExtraSettings(reg);
    if (s.SaveColumnSizes) {
      std::vector<int> widths;
      for (int c = 0; c < ColumnCount(); ++c) widths.push_back(columnWidth(c));
      reg.WriteString("Columns", "Sizes", JoinNumbers(widths));
    }
    if (s.SaveCurrentSort) {
      reg.WriteBool("Sort", "Ascending", sort_ascending_);
      reg.WriteInteger("Sort", "SortCol", sort_column_);
    }
    if (s.SaveViewStyle) reg.WriteInteger("ViewStyle", "ViewStyle", view_style_);
  } catch (const Exception&) {
  }
}

bool TfxEnhListView::LoadSettingsNow() {
  const TfxEnhLVSaveSettings& s = *save_settings_;
  if (s.RegistryKey.empty()) return false;
  bool loaded = false;
  try {
    TRegIniFile reg(s.RegistryKey);
    LoadExtraSettings(reg);
    const std::string sizes = reg.ReadString("Columns", "Sizes", "");
    if (!sizes.empty()) {
      loaded = true;
      std::vector<int> widths;
      // The current widths go in with the stored text; the result must hold a width for every
      // column, as the next loop reads one for each.
      for (int c = 0; c < ColumnCount(); ++c) widths.push_back(columnWidth(c));
      widths = ReadStoredWidths(sizes, widths);
      for (int c = 0; c < ColumnCount(); ++c) setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    }
    // Stored widths or a stored sort column count as loaded; Loaded uses this to decide whether to
    // sort by the first column.
    loaded = loaded || reg.ValueExists("Sort", "SortCol");
    const bool ascending = reg.ReadBool("Sort", "Ascending", true);
    int column = reg.ReadInteger("Sort", "SortCol", 0);
    // The stored column may come from a list with more columns. With 3 columns a stored 7 becomes
    // 2; with none the result is -1, which the next line makes 0.
    if (column >= ColumnCount()) column = ColumnCount() - 1;
    if (column < 0) column = 0;
    // ResortItems only leaves its mark inside this pair, so the rows are sorted once, with
    // direction and column both in place.
    BeginItemUpdate();
    SetSortAscending(ascending);
    sort_column_ = column;
    ResortItems();
    EndItemUpdate();
    const int view = reg.ReadInteger("ViewStyle", "ViewStyle", -1);
    // A number outside the known styles is ignored and the present style stays.
    if (view >= vsIcon && view <= vsReport) SetViewStyle(static_cast<TViewStyle>(view));
  } catch (const Exception&) {
  }
  return loaded;
}

void TfxEnhListView::Loaded() {
  const bool loaded = save_settings_->AutoSave && LoadSettingsNow();
  // When a stored sort was wanted and something was loaded, LoadSettingsNow has already sorted.
  // Otherwise the list starts on its first column.
  if (!(loaded && save_settings_->SaveCurrentSort) && ColumnCount() > 0) {
    sort_column_ = 0;
    ResortItems();
  }
  header_->viewport()->update();
  viewport()->update();
}

// --- properties --------------------------------------------------------------------------

void TfxEnhListView::SetNoColumnResize(bool value) {
  no_column_resize_ = value;
  header_->setSectionResizeMode(value ? QHeaderView::Fixed : QHeaderView::Interactive);
}

void TfxEnhListView::SetReverseSortArrows(bool value) {
  reverse_sort_arrows_ = value;
  header_->viewport()->update();
}

void TfxEnhListView::SetShowSortArrows(bool value) {
  show_sort_arrows_ = value;
  header_->viewport()->update();
}

void TfxEnhListView::SetStyle(TLVStyle value) {
  style_ = value;
  MeasureItem();
}

void TfxEnhListView::SetColumnClick(bool value) {
  column_click_ = value;
  header_->setSectionsClickable(value);
}

void TfxEnhListView::SetReadOnly(bool value) { read_only_ = value; }

void TfxEnhListView::SetMultiSelect(bool value) {
  multi_select_ = value;
  setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TfxEnhListView::SetFont(const TFont& font) {
  font_ = font;
  setFont(ToQFont(font));
  MeasureItem();
}

void TfxEnhListView::SetSmallImages(TImageList* images) {
  small_images_ = images;
  // Only the pointer is kept, here and in MeasureItem's later reads, so the images must outlive
  // their use by the list or be replaced with null.
  items_->SetSmallImages(images);
  if (images != nullptr) setIconSize(QSize(images->Width(), images->Height()));
  MeasureItem();
}

void TfxEnhListView::MeasureItem() {
  // The text of "Wy" and a pixel, or the small images when they are taller.
  const int text = TextMeasure().TextHeight(font_);
  const int image = small_images_ && small_images_->Count() > 0 ? small_images_->Height() : 0;
  // With text 13 high, images of 16 give rows of 16, and images of 13 give 14. A handler may then
  // change the height, which is kept at 1 or more.
  int height = image > text ? image : text + 1;
  if (OnMeasureItem) OnMeasureItem(this, height);
  row_height_ = std::max(height, 1);
  scheduleDelayedItemsLayout();
}

// --- drawing -------------------------------------------------------------------------------

QImage TfxEnhListView::SortArrow(bool ascending) const {
  int s = TextMeasure().TextHeight(font_) - 6;
  // An even size gives the arrow two equal halves: text 13 high gives 7, made 8. Text of 6 or less
  // leaves no room, and callers must expect a null image.
  if (s % 2 != 0) ++s;
  if (s < 1) return QImage();
  QImage image(s, s, QImage::Format_RGB32);
  TCanvas c(image);
  c.Brush.Color = clBtnFace;
  c.FillRect(Rect(0, 0, s, s));
  if (ascending) {
    c.Pen.Color = clBtnHighlight;
    c.MoveTo(0, s - 1);
    c.LineTo(s / 2 - 1, 0);
    c.Pen.Color = clBtnShadow;
    c.MoveTo(s / 2, 0);
    c.LineTo(s - 1, s - 1);
    // A line stops before its end point, as GDI lines do, so the base runs to -1 to cover pixel 0.
    c.LineTo(-1, s - 1);
    c.SetPixel(s / 2, 0, ColorToRGB(clBtnFace));
  } else {
    c.Pen.Color = clBtnShadow;
    c.MoveTo(s / 2, s - 2);
    c.LineTo(s - 1, 0);
    c.SetPixel(s - 1, 0, ColorToRGB(clBtnShadow));
    c.Pen.Color = clBtnHighlight;
    c.MoveTo(s - 2, 0);
    c.LineTo(0, 0);
    c.LineTo(s / 2 - 1, s - 2);
    c.SetPixel(s / 2 - 1, s - 2, ColorToRGB(clBtnHighlight));
  }
  return image;
}

void TfxEnhListView::DrawHeaderItem(TCanvas& canvas, int column, TRect rect, bool pressed) {
  const TRect item = rect;
  TRect edge = rect;
  canvas.DrawEdge(edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  canvas.Brush.Color = clBtnFace;
  canvas.Brush.Style = bsSolid;
  if (pressed) {
    canvas.FillRect(rect);
    InflateRect(rect, -2, -2);
    // The content moves one pixel right and down, so the section looks pushed in.
    OffsetRect(rect, 1, 1);
  } else {
    InflateRect(rect, -2, -2);
    canvas.FillRect(rect);
  }
  const Qt::Alignment alignment = column < ColumnCount() ? items_->Column(column).Alignment : Qt::AlignLeft;
  const bool right = (alignment & Qt::AlignRight) != 0;
  TRect caption = rect;
  if (right) caption.Right = item.Right - 4;
  else caption.Left = item.Left + 4;
  const std::string text = column < ColumnCount() ? items_->Column(column).Caption : "";
  const bool arrow_here = column == sort_column_ && show_sort_arrows_ && auto_column_sort_ != acsNoSort;
  QImage arrow;
  // Reversed arrows change only the picture, not the sort: the arrow points up when exactly one of
  // the two flags is set.
  if (arrow_here) arrow = SortArrow(sort_ascending_ != reverse_sort_arrows_);
  if (!arrow.isNull()) {
    // Room for the arrow and its gap comes off the side away from the text's edge, so a long
    // caption is shortened before it reaches the arrow.
    if (right) caption.Left += arrow.width() + 8;
    else caption.Right -= arrow.width() + 8;
  }
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = clBtnText;
  TRect text_box = caption;
  canvas.DrawText(text, text_box,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | AlignmentFlags(alignment));
  if (arrow.isNull()) return;
  // The arrow follows the text as drawn, not at its full length. In a section from 0 to 100 with
  // an arrow of 8, the caption spans 4 to 82: text 30 wide puts the arrow at 42, and any longer
  // text at 90 at most, still inside.
  const int width = std::min(canvas.TextWidth(text), RectWidth(caption));
  const int x = right ? caption.Right - width - 8 - arrow.width() : caption.Left + width + 8;
  const int y = item.Top + (RectHeight(item) - arrow.height()) / 2;
  if (x >= item.Left && x + arrow.width() <= item.Right) canvas.Draw(x, y, arrow);
}

void TfxEnhListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  if (style_ != lvOwnerDrawFixed) return QTreeView::drawRow(painter, option, index);
  // Handlers take a list they may change, while Qt calls this as const.
  auto* self = const_cast<TfxEnhListView*>(this);
  TCanvas canvas(*painter);
  canvas.Font = font_;
  const TRect rect = FromQRect(option.rect);
  const int row = index.row();
  unsigned state = 0;
  if (selectionModel()->isRowSelected(row, QModelIndex())) state |= ODS_SELECTED;
  if (FocusedIndex() == row) state |= ODS_FOCUS;
  bool default_drawing = true, full_row = FullRowSelectByDefault();
  if (OnDrawItem) OnDrawItem(self, canvas, row, rect, state, default_drawing, full_row);
  // A handler that clears the flag has drawn the whole row: the later event and the focus frame
  // are left out as well.
  if (!default_drawing) return;
  DefaultDrawItem(canvas, row, rect, state, full_row);
  if (OnAfterDefaultDrawItem) OnAfterDefaultDrawItem(self, canvas, row, rect, state);
  if ((state & ODS_FOCUS) && hasFocus()) {
    canvas.Pen.Style = psDot;
    canvas.Pen.Color = clBlack;
    canvas.Brush.Style = bsClear;
    canvas.Rectangle(rect);
    canvas.Pen.Style = psSolid;
  }
}

void TfxEnhListView::DefaultDrawItem(TCanvas& canvas, int index, const TRect& rect, unsigned state,
                                     bool full_row) const {
  TColor back = clWindow, fore = clWindowText;
  // Without focus a selected row turns grey or, when the selection is hidden, looks like any other
  // row.
  if (state & ODS_SELECTED) {
    if (hasFocus()) {
      back = clHighlight;
      fore = clHighlightText;
    } else if (!hide_selection_) {
      back = clBtnFace;
      fore = clBtnText;
    }
  }
  auto* self = const_cast<TfxEnhListView*>(this);
  for (int position = 0; position < std::max(ColumnCount(), 1); ++position) {
    // Goes by the order on screen, which differs from the column numbers once the user has moved a
    // section.
    const int column = header_->logicalIndex(position);
    if (column < 0 || header_->isSectionHidden(column)) continue;
    TRect cell = Rect(header_->sectionViewportPosition(column), rect.Top, 0, rect.Bottom);
    cell.Right = cell.Left + header_->sectionSize(column);
    const bool first = column == 0;
    bool default_sub = true;
    // Column 0 is never offered to this handler; its caption and image are always drawn here.
    if (!first && OnDrawSubItem) {
      OnDrawSubItem(self, canvas, index, column, cell, state, default_sub);
      if (!default_sub) continue;
    }
    // Without full row selection only the first column shows the selection colours.
    const bool highlighted = first || full_row;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = highlighted ? back : clWindow;
    canvas.FillRect(cell);
    canvas.Brush.Style = bsClear;
    canvas.Font.Color = highlighted ? fore : clWindowText;
    TRect text = cell;
    if (first && small_images_ && small_images_->Count() > 0) {
      const QImage image = items_->SmallImage(index);
      if (!image.isNull()) canvas.Draw(cell.Left + 2, cell.Top + (RectHeight(cell) - image.height()) / 2, image);
      // Moved even when this item has no image, so captions line up: with images 16 wide the text
      // starts 22 pixels into the cell.
      text.Left += 2 + small_images_->Width();
    }
    text.Left += 4;
    text.Right -= 4;
    const Qt::Alignment alignment = column < ColumnCount() ? items_->Column(column).Alignment : Qt::AlignLeft;
    canvas.DrawText(items_->ColumnText(index, column), text,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | AlignmentFlags(alignment));
  }
}

}  // namespace quarno
