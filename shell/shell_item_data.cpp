/*
 * Keeps the list view's entries and fills them in on demand: each fetch step checks its own bit in
 * Pending, asks the view or its current folder, and clears the bit once done. Sorting compares
 * identifiers, stored keys or fetched texts, depending on the column. Entries live behind
 * unique_ptr, so their addresses survive growth and sorting, which the drop target pointer relies
 * on.
 */
#include "shell/shell_item_data.hpp"

#include <algorithm>

#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"
#include "platform/shellns/file_info.hpp"
#include "shell/shell_explorer_list_view.hpp"

namespace quarno {
namespace {

template <typename T>
int ThreeWay(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

std::int64_t AbbreviatedKilobytes(std::int64_t bytes) {
  // Exact halves go to the even neighbour: 1536 bytes is 1 with 512 left over, and 1 is odd, so it
  // gives 2; 2560 bytes stays at 2. Zero bytes give 1.
  std::int64_t kb = bytes / 1024, rest = bytes % 1024;
  if (rest > 512 || (rest == 512 && (kb & 1))) ++kb;
  return std::max<std::int64_t>(kb, 1);
}

TShellItemData* TShellItemDataList::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return Items[static_cast<size_t>(index)].get();
}

int TShellItemDataList::IndexOf(const TShellItemData* entry) const {
  for (int i = 0; i < Count(); ++i) {
    if (Items[static_cast<size_t>(i)].get() == entry) return i;
  }
  return -1;
}

TShellItemData* TShellItemDataList::Add() {
  Items.push_back(std::make_unique<TShellItemData>());
  Items.back()->Owner = View;
  return Items.back().get();
}

void TShellItemDataList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // The erase below destroys the entry, so a pointer to it has to be dropped first.
  if (DropTarget == Items[static_cast<size_t>(index)].get()) DropTarget = nullptr;
  Items.erase(Items.begin() + index);
}

void TShellItemDataList::Clear() {
  DropTarget = nullptr;
  Items.clear();
}

void TShellItemDataList::SetDropTarget(TShellItemData* entry) {
  // Clearing before setting keeps the highlight when the same entry is passed again; null just
  // removes it.
  if (DropTarget) DropTarget->DropHighlighted = false;
  DropTarget = entry;
  if (entry) entry->DropHighlighted = true;
}

void TShellItemDataList::FetchName(TShellItemData& entry) {
  if (!(entry.Pending & kPendingName)) return;
  const ShellFolderPtr& folder = View->CurrentFolder();
  entry.DisplayName = folder ? folder->GetDisplayNameOf(entry.RelativePIDL.get(), SHGDN_NORMAL)
                             : std::string();
  // The namespace has no compressed items.
  entry.Compressed = false;
  // Without a current folder the name is empty and still counts as fetched.
  entry.Pending &= ~kPendingName;
}

void TShellItemDataList::EnsureFetched(TShellItemData& entry) {
  if (entry.Pending == 0) return;
  FetchName(entry);
  if (entry.Pending & kPendingDetails) {
    // Cleared before the call, so if FetchDetails comes back here for the same entry, the details
    // are not started again.
    entry.Pending &= ~kPendingDetails;
    View->FetchDetails(entry);
  }
  FetchIconAndAttributes(entry);
}

void TShellItemDataList::FetchIconAndAttributes(TShellItemData& entry) {
  if (!(entry.Pending & kPendingIcon)) return;
  if (!View->ShowImages()) return;  // fetched once images are shown
  const ShellFolderPtr& folder = View->CurrentFolder();
  // Folders skip this branch and get their real icon even during a drag.
  if (View->Scrolling && entry.ItemKind != 0) {
    // While the thumb is dragged a file gets a stand-in icon and keeps its
    // icon pending.
    if (GenericFileIcon < 0) GenericFileIcon = GetIconIndexByAttributes("ABC.TTT", 128);
    if (GenericProgramIcon < 0) GenericProgramIcon = GetIconIndexByAttributes("ABC.EXE", 128);
    entry.IconIndex = UpperCase(ExtractFileExt(entry.GetPath())) == ".EXE" ? GenericProgramIcon
                                                                         : GenericFileIcon;
    return;
  }
  entry.IconIndex = GetShellIconIndex(folder, entry.RelativePIDL.get(), false);
  if (entry.IconIndex < 0) entry.IconIndex = GetPIDLIconIndex(entry.AbsolutePIDL.get(), false);
  std::uint32_t mask = SFGAO_LINK | SFGAO_SHARE | SFGAO_GHOSTED;
  if (folder && folder->GetAttributesOf({entry.RelativePIDL.get()}, mask)) {
    if (mask & SFGAO_LINK) entry.OverlayIndex = 1;
    // Tested after the link bit, so an item that is both shows the shared overlay.
    if (mask & SFGAO_SHARE) entry.OverlayIndex = 0;
    if (mask & SFGAO_GHOSTED) entry.Ghosted = true;
  }
  // Cleared even when both icon lookups failed, so a missing icon is not asked for again.
  entry.Pending &= ~kPendingIcon;
}

int TShellItemDataList::CompareKinds(const TShellItemData& a, const TShellItemData& b) const {
  return ThreeWay(a.ItemKind, b.ItemKind);
}

int TShellItemDataList::CompareNames(const TShellItemData& a, const TShellItemData& b) const {
  return CompareItemNames(a.RelativePIDL.get(), b.RelativePIDL.get());
}

int TShellItemDataList::CompareSizes(const TShellItemData& a, const TShellItemData& b) const {
  return ThreeWay(a.Size, b.Size);
}

// Ascending order lists the newest first.
int TShellItemDataList::CompareModified(const TShellItemData& a, const TShellItemData& b) const {
  // The arguments are swapped: with a at 200 and b at 100, ThreeWay(100, 200) gives -1 and a comes
  // first.
  return ThreeWay(b.ModifiedTime, a.ModifiedTime);
}

int TShellItemDataList::CompareExtensions(const TShellItemData& a, const TShellItemData& b) const {
  return CompareText(ExtractFileExt(EntryName(a.RelativePIDL.get())),
                     ExtractFileExt(EntryName(b.RelativePIDL.get())));
}

int TShellItemDataList::CompareColumnText(const TShellItemData& a, const TShellItemData& b,
                                          int column) const {
  // Column 0 is the name, so column 1 reads SubItems[0]. A text that is not there counts as empty.
  size_t i = static_cast<size_t>(column - 1);
  std::string ta = i < a.SubItems.size() ? a.SubItems[i] : std::string();
  std::string tb = i < b.SubItems.size() ? b.SubItems[i] : std::string();
  int order = CompareText(ta, tb);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void TShellItemDataList::Sort() {
  bool file_system = View->IsFileSystem() && !View->ShellColumns();
  // Columns other than name and size sort by what the rows show: fetch it.
  if (SortColumn >= 2) {
    // Done before sorting starts, so the comparison itself only reads and its answers cannot
    // change midway.
    for (auto& entry : Items) EnsureFetched(*entry);
  }
  auto less = [&](const std::unique_ptr<TShellItemData>& pa,
                  const std::unique_ptr<TShellItemData>& pb) {
    const TShellItemData& a = *pa;
    const TShellItemData& b = *pb;
    // Folders first, then the column, then the names; descending turns the
    // whole order round, folders included.
    int order = CompareKinds(a, b);
    if (order == 0) {
      if (SortColumn == 0) order = CompareNames(a, b);
      else if (file_system && SortColumn == 1) order = CompareSizes(a, b);
      else if (file_system && SortColumn == 2 && SortByExtension) order = CompareExtensions(a, b);
      else if (file_system && SortColumn == 3) order = CompareModified(a, b);
      else order = CompareColumnText(a, b, SortColumn);
    }
    if (order == 0) order = CompareNames(a, b);
    // Equal entries give false both ways, as std::stable_sort requires. For a folder against a
    // file, order is -1: ascending puts the folder first, descending the file.
    return SortDirection == 1 ? order > 0 : order < 0;
  };
  std::stable_sort(Items.begin(), Items.end(), less);
}

}  // namespace quarno
