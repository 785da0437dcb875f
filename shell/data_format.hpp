// Data formats: what the drop components show the program (a list of file
// names, the drop-effect feedback values...). Each owns the clipboard formats
// that can carry its content, in the order the one process-wide map gives,
// and converts between them. Also the small conversions between drop
// effects, drag types and drag results.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/clipboard_format.hpp"

namespace quarno {

class TCustomDataFormat;

enum TDragType { dtCopy, dtMove, dtLink };
using TDragTypes = unsigned;  // one bit per TDragType
constexpr TDragTypes DragTypeBit(TDragType type) { return 1u << type; }

enum TDragResult { drCopied, drMoved, drLinked, drCancelled, drOutOfMemory, drUnknown };

// Copy, else move, else link; false for an effect holding none of them.
bool EffectToDragType(std::uint32_t effect, TDragType& type);
std::uint32_t DragTypesToEffect(TDragTypes types);
TDragResult EffectToDragResult(std::uint32_t effect);

// The base of the drop source and drop target: the list of its data formats
// (not owned: each data format enters and leaves the list itself).
class TDragDropComponent {
 public:
  enum class Kind { kSource, kTarget };
  explicit TDragDropComponent(Kind kind) : kind_(kind) {}
  virtual ~TDragDropComponent() = default;
  Kind ComponentKind() const { return kind_; }
  const std::vector<TCustomDataFormat*>& DataFormats() const { return data_formats_; }
  // Index of the format, appending it when new.
  int AddDataFormat(TCustomDataFormat* format);
  void RemoveDataFormat(TCustomDataFormat* format);
  // Called before a data format of this component changes.
  virtual void BeforeDataChange(TCustomDataFormat*) {}

 private:
  Kind kind_;
  std::vector<TCustomDataFormat*> data_formats_;
};

class TCustomDataFormat {
 public:
  virtual ~TCustomDataFormat();
  TCustomDataFormat(const TCustomDataFormat&) = delete;
  TCustomDataFormat& operator=(const TCustomDataFormat&) = delete;

  const std::string& ClassName() const { return class_name_; }
  TDragDropComponent* Owner() const { return owner_; }
  const std::vector<std::unique_ptr<TClipboardFormat>>& CompatibleFormats() const { return formats_; }
  void AddFormat(std::unique_ptr<TClipboardFormat> format);

  std::function<void(TCustomDataFormat*)> OnBeforeChange;
  // Every change of the content calls this first.
  void NotifyChanging();
  virtual void Clear() = 0;
  bool Assign(TClipboardFormat& from) { return from.AssignTo(*this); }
  bool AssignTo(TClipboardFormat& to) { return to.Assign(*this); }
  // Reads the compatible formats in order while the content is incomplete.
  virtual bool ReadFrom(ole::IDataObject& data);
  virtual bool HasData() const = 0;
  virtual bool IsIncomplete() const { return !HasData(); }
  bool IsOffered(ole::IDataObject& data);
  bool Matches(const ole::FORMATETC& request);

 protected:
  // Fills the compatible formats from the map for `class_name` and enters
  // the owner's list. Derived classes call Init from their constructor.
  TCustomDataFormat(TDragDropComponent* owner, std::string class_name);

 private:
  TDragDropComponent* owner_;
  std::string class_name_;
  std::vector<std::unique_ptr<TClipboardFormat>> formats_;
};

// Holds the media of formats a target set that no other data format takes.
class TRawDataFormat : public TCustomDataFormat {
 public:
  explicit TRawDataFormat(TDragDropComponent* owner) : TCustomDataFormat(owner, "TRawDataFormat") {}
  void Clear() override;
  bool HasData() const override;
  bool IsIncomplete() const override;
};

// ---- the process-wide map of which clipboard formats carry which data --------

inline constexpr unsigned kUsageSource = 1;
inline constexpr unsigned kUsageTarget = 2;

struct TDataFormatMapEntry {
  std::string data_class;
  std::string clipboard_class;
  std::function<std::unique_ptr<TClipboardFormat>()> make;
  std::int32_t priority = 0;
  unsigned usage = 0;
  unsigned directions = kDirGet;
};

class TDataFormatMap {
 public:
  // The map, with the program's formats registered on first use.
  static TDataFormatMap& Instance();
  // Adds an entry, or merges with the entry of the same pair (usage and
  // directions joined, the later priority), and keeps the entries of one data
  // format together in ascending priority, newest first among equals.
  void Add(const std::string& data_class, const std::string& clipboard_class,
           std::function<std::unique_ptr<TClipboardFormat>()> make, std::int32_t priority,
           unsigned directions, unsigned usage);
  void DeleteByDataFormat(const std::string& data_class);
  void DeleteByClipboardFormat(const std::string& clipboard_class);
  const std::vector<TDataFormatMapEntry>& Entries() const { return entries_; }

 private:
  std::vector<TDataFormatMapEntry> entries_;
};

}  // namespace quarno
