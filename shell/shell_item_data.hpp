// The item store of the explorer list view: one entry per listed item, filled
// lazily. An entry is born knowing only its identifiers, its kind and its size
// key; its name, icon and detail texts are fetched when its row is first
// shown, and `Pending` remembers what is still to fetch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/shellns/item_id_list.hpp"
#include "shell/shell_utils.hpp"

namespace quarno {

class TShellExplorerListView;

// What an entry still has to fetch.
inline constexpr std::uint8_t kPendingName = 1;
inline constexpr std::uint8_t kPendingIcon = 2;
inline constexpr std::uint8_t kPendingDetails = 4;
inline constexpr std::uint8_t kPendingThumbnail = 8;
inline constexpr std::uint8_t kPendingAll = 15;

struct TShellItemData {
  TShellExplorerListView* Owner = nullptr;
  bool IsNew = false;
  std::string DisplayName;
  std::int32_t IconIndex = -1;
  std::int32_t OverlayIndex = -1;  // -1 none, 0 shared, 1 link
  std::int32_t ItemKind = 1;       // 0 folder, 1 anything else
  bool Compressed = false;
  std::vector<std::string> SubItems;  // size, type, modified, attributes
  std::int64_t ModifiedTime = 0;      // what the "modified" text was made from
  bool DropHighlighted = false;
  std::uint8_t Pending = kPendingAll;
  bool Ghosted = false;
  std::int64_t Size = 0;  // the size column's sort key (64 bits: no wrap)
  std::int32_t ThumbIndex = 0;
  bool SavedSelected = false, SavedFocus = false;
  ShellFolderPtr Folder;  // bound when the item is a folder and first needed
  PidlPtr RelativePIDL;
  PidlPtr AbsolutePIDL;

  // The item's file-system path; "" for virtual items.
  std::string GetPath() const { return PIDLToString(AbsolutePIDL.get()); }
};

class TShellItemDataList {
 public:
  explicit TShellItemDataList(TShellExplorerListView* view) : View(view) {}

  int Count() const { return static_cast<int>(Items.size()); }
  TShellItemData* GetItem(int index) const;
  int IndexOf(const TShellItemData* entry) const;
  TShellItemData* Add();
  void Delete(int index);
  void Clear();

  void FetchName(TShellItemData& entry);
  void EnsureFetched(TShellItemData& entry);
  void FetchIconAndAttributes(TShellItemData& entry);
  void SetDropTarget(TShellItemData* entry);
  // Orders the store: folders first, then by the sort column, turned round
  // for descending order; names break ties.
  void Sort();

  std::vector<std::unique_ptr<TShellItemData>> Items;
  TShellExplorerListView* View;
  std::int32_t SortColumn = 0;
  std::uint8_t SortDirection = 0;  // 1 means descending
  bool SortByExtension = false;
  TShellItemData* DropTarget = nullptr;
  std::int32_t GenericFileIcon = -1;
  std::int32_t GenericProgramIcon = -1;

 protected:
  // Three-way comparisons of two entries (-1, 0, 1).
  virtual int CompareModified(const TShellItemData& a, const TShellItemData& b) const;
  virtual int CompareNames(const TShellItemData& a, const TShellItemData& b) const;
  virtual int CompareSizes(const TShellItemData& a, const TShellItemData& b) const;
  virtual int CompareColumnText(const TShellItemData& a, const TShellItemData& b, int column) const;
  virtual int CompareExtensions(const TShellItemData& a, const TShellItemData& b) const;
  virtual int CompareKinds(const TShellItemData& a, const TShellItemData& b) const;

 public:
  virtual ~TShellItemDataList() = default;
};

// Kilobytes as the size column shows them: rounded half to even, at least 1.
std::int64_t AbbreviatedKilobytes(std::int64_t bytes);

}  // namespace quarno
