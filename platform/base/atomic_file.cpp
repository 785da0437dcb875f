/*
 * Reads and replaces whole files, creates folder chains and holds flock locks; a failure raises an
 * exception naming the path and usually the system's reason. A write resolves links first, takes
 * its permission bits from the old file or from the umask (itself read through ReadFileIfExists),
 * fills a temp file beside the target and renames it over the target. Writing takes no lock by
 * itself, so a caller that reads, changes and writes back must keep a FileLock alive across all
 * three steps.
 */
#include "platform/base/atomic_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/base/exceptions.hpp"

namespace quarno {
namespace {

std::string SystemReason(int error) { return std::strerror(error); }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file an atomic write must replace: the target of a symbolic link, so that the
// link itself survives the rename.
std::string ResolveTarget(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  // realpath follows the whole chain of links and allocates its result with malloc, hence the free
  // deleter. It fails when the end of the chain does not exist.
  std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
  if (real) return real.get();
  // A dangling link: write where it points.
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so only the returned length tells where the target ends.
  const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
  if (n <= 0) return path;
  std::string target(buffer, static_cast<size_t>(n));
  // A relative link counts from the folder that holds it, not from the working directory: "/etc/a"
  // pointing to "b/c" gives "/etc/b/c".
  if (target[0] != '/') target = FolderOf(path) + "/" + target;
  return target;
}

// Read without changing it: umask() itself would race with other threads.
mode_t CurrentUmask() {
  std::string status;
  try {
    if (ReadFileIfExists("/proc/self/status", status)) {
      const auto at = status.find("\nUmask:");
      if (at != std::string::npos) {
        // Skips the 7 characters of "\nUmask:"; strtoul passes over the blank after them and reads
        // octal, so "0022" becomes 022.
        return static_cast<mode_t>(std::strtoul(status.c_str() + at + 7, nullptr, 8));
      }
    }
  } catch (const Exception&) {
  }
  // Used where /proc cannot be read or has no such line.
  return 022;
}

void CloseQuietly(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace

bool ReadFileIfExists(const std::string& path, std::string& contents) {
  contents.clear();
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // ENOTDIR means a parent in the path is a plain file, so the file cannot exist either.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw EFOpenError("Cannot open file " + Quoted(path) + ". " + SystemReason(errno));
  }
  struct stat st {};
  // A folder opens for reading without an error and would fail only at the read, so it is told
  // apart here.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    CloseQuietly(fd);
    throw EFOpenError("Cannot open file " + Quoted(path) + ". It is a folder.");
  }
  // Room for the whole file at once: a large file is not copied over and over
  // as the text grows.
  if (S_ISREG(st.st_mode) && st.st_size > 0) contents.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  // Reads until end of file whatever size fstat gave: files under /proc report 0 yet have
  // contents.
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close may overwrite errno.
      const int error = errno;
      CloseQuietly(fd);
      throw EReadError("Cannot read file " + Quoted(path) + ". " + SystemReason(error));
    }
    contents.append(buffer, static_cast<size_t>(n));
  }
  CloseQuietly(fd);
  return true;
}

void WriteFileAtomically(const std::string& path, std::string_view contents,
                         mode_t new_file_mode) {
  const std::string target = ResolveTarget(path);
  const std::string folder = FolderOf(target);
  const auto slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

  mode_t mode;
  struct stat st {};
  if (stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    // fchmod ignores the umask, so it is taken off by hand: 0666 less 022 gives 0644.
    mode = new_file_mode & ~CurrentUmask();
  }

  // In the target's own folder, since rename cannot cross file systems.
  std::string temp = folder + "/." + base + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    throw EFCreateError("Cannot create file " + Quoted(path) + ". " + SystemReason(errno));
  }
  auto fail = [&](int error) {
    CloseQuietly(fd);
    unlink(temp.c_str());
    throw EWriteError("Cannot write file " + Quoted(path) + ". " + SystemReason(error));
  };
  if (fchmod(fd, mode) != 0) fail(errno);
  const char* data = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    const ssize_t n = write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    // write may take only part of the data; the loop goes on with the rest.
    data += n;
    left -= static_cast<size_t>(n);
  }
  // Must come before the rename, or a crash could leave the name on a file whose data never
  // reached the disk.
  if (fsync(fd) != 0) fail(errno);
  // Not through `fail`, which would close the descriptor a second time.
  if (close(fd) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    throw EWriteError("Cannot write file " + Quoted(path) + ". " + SystemReason(error));
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    throw EWriteError("Cannot write file " + Quoted(path) + ". " + SystemReason(error));
  }
  // Make the rename itself durable.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failures here raise nothing: the new file is already in place.
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

void ForceFolders(const std::string& folder, mode_t mode) {
  if (folder.empty()) return;
  std::string part;
  size_t pos = 0;
  // Tries each prefix in turn, parents first: "a/b/c" gives "a", "a/b", "a/b/c".
  while (pos <= folder.size()) {
    size_t next = folder.find('/', pos);
    if (next == std::string::npos) next = folder.size();
    part = folder.substr(0, next);
    pos = next + 1;
    if (part.empty()) continue;  // the leading "/"
    struct stat st {};
    if (stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        throw EFCreateError("Cannot create folder " + Quoted(folder) + ". " +
                            Quoted(part) + " is not a folder.");
      }
      continue;
    }
    // EEXIST is accepted because another process may create the folder between the stat and this
    // call.
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
      throw EFCreateError("Cannot create folder " + Quoted(folder) + ". " +
                          SystemReason(errno));
    }
  }
}

FileLock::FileLock(const std::string& path) {
  struct stat st {};
  // A folder cannot be opened for writing, so it gets a read-only descriptor; flock works on
  // either kind.
  const bool folder = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  do {
    fd_ = folder ? open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                 : open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    throw EFOpenError("Cannot open lock file " + Quoted(path) + ". " + SystemReason(errno));
  }
  int result;
  do {
    result = flock(fd_, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int error = errno;
    CloseQuietly(fd_);
    // The destructor does not run when the constructor throws, so the descriptor is closed above.
    fd_ = -1;
    throw EFOpenError("Cannot lock " + Quoted(path) + ". " + SystemReason(error));
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    // Unlocking explicitly frees the lock even if a forked child still shares this open file. The
    // lock file itself stays.
    flock(fd_, LOCK_UN);
    close(fd_);
  }
}

}  // namespace quarno
