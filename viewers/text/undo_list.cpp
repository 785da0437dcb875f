/*
 * Keeps changes as a stack with the newest at the back, numbered so that those made in one block
 * belong together. AddChange stamps the number and hands the item to PushItem, which trims the
 * oldest items and then notifies. BeginBlock and EndBlock must pair, as the number moves on only
 * when the outermost block ends.
 */
#include "viewers/text/undo_list.hpp"

namespace quarno {

void TCodeEditUndoList::AddChange(TCodeChangeReason reason, TTextPos start, TTextPos end,
                                  const QString& text, TCodeSelectionMode mode) {
  // Changes made while locked are dropped, not kept for later.
  if (lock_count_ > 0) return;
  auto item = std::make_unique<TCodeEditUndoItem>();
  item->ChangeReason = reason;
  item->ChangeSelMode = mode;
  item->ChangeStartPos = start;
  item->ChangeEndPos = end;
  item->ChangeStr = text;
  if (block_change_number_ != 0) {
    item->ChangeNumber = block_change_number_;
  } else {
    item->ChangeNumber = next_change_number_;
    if (block_count_ == 0) next_change_number_ = NextNumber(next_change_number_);
  }
  PushItem(std::move(item));
}

void TCodeEditUndoList::BeginBlock() {
  ++block_count_;
  // The next number stands still inside a block, so a nested begin stores the same value again.
  block_change_number_ = next_change_number_;
}

void TCodeEditUndoList::EndBlock() {
  if (block_count_ == 0) return;
  if (--block_count_ == 0) {
    block_change_number_ = 0;
    next_change_number_ = NextNumber(next_change_number_);
  }
}

void TCodeEditUndoList::PushItem(std::unique_ptr<TCodeEditUndoItem> item) {
  if (!item) return;
  items_.push_back(std::move(item));
  Trim();
  if (OnAddedUndo) OnAddedUndo(*this);
}

std::unique_ptr<TCodeEditUndoItem> TCodeEditUndoList::PopItem() {
  if (items_.empty()) return nullptr;
  // Ownership passes to the caller; an empty list gives null.
  auto item = std::move(items_.back());
  items_.pop_back();
  return item;
}

const TCodeEditUndoItem* TCodeEditUndoList::PeekItem() const {
  return items_.empty() ? nullptr : items_.back().get();
}

void TCodeEditUndoList::Clear() {
  items_.clear();
  full_undo_impossible_ = false;
}

void TCodeEditUndoList::SetMaxUndoActions(int value) {
  if (value < 0) value = 0;
  if (value == max_undo_) return;
  max_undo_ = value;
  Trim();
}

void TCodeEditUndoList::Trim() {
  if (int(items_.size()) <= max_undo_) return;
  // Clear resets this flag; raising the limit later does not.
  full_undo_impossible_ = true;
  // The oldest items are at the front: with 5 items and a limit of 3, the first two go.
  items_.erase(items_.begin(), items_.begin() + (int(items_.size()) - max_undo_));
}

}  // namespace quarno
