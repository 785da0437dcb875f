/*
 * Ties data formats to the clipboard formats that read and write their content. A process-wide map
 * lists which clipboard classes serve each data class, kept in priority order; a data format's
 * constructor makes its own set from it and then registers with the owning component. Reading
 * walks that set in order until the data format calls itself complete. Components hold plain
 * pointers to data formats, while each data format owns its clipboard formats.
 */
#include "shell/data_format.hpp"

#include <algorithm>

#include "platform/ole/ole_types.hpp"

namespace quarno {

void RegisterFeedbackFormats(TDataFormatMap& map);
void RegisterFileFormats(TDataFormatMap& map);
void RegisterTextFormats(TDataFormatMap& map);
void RegisterVirtualFileFormats(TDataFormatMap& map);

// The effect may carry several bits; copy wins over move, and move over link, so copy with move
// gives dtCopy. Without any of the three, `type` is left untouched.
bool EffectToDragType(std::uint32_t effect, TDragType& type) {
  if (effect & ole::DROPEFFECT_COPY) type = dtCopy;
  else if (effect & ole::DROPEFFECT_MOVE) type = dtMove;
  else if (effect & ole::DROPEFFECT_LINK) type = dtLink;
  else return false;
  return true;
}

std::uint32_t DragTypesToEffect(TDragTypes types) {
  std::uint32_t effect = 0;
  if (types & DragTypeBit(dtCopy)) effect |= ole::DROPEFFECT_COPY;
  if (types & DragTypeBit(dtMove)) effect |= ole::DROPEFFECT_MOVE;
  if (types & DragTypeBit(dtLink)) effect |= ole::DROPEFFECT_LINK;
  return effect;
}

// Compares the whole value, unlike EffectToDragType: copy and move together, or any additional
// bit, give drUnknown.
TDragResult EffectToDragResult(std::uint32_t effect) {
  switch (effect) {
    case ole::DROPEFFECT_NONE: return drCancelled;
    case ole::DROPEFFECT_COPY: return drCopied;
    case ole::DROPEFFECT_MOVE: return drMoved;
    case ole::DROPEFFECT_LINK: return drLinked;
    default: return drUnknown;
  }
}

// ---- components -----------------------------------------------------------------

int TDragDropComponent::AddDataFormat(TCustomDataFormat* format) {
  // A format is listed once; adding it again returns its present index. Indexes after a removed
  // format shift down by one.
  auto found = std::find(data_formats_.begin(), data_formats_.end(), format);
  if (found != data_formats_.end()) return static_cast<int>(found - data_formats_.begin());
  data_formats_.push_back(format);
  return static_cast<int>(data_formats_.size()) - 1;
}

void TDragDropComponent::RemoveDataFormat(TCustomDataFormat* format) {
  data_formats_.erase(std::remove(data_formats_.begin(), data_formats_.end(), format), data_formats_.end());
}

// ---- data formats -------------------------------------------------------------------

TCustomDataFormat::TCustomDataFormat(TDragDropComponent* owner, std::string class_name)
    : owner_(owner), class_name_(std::move(class_name)) {
  // A data format without an owner is set up as a target. The class name comes in as a string
  // because virtual calls made here would not reach the derived class.
  unsigned usage = owner && owner->ComponentKind() == TDragDropComponent::Kind::kSource ? kUsageSource
                                                                                        : kUsageTarget;
  // Entries are taken in map order, so the formats end up in the priority order that ReadFrom
  // relies on.
  for (const TDataFormatMapEntry& entry : TDataFormatMap::Instance().Entries()) {
    if (entry.data_class != class_name_ || !(entry.usage & usage)) continue;
    std::unique_ptr<TClipboardFormat> format = entry.make();
    format->DataDirections = entry.directions;
    AddFormat(std::move(format));
  }
  if (owner_) owner_->AddDataFormat(this);
}

TCustomDataFormat::~TCustomDataFormat() {
  // Keeps the component from holding a dangling pointer. A non-null owner must therefore still be
  // alive at this point.
  if (owner_) owner_->RemoveDataFormat(this);
}

void TCustomDataFormat::AddFormat(std::unique_ptr<TClipboardFormat> format) {
  format->DataFormat = this;
  formats_.push_back(std::move(format));
}

// To be called before the content changes, so that the handler, and after it the owner, can still
// see the old data.
void TCustomDataFormat::NotifyChanging() {
  if (OnBeforeChange) OnBeforeChange(this);
  if (owner_) owner_->BeforeDataChange(this);
}

bool TCustomDataFormat::ReadFrom(ole::IDataObject& data) {
  bool result = false;
  for (const auto& format : formats_) {
    // Asked again before each format, so reading ends as soon as the content is complete. The
    // result is true when at least one format gave something, even if the whole is still
    // incomplete.
    if (!IsIncomplete()) break;
    format->Clear();
    // Later formats may add to what earlier ones gave.
    if (format->ReadFrom(data) && format->HasData() && Assign(*format)) {
      // The data format has taken the content over, so the clipboard format's own copy can go. Raw
      // formats ignore Clear and keep their medium, which is where their data lives.
      format->Clear();
      result = true;
    }
  }
  return result;
}

bool TCustomDataFormat::IsOffered(ole::IDataObject& data) {
  return std::any_of(formats_.begin(), formats_.end(), [&](const auto& f) { return f->IsOffered(data); });
}

bool TCustomDataFormat::Matches(const ole::FORMATETC& request) {
  return std::any_of(formats_.begin(), formats_.end(), [&](const auto& f) { return f->Matches(request); });
}

void TRawDataFormat::Clear() {
  NotifyChanging();
  for (const auto& format : CompatibleFormats()) {
    // ReleaseMedium is called directly because Clear on a raw clipboard format leaves the medium
    // in place.
    if (auto* raw = dynamic_cast<TRawClipboardFormat*>(format.get())) raw->ReleaseMedium();
  }
}

bool TRawDataFormat::HasData() const {
  return std::any_of(CompatibleFormats().begin(), CompatibleFormats().end(),
                     [](const auto& f) { return f->HasData(); });
}

// Not the opposite of HasData: with one format filled and another empty, both are true, and
// ReadFrom goes on to the empty one.
bool TRawDataFormat::IsIncomplete() const {
  return std::any_of(CompatibleFormats().begin(), CompatibleFormats().end(),
                     [](const auto& f) { return !f->HasData(); });
}

// ---- the map --------------------------------------------------------------------------

TDataFormatMap& TDataFormatMap::Instance() {
  // Built once, on the first call. The register functions must use the map they are given: calling
  // Instance from inside them would re-enter this unfinished initialisation.
  static TDataFormatMap* map = [] {
    auto* m = new TDataFormatMap;  // lives as long as the process
    RegisterFeedbackFormats(*m);
    RegisterFileFormats(*m);
    RegisterTextFormats(*m);
    RegisterVirtualFileFormats(*m);
    return m;
  }();
  return *map;
}

void TDataFormatMap::Add(const std::string& data_class, const std::string& clipboard_class,
                         std::function<std::unique_ptr<TClipboardFormat>()> make, std::int32_t priority,
                         unsigned directions, unsigned usage) {
  TDataFormatMapEntry entry{data_class, clipboard_class, std::move(make), priority, usage, directions};
  auto same = std::find_if(entries_.begin(), entries_.end(), [&](const TDataFormatMapEntry& e) {
    return e.data_class == data_class && e.clipboard_class == clipboard_class;
  });
  // A repeated pair replaces the old entry but keeps its usage and direction bits: kDirGet (1)
  // followed by kDirSet (2) gives 3. The priority and the factory are those of the new call.
  if (same != entries_.end()) {
    entry.usage |= same->usage;
    entry.directions |= same->directions;
    entries_.erase(same);
  }
  entries_.push_back(std::move(entry));
  // Place it: after the last entry of its data format with a smaller
  // priority, else at the head of that format's run.
  int last = static_cast<int>(entries_.size()) - 1;
  int i = last - 1;
  while (i >= 0 && entries_[static_cast<size_t>(i)].data_class != data_class) --i;
  // The first entry of its data class stays at the end and starts a new run.
  if (i < 0) return;
  int place = i + 1;
  // Steps back over equal priorities too, so the newer entry goes first among equals: adding 5 to
  // a run of 1, 5, 9 gives 1, new 5, old 5, 9.
  while (i >= 0 && entries_[static_cast<size_t>(i)].data_class == data_class &&
         entries_[static_cast<size_t>(i)].priority >= priority) {
    place = i;
    --i;
  }
  if (place == last) return;
  TDataFormatMapEntry moving = std::move(entries_.back());
  entries_.pop_back();
  entries_.insert(entries_.begin() + place, std::move(moving));
}

// Affects only data formats made later; existing ones keep the clipboard formats they already own.
void TDataFormatMap::DeleteByDataFormat(const std::string& data_class) {
  std::erase_if(entries_, [&](const TDataFormatMapEntry& e) { return e.data_class == data_class; });
}

void TDataFormatMap::DeleteByClipboardFormat(const std::string& clipboard_class) {
  std::erase_if(entries_, [&](const TDataFormatMapEntry& e) { return e.clipboard_class == clipboard_class; });
}

}  // namespace quarno
