/*
 * Runs the sending side of a transfer: a drag, or data left on the clipboard. RunDrag blocks in
 * DoDragDrop, which calls back into GiveFeedback, QueryContinueDrag and GetData; the last two meet
 * in FireDropOnce, so OnDrop runs once whichever comes first. The receiver reports through
 * SetData, and its performed effect, kept in the feedback format, helps decide the result given to
 * OnAfterDrop. During an asynchronous operation that call is left to EndOperation. The multi
 * source answers requests by searching its data formats in list order.
 */
#include "shell/drop_source.hpp"

#include <algorithm>

#include <QApplication>

#include "platform/ole/clipboard.hpp"
#include "platform/ole/clipboard_formats.hpp"
#include "platform/ole/drag_drop.hpp"
#include "platform/ole/format_enumerator.hpp"

namespace quarno {
namespace {

constexpr ole::HRESULT DATA_S_SAMEFORMATETC = 0x00040130;
constexpr std::uint32_t kNotReported = 0xFFFFFFFFu;  // performed effect not yet told

}  // namespace

TCustomDropSource::TCustomDropSource() : TDragDropComponent(Kind::kSource) {}

TCustomDropSource::~TCustomDropSource() { ReleaseOleClipboard(); }

// Both branches point at this same object, so the clipboard tests also work in the destructor,
// where the weak pointer has already expired.
std::shared_ptr<ole::IDataObject> TCustomDropSource::Self() {
  std::shared_ptr<ole::IUnknown> owner = weak_from_this().lock();
  if (owner) return std::dynamic_pointer_cast<ole::IDataObject>(owner);
  // Not shared (or being destroyed): a reference that never frees it, as the
  // owner frees the component.
  return std::shared_ptr<ole::IDataObject>(std::shared_ptr<void>(), static_cast<ole::IDataObject*>(this));
}

void TCustomDropSource::SetImages(TImageList* images) {
  images_ = images;
  // An index the new list lacks falls back to 0, such as index 3 with 3 images. The picture can
  // only be switched off here, not on.
  if (!images || images->Count() <= image_index_) image_index_ = 0;
  show_image_ = show_image_ && images && images->Count() > 0;
}

// With 3 images, index 5 is ignored and the old choice stays, while -1 resets to 0 and hides the
// picture, as does setting an index with no list or an empty one.
void TCustomDropSource::SetImageIndex(int index) {
  if (images_ && index >= images_->Count() && images_->Count() > 0) return;
  if (index < 0 || !images_ || images_->Count() == 0) {
    image_index_ = 0;
    show_image_ = false;
    return;
  }
  image_index_ = index;
}

bool TCustomDropSource::FireDropOnce(TDragType type) {
  if (drop_fired_) return !drop_refused_;
  // Set before the handler runs, so that a data request made from within OnDrop does not fire it
  // again.
  drop_fired_ = true;
  fired_type_ = type;
  bool go_on = true;
  try {
    if (OnDrop) OnDrop(type, go_on);
  } catch (const std::exception&) {
    go_on = false;  // nothing is handed out for a drop that failed
  }
  drop_refused_ = !go_on;
  return go_on;
}

TDragResult TCustomDropSource::RunDrag() {
  std::uint32_t allowed = DragTypesToEffect(DragTypes);
  // The marker tells a target that reported nothing from one that reported no effect; it is turned
  // into 0 before OnAfterDrop runs.
  WritePerformedEffect(kNotReported);
  ole::DragPicture picture;
  if (show_image_ && images_ && image_index_ < images_->Count()) {
    picture.picture = QPixmap::fromImage(images_->Image(image_index_));
    picture.hot_spot = QPoint(ImageHotSpotX, ImageHotSpotY);
  }
  if (AllowAsyncTransfer) SetAsyncMode(true);
  feedback_effect_ = 0;
  dragging_ = true;
  drop_fired_ = drop_refused_ = false;
  WriteInShellDragLoop(true);
  std::uint32_t effect = ole::DROPEFFECT_NONE;
  auto source = std::shared_ptr<ole::IDropSource>(Self(), static_cast<ole::IDropSource*>(this));
  // A drag needs a widget to start from: the active window when none is set.
  QWidget* origin = Origin ? Origin : QApplication::activeWindow();
  ole::HRESULT hr = ole::DoDragDrop(Self(), source, allowed, effect, origin, picture);
  dragging_ = false;
  WriteInShellDragLoop(false);
  TDragResult result;
  if (hr == ole::E_OUTOFMEMORY) {
    result = drOutOfMemory;
  } else if (hr == ole::DRAGDROP_S_CANCEL) {
    result = drCancelled;
  } else if (hr == ole::DRAGDROP_S_DROP) {
    // A target may do the move itself and return another effect than move; its report still makes
    // the result drMoved.
    bool moved = ReadLogicalPerformedEffect() == ole::DROPEFFECT_MOVE ||
                 (effect != ole::DROPEFFECT_MOVE && ReadPerformedEffect() == ole::DROPEFFECT_MOVE);
    result = moved ? drMoved : EffectToDragResult(effect & allowed);
  } else {
    result = drUnknown;
  }
  if (ReadPerformedEffect() == kNotReported) WritePerformedEffect(0);
  if (!in_operation_ && OnAfterDrop) {
    // Returned and performed effect both move: the source has to delete, and optimized is false.
    // Returned none but performed move: the target has done it all, and optimized is true.
    bool optimized = result == drMoved &&
                     !(effect == ole::DROPEFFECT_MOVE && ReadPerformedEffect() == ole::DROPEFFECT_MOVE);
    OnAfterDrop(result, optimized);
  }
  return result;
}

bool TCustomDropSource::PlaceOnClipboard() { return ole::OleSetClipboard(Self()) == ole::S_OK; }

bool TCustomDropSource::CutToOleClipboard() {
  // Written before the object is placed, since a pasting program reads it to tell a cut from a
  // copy.
  WritePreferredEffect(ole::DROPEFFECT_MOVE);
  return PlaceOnClipboard();
}

bool TCustomDropSource::CopyToOleClipboard() {
  WritePreferredEffect(ole::DROPEFFECT_COPY);
  return PlaceOnClipboard();
}

void TCustomDropSource::FlushOleClipboard() {
  // The test keeps another program's clipboard content untouched. Flushing leaves the data there
  // without needing this object any more.
  if (ole::OleIsCurrentClipboard(Self())) ole::OleFlushClipboard();
}

void TCustomDropSource::ReleaseOleClipboard() {
  if (ole::OleIsCurrentClipboard(Self())) ole::OleSetClipboard(nullptr);
}

// ---- the data object ---------------------------------------------------------------

ole::HRESULT TCustomDropSource::GetData(const ole::FORMATETC& format, ole::STGMEDIUM& medium) {
  // A request handled here skips both the format test and OnDrop below.
  if (OnGetData) {
    bool handled = false;
    OnGetData(format, medium, handled);
    if (handled) return ole::S_OK;
  }
  if (!CanServe(format)) return ole::DV_E_FORMATETC;
  // Here a receiver reads the data while the drop completes: the owner
  // prepares it now (extracts files, say), once per drag, before it goes out.
  if (dragging_ && format.cfFormat != ole::RegisterClipboardFormat("Preferred DropEffect") &&
      format.cfFormat != ole::RegisterClipboardFormat("InShellDragLoop")) {
    // The type comes from the last feedback, limited to the allowed types, or else from those
    // alone: move and link allowed with no feedback yet gives dtMove. The two formats left out
    // above can be asked for while the pointer merely hovers, which must not set off the
    // extraction.
    TDragType type;
    if (!EffectToDragType(feedback_effect_ & DragTypesToEffect(DragTypes), type) &&
        !EffectToDragType(DragTypesToEffect(DragTypes), type)) {
      return ole::DV_E_FORMATETC;
    }
    if (!FireDropOnce(type)) return ole::E_FAIL;
  }
  try {
    return ServeData(format, medium);
  } catch (const std::exception&) {
    return ole::E_FAIL;
  }
}

ole::HRESULT TCustomDropSource::QueryGetData(const ole::FORMATETC& format) {
  return CanServe(format) ? ole::S_OK : ole::DV_E_FORMATETC;
}

ole::HRESULT TCustomDropSource::GetCanonicalFormatEtc(const ole::FORMATETC&, ole::FORMATETC& out) {
  out.ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

ole::HRESULT TCustomDropSource::SetData(const ole::FORMATETC& format, ole::STGMEDIUM& medium, bool release) {
  ole::HRESULT hr = TakeSetData(format, medium);
  // A medium the caller gave away is freed on failure too, so TakeSetData may keep only a copy of
  // it.
  if (release) ole::ReleaseStgMedium(medium);
  return hr;
}

ole::HRESULT TCustomDropSource::TakeSetData(const ole::FORMATETC& format, ole::STGMEDIUM& medium) {
  if (!OnSetData) return ole::E_NOTIMPL;
  bool handled = false;
  OnSetData(format, medium, handled);
  return handled ? ole::S_OK : ole::E_NOTIMPL;
}

ole::HRESULT TCustomDropSource::EnumFormatEtc(std::uint32_t direction, std::shared_ptr<ole::IEnumFORMATETC>& out) {
  out = MakeFormatEnumerator(direction);
  return out ? ole::S_OK : ole::E_NOTIMPL;
}

// ---- the drop source ------------------------------------------------------------------

ole::HRESULT TCustomDropSource::QueryContinueDrag(bool escape_pressed, std::uint32_t key_state) {
  if (escape_pressed) return ole::DRAGDROP_S_CANCEL;
  if (key_state & (ole::MK_LBUTTON | ole::MK_RBUTTON)) return ole::S_OK;
  TDragType type;
  // The last effect told to GiveFeedback has to be an allowed type: move feedback on a copy-only
  // source cancels, unless the data was already read.
  bool go = EffectToDragType(feedback_effect_, type) && (DragTypes & DragTypeBit(type));
  if (!go && drop_fired_) {
    // The receiver read the data without telling its effect first.
    go = !drop_refused_;
    type = fired_type_;
  }
  // Cleared before OnDrop is fired from here, so that a target reading the data afterwards sees
  // the loop as over.
  WriteInShellDragLoop(false);
  if (go) go = FireDropOnce(type);
  return go ? ole::DRAGDROP_S_DROP : ole::DRAGDROP_S_CANCEL;
}

ole::HRESULT TCustomDropSource::GiveFeedback(std::uint32_t effect) {
  feedback_effect_ = effect;
  bool use_default = true;
  if (OnFeedback) OnFeedback(effect, use_default);
  return use_default ? ole::DRAGDROP_S_USEDEFAULTCURSORS : ole::S_OK;
}

// ---- asynchronous transfer ---------------------------------------------------------------

ole::HRESULT TCustomDropSource::SetAsyncMode(bool async) {
  if (!AllowAsyncTransfer) return ole::E_NOTIMPL;
  async_ = async;
  return ole::S_OK;
}

ole::HRESULT TCustomDropSource::GetAsyncMode(bool& async) {
  async = async_;
  return ole::S_OK;
}

ole::HRESULT TCustomDropSource::StartOperation() {
  if (!async_) return ole::E_NOTIMPL;
  in_operation_ = true;
  return ole::S_OK;
}

ole::HRESULT TCustomDropSource::InOperation(bool& in_operation) {
  in_operation = in_operation_;
  return ole::S_OK;
}

ole::HRESULT TCustomDropSource::EndOperation(ole::HRESULT result, std::uint32_t effect) {
  if (!in_operation_) return ole::E_FAIL;
  // Cleared before the handler, so that a drag started from OnAfterDrop reports its own end in
  // RunDrag. A second call fails above, which keeps the handler to once per operation.
  in_operation_ = false;
  if (OnAfterDrop) {
    TDragResult drag = ole::Succeeded(result) ? EffectToDragResult(DragTypesToEffect(DragTypes) & effect) : drUnknown;
    bool optimized = !(drag == drMoved && ReadPerformedEffect() == ole::DROPEFFECT_MOVE);
    OnAfterDrop(drag, optimized);
  }
  return ole::S_OK;
}

// ---- the multi source -----------------------------------------------------------------------

TCustomDropMultiSource::TCustomDropMultiSource()
    : feedback_(std::make_unique<TFeedbackDataFormat>(this)), raw_(std::make_unique<TRawDataFormat>(this)) {}

// Needed here already: when the base destructor runs, the feedback and raw formats are destroyed.
TCustomDropMultiSource::~TCustomDropMultiSource() { ReleaseOleClipboard(); }

ole::HRESULT TCustomDropMultiSource::ServeData(const ole::FORMATETC& format, ole::STGMEDIUM& medium) {
  medium = ole::STGMEDIUM();
  for (TCustomDataFormat* data : DataFormats()) {
    if (!data->HasData()) continue;
    for (const auto& clip : data->CompatibleFormats()) {
      if (!clip->Matches(format)) continue;
      // The clipboard format is only a carrier: filled from the data format, written out, and
      // cleared whether or not that worked. After a failure the search goes on to the next match.
      bool ok = data->AssignTo(*clip) && clip->HasData() && clip->WriteMedium(format, medium);
      clip->Clear();
      if (ok) return ole::S_OK;
    }
  }
  return ole::DV_E_FORMATETC;
}

ole::HRESULT TCustomDropMultiSource::TakeSetData(const ole::FORMATETC& format, ole::STGMEDIUM& medium) {
  for (TCustomDataFormat* data : DataFormats()) {
    for (const auto& clip : data->CompatibleFormats()) {
      if (!clip->Matches(format)) continue;
      ole::STGMEDIUM copy;
      if (ole::CopyStgMedium(medium, copy) != ole::S_OK) return ole::E_NOTIMPL;
      // A failed read or conversion is not final; another format that matches may still take the
      // medium.
      if (!clip->ReadMedium(copy) || !data->Assign(*clip)) continue;
      if (clip->ClassName() == "TPasteSuccededClipboardFormat") {
        std::uint32_t value = static_cast<TCustomDWORDClipboardFormat&>(*clip).Value;
        // The performed effect must have arrived before this one. Move in both makes
        // delete_on_paste true; a performed copy makes it false, and the source keeps its data.
        FirePaste(EffectToDragResult(value),
                  value == ole::DROPEFFECT_MOVE && ReadPerformedEffect() == ole::DROPEFFECT_MOVE);
      }
      clip->Clear();
      return ole::S_OK;
    }
  }
  // A format no data format knows is kept as it came, to be read back.
  auto raw = std::make_unique<TRawClipboardFormat>(format);
  ole::STGMEDIUM copy;
  if (ole::CopyStgMedium(medium, copy) != ole::S_OK || !raw->ReadMedium(copy)) return ole::E_NOTIMPL;
  // Taken before the pointer is moved into raw_, as the content is assigned from it afterwards.
  TRawClipboardFormat& kept = *raw;
  raw_->AddFormat(std::move(raw));
  return raw_->Assign(kept) ? ole::S_OK : ole::E_NOTIMPL;
}

bool TCustomDropMultiSource::CanServe(const ole::FORMATETC& format) {
  for (TCustomDataFormat* data : DataFormats()) {
    if (data->Matches(format)) return true;
  }
  return false;
}

std::shared_ptr<ole::IEnumFORMATETC> TCustomDropMultiSource::MakeFormatEnumerator(std::uint32_t direction) {
  unsigned wanted = direction == ole::DATADIR_GET ? kDirGet : direction == ole::DATADIR_SET ? kDirSet : 0;
  if (!wanted) return nullptr;
  std::vector<ole::FORMATETC> formats;
  std::vector<std::string> classes;
  for (TCustomDataFormat* data : DataFormats()) {
    for (const auto& clip : data->CompatibleFormats()) {
      if (!(clip->DataDirections & wanted)) continue;
      // A class that several data formats carry is listed once, at its first place in the order.
      if (std::find(classes.begin(), classes.end(), clip->ClassName()) != classes.end()) continue;
      classes.push_back(clip->ClassName());
      formats.push_back(clip->FormatEtc());
    }
  }
  return std::make_shared<ole::FormatEnumerator>(std::move(formats));
}

}  // namespace quarno
