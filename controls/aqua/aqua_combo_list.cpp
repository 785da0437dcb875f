/*
 * Shows the items in a pop-up list and lights the row under the pointer. Mouse moves over the
 * list's viewport pass through eventFilter to TrackHot, which stores the row in hot_row_ and asks
 * for a repaint; the delegate then compares each row with it. PreparePopup must set row_height_
 * before the list is laid out, because both the delegate's sizeHint and TrackHot work with it.
 */
#include "controls/aqua/aqua_combo_list.hpp"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/gui/canvas.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno {

// Draws each visible row as the hot tracking wants it: window colour, or the
// active-caption colour for the row under the pointer.
class AquaHotRowDelegate : public QStyledItemDelegate {
 public:
  explicit AquaHotRowDelegate(TQyAquaComboList& owner)
      : QStyledItemDelegate(&owner), owner_(owner) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    TCanvas canvas(*painter);
    const bool hot = index.row() == owner_.hot_row_;
    canvas.Brush.Color = hot ? clActiveCaption : clWindow;
    const QRect r = option.rect;
    // QRect::right() is the last pixel inside, while Rect takes the edge after it: a row 100 wide
    // from 0 has right() 99 and needs 100.
    canvas.FillRect(Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
    // The assignment replaces the whole font, colour included, so the colour is set after it.
    canvas.Font = FromQFont(owner_.ListFont());
    canvas.Font.Color = hot ? clCaptionText : owner_.FontColor();
    canvas.Brush.Style = bsClear;
    canvas.TextOut(r.left() + 2, r.top(), index.data().toString().toStdString());
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(owner_.width(), owner_.row_height_);
  }

 private:
  TQyAquaComboList& owner_;
};

TQyAquaComboList::TQyAquaComboList(QWidget* parent)
    : TQyAquaPickList(parent, new QListWidget) {
  list_->setItemDelegate(new AquaHotRowDelegate(*this));
  // Without tracking, moves would arrive only while a button is held down.
  list_->setMouseTracking(true);
  list_->viewport()->installEventFilter(this);
  // Scrolling by whole rows keeps the top row flush with the viewport, which the division in
  // TrackHot relies on.
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

void TQyAquaComboList::ItemsChanged() {
  list_->clear();
  list_->addItems(items_);
}

bool TQyAquaComboList::PreparePopup() {
  // Nothing opens for no items, and the choice stays as it was.
  if (items_.isEmpty()) return false;
  BeginDropDown();
  const int rows = std::min<int>(items_.size(), kMaxRows);
  row_height_ = TextMeasure().TextHeight(list_font_);
  popup_->setFont(ToQFont(list_font_));
  list_->setFont(ToQFont(list_font_));
  const int h = rows * row_height_ + 2;
  // The offset of -1 lets the pop-up overlap the field's last pixel line: for a field 25 high it
  // starts at 24.
  popup_->setGeometry(QRect(PopupOrigin(-1), QSize(width(), h)));
  list_->setGeometry(0, 0, width(), h);
  // The row height may have changed with the font, so the view has to ask the delegate for its
  // sizes again.
  list_->doItemsLayout();
  hot_row_ = -1;
  hot_top_ = 0;
  return true;
}

void TQyAquaComboList::TrackHot(int y) {
  const int top = list_->indexAt(QPoint(1, 1)).row();
  // An empty spot gives an invalid index with row -1, which counts as row 0.
  const int top_index = std::max(top, 0);
  // With row 5 on top and rows 13 high, y = 30 gives 5 + 30 / 13 = 7. A result past the last item
  // matches no row, so none is lit.
  const int row = top_index + y / std::max(row_height_, 1);
  if (row == hot_row_ && top_index == hot_top_) return;
  hot_row_ = row;
  hot_top_ = top_index;
  list_->viewport()->update();
}

bool TQyAquaComboList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::MouseMove) {
    TrackHot(static_cast<QMouseEvent*>(event)->position().toPoint().y());
  }
  // Moves are passed on as well, so the base class still sees every event.
  return TQyAquaPickList::eventFilter(watched, event);
}

}  // namespace quarno
