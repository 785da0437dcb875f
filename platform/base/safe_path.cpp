#include "platform/base/safe_path.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/base/exceptions.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

[[noreturn]] void Refuse(std::string_view member, const char* why) {
  throw EUnsafePath("The name \"" + std::string(member) + "\" in the archive " + why +
                    "; it was not extracted.");
}

// Shown up to the NUL: what follows it would be cut off wherever the message goes.
void RefuseNul(std::string_view member) {
  const size_t nul = member.find('\0');
  if (nul != std::string_view::npos)
    Refuse(member.substr(0, nul), "is cut by a NUL byte (a file name cannot hold one)");
}

// A name that says where it belongs by its own word ("/x", "\\server\x", "C:x",
// "C:\x") is refused, never re-rooted under the target: the user would find the
// file where the archive did not say it goes.
void RefuseAbsolute(std::string_view member) {
  if (IsAbsoluteMemberName(member))
    Refuse(member, "is an absolute name (outside the target folder)");
}

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> real(::realpath(path.c_str(), nullptr), &free);
  return real ? std::string(real.get()) : std::string();
}

bool Inside(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// Refuses when an existing component of relative under target is a link that
// leads outside the target (or nowhere: a dangling link could be created
// through to anywhere).
void CheckLinks(const std::string& target, const std::string& relative,
                std::string_view member) {
  std::string real_target;
  std::string prefix = ExcludeTrailingPathDelimiter(target);
  size_t start = 0;
  while (start <= relative.size()) {
    size_t slash = relative.find('/', start);
    if (slash == std::string::npos) slash = relative.size();
    // Grown in place: rebuilding it per name would cost the square of its length.
    prefix += '/';
    prefix.append(relative, start, slash - start);
    start = slash + 1;
    struct stat st;
    if (::lstat(prefix.c_str(), &st) != 0) return;  // nothing deeper exists yet
    if (S_ISLNK(st.st_mode)) {
      if (real_target.empty()) real_target = RealPath(target);
      std::string real = RealPath(prefix);
      if (real.empty() || real_target.empty() || !Inside(real, real_target))
        Refuse(member, "leads through a link that points outside the target folder");
    } else if (!S_ISDIR(st.st_mode)) {
      return;  // a file: nothing can lie below it
    }
  }
}

// A place below the target folder, followed through links on disk. Only the folder
// reached is held open, and each name is looked up in it alone: a step costs the
// length of its name, never that of the whole path, so a walk grows with the length
// of the texts it follows (the texts are bounded, and so is the number of links).
class LinkWalk {
 public:
  explicit LinkWalk(const std::string& root)
      : folder_(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~LinkWalk() {
    if (folder_ >= 0) ::close(folder_);
  }
  LinkWalk(const LinkWalk&) = delete;
  LinkWalk& operator=(const LinkWalk&) = delete;

  // Follows text from the current place; false when it leaves the target, loops,
  // or climbs through a name not there yet (when `settled_only`).
  bool Follow(std::string_view text, bool settled_only) {
    if (text.empty() || text.size() > kMaxLinkText) return false;
    if (text.find('\0') != std::string_view::npos || text.front() == '/') return false;
    size_t start = 0;
    bool unsettled = false;  // a name passed over that is not on disk
    while (start <= text.size()) {
      size_t slash = text.find('/', start);
      if (slash == std::string_view::npos) slash = text.size();
      const std::string name(text.substr(start, slash - start));
      start = slash + 1;
      if (name.empty() || name == ".") continue;
      if (name == "..") {
        if (settled_only && unsettled) return false;
        if (!Up()) return false;
        continue;
      }
      struct stat st;
      if (beyond_ > 0 || folder_ < 0 ||
          ::fstatat(folder_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        GoBeyond(false);
        unsettled = true;
        continue;
      }
      if (S_ISDIR(st.st_mode)) {
        // Opened without following: a folder swapped for a link meanwhile is refused.
        const int inner = ::openat(folder_, name.c_str(),
                                   O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) return false;
        ::close(folder_);
        folder_ = inner;
        ++depth_;
        continue;
      }
      if (!S_ISLNK(st.st_mode)) {
        GoBeyond(true);  // a file: nothing lies below it, but ".." comes back
        continue;
      }
      if (++hops_ > kMaxHops) return false;
      // A link's text counts from the folder that holds it, which is where we are.
      char inner[PATH_MAX];
      const ssize_t got = ::readlinkat(folder_, name.c_str(), inner, sizeof inner);
      if (got <= 0 || got >= static_cast<ssize_t>(sizeof inner)) return false;
      if (!Follow(std::string_view(inner, static_cast<size_t>(got)), true)) return false;
      if (!Exists()) unsettled = true;
    }
    return true;
  }

 private:
  static constexpr int kMaxHops = 40;

  // One name below the folder held that is no folder on disk; only the first of
  // them can exist (a file).
  void GoBeyond(bool exists) {
    if (beyond_++ == 0) first_beyond_exists_ = exists;
  }
  bool Exists() const { return beyond_ == 0 || (beyond_ == 1 && first_beyond_exists_); }

  // One level up; false above the target. The folders held were entered by name
  // without following links, so the one above on disk is the one we came from.
  bool Up() {
    if (beyond_ > 0) {
      --beyond_;
      return true;
    }
    if (depth_ == 0) return false;
    const int parent = ::openat(folder_, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return false;
    ::close(folder_);
    folder_ = parent;
    --depth_;
    return true;
  }

  int folder_;                       // the deepest folder reached on disk (-1: none)
  size_t depth_ = 0;                 // its depth below the target
  size_t beyond_ = 0;                // names passed below it
  bool first_beyond_exists_ = false;
  int hops_ = 0;
};

}  // namespace

bool LinkTextTooLong(std::string_view link_text) { return link_text.size() > kMaxLinkText; }

bool IsAbsoluteMemberName(std::string_view member_path) {
  if (!member_path.empty() && IsSeparator(member_path[0])) return true;
  return member_path.size() >= 2 && IsAsciiLetter(member_path[0]) && member_path[1] == ':';
}

bool LinkResolvesInside(const std::string& target_folder, const std::string& link_path,
                        std::string_view link_text) {
  const std::string target = ExcludeTrailingPathDelimiter(target_folder);
  const std::string link = ExcludeTrailingPathDelimiter(link_path);
  if (LinkTextTooLong(link_text)) return false;
  if (link.size() <= target.size() + 1 || link.compare(0, target.size(), target) != 0 ||
      link[target.size()] != '/') {
    return false;
  }
  // The folder that holds the link: followed through the links on it, the folders
  // still missing are made as plain folders before the link is.
  // A link replaced by one of another text would change where the links made
  // through it lead: only the same text is made again.
  struct stat st;
  if (::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::string old(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
    const ssize_t got = ::readlink(link.c_str(), old.data(), old.size());
    if (got < 0 || std::string_view(old.data(), static_cast<size_t>(got)) != link_text) return false;
  }
  const std::string relative = link.substr(target.size() + 1);
  const size_t slash = relative.rfind('/');
  LinkWalk walk(target);
  if (slash != std::string::npos && !walk.Follow(relative.substr(0, slash), false)) return false;
  return walk.Follow(link_text, true);
}

std::string SanitizeMemberPath(std::string_view member_path) {
  RefuseNul(member_path);
  RefuseAbsolute(member_path);
  std::string_view rest = member_path;
  std::vector<std::string_view> parts;
  while (!rest.empty()) {
    size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view part = rest.substr(0, end);
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) Refuse(member_path, "would be written outside the target folder");
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (std::string_view part : parts) {
    if (!out.empty()) out += PathDelim;
    out += part;
  }
  return out;
}

std::string SafeExtractPath(const std::string& target_folder, std::string_view member_path) {
  std::string relative = SanitizeMemberPath(member_path);
  std::string target = ExcludeTrailingPathDelimiter(target_folder);
  if (relative.empty()) return target;
  CheckLinks(target, relative, member_path);
  return JoinPath(target, relative);
}

std::string SafeExtractName(const std::string& target_folder, std::string_view member_path) {
  RefuseNul(member_path);
  RefuseAbsolute(member_path);
  std::string_view name = member_path;
  size_t end = name.size();
  while (end > 0 && !IsSeparator(name[end - 1])) --end;
  name.remove_prefix(end);
  if (name == "." || name == "..") Refuse(member_path, "is not a file name");
  const std::string target = ExcludeTrailingPathDelimiter(target_folder);
  if (name.empty()) return target;
  // The last name alone ("C:x" after a folder is a plain name here).
  CheckLinks(target, std::string(name), member_path);
  return JoinPath(target, std::string(name));
}

}  // namespace quarno
