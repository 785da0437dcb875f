// What the explorer views do with drops on them: the data is kept from the
// entry to the drop, the buttons held at the entry go with the drop, every
// step goes to the drop target of the item under the pointer (asked afresh
// as the pointer moves between items), the view scrolls near its edges, and
// the item that would take the drop is lit.
#pragma once

#include <cstdint>
#include <memory>

#include <QAbstractScrollArea>
#include <QPoint>

#include "platform/ole/ole_interfaces.hpp"
#include "shell/shell_drag_source.hpp"

namespace quarno {

template <typename Item>
class TViewDropTarget : public ole::IDropTarget {
 public:
  ole::HRESULT DragEnter(const std::shared_ptr<ole::IDataObject>& data, std::uint32_t keys, ole::POINTL point,
                         std::uint32_t& effect) override {
    data_ = data;
    entry_buttons_ = keys & (ole::MK_LBUTTON | ole::MK_RBUTTON | ole::MK_MBUTTON);
    Step(DropStage::kEnter, keys, point, effect);
    return ole::S_OK;
  }
  ole::HRESULT DragOver(std::uint32_t keys, ole::POINTL point, std::uint32_t& effect) override {
    Step(DropStage::kOver, keys, point, effect);
    return ole::S_OK;
  }
  ole::HRESULT DragLeave() override {
    data_.reset();
    Highlight(nullptr);
    return ole::S_OK;
  }
  ole::HRESULT Drop(const std::shared_ptr<ole::IDataObject>& data, std::uint32_t keys, ole::POINTL point,
                    std::uint32_t& effect) override {
    if (data) data_ = data;
    Step(DropStage::kDrop, keys | entry_buttons_, point, effect);
    data_.reset();
    entry_buttons_ = 0;
    Highlight(nullptr);
    Dropped();
    return ole::S_OK;
  }

 protected:
  explicit TViewDropTarget(QAbstractScrollArea& view) : view_(view) {}

  // The item under `at` (viewport coordinates) and the drop target that takes
  // drops there; null for none.
  virtual std::shared_ptr<ole::IDropTarget> TargetAt(QPoint at, Item*& item) = 0;
  // Lights `item` as the one the drop would go to (null: none).
  virtual void Highlight(Item* item) = 0;
  // After a drop, once nothing is lit any more.
  virtual void Dropped() {}

 private:
  void Step(DropStage stage, std::uint32_t keys, ole::POINTL point, std::uint32_t& effect) {
    const QPoint at(point.x, point.y);
    Item* item = nullptr;
    const std::shared_ptr<ole::IDropTarget> target = TargetAt(at, item);
    effect = ForwardDropStep(target, data_, stage, keys, point, effect);
    if (stage != DropStage::kEnter && AutoScrollWindow(view_, view_.viewport()->mapToGlobal(at), last_scroll_)) {
      effect |= ole::DROPEFFECT_SCROLL;
    }
    if (stage != DropStage::kDrop) Highlight((effect & ~ole::DROPEFFECT_SCROLL) ? item : nullptr);
  }

  QAbstractScrollArea& view_;
  std::shared_ptr<ole::IDataObject> data_;
  std::uint32_t entry_buttons_ = 0;
  std::uint32_t last_scroll_ = 0;
};

}  // namespace quarno
