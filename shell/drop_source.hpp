// A drop source: offers data to other windows and programs by a drag or
// through the clipboard. It is itself the data object, the drop source and
// the asynchronous-operation object of the transfer. The multi source serves
// the data object from its list of data formats.
//
// Make sources with std::make_shared: a drag hands them out as shared
// objects.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QPoint>

#include "platform/gui/image_list.hpp"
#include "platform/ole/ole_interfaces.hpp"
#include "shell/data_format.hpp"
#include "shell/feedback_formats.hpp"

class QWidget;

namespace quarno {

class TCustomDropSource : public TDragDropComponent,
                          public ole::IDataObject,
                          public ole::IDropSource,
                          public ole::IAsyncOperation {
 public:
  TCustomDropSource();
  ~TCustomDropSource() override;

  TDragTypes DragTypes = DragTypeBit(dtCopy);
  bool AllowAsyncTransfer = false;
  // Where the drag starts from (its picture and feedback belong to it).
  QWidget* Origin = nullptr;

  // (drag type, continue drop): fires once the target takes the drop, before
  // it reads the data; clearing the flag cancels the drop.
  std::function<void(TDragType type, bool& continue_drop)> OnDrop;
  // (result, optimized): after the drop; optimized means the target moved
  // the data itself, so the source must not delete it.
  std::function<void(TDragResult result, bool optimized)> OnAfterDrop;
  std::function<void(std::uint32_t effect, bool& use_default_cursors)> OnFeedback;
  std::function<void(const ole::FORMATETC&, ole::STGMEDIUM&, bool& handled)> OnGetData;
  std::function<void(const ole::FORMATETC&, ole::STGMEDIUM&, bool& handled)> OnSetData;
  std::function<void(TDragResult result, bool delete_on_paste)> OnPaste;

  // ---- the drag picture ----
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);
  bool ShowImage() const { return show_image_; }
  void SetShowImage(bool on) { show_image_ = on && images_; }
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int index);
  int ImageHotSpotX = 16;
  int ImageHotSpotY = 16;

  // Runs the drag to its end and gives its result.
  virtual TDragResult RunDrag();
  bool CutToOleClipboard();
  bool CopyToOleClipboard();
  void FlushOleClipboard();
  void ReleaseOleClipboard();

  // ---- the data object ----
  ole::HRESULT GetData(const ole::FORMATETC& format, ole::STGMEDIUM& medium) override;
  ole::HRESULT QueryGetData(const ole::FORMATETC& format) override;
  ole::HRESULT GetCanonicalFormatEtc(const ole::FORMATETC& format, ole::FORMATETC& out) override;
  ole::HRESULT SetData(const ole::FORMATETC& format, ole::STGMEDIUM& medium, bool release) override;
  ole::HRESULT EnumFormatEtc(std::uint32_t direction, std::shared_ptr<ole::IEnumFORMATETC>& out) override;

  // ---- the drop source ----
  ole::HRESULT QueryContinueDrag(bool escape_pressed, std::uint32_t key_state) override;
  ole::HRESULT GiveFeedback(std::uint32_t effect) override;

  // ---- asynchronous transfer ----
  ole::HRESULT SetAsyncMode(bool async) override;
  ole::HRESULT GetAsyncMode(bool& async) override;
  ole::HRESULT StartOperation() override;
  ole::HRESULT InOperation(bool& in_operation) override;
  ole::HRESULT EndOperation(ole::HRESULT result, std::uint32_t effect) override;

  // ---- feedback values (0 / false in the base) ----
  virtual std::uint32_t ReadPerformedEffect() const { return 0; }
  virtual std::uint32_t ReadLogicalPerformedEffect() const { return 0; }
  virtual void WritePerformedEffect(std::uint32_t) {}
  virtual std::uint32_t ReadPreferredEffect() const { return 0; }
  virtual void WritePreferredEffect(std::uint32_t) {}
  virtual bool ReadInShellDragLoop() const { return false; }
  virtual void WriteInShellDragLoop(bool) {}

  void BeforeDataChange(TCustomDataFormat*) override { FlushOleClipboard(); }

 protected:
  virtual ole::HRESULT ServeData(const ole::FORMATETC& format, ole::STGMEDIUM& medium) = 0;
  virtual ole::HRESULT TakeSetData(const ole::FORMATETC& format, ole::STGMEDIUM& medium);
  virtual bool CanServe(const ole::FORMATETC& format) = 0;
  virtual std::shared_ptr<ole::IEnumFORMATETC> MakeFormatEnumerator(std::uint32_t direction) = 0;
  void FirePaste(TDragResult result, bool delete_on_paste) {
    if (OnPaste) OnPaste(result, delete_on_paste);
  }

 private:
  // Fires OnDrop once per drag; false when it refused the drop.
  bool FireDropOnce(TDragType type);
  std::shared_ptr<ole::IDataObject> Self();
  bool PlaceOnClipboard();

  std::uint32_t feedback_effect_ = 0;
  TImageList* images_ = nullptr;
  bool show_image_ = false;
  int image_index_ = 0;
  bool async_ = false;
  bool in_operation_ = false;
  // Within RunDrag: whether OnDrop ran and what it answered.
  bool dragging_ = false;
  bool drop_fired_ = false;
  bool drop_refused_ = false;
  TDragType fired_type_ = dtCopy;
};

class TCustomDropMultiSource : public TCustomDropSource {
 public:
  TCustomDropMultiSource();
  ~TCustomDropMultiSource() override;

  TFeedbackDataFormat& Feedback() { return *feedback_; }

  std::uint32_t ReadPerformedEffect() const override { return feedback_->PerformedDropEffect(); }
  std::uint32_t ReadLogicalPerformedEffect() const override { return feedback_->LogicalPerformedDropEffect(); }
  void WritePerformedEffect(std::uint32_t v) override { feedback_->SetPerformedDropEffect(v); }
  std::uint32_t ReadPreferredEffect() const override { return feedback_->PreferredDropEffect(); }
  void WritePreferredEffect(std::uint32_t v) override { feedback_->SetPreferredDropEffect(v); }
  bool ReadInShellDragLoop() const override { return feedback_->InShellDragLoop(); }
  void WriteInShellDragLoop(bool v) override { feedback_->SetInShellDragLoop(v); }

 protected:
  ole::HRESULT ServeData(const ole::FORMATETC& format, ole::STGMEDIUM& medium) override;
  ole::HRESULT TakeSetData(const ole::FORMATETC& format, ole::STGMEDIUM& medium) override;
  bool CanServe(const ole::FORMATETC& format) override;
  std::shared_ptr<ole::IEnumFORMATETC> MakeFormatEnumerator(std::uint32_t direction) override;

 private:
  std::unique_ptr<TFeedbackDataFormat> feedback_;
  std::unique_ptr<TRawDataFormat> raw_;
};

}  // namespace quarno
