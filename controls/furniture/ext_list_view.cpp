/*
 * Extends the sortable list view with columns that can be reordered, locked in width and given
 * header pictures, and with grid lines and rows filled on demand. The header holds the display
 * order, while per-column settings sit in the column objects of the row model and are pushed to
 * the header after a change. The base class calls back into the overrides here for painting,
 * header pictures and the extra registry values.
 */
#include "controls/furniture/ext_list_view.hpp"

#include <QPainter>

#include "platform/base/reg_ini_file.hpp"

namespace quarno {

TCustomExtListView::TCustomExtListView(QWidget* parent) : TfxEnhListView(parent) {}

void TCustomExtListView::SetExtendedStyles(int styles) {
  auto bits = static_cast<unsigned>(styles);
  const unsigned activation = lvxOneClickActivate | lvxTwoClickActivate;
  // Underlining needs an activation style: cold underline requires one-click, hot underline
  // accepts either. Hot underline with two-click stays as passed, but cold underline with
  // two-click also gains one-click, so the stored bits can differ from the argument.
  if (((bits & lvxUnderlineCold) && !(bits & lvxOneClickActivate)) ||
      ((bits & lvxUnderlineHot) && !(bits & activation))) {
    bits |= lvxOneClickActivate;
  }
  extended_styles_ = bits;
  header()->setSectionsMovable((bits & lvxHeaderDragDrop) != 0);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  viewport()->update();
}

std::vector<int> TCustomExtListView::ColumnsOrder() const {
  std::vector<int> order;
  for (int p = 0; p < ColumnCount(); ++p) order.push_back(header()->logicalIndex(p));
  return order;
}

bool TCustomExtListView::SetColumnsOrder(const std::vector<int>& order) {
  if (static_cast<int>(order.size()) != ColumnCount()) return false;
  std::vector<bool> seen(order.size(), false);
  // With the size already matched, rejecting out-of-range and repeated columns leaves only a full
  // permutation, and nothing has moved yet when false is returned.
  for (int column : order) {
    if (column < 0 || column >= ColumnCount() || seen[static_cast<std::size_t>(column)]) return false;
    seen[static_cast<std::size_t>(column)] = true;
  }
  // Filling positions from left to right never disturbs those already placed. From 0,1,2 to the
  // order 2,0,1, the first step moves column 2 to the front and the remaining steps find their
  // columns in place.
  for (int p = 0; p < ColumnCount(); ++p) {
    header()->moveSection(header()->visualIndex(order[static_cast<std::size_t>(p)]), p);
  }
  return true;
}

int TCustomExtListView::ColumnByDisplayPosition(int position) const { return header()->logicalIndex(position); }

void TCustomExtListView::SetColumnAllowResize(int column, bool allow) {
  Items().Column(column).AllowResize = allow;
  ApplyResizeModes();
}

void TCustomExtListView::ApplyResizeModes() {
  for (int c = 0; c < ColumnCount(); ++c) {
    // The list-wide NoColumnResize overrides a column's own permission.
    const bool allow = Items().Column(c).AllowResize && !NoColumnResize();
    header()->setSectionResizeMode(c, allow ? QHeaderView::Interactive : QHeaderView::Fixed);
  }
}

void TCustomExtListView::SetColumnImage(int column, int image_index, TColumnImageAlign alignment) {
  Items().Column(column).ImageIndex = image_index;
  Items().Column(column).ImageAlignment = alignment;
  header()->viewport()->update();
}

QImage TCustomExtListView::HeaderImage(int column, bool& right_of_text) const {
  // An owner-drawn header, which includes one showing sort arrows, gets no picture from here;
  // right_of_text is then left untouched.
  if (HeaderOwnerDrawn() || SmallImages() == nullptr || SmallImages()->Count() == 0) return QImage();
  if (column < 0 || column >= ColumnCount()) return QImage();
  const TListColumn& c = Items().Column(column);
  right_of_text = c.ImageAlignment == ciaRightOfText;
  return SmallImages()->Image(c.ImageIndex);
}

void TCustomExtListView::SetOwnerData(bool owner_data) {
  Items().SetOwnerData(owner_data, [this](int index, TListItem& item) {
    // OnGetItem is looked up at each request, so it may be assigned or replaced after this call.
    if (OnGetItem) OnGetItem(index, item);
  });
}

void TCustomExtListView::SaveExtraSettings(TRegIniFile& reg) {
  const TfxEnhLVSaveSettings& s = *SaveSettings();
  // Without columns nothing is written, so a stored order is not replaced by an empty one.
  if ((s.SaveColumnOrder || s.SaveColumnSizes) && ColumnCount() > 0) {
    reg.WriteString("Columns", "Order", JoinNumbers(ColumnsOrder()));
  }
}

void TCustomExtListView::LoadExtraSettings(TRegIniFile& reg) {
  // A damaged order (a column twice, one missing, one that does not exist) is
  // left alone: the columns keep the order they have.
  if (auto order = ReadStoredOrder(reg.ReadString("Columns", "Order", ""), ColumnCount())) {
    SetColumnsOrder(*order);
  }
}

void TCustomExtListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  // The row is painted first so that the grid lines end up on top of it.
  TfxEnhListView::drawRow(painter, option, index);
  if (!(extended_styles_ & lvxGridLines)) return;
  TCanvas canvas(*painter);
  canvas.Pen.Color = clBtnFace;
  const TRect r = FromQRect(option.rect);
  canvas.MoveTo(r.Left, r.Bottom - 1);
  canvas.LineTo(r.Right, r.Bottom - 1);
  for (int p = 0; p < ColumnCount(); ++p) {
    const int c = header()->logicalIndex(p);
    // The last pixel inside the section: one starting at 100 and 50 wide gets its line at 149.
    const int x = header()->sectionViewportPosition(c) + header()->sectionSize(c) - 1;
    canvas.MoveTo(x, r.Top);
    canvas.LineTo(x, r.Bottom);
  }
}

}  // namespace quarno
