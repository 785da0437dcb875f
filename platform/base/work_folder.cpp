/*
 * Makes a randomly named work folder that stays locked while its object lives, and clears away
 * those left unlocked by earlier runs. The lock is an flock on the open folder itself, so the
 * system drops it when the process ends, however it ends. The sweep takes that same lock before it
 * removes anything.
 */
#include "platform/base/work_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <vector>

#include "platform/base/paths.hpp"
#include "platform/base/temp_folder.hpp"

namespace quarno {

namespace {

constexpr size_t kRandomPart = 6;  // mkdtemp's XXXXXX
// Covers the gap in the constructor between making the folder and locking it, when another run's
// sweep could still take the lock.
constexpr time_t kSettleSeconds = 60;

bool IsRandomPart(const std::string& text) {
  if (text.size() != kRandomPart) return false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

int OpenFolderNoFollow(int parent_fd, const char* name) {
  return ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

LockedWorkFolder::LockedWorkFolder(const std::string& prefix, const std::string& parent)
    : parent_(IncludeTrailingPathDelimiter(parent)),
      path_(CreateUniqueTempFolder(prefix, parent)) {
  lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // When the lock can't be had the folder is still used, only without one; -1 keeps the destructor
  // from closing a closed descriptor.
  if (lock_ >= 0 && ::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock_);
    lock_ = -1;
  }
}

LockedWorkFolder::~LockedWorkFolder() {
  // Removal comes before the close: closing gives up the lock, and a sweep could then work on the
  // same tree.
  RemoveFolderTree(path_, parent_);
  if (lock_ >= 0) ::close(lock_);
}

int SweepStaleWorkFolders(const std::string& parent, const std::string& prefix) {
  // An empty prefix would match any folder with a six-character alphanumeric name.
  if (prefix.empty()) return 0;
  const std::string folder = IncludeTrailingPathDelimiter(parent);
  const int parent_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent_fd < 0) return 0;
  // closedir closes the descriptor it was given, so it gets a duplicate; parent_fd is still needed
  // for openat below.
  DIR* dir = ::fdopendir(::dup(parent_fd));
  std::vector<std::string> candidates;
  if (dir) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() == prefix.size() + kRandomPart && name.compare(0, prefix.size(), prefix) == 0 &&
          IsRandomPart(name.substr(prefix.size())))
        candidates.push_back(name);
    }
    ::closedir(dir);
  }
  int removed = 0;
  const time_t now = std::time(nullptr);
  for (const std::string& name : candidates) {
    const int fd = OpenFolderNoFollow(parent_fd, name.c_str());
    if (fd < 0) continue;  // a link, or no folder
    struct stat info;
    // In use: the run that made it holds the lock. Kept while we look at it.
    const bool stale = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) &&
                       info.st_uid == ::geteuid() && now - info.st_mtime >= kSettleSeconds &&
                       ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (stale && RemoveFolderTree(folder + name, folder)) ++removed;
    ::close(fd);
  }
  ::close(parent_fd);
  return removed;
}

}  // namespace quarno
