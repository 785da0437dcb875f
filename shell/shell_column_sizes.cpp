/*
 * Remembers column layouts per folder by copying header state into records and back. The records
 * sit in one list ordered by last storing: StoreColumns puts the folder's record at the front and
 * trims the back, while Find, IndexOf and RestoreColumns leave the order alone. Folders are
 * matched by comparing identifier lists, so a lookup walks the list from the front. The
 * function-local manager at the end is the instance the views share.
 */
#include "shell/shell_column_sizes.hpp"

#include <QHeaderView>

#include "platform/base/file_masks.hpp"
#include "platform/shellns/shell_namespace.hpp"

namespace quarno {

void TShellColumnSizeManager::StoreColumns(PCItemIDList pidl, const TShellCustomListView& columns) {
  std::unique_ptr<TShellColumnSizes> entry;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (ILIsEqual((*it)->PIDL.get(), pidl)) {
      // Moving the pointer out before the erase keeps the record object itself, so a pointer got
      // earlier from Find stays good when the folder is stored again.
      entry = std::move(*it);
      entries_.erase(it);
      break;
    }
  }
  if (!entry) {
    entry = std::make_unique<TShellColumnSizes>();
    entry->Owner = this;
    entry->PIDL.reset(ILClone(pidl));
  }
  const QHeaderView* header = columns.header();
  int count = std::min(header->count(), kRememberedColumns);
  entry->Widths.fill(0);
  entry->Order.fill(0);
  for (int i = 0; i < count; ++i) {
    // A hidden section reports size 0, which reads back as not recorded, so restoring leaves its
    // width alone.
    entry->Widths[i] = header->sectionSize(i);
    entry->Order[i] = header->logicalIndex(i);
  }
  entry->SortColumn = columns.SortColumn();
  entry->SortDirection = columns.SortDirection();
  entries_.push_front(std::move(entry));
  while (static_cast<int>(entries_.size()) > MaxEntries) entries_.pop_back();
}

void TShellColumnSizeManager::RestoreColumns(const TShellColumnSizes& entry,
                                             TShellCustomListView& columns) const {
  QHeaderView* header = columns.header();
  int count = header->count();
  for (int i = 0; i < std::min(count, kRememberedColumns); ++i) {
    if (entry.Widths[i] != 0) header->resizeSection(i, entry.Widths[i]);
  }
  if (HasOrder(entry) && count <= kRememberedColumns) {
    std::array<bool, kRememberedColumns> seen{};
    bool permutation = true;
    for (int i = 0; i < count && permutation; ++i) {
      int column = entry.Order[i];
      permutation = column >= 0 && column < count && !seen[column];
      if (permutation) seen[column] = true;
    }
    // Slots past the columns must be unused, or the record was of another set.
    for (int i = count; i < kRememberedColumns && permutation; ++i) permutation = entry.Order[i] == 0;
    if (permutation) {
      // Places columns from left to right. The wanted column is at or right of the slot being
      // filled, so slots already set are not disturbed: with order 2, 0, 1 over 0, 1, 2 the first
      // move gives 2, 0, 1 and the rest move nothing.
      for (int visual = 0; visual < count; ++visual) {
        header->moveSection(header->visualIndex(entry.Order[visual]), visual);
      }
    }
  }
  // Loading stops SetSortColumn from turning the direction round when the stored column is already
  // the sorted one.
  columns.Loading = true;
  columns.SetSortColumn(entry.SortColumn);
  columns.SetSortDirection(entry.SortDirection);
  columns.Loading = false;
}

TShellColumnSizes* TShellColumnSizeManager::Find(PCItemIDList pidl) {
  for (auto& entry : entries_) {
    if (ILIsEqual(entry->PIDL.get(), pidl)) return entry.get();
  }
  return nullptr;
}

int TShellColumnSizeManager::IndexOf(PCItemIDList pidl) const {
  int index = 0;
  for (const auto& entry : entries_) {
    if (ILIsEqual(entry->PIDL.get(), pidl)) return index;
    ++index;
  }
  return -1;
}

TShellColumnSizes& TShellColumnSizeManager::Items(int index) {
  auto it = entries_.begin();
  std::advance(it, index);
  return **it;
}

void TShellColumnSizeManager::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  auto it = entries_.begin();
  std::advance(it, index);
  entries_.erase(it);
}

bool TShellColumnSizeManager::HasOrder(const TShellColumnSizes& entry) {
  for (std::int32_t column : entry.Order) {
    if (column != 0) return true;
  }
  return false;
}

bool TShellColumnSizeManager::FileMatches(const std::string& mask, const std::string& file_name) {
  if (mask == "*.*") return true;
  return MatchesMask(file_name, mask);
}

TShellColumnSizeManager& ShellColumnSizeManager() {
  static TShellColumnSizeManager manager;
  return manager;
}

}  // namespace quarno
