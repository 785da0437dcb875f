// Column memory of the explorer list view: for each folder shown, the widths
// and order of its report columns and its sort column and direction, the 100
// most recently used folders kept for the run. Also the list's name filter.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "platform/shellns/item_id_list.hpp"
#include "shell/shell_custom_list_view.hpp"

namespace quarno {

class TShellColumnSizeManager;

inline constexpr int kRememberedColumns = 11;

struct TShellColumnSizes {
  TShellColumnSizeManager* Owner = nullptr;
  PidlPtr PIDL;
  std::array<std::int32_t, kRememberedColumns> Widths{};  // 0 = not recorded
  std::array<std::int32_t, kRememberedColumns> Order{};   // all 0 = not recorded
  std::int32_t SortColumn = 0;
  TShellSortDirection SortDirection = sdAsc;
};

class TShellColumnSizeManager {
 public:
  int MaxEntries = 100;
  const std::string RegistryKey = "Software\\ShellExplorer";

  // Records the list's current columns for the folder and makes it the most
  // recent. Columns past the slots there are stay unrecorded.
  void StoreColumns(PCItemIDList pidl, const TShellCustomListView& columns);
  // Gives a recorded layout back to a list: widths that were recorded, the
  // order only when it is an arrangement of exactly the list's columns, and
  // the sort column and direction.
  void RestoreColumns(const TShellColumnSizes& entry, TShellCustomListView& columns) const;

  TShellColumnSizes* Find(PCItemIDList pidl);
  int IndexOf(PCItemIDList pidl) const;
  int Count() const { return static_cast<int>(entries_.size()); }
  TShellColumnSizes& Items(int index);
  void Delete(int index);
  void Clear() { entries_.clear(); }
  static bool HasOrder(const TShellColumnSizes& entry);
  // The list's name filter: "*.*" is "*" (names without an extension pass
  // too); otherwise the class library's mask, ignoring case.
  static bool FileMatches(const std::string& mask, const std::string& file_name);

 private:
  std::list<std::unique_ptr<TShellColumnSizes>> entries_;  // most recent first
};

TShellColumnSizeManager& ShellColumnSizeManager();

}  // namespace quarno
