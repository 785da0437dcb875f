#include "platform/base/temp_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/special_folders.hpp"
#include "platform/base/temp_beside.hpp"

namespace quarno {

namespace {

constexpr const char* kBasePrefix = "quarno-";
// A base holding this file was kept on purpose by its run (see KeepPrivateTempBase).
constexpr const char* kKeptMark = ".quarno-kept";

std::mutex g_base_mutex;
std::string g_base;      // with trailing '/', empty until made
pid_t g_base_owner = 0;  // only the process that made it removes it

// Removes the folder `name` inside parent_fd when it holds nothing but empty
// folders (at any depth); never removes a file and never follows a link.
void PruneEmptyFolders(int parent_fd, const char* name) {
  int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  std::vector<std::string> folders;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode))
      folders.emplace_back(entry->d_name);
  }
  for (const std::string& child : folders) PruneEmptyFolders(::dirfd(dir), child.c_str());
  ::closedir(dir);
  ::unlinkat(parent_fd, name, AT_REMOVEDIR);  // fails, as it should, when files remain
}

// Engines leave their (empty) working folders behind in the base; a process
// that never calls RemovePrivateTempBase still leaves nothing empty in /tmp.
// Files are kept: something left on purpose, or by a crash, stays to be seen.
void RemoveEmptyBaseAtExit() {
  std::lock_guard<std::mutex> lock(g_base_mutex);
  if (g_base.empty() || g_base_owner != ::getpid()) return;
  const std::string folder = ExcludeTrailingPathDelimiter(g_base);
  const std::string parent = ExtractFileDir(folder);
  int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The keep mark alone keeps nothing: it goes back only on a base that stays.
  const std::string mark = g_base + kKeptMark;
  const bool kept = ::unlink(mark.c_str()) == 0;
  PruneEmptyFolders(fd, ExtractFileName(folder).c_str());
  if (kept && DirectoryExists(g_base)) {
    const int mark_fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mark_fd >= 0) ::close(mark_fd);
  }
  ::close(fd);
}

std::string WithTemplate(const std::string& folder, const std::string& prefix) {
  std::string pattern = IncludeTrailingPathDelimiter(folder) + prefix + "XXXXXX";
  if (prefix.find('/') != std::string::npos || pattern.find('\0') != std::string::npos)
    throw EInOutError("Invalid temp name prefix \"" + prefix + "\"");
  return pattern;
}

// Removes name inside the folder open as parent_fd, never following a link.
bool RemoveEntry(int parent_fd, const char* name) {
  struct stat st;
  if (::fstatat(parent_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(parent_fd, name, 0) == 0 || errno == ENOENT;
  int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) {
    // A folder of ours made unreadable: give the owner access back first.
    ::fchmodat(parent_fd, name, (st.st_mode & 07777) | S_IRWXU, 0);
    fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) return false;
  if ((st.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  }
  bool ok = true;
  for (const std::string& child : names) ok = RemoveEntry(::dirfd(dir), child.c_str()) && ok;
  ::closedir(dir);
  return ::unlinkat(parent_fd, name, AT_REMOVEDIR) == 0 && ok;
}

// The bases of runs of ours that were killed still hold what those runs were
// working on (a cabinet's earlier members, a writer's own temp files): the next base
// made beside them takes them away. Only folders of this user, made on this
// host by runs that have ended, and never one its run kept on purpose.
void SweepEndedBases(const std::string& parent) {
  const int parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent_fd < 0) return;
  const int listing_fd = ::dup(parent_fd);
  DIR* dir = listing_fd < 0 ? nullptr : ::fdopendir(listing_fd);
  if (!dir) {
    if (listing_fd >= 0) ::close(listing_fd);
    ::close(parent_fd);
    return;
  }
  const size_t prefix = std::strlen(kBasePrefix);
  std::vector<std::string> ended;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix, kBasePrefix) == 0 && MadeByEndedRun(name.substr(prefix)))
      ended.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : ended) {
    struct stat st;
    if (::fstatat(parent_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    const int fd = ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat kept;
    const bool keep = ::fstatat(fd, kKeptMark, &kept, AT_SYMLINK_NOFOLLOW) == 0;
    ::close(fd);
    if (!keep) RemoveEntry(parent_fd, name.c_str());
  }
  ::close(parent_fd);
}

}  // namespace

std::string PrivateTempBase() {
  std::lock_guard<std::mutex> lock(g_base_mutex);
  if (!g_base.empty() && g_base_owner == ::getpid() && DirectoryExists(g_base)) return g_base;
  SweepEndedBases(TempFolder());
  // Named as every temp file of ours: the run that made it can be told.
  std::string pattern = TempFolder() + kBasePrefix + RunMark() + "-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    int error = errno;
    throw EInOutError("Cannot create the temp folder in \"" + TempFolder() + "\". " +
                      std::strerror(error));
  }
  // mkdtemp makes it 0700 already; be explicit for odd umasks.
  ::chmod(pattern.c_str(), 0700);
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(RemoveEmptyBaseAtExit);
  }
  g_base = IncludeTrailingPathDelimiter(pattern);
  g_base_owner = ::getpid();
  return g_base;
}

void KeepPrivateTempBase() {
  std::lock_guard<std::mutex> lock(g_base_mutex);
  if (g_base.empty() || g_base_owner != ::getpid()) return;
  const int fd = ::open((g_base + kKeptMark).c_str(),
                        O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

void RemovePrivateTempBase() {
  std::string base;
  {
    std::lock_guard<std::mutex> lock(g_base_mutex);
    if (g_base.empty() || g_base_owner != ::getpid()) return;
    base = g_base;
    g_base.clear();
  }
  std::string folder = ExcludeTrailingPathDelimiter(base);
  std::string parent = ExtractFileDir(folder);
  int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  RemoveEntry(fd, ExtractFileName(folder).c_str());
  ::close(fd);
}

std::string CreateUniqueTempFolder(const std::string& prefix, const std::string& parent) {
  std::string pattern = WithTemplate(parent.empty() ? PrivateTempBase() : parent, prefix);
  if (!::mkdtemp(pattern.data())) {
    int error = errno;
    throw EInOutError("Cannot create a temp folder in \"" + ExtractFilePath(pattern) +
                      "\". " + std::strerror(error));
  }
  return IncludeTrailingPathDelimiter(pattern);
}

std::string CreateTempFileName(const std::string& prefix, const std::string& folder) {
  std::string pattern = WithTemplate(folder.empty() ? PrivateTempBase() : folder, prefix);
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    throw EInOutError("Cannot create a temp file in \"" + ExtractFilePath(pattern) +
                      "\". " + std::strerror(error));
  }
  ::close(fd);
  return pattern;
}

bool RemoveFolderTree(const std::string& folder, const std::string& base) {
  if (folder.empty() || base.empty() || folder.find('\0') != std::string::npos ||
      base.find('\0') != std::string::npos)
    return false;
  std::string root = IncludeTrailingPathDelimiter(ExpandFileName(base));
  std::string target = ExcludeTrailingPathDelimiter(ExpandFileName(folder));
  if (target.size() <= root.size() || target.compare(0, root.size(), root) != 0)
    return false;
  // Walk down from the base one folder at a time without following links, so
  // a link inside the base cannot lead the removal elsewhere.
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string rest = target.substr(root.size());
  size_t slash;
  while ((slash = rest.find('/')) != std::string::npos) {
    std::string part = rest.substr(0, slash);
    rest.erase(0, slash + 1);
    int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    if (next < 0) return errno == ENOENT;
    fd = next;
  }
  bool ok = RemoveEntry(fd, rest.c_str());
  ::close(fd);
  return ok;
}

}  // namespace quarno
