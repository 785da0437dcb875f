/*
 * Finds where each known library is installed and describes every copy as a row of text.
 * DefaultLibraryPlaces supplies the folders, AboutLibraryNames the names, and AddFileVersionRows
 * joins the two and asks GetFileProductVersion for each version. File checks use error codes, so a
 * missing file is skipped.
 */
#include "app/windows/library_versions.hpp"

#include <filesystem>
#include <system_error>

#include "platform/base/dynamic_library.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/special_folders.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

namespace fs = std::filesystem;

// Stops at one character so that the root folder "/" survives.
std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

TLibraryPlaces DefaultLibraryPlaces() {
  TLibraryPlaces places;
  places.program_folder = IncludeTrailingPathDelimiter(LibraryFolder());
  std::error_code error;
  places.system_folder = fs::is_directory("/usr/lib/x86_64-linux-gnu", error)
                             ? "/usr/lib/x86_64-linux-gnu"
                             : "/usr/lib";
  places.windows_folder = WithoutTrailingSlash(WindowsFolder());
  return places;
}

const std::vector<std::string>& AboutLibraryNames() {
  static const std::vector<std::string> names = {
      "comctl32.dll", "commctrl.dll", "shell32.dll",  "arj32j.dll",  "bga32.dll",
      "bz2lib.dll",   "cabinet.dll",  "tar32.dll",    "unace.dll",   "unacev2.dll",
      "ungca32.dll",  "unlha32.dll",  "unrar.dll",    "unrar32.dll", "unzdll.dll",
      "zipdll.dll",   "yz1.dll"};
  return names;
}

std::string GetFileProductVersion(const std::string& path) {
  std::error_code error;
  // Resolves symbolic links first, since a link's own name often holds a shorter version than its
  // target's.
  const fs::path real = fs::canonical(path, error);
  if (error) return "<Unknown>";
  const std::string file = real.filename().string();
  const auto at = file.find(".so.");
  if (at == std::string::npos || at + 4 >= file.size()) return "<Unknown>";
  // For "libz.so.1.2.13" the mark is at 4, so the text from 8 on, "1.2.13", is returned.
  return file.substr(at + 4, 254);
}

void AddFileVersionRows(const std::string& name, const TLibraryPlaces& places,
                        std::vector<TLibraryRow>& rows) {
  const std::string file = LibraryFileName(name);
  const std::string folders[] = {places.program_folder, places.system_folder + "/",
                                 places.windows_folder + "/"};
  // Runs parallel to folders: the same places, but spelled as the row shows them.
  const std::string shown[] = {places.program_folder, places.system_folder,
                               places.windows_folder};
  for (int i = 0; i < 3; ++i) {
    if (shown[i].empty()) continue;
    const std::string path = folders[i] + file;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) continue;
    const auto size = fs::file_size(path, error);
    TLibraryRow row;
    row.name = name;
    // The pattern "#,###" has no compulsory digit and would give no text for zero, hence the
    // separate "0"; 1234567 becomes "1,234,567".
    row.size = error || size == 0 ? "0" : FormatFloat("#,###", static_cast<double>(size));
    row.version = GetFileProductVersion(path);
    row.folder = shown[i];
    rows.push_back(std::move(row));
  }
}

}  // namespace quarno
