#include "platform/base/long_paths.hpp"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

namespace quarno {

namespace {

// The folder that holds the last name of path, opened, and that name; AT_FDCWD
// and the whole path when the system takes the path at once. -1 with errno when
// a folder on the way cannot be opened.
int HolderOf(std::string path, std::string& last) {
  if (path.size() < PATH_MAX) {
    last = std::move(path);
    return AT_FDCWD;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) {
    errno = ENAMETOOLONG;
    return -1;
  }
  last = path.substr(slash + 1);
  // Each stretch ends at a '/' and is short enough to be taken at once; links on
  // the way are followed as the system would follow them in one path.
  const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
  int fd = AT_FDCWD;
  size_t start = 0;
  while (start < folder.size()) {
    size_t end = folder.size();
    if (end - start >= PATH_MAX) {
      end = folder.rfind('/', start + PATH_MAX - 1);
      if (end == std::string::npos || end <= start) end = folder.find('/', start + 1);
      if (end == std::string::npos || end - start >= PATH_MAX) {
        if (fd != AT_FDCWD) ::close(fd);
        errno = ENAMETOOLONG;
        return -1;
      }
    }
    // A stretch after the first is relative to the folder reached ("/a" is "a").
    std::string stretch = folder.substr(start, end - start);
    if (fd != AT_FDCWD) {
      while (stretch.size() > 1 && stretch.front() == '/') stretch.erase(0, 1);
    }
    const int next = ::openat(fd, stretch.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int error = errno;
    if (fd != AT_FDCWD) ::close(fd);
    if (next < 0) {
      errno = error;
      return -1;
    }
    fd = next;
    start = end;
  }
  return fd;
}

class Holder {
 public:
  explicit Holder(const std::string& path) : fd_(HolderOf(path, last_)) {}
  ~Holder() {
    if (fd_ >= 0) ::close(fd_);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  bool Reached() const { return fd_ != -1; }
  int fd() const { return fd_; }
  const char* last() const { return last_.c_str(); }

 private:
  std::string last_;
  int fd_;
};

}  // namespace

int OpenLongPath(const std::string& path, int flags, mode_t mode) {
  const Holder holder(path);
  if (!holder.Reached()) return -1;
  return ::openat(holder.fd(), holder.last(), flags, mode);
}

int StatLongPath(const std::string& path, struct stat& info, int at_flags) {
  const Holder holder(path);
  if (!holder.Reached()) return -1;
  return ::fstatat(holder.fd(), holder.last(), &info, at_flags);
}

int AccessLongPath(const std::string& path, int mode) {
  const Holder holder(path);
  if (!holder.Reached()) return -1;
  return ::faccessat(holder.fd(), holder.last(), mode, 0);
}

}  // namespace quarno
