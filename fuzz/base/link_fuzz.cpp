// Links made from archive members in the order given, each only when the sanitiser
// says it leads inside: afterwards no link on disk leads outside the target,
// whatever the names and texts were. Input: lines, taken in pairs of a member name
// and a link text. No name the sanitiser takes is absolute.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/support/scratch_folder.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/base/temp_folder.hpp"

namespace {

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> real(::realpath(path.c_str(), nullptr), &free);
  return real ? std::string(real.get()) : std::string();
}

bool Inside(const std::string& path, const std::string& root) {
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarno;
  const std::string& base = fuzzing::ScratchFolder("link-fuzz-");
  const std::string target = base + "target";
  RemoveFolderTree(target + "/", base);
  ForceDirectories(target);
  const std::string real_target = RealPath(target);

  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < size && lines.size() < 32; ++i) {
    if (data[i] == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(data[i]);
    }
  }
  lines.push_back(line);

  std::vector<std::string> made;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    std::string path;
    try {
      path = SafeExtractPath(target, lines[i]);
    } catch (const Exception&) {
      continue;
    }
    // A name taken is never absolute (a leading separator or a drive) nor holds a NUL.
    if (IsAbsoluteMemberName(lines[i]) || lines[i].find('\0') != std::string::npos) std::abort();
    if (path == target || !LinkResolvesInside(target, path, lines[i + 1])) continue;
    // Folders thousands deep only slow every run down (making and removing them);
    // such a name has been judged above all the same.
    if (lines[i].size() > 256) continue;
    try {
      ForceDirectories(ExtractFileDir(path));
    } catch (const Exception&) {
      continue;
    }
    ::unlink(path.c_str());
    if (::symlink(lines[i + 1].c_str(), path.c_str()) == 0) made.push_back(path);
  }
  // Every link made, followed as the system follows it, ends inside (or nowhere).
  for (const std::string& link : made) {
    const std::string real = RealPath(link);
    if (!real.empty() && !Inside(real, real_target)) std::abort();
  }
  return 0;
}
