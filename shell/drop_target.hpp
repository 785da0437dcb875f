// A drop target: takes data dropped (or pasted) onto the controls it is
// registered with. It chooses the drop effect from the keys and its drag
// types, fetches the data into its data formats at the drop (or on entry),
// tells the source what it performed, and fires its events around it all.
// The multi target reads every data format it owns that the data offers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QPointer>
#include <QWidget>

#include "platform/ole/ole_interfaces.hpp"
#include "shell/data_format.hpp"

namespace quarno {

class TCustomDropTarget : public TDragDropComponent, public ole::IDropTarget {
 public:
  // (key state, point in the target control, effect)
  using TDropTargetEvent = std::function<void(std::uint32_t keys, QPoint point, std::uint32_t& effect)>;

  TCustomDropTarget();
  ~TCustomDropTarget() override;

  TDragTypes DragTypes = DragTypeBit(dtCopy);
  bool GetDataOnEnter = false;
  bool ShowImage = true;
  bool MultiTarget = false;
  bool AutoScroll = true;
  // A move becomes a copy for the source: the target moved the data itself.
  bool OptimizedMove = false;
  // Asynchronous transfers are not offered here: data is always fetched on
  // the calling thread.
  bool AllowAsyncTransfer = false;

  TDropTargetEvent OnEnter;
  TDropTargetEvent OnDragOver;
  TDropTargetEvent OnDrop;
  TDropTargetEvent OnGetDropEffect;
  std::function<void()> OnLeave;
  // (point, scroll directions, interval in ms): before each automatic scroll
  // step; may change both.
  std::function<void(QPoint point, unsigned& directions, int& interval)> OnScroll;

  // The control under the drag, else the first registered one.
  QWidget* Target() const;
  void SetTarget(QWidget* control);
  void Register(QWidget* control);
  // Null unregisters every control.
  void Unregister(QWidget* control = nullptr);

  ole::HRESULT DragEnter(const std::shared_ptr<ole::IDataObject>& data, std::uint32_t key_state, ole::POINTL point,
                         std::uint32_t& effect) override;
  ole::HRESULT DragOver(std::uint32_t key_state, ole::POINTL point, std::uint32_t& effect) override;
  ole::HRESULT DragLeave() override;
  ole::HRESULT Drop(const std::shared_ptr<ole::IDataObject>& data, std::uint32_t key_state, ole::POINTL point,
                    std::uint32_t& effect) override;

  // Takes what the clipboard holds as a drop; gives the effect performed.
  std::uint32_t PasteFromOleClipboard();
  // The effect the keys and the drag types choose among those offered.
  std::uint32_t ChooseDropEffect(std::uint32_t keys, QPoint point, std::uint32_t effect);
  // The effect the data's source prefers; 0 when it tells none.
  virtual std::uint32_t ReadPreferredEffect();

  // The control events are told about (the one under the drag).
  void SetCurrentTarget(QWidget* control) { current_ = control; }
  // Scroll directions of an automatic scroll step.
  static constexpr unsigned kScrollUp = 1, kScrollDown = 2, kScrollLeft = 4, kScrollRight = 8;
  bool Scrolling() const;

 protected:
  virtual bool FetchData() = 0;
  virtual void ClearAllData() = 0;
  virtual bool IsOffered(ole::IDataObject& data) = 0;
  bool FetchDropData(std::uint32_t effect);
  void FireDrop(std::uint32_t keys, QPoint point, std::uint32_t& effect);
  void WritePerformedEffect(std::uint32_t effect);
  void WritePasteSucceeded(std::uint32_t effect);
  ole::IDataObject* DataObject() const { return data_.get(); }

 private:
  // The part of the target where a drag does not scroll it.
  QRect InnerScrollRect() const;
  void ScrollStep();
  void StopScrolling();

  std::unique_ptr<QTimer> scroll_timer_;
  std::vector<QPointer<QWidget>> controls_;
  QPointer<QWidget> current_;
  std::shared_ptr<ole::IDataObject> data_;
  QPoint last_point_;
};

class TCustomDropMultiTarget : public TCustomDropTarget {
 public:
  TCustomDropMultiTarget() { DragTypes = DragTypeBit(dtCopy) | DragTypeBit(dtLink); }
  // (data format, accept): may refuse a format the data offers.
  std::function<void(TCustomDataFormat* format, bool& accept)> OnFormatOffered;

 protected:
  bool FetchData() override;
  void ClearAllData() override;
  bool IsOffered(ole::IDataObject& data) override;

 private:
  bool Accepts(TCustomDataFormat* format);
};

}  // namespace quarno
