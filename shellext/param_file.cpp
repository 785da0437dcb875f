#include "shellext/param_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/exceptions.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/registry_store.hpp"

namespace quarno::shellext {
namespace {

// "Param" and this many siblings at most wait for their starts at one time.
constexpr int kMaxWaitingFiles = 100;

// Whatever is there and is no folder goes as itself: a link that leads nowhere
// (or round in a loop) too, so the job names it for what it is.
bool IsExistingFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return !S_ISDIR(info.st_mode);
  return ::lstat(path.c_str(), &info) == 0;
}

std::string FileName(int number) {
  return number == 1 ? "Param" : "Param." + std::to_string(number);
}

// The lock of the folder, made first when missing.
std::string LockFile() {
  ForceFolders(RegistryStore::DefaultFolder(), 0700);
  return JoinPath(RegistryStore::DefaultFolder(), "Param.lock");
}

enum class Occupant { kNone, kHeld, kLeft, kOther };

// Whether a start still holds the file: a plain file that can be locked
// alone is no start's any more. Not a plain file (a folder, a link): kOther.
Occupant LookAt(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOENT ? Occupant::kNone : Occupant::kOther;
  Occupant occupant = Occupant::kOther;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      occupant = Occupant::kLeft;
    } else if (errno == EWOULDBLOCK) {
      occupant = Occupant::kHeld;
    }
  }
  ::close(fd);
  return occupant;
}

std::string MarkOf(const struct stat& info) {
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
         std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

}  // namespace

std::string ParamFileText(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) {
    text += IsExistingFile(path) ? path : IncludeTrailingPathDelimiter(path) + "*.*";
    text += "\r\n";
  }
  return text;
}

ParamFile::ParamFile(const std::vector<std::string>& paths) : lock_(LockFile()) {
  const std::string folder = RegistryStore::DefaultFolder();
  for (int number = 1; number <= kMaxWaitingFiles; ++number) {
    const std::string path = JoinPath(folder, FileName(number));
    const Occupant occupant = LookAt(path);
    // A sibling that is no plain file is not ours; "Param" must be one.
    if (number == 1 && occupant == Occupant::kOther) {
      throw Exception("Cannot write file " + path + ". It is not a plain file.");
    }
    if (occupant == Occupant::kLeft) ::unlink(path.c_str());
    const bool free = occupant == Occupant::kNone || occupant == Occupant::kLeft;
    if (free && name_.empty()) {
      name_ = FileName(number);
      path_ = path;
    }
  }
  if (name_.empty()) {
    throw Exception(std::to_string(kMaxWaitingFiles) + " earlier selections in " +
                    JoinPath(folder, "Param") + "... have not been taken yet.");
  }

  // The selection is the user's business: readable by the user alone.
  WriteFileAtomically(path_, ParamFileText(paths), 0600);
  do {
    hold_ = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  } while (hold_ < 0 && errno == EINTR);
  struct stat info {};
  if (hold_ < 0 || ::fstat(hold_, &info) != 0 || ::flock(hold_, LOCK_SH) != 0) {
    Remove();
    throw Exception("Cannot read back " + path_ + ".");
  }
  mark_ = MarkOf(info);
}

ParamFile::~ParamFile() {
  if (hold_ >= 0) ::close(hold_);
}

void ParamFile::Remove() {
  struct stat info {};
  if (::lstat(path_.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      (mark_.empty() || MarkOf(info) == mark_)) {
    ::unlink(path_.c_str());
  }
}

}  // namespace quarno::shellext
