/*
 * Keeps a list of check boxes in the pop-up of a drop-down field. SetItems in the base class leads
 * to ItemsChanged, which rebuilds the rows, and DropDown leads to PreparePopup, which sizes them.
 * A tick made by the user reaches OnChange at once through itemChanged, and OnExit follows when
 * the pop-up closes.
 */
#include "controls/aqua/aqua_check_list.hpp"

#include "platform/gui/gui_environment.hpp"

namespace quarno {

TQyAquaCheckList::TQyAquaCheckList(QWidget* parent)
    : TQyAquaDropDown(parent, false), list_(new QListWidget(popup_)) {
  list_->setFrameShape(QFrame::NoFrame);
  list_->setUniformItemSizes(true);
  // Qt emits itemChanged for any change to an item's data, not just its tick, so the methods below
  // block the list's signals while they alter rows.
  connect(list_, &QListWidget::itemChanged, this, [this] {
    if (OnChange) OnChange(this);
  });
}

void TQyAquaCheckList::ItemsChanged() {
  const QSignalBlocker quiet(list_);
  list_->clear();
  for (const QString& text : items_) {
    // The constructor already inserts the item into the list, which then owns it. Rows start
    // unticked, so setting Items again loses the earlier ticks.
    auto* item = new QListWidgetItem(text, list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

bool TQyAquaCheckList::GetChecked(int index) const {
  if (index < 0 || index >= list_->count()) return false;
  return list_->item(index)->checkState() == Qt::Checked;
}

void TQyAquaCheckList::SetChecked(int index, bool checked) {
  if (index < 0 || index >= list_->count()) return;
  const QSignalBlocker quiet(list_);
  list_->item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool TQyAquaCheckList::PreparePopup() {
  const int rows = items_.size() < 7 ? static_cast<int>(items_.size()) : kMaxRows;
  const int row_height = TextMeasure().TextHeight(list_font_);
  popup_->setFont(ToQFont(list_font_));
  list_->setFont(ToQFont(list_font_));
  const QSignalBlocker quiet(list_);  // sizes are no change of a tick
  for (int i = 0; i < list_->count(); ++i) {
    list_->item(i)->setSizeHint(QSize(width(), row_height));
  }
  // Ten items in rows 13 pixels high give 6 * 13 + 2 = 80; the remaining rows are reached by
  // scrolling.
  const int h = rows * row_height + 2;
  popup_->setGeometry(QRect(PopupOrigin(0), QSize(width(), h)));
  list_->setGeometry(0, 0, width(), h);
  // Shown even with no items: a thin strip.
  return true;
}

void TQyAquaCheckList::CloseUp() {
  if (OnExit) OnExit(this);
}

}  // namespace quarno
