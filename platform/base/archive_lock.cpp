#include "platform/base/archive_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/base/link_chain.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/shortened_name.hpp"

namespace quarno {

namespace {

constexpr const char* kLockEnding = ".quarno-lock";

// The locks this process holds, by lock file name. flock belongs to an open
// file, so a second open in this process would wait for the first: a thread
// that holds a name takes it again through this table, others wait here.
struct HeldLock {
  int fd = -1;
  int count = 0;
  std::thread::id owner;
};

std::mutex& TableMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, HeldLock>& Table() {
  static std::map<std::string, HeldLock> table;
  return table;
}

enum class Attempt { kTaken, kBusy, kUnlockable, kRefused };

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Why a thing found at the lock's name cannot be the lock.
std::string WhatIsThere(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "is a folder, not a lock file";
  if (S_ISFIFO(info.st_mode)) return "is a pipe, not a lock file";
  return "is not a regular file";
}

// One look at the lock file without waiting. A new file is made only where none
// is: a lock file another user made is opened as it is (readable to all), never
// made anew. Whatever else holds the name (a folder, a pipe, a link, a file we
// may not open) is refused with `why`, never gone round: a run that went on
// unlocked would race the runs that wait.
Attempt TryLockFile(const std::string& path, int& taken, std::string& why) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Not blocking on the open: a pipe put there must not hold us up; not
    // through a link: it could lead anywhere.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd < 0 && errno == EEXIST) continue;  // another run made it just now
      if (fd < 0) {
        // No file can be made in the folder, so no archive can be written
        // there either: the write fails with its own reason.
        if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOENT ||
            errno == ENOTDIR) {
          return Attempt::kUnlockable;
        }
        why = std::string("cannot be made: ") + std::strerror(errno);
        return Attempt::kRefused;
      }
      // Whatever this user's umask, any other user's run can open it to wait.
      ::fchmod(fd, 0644);
    }
    if (fd < 0) {
      why = errno == ELOOP ? std::string("is a symbolic link, not a lock file")
                           : std::string("cannot be opened: ") + std::strerror(errno);
      return Attempt::kRefused;
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0) {
      why = std::string("cannot be examined: ") + std::strerror(errno);
      ::close(fd);
      return Attempt::kRefused;
    }
    if (!S_ISREG(opened.st_mode)) {
      why = WhatIsThere(opened);
      ::close(fd);
      return Attempt::kRefused;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) return Attempt::kBusy;
      if (error == EINTR) continue;
      why = std::string("cannot be locked: ") + std::strerror(error);
      return Attempt::kRefused;
    }
    // The holder before us removes the file as it lets go: a lock on a file the
    // name no longer leads to guards nothing, so we look again.
    struct stat named;
    if (::lstat(path.c_str(), &named) == 0 && SameFile(opened, named)) {
      taken = fd;
      return Attempt::kTaken;
    }
    ::close(fd);
  }
  return Attempt::kBusy;
}

}  // namespace

std::string ArchiveLockName(const std::string& archive) {
  const std::string file = FileBehindLinks(ExpandFileName(archive));
  const size_t slash = file.rfind('/');
  const std::string ending = kLockEnding;
  return file.substr(0, slash + 1) +
         ShortenedName(file.substr(slash + 1), kMostNameBytes - ending.size()) + ending;
}

std::chrono::milliseconds ArchiveLockWait() {
  if (const char* text = std::getenv("QUARNO_LOCK_WAIT_SECONDS")) {
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && seconds >= 0) return std::chrono::seconds(seconds);
  }
  return std::chrono::minutes(1);
}

TArchiveLock& TArchiveLock::operator=(TArchiveLock&& other) noexcept {
  if (this != &other) {
    Release();
    key_ = std::move(other.key_);
    other.key_.clear();
  }
  return *this;
}

TArchiveLock::Outcome TArchiveLock::Acquire(const std::string& archive,
                                            std::chrono::milliseconds wait,
                                            const std::function<bool()>& still_waiting) {
  using Clock = std::chrono::steady_clock;
  Release();
  refusal_.clear();
  const std::string key = ArchiveLockName(archive);
  const Clock::time_point deadline = Clock::now() + wait;
  std::chrono::milliseconds pause(5);
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(TableMutex());
      auto held = Table().find(key);
      if (held != Table().end()) {
        if (held->second.owner == std::this_thread::get_id()) {
          ++held->second.count;
          key_ = key;
          return Outcome::kHeld;
        }
      } else {
        int fd = -1;
        const Attempt attempt = TryLockFile(key, fd, refusal_);
        if (attempt == Attempt::kUnlockable) return Outcome::kUnlockable;
        if (attempt == Attempt::kRefused) return Outcome::kRefused;
        if (attempt == Attempt::kTaken) {
          Table()[key] = HeldLock{fd, 1, std::this_thread::get_id()};
          key_ = key;
          return Outcome::kHeld;
        }
      }
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return Outcome::kBusy;
    if (still_waiting && !still_waiting()) return Outcome::kStopped;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    std::this_thread::sleep_for(std::min(pause, left));
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
  }
}

void TArchiveLock::Release() {
  if (key_.empty()) return;
  std::lock_guard<std::mutex> guard(TableMutex());
  auto held = Table().find(key_);
  if (held != Table().end() && --held->second.count == 0) {
    // Removed while still locked, and only when the name still leads to our file:
    // a run that opened it meanwhile finds it gone once it has the lock, and
    // looks again.
    struct stat opened;
    struct stat named;
    if (::fstat(held->second.fd, &opened) == 0 && ::lstat(key_.c_str(), &named) == 0 &&
        SameFile(opened, named)) {
      ::unlink(key_.c_str());
    }
    ::close(held->second.fd);
    Table().erase(held);
  }
  key_.clear();
}

}  // namespace quarno
