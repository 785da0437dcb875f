/*
 * Tidies typed folder names and words the free-space line. For that line the volume is queried
 * with statvfs, its mount point is found by climbing the parents, and both go through the
 * formatter.
 */
#include "app/dialogs/folder_rules.hpp"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdio>

#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

std::string NormalizeFolder(const std::string& text) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return trimmed;
  return IncludeTrailingPathDelimiter(ExpandFileName(trimmed));
}

std::string FormatDriveBytes(std::uint64_t bytes) {
  char buffer[64];
  if (bytes < 1073741824ull) {
    std::snprintf(buffer, sizeof buffer, "%.2f MB", static_cast<double>(bytes) / 1048576.0);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.2f GB", static_cast<double>(bytes) / 1073741824.0);
  }
  return buffer;
}

// The percentage is cut, not rounded: 2 free of 3 shows 66%. Long double keeps the product with
// 100 from overflowing 64 bits.
std::string FreeSpaceLine(const std::string& drive, std::uint64_t free_bytes,
                          std::uint64_t total_bytes) {
  // An empty or unreadable volume reports a total of 0: show 0% rather than divide.
  const std::uint64_t percent =
      total_bytes == 0 ? 0 : static_cast<std::uint64_t>(
                                 static_cast<long double>(free_bytes) * 100 / total_bytes);
  return "Drive " + drive + " has " + FormatDriveBytes(free_bytes) + " free of " +
         FormatDriveBytes(total_bytes) + " total (" + std::to_string(percent) + "% free)";
}

namespace {

// The mount point that holds the folder: the highest parent on the same device.
std::string VolumeRoot(const std::string& folder) {
  struct stat own {};
  if (::stat(folder.c_str(), &own) != 0) return folder;
  std::string root = ExcludeTrailingPathDelimiter(folder);
  // With a volume mounted on /mnt/usb, /mnt/usb/a climbs to /mnt/usb and stops, as /mnt has
  // another device number.
  while (root != "/") {
    const std::string parent = ExtractFileDir(root);
    struct stat up {};
    if (::stat(parent.c_str(), &up) != 0 || up.st_dev != own.st_dev) break;
    root = parent;
  }
  return root;
}

}  // namespace

std::string FreeSpaceLineOf(const std::string& folder) {
  struct statvfs info {};
  if (folder.empty() || ::statvfs(folder.c_str(), &info) != 0) return {};
  // statvfs counts blocks in f_frsize units; f_bsize is used only when that is 0.
  const std::uint64_t unit = info.f_frsize ? info.f_frsize : info.f_bsize;
  return FreeSpaceLine(VolumeRoot(folder), static_cast<std::uint64_t>(info.f_bavail) * unit,
                       static_cast<std::uint64_t>(info.f_blocks) * unit);
}

}  // namespace quarno
