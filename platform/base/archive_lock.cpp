#include "platform/base/archive_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/base/paths.hpp"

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

enum class Attempt { kTaken, kBusy, kUnlockable };

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// One look at the lock file without waiting. A new file is made only where none
// is: a lock file another user made is opened as it is (readable to all), never
// made anew.
Attempt TryLockFile(const std::string& path, int& taken) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Not blocking on the open: a pipe put there must not hold us up.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST) continue;  // another run made it just now
    }
    if (fd < 0) return Attempt::kUnlockable;
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return Attempt::kUnlockable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) return Attempt::kBusy;
      if (error == EINTR) continue;
      return Attempt::kUnlockable;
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
  return ExpandFileName(archive) + kLockEnding;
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
        const Attempt attempt = TryLockFile(key, fd);
        if (attempt == Attempt::kUnlockable) return Outcome::kUnlockable;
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
