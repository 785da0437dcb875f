/*
 * Shortens a path for display by cutting folders from the left until the measured text fits or
 * only the file name is left, which is returned even when it is still too wide.
 */
#include "platform/gui/minimize_name.hpp"

#include "platform/base/paths.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno {

namespace {

// Drops the first folder of `dir` ("/a/b/" -> "/.../b/", ".../b/" -> "").
void CutFirstDirectory(std::string& dir) {
  const bool root = !dir.empty() && dir[0] == '/';
  if (root) dir.erase(0, 1);
  if (dir.compare(0, 4, ".../") == 0) dir.erase(0, 4);
  const size_t slash = dir.find('/');
  if (slash != std::string::npos) {
    dir = ".../" + dir.substr(slash + 1);
  } else {
    dir.clear();
  }
  if (root) dir = "/" + dir;
}

}  // namespace

std::string MinimizeName(const std::string& path, const TFont& font, int max_width) {
  const TextMeasurer& measure = TextMeasure();
  std::string dir = ExtractFilePath(path);
  const std::string name = ExtractFileName(path);
  std::string result = path;
  while (!dir.empty() && measure.TextWidth(font, result) > max_width) {
    if (dir == "/.../") {
      dir = ".../";
    } else if (dir == ".../") {
      dir.clear();
    } else {
      const std::string before = dir;
      CutFirstDirectory(dir);
      // A folder part of "/" comes back from the cut unchanged; without this line the loop would
      // never end for a file name wider than the limit.
      if (dir == before) dir.clear();  // nothing left to cut
    }
    result = dir + name;
  }
  return result;
}

}  // namespace quarno
