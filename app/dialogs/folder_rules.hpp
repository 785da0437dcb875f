// The text rules of the folder dialogs: how a typed folder is tidied, and the
// free-space line of the status bar.
#pragma once

#include <cstdint>
#include <string>

namespace quarno {

// Trims blanks and adds the trailing separator; "" stays "". Relative names are
// taken from the current folder.
std::string NormalizeFolder(const std::string& text);

// "%.2f MB" below 1 GiB, else "%.2f GB".
std::string FormatDriveBytes(std::uint64_t bytes);

// "Drive %s has %s free of %s total (%d%% free)"; a total of 0 shows 0%.
std::string FreeSpaceLine(const std::string& drive, std::uint64_t free_bytes,
                          std::uint64_t total_bytes);

// The line for the volume that holds the folder; "" when it cannot be read.
std::string FreeSpaceLineOf(const std::string& folder);

}  // namespace quarno
