/*
 * Follows a symbolic link one step at a time, by text alone, until a name that is no link.
 */
#include "platform/base/link_chain.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace quarno {

std::string LinkText(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return {};
  char text[PATH_MAX];
  const ssize_t length = ::readlink(path.c_str(), text, sizeof text);
  // A text that fills the buffer may have been cut short, so it counts as unreadable.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof text) return {};
  return std::string(text, static_cast<size_t>(length));
}

std::string FileBehindLinks(const std::string& path) {
  // As many as the system follows itself before it says ELOOP.
  constexpr int kMostLinks = 40;
  std::string current = path;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    std::string target = LinkText(current);
    if (target.empty()) return current;
    if (target[0] != '/') {
      const size_t slash = current.rfind('/');
      // "/a/b" with the text "c" becomes "/a/c".
      if (slash != std::string::npos) target = current.substr(0, slash + 1) + target;
    }
    current = target;
  }
  // More than 40 links: the starting name.
  return path;
}

}  // namespace quarno
