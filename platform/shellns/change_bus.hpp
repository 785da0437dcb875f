// The change bus: how parts of the program tell each other that something in
// the namespace changed. Our own file operations report here, and so does the
// mount-table monitor; every subscriber hears every report on the thread
// that made it (the main thread: reports from other threads are handed over
// with queued calls first).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/shellns/item_id_list.hpp"

namespace quarno {

// Event bits of a report.
inline constexpr std::uint32_t SHCNE_RENAMEITEM = 0x1;
inline constexpr std::uint32_t SHCNE_CREATE = 0x2;
inline constexpr std::uint32_t SHCNE_DELETE = 0x4;
inline constexpr std::uint32_t SHCNE_MKDIR = 0x8;
inline constexpr std::uint32_t SHCNE_RMDIR = 0x10;
inline constexpr std::uint32_t SHCNE_MEDIAINSERTED = 0x20;
inline constexpr std::uint32_t SHCNE_MEDIAREMOVED = 0x40;
inline constexpr std::uint32_t SHCNE_DRIVEREMOVED = 0x80;
inline constexpr std::uint32_t SHCNE_DRIVEADD = 0x100;
inline constexpr std::uint32_t SHCNE_ATTRIBUTES = 0x800;
inline constexpr std::uint32_t SHCNE_UPDATEDIR = 0x1000;
inline constexpr std::uint32_t SHCNE_UPDATEITEM = 0x2000;
inline constexpr std::uint32_t SHCNE_UPDATEIMAGE = 0x8000;
inline constexpr std::uint32_t SHCNE_RENAMEFOLDER = 0x20000;

using ChangeListener =
    std::function<void(std::uint32_t event, PCItemIDList pidl1, PCItemIDList pidl2)>;

// Adds a listener; the number given back removes it again.
int SubscribeChanges(ChangeListener listener);
void UnsubscribeChanges(int subscription);

// Reports a change by absolute lists (either may be null).
void ShellChangeNotify(std::uint32_t event, PCItemIDList pidl1, PCItemIDList pidl2 = nullptr);
// Reports a change by paths ("" for none).
void ShellChangeNotifyPath(std::uint32_t event, const std::string& path1,
                           const std::string& path2 = {});

}  // namespace quarno
