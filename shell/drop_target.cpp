/*
 * Takes drags and clipboard pastes for the controls registered with one component. Each control
 * gets a small adapter that sets current_ and passes the calls on. DragEnter keeps the data object
 * in data_ only when the drag is welcome; DragOver and Drop go by that pointer, and Drop or
 * DragLeave clears it with current_. Drop and paste share FetchDropData, which reads the data
 * formats, and FireDrop, which calls OnDrop and reports the effect to the source, so data_ has to
 * live until both are done. Near the edge of a scrolling view a timer keeps scrolling while the
 * pointer rests.
 */
#include "shell/drop_target.hpp"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QStyle>

#include "platform/ole/clipboard.hpp"
#include "platform/ole/drag_drop.hpp"
#include "shell/feedback_formats.hpp"

namespace quarno {
namespace {

constexpr ole::HRESULT DV_E_CLIPFORMAT = static_cast<ole::HRESULT>(0x8004006A);

// The registration of one control: tells the component which control the
// drag is over, then hands the call on.
class ControlDropTarget : public ole::IDropTarget {
 public:
  ControlDropTarget(TCustomDropTarget* owner, QWidget* control) : owner_(owner), control_(control) {}
  ole::HRESULT DragEnter(const std::shared_ptr<ole::IDataObject>& data, std::uint32_t keys, ole::POINTL point,
                         std::uint32_t& effect) override {
    owner_->SetCurrentTarget(control_);
    return owner_->DragEnter(data, keys, point, effect);
  }
  ole::HRESULT DragOver(std::uint32_t keys, ole::POINTL point, std::uint32_t& effect) override {
    return owner_->DragOver(keys, point, effect);
  }
  ole::HRESULT DragLeave() override { return owner_->DragLeave(); }
  ole::HRESULT Drop(const std::shared_ptr<ole::IDataObject>& data, std::uint32_t keys, ole::POINTL point,
                    std::uint32_t& effect) override {
    owner_->SetCurrentTarget(control_);
    return owner_->Drop(data, keys, point, effect);
  }

 private:
  TCustomDropTarget* owner_;
  QPointer<QWidget> control_;
};

// Drops on a scrolling view arrive at its viewport.
QWidget* DropWidgetOf(QWidget* control) {
  auto* area = qobject_cast<QAbstractScrollArea*>(control);
  return area ? area->viewport() : control;
}

}  // namespace

constexpr int kScrollIntervalMs = 50;

TCustomDropTarget::TCustomDropTarget()
    : TDragDropComponent(Kind::kTarget), scroll_timer_(std::make_unique<QTimer>()) {
  // One shot at a time: ScrollStep starts it again with its own interval while the pointer stays
  // in the margin.
  scroll_timer_->setSingleShot(true);
  QObject::connect(scroll_timer_.get(), &QTimer::timeout, [this] { ScrollStep(); });
}

TCustomDropTarget::~TCustomDropTarget() {
  StopScrolling();
  // The registered adapters hold a plain pointer to this component, so they must go before it
  // does.
  Unregister(nullptr);
}

bool TCustomDropTarget::Scrolling() const { return scroll_timer_->isActive(); }

void TCustomDropTarget::StopScrolling() { scroll_timer_->stop(); }

QRect TCustomDropTarget::InnerScrollRect() const {
  auto* area = qobject_cast<QAbstractScrollArea*>(current_.data());
  if (!area) return {};
  QRect inner = area->viewport()->rect();
  // The margin is one scroll bar wide, on an axis whose bar is visible. A viewport 200 by 100 with
  // only the vertical bar and an extent of 16 gives y 16 to 83 and x 0 to 199, so a pointer at y
  // 90 scrolls down.
  int dy = area->verticalScrollBar()->isVisible() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  int dx = area->horizontalScrollBar()->isVisible() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  return inner.adjusted(dx, dy, -dx, -dy);
}

void TCustomDropTarget::ScrollStep() {
  auto* area = qobject_cast<QAbstractScrollArea*>(current_.data());
  if (!area || !data_) return;
  int interval = kScrollIntervalMs;
  QRect inner = InnerScrollRect();
  unsigned directions = 0;
  if (last_point_.y() < inner.top()) directions |= kScrollUp;
  else if (last_point_.y() > inner.bottom()) directions |= kScrollDown;
  if (last_point_.x() < inner.left()) directions |= kScrollLeft;
  else if (last_point_.x() > inner.right()) directions |= kScrollRight;
  if (OnScroll) OnScroll(last_point_, directions, interval);
  if (!directions) return;  // still until the next DragOver starts it again
  if (directions & kScrollUp) area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (directions & kScrollDown) area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  if (directions & kScrollLeft) area->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (directions & kScrollRight) area->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  scroll_timer_->start(interval);
}

QWidget* TCustomDropTarget::Target() const {
  if (current_) return current_;
  for (const auto& control : controls_) {
    if (control) return control;
  }
  return nullptr;
}

void TCustomDropTarget::SetTarget(QWidget* control) {
  // Register does this clearing itself when MultiTarget is off, and there leaves a control that is
  // already registered as it is.
  if (MultiTarget) Unregister(nullptr);
  Register(control);
}

void TCustomDropTarget::Register(QWidget* control) {
  // Registering a control twice changes nothing. Without MultiTarget, a null control just clears
  // the list.
  if (control && std::find(controls_.begin(), controls_.end(), control) != controls_.end()) return;
  if (!MultiTarget) Unregister(nullptr);
  if (!control) return;
  controls_.emplace_back(control);
  ole::RegisterDragDrop(DropWidgetOf(control), std::make_shared<ControlDropTarget>(this, control));
}

void TCustomDropTarget::Unregister(QWidget* control) {
  if (!control) {
    while (!controls_.empty()) {
      // Taken off the list before it is revoked; a control already destroyed has turned null and
      // is skipped.
      QPointer<QWidget> last = controls_.back();
      controls_.pop_back();
      if (last) ole::RevokeDragDrop(DropWidgetOf(last));
    }
    current_ = nullptr;
    return;
  }
  auto found = std::find(controls_.begin(), controls_.end(), control);
  if (found == controls_.end()) return;
  controls_.erase(found);
  if (current_ == control) current_ = nullptr;
  ole::RevokeDragDrop(DropWidgetOf(control));
}

std::uint32_t TCustomDropTarget::ChooseDropEffect(std::uint32_t keys, QPoint point, std::uint32_t effect) {
  // Keeps what both sides allow before the keys choose: a target taking copy and move, offered
  // copy and link, leaves only copy.
  std::uint32_t result = ole::ChooseDropEffectByKeys(keys, DragTypesToEffect(DragTypes) & effect);
  auto* area = qobject_cast<QAbstractScrollArea*>(current_.data());
  bool scrolls = area && (area->verticalScrollBar()->isVisible() || area->horizontalScrollBar()->isVisible());
  // The scroll flag is added only to an accepted effect, so a refused drag does not scroll.
  if (AutoScroll && scrolls && result && !InnerScrollRect().contains(point)) result |= ole::DROPEFFECT_SCROLL;
  if (OnGetDropEffect) OnGetDropEffect(keys, point, result);
  return result;
}

ole::HRESULT TCustomDropTarget::DragEnter(const std::shared_ptr<ole::IDataObject>& data, std::uint32_t keys,
                                          ole::POINTL point, std::uint32_t& effect) {
  ClearAllData();
  data_ = data;
  if (!current_) {
    ShowImage = false;
    AutoScroll = false;
  }
  last_point_ = QPoint(point.x, point.y);
  if (!data_ || !IsOffered(*data_)) {
    // A drag with nothing to offer is no error, hence S_OK with no effect. With data_ empty,
    // DragOver keeps refusing it until the next DragEnter.
    data_.reset();
    effect = ole::DROPEFFECT_NONE;
    return ole::S_OK;
  }
  if (GetDataOnEnter && !FetchDropData(effect)) {
    data_.reset();
    effect = ole::DROPEFFECT_NONE;
    return DV_E_CLIPFORMAT;
  }
  effect = ChooseDropEffect(keys, last_point_, effect);
  if (OnEnter) OnEnter(keys, last_point_, effect);
  if (effect == ole::DROPEFFECT_NONE) data_.reset();
  return ole::S_OK;
}

ole::HRESULT TCustomDropTarget::DragOver(std::uint32_t keys, ole::POINTL point, std::uint32_t& effect) {
  if (!current_) {
    effect = ole::DROPEFFECT_NONE;
    return ole::E_UNEXPECTED;
  }
  last_point_ = QPoint(point.x, point.y);
  if (!data_) {
    effect = ole::DROPEFFECT_NONE;
    return DV_E_CLIPFORMAT;
  }
  effect = ChooseDropEffect(keys, last_point_, effect);
  if (OnDragOver) OnDragOver(keys, last_point_, effect);
  // Not restarted while running, or steady mouse moves would keep putting the next step off.
  if ((effect & ole::DROPEFFECT_SCROLL) && !scroll_timer_->isActive()) scroll_timer_->start(kScrollIntervalMs);
  return ole::S_OK;
}

ole::HRESULT TCustomDropTarget::DragLeave() {
  StopScrolling();
  ClearAllData();
  data_.reset();
  // Called while current_ still names the control being left, but after the data is gone.
  if (OnLeave) OnLeave();
  current_ = nullptr;
  return ole::S_OK;
}

ole::HRESULT TCustomDropTarget::Drop(const std::shared_ptr<ole::IDataObject>&, std::uint32_t keys, ole::POINTL point,
                                     std::uint32_t& effect) {
  StopScrolling();
  // The object kept by DragEnter is used, not the one passed in; a drop without one is an error.
  if (!data_) {
    effect = ole::DROPEFFECT_NONE;
    current_ = nullptr;
    return ole::E_UNEXPECTED;
  }
  QPoint at(point.x, point.y);
  // The scroll flag goes, since FireDrop compares the effect with plain values.
  effect = ChooseDropEffect(keys, at, effect) & ~ole::DROPEFFECT_SCROLL;
  // Data fetched on entering is still held and is not read a second time.
  bool got = GetDataOnEnter || FetchDropData(effect);
  if (!got) effect = ole::DROPEFFECT_NONE;
  else FireDrop(keys, at, effect);
  ClearAllData();
  data_.reset();
  current_ = nullptr;
  return ole::S_OK;
}

bool TCustomDropTarget::FetchDropData(std::uint32_t) {
  // Cleared first so that no content of an earlier read is mixed in.
  ClearAllData();
  return data_ && FetchData();
}

void TCustomDropTarget::FireDrop(std::uint32_t keys, QPoint point, std::uint32_t& effect) {
  if (OnDrop) OnDrop(keys, point, effect);
  if (effect == ole::DROPEFFECT_NONE) return;
  // The change reaches both the caller's effect and the report: the handler has already moved the
  // data, and a source told of a copy does not delete anything.
  if (OptimizedMove && effect == ole::DROPEFFECT_MOVE) effect = ole::DROPEFFECT_COPY;
  WritePerformedEffect(effect);
}

void TCustomDropTarget::WritePerformedEffect(std::uint32_t effect) {
  if (!data_) return;
  TNamedDWORDClipboardFormat format("TPerformedDropEffectClipboardFormat", "Performed DropEffect");
  format.Value = effect;
  format.WriteTo(*data_);
}

void TCustomDropTarget::WritePasteSucceeded(std::uint32_t effect) {
  if (!data_) return;
  TNamedDWORDClipboardFormat format("TPasteSuccededClipboardFormat", "Paste Succeeded");
  format.Value = effect;
  format.WriteTo(*data_);
}

std::uint32_t TCustomDropTarget::ReadPreferredEffect() {
  // 0 means no preference was found, which the file target turns into copy.
  if (!data_) return 0;
  TNamedDWORDClipboardFormat format("TPreferredDropEffectClipboardFormat", "Preferred DropEffect");
  return format.ReadFrom(*data_) ? format.Value : 0;
}

std::uint32_t TCustomDropTarget::PasteFromOleClipboard() {
  data_ = ole::OleGetClipboard();
  std::uint32_t result = ole::DROPEFFECT_NONE;
  if (data_) {
    // This value alone tells a cut from a copy here, as a paste has no keys or pointer to choose
    // by.
    std::uint32_t effect = ReadPreferredEffect();
    if (FetchDropData(effect)) result = effect;
    FireDrop(0, QPoint(0, 0), result);
    // Comes after the performed effect written by FireDrop, since the source compares the two when
    // this one arrives.
    if (result != ole::DROPEFFECT_NONE) WritePasteSucceeded(result);
  }
  ClearAllData();
  data_.reset();
  return result;
}

// ---- the multi target ------------------------------------------------------------------

bool TCustomDropMultiTarget::Accepts(TCustomDataFormat* format) {
  bool accept = true;
  if (OnFormatOffered) OnFormatOffered(format, accept);
  return accept;
}

bool TCustomDropMultiTarget::IsOffered(ole::IDataObject& data) {
  std::shared_ptr<ole::IEnumFORMATETC> formats;
  if (data.EnumFormatEtc(ole::DATADIR_GET, formats) != ole::S_OK || !formats) return false;
  formats->Reset();
  ole::FORMATETC offered;
  std::uint32_t fetched = 0;
  while (formats->Next(1, &offered, &fetched) == ole::S_OK && fetched == 1) {
    for (TCustomDataFormat* format : DataFormats()) {
      // The handler is asked only about formats that match and that the data object offers; the
      // first one accepted ends the search.
      if (format->Matches(offered) && format->IsOffered(data) && Accepts(format)) return true;
    }
  }
  return false;
}

bool TCustomDropMultiTarget::FetchData() {
  bool got = false;
  for (TCustomDataFormat* format : DataFormats()) {
    // Goes on after a success, so that file names and mapped names can both be filled; one success
    // is enough for the drop.
    if (format->IsOffered(*DataObject()) && Accepts(format) && format->ReadFrom(*DataObject())) got = true;
  }
  return got;
}

void TCustomDropMultiTarget::ClearAllData() {
  for (TCustomDataFormat* format : DataFormats()) format->Clear();
}

}  // namespace quarno
