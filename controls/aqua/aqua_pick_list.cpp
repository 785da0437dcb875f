#include "controls/aqua/aqua_pick_list.hpp"

#include <QMouseEvent>

namespace quarno {

TQyAquaPickList::TQyAquaPickList(QWidget* parent, QListWidget* list)
    : TQyAquaDropDown(parent, false), list_(list) {
  list_->setParent(popup_);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A click on an entry makes the choice and closes the pop-up.
  connect(list_, &QListWidget::itemClicked, this, [this] { popup_->hide(); });
}

void TQyAquaPickList::SetItemIndex(int index) {
  item_index_ = index;
  if (index >= 0 && index < items_.size()) {
    text_ = items_[index];
    update();
  }
}

void TQyAquaPickList::BeginDropDown() {
  index_before_drop_ = item_index_;
  item_index_ = -1;
  list_->setCurrentRow(-1);
}

void TQyAquaPickList::CloseUp() {
  const int row = list_->currentRow();
  if (row >= 0 && row < list_->count()) {
    text_ = list_->item(row)->text();
    item_index_ = row;
    update();
  } else if (item_index_ < 0) {
    // Dismissed without a choice: keep the entry that was chosen before, so
    // the index and the shown text still agree (and -1 is never stored).
    item_index_ = index_before_drop_;
  }
  if (popup_->isVisible()) popup_->hide();
  if (OnChange) OnChange(this);
  if (OnExit) OnExit(this);
}

}  // namespace quarno
