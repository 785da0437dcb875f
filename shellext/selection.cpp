/*
 * Sorts a selection into the kind that later picks its menu key, by the names alone except for one
 * look at the disk for the first path.
 */
#include "shellext/selection.hpp"

#include <sys/stat.h>

#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"

namespace quarno::shellext {
namespace {

bool IsExistingFolder(const std::string& path) {
  struct stat info {};
  // stat follows links, so a link to a folder counts as a folder; a path it cannot read does not.
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool HasSupportedExtension(const std::string& path, const std::string& support) {
  const std::string extension = ExtractFileExt(path);
  if (extension.empty()) return false;
  // Whole words only: ".IP" is not in ".ZIP .CAB".
  const std::string words = " " + support + " ";
  return words.find(" " + UpperCase(extension) + " ") != std::string::npos;
}

SelectionKind ClassifySelection(const std::vector<std::string>& paths,
                                const std::string& support) {
  SelectionKind kind;
  if (paths.empty()) return kind;
  kind.is_folder = IsExistingFolder(paths.front());
  // Holds until one path fails; the return above keeps an empty selection from passing as
  // archives.
  kind.is_archive = true;
  for (const std::string& path : paths) {
    if (!HasSupportedExtension(path, support)) kind.is_archive = false;
  }
  // A folder named "x.zip" is both archive and folder, never file.
  kind.is_file = !kind.is_archive && !kind.is_folder;
  return kind;
}

bool IsPassableName(const std::string& path) {
  return path.find_first_of("\n\r") == std::string::npos;
}

}  // namespace quarno::shellext
