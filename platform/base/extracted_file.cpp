/*
 * Writes an extracted file under a temporary name beside its target, then renames it into place,
 * so a partly written file doesn't appear under the target name. Create or NameBeside starts a
 * file, and Place or Discard ends it. A run shared between files sweeps stale temporaries once per
 * folder and remembers which member produced which file.
 */
#include "platform/base/extracted_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/base/files.hpp"
#include "platform/base/temp_beside.hpp"

namespace quarno {

namespace {

// "a.txt" gives ".", "/a.txt" gives "/" and "/tmp/a.txt" gives "/tmp".
std::string FolderOf(const std::string& target) {
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : target.substr(0, slash);
}

}  // namespace

void TExtractionRun::EnterFolder(const std::string& folder) {
  if (swept_.insert(folder).second) SweepStaleTempsIn(folder);
}

void TExtractionRun::Remember(const std::string& target, const std::string& member) {
  struct stat info;
  if (::stat(target.c_str(), &info) == 0) placed_[{info.st_dev, info.st_ino}] = member;
}

// Matches by device and inode rather than by name, so another spelling of the path or a hard link
// still finds the member.
std::string TExtractionRun::OwnFileAt(const std::string& target) const {
  if (placed_.empty()) return {};
  struct stat info;
  if (::stat(target.c_str(), &info) != 0) return {};
  const auto found = placed_.find({info.st_dev, info.st_ino});
  return found == placed_.end() ? std::string() : found->second;
}

void TExtractedFile::Begin(const std::string& target) {
  Discard();
  target_ = target;
  if (run_) run_->EnterFolder(FolderOf(target));
}

bool TExtractedFile::Create(const std::string& target, unsigned mode) {
  Begin(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = TempNameBeside(target);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd >= 0) {
      path_ = path;
      fd_ = fd;
      return true;
    }
    // Only a name collision is worth another name; other errors would simply repeat.
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

// No descriptor is held here, so Place only renames. The returned reference changes with the next
// Begin, Place or Discard.
const std::string& TExtractedFile::NameBeside(const std::string& target) {
  Begin(target);
  path_ = TempNameBeside(target);
  return path_;
}

bool TExtractedFile::Place(bool replace) {
  if (path_.empty()) {
    errno = ENOENT;
    return false;
  }
  int error = 0;
  if (fd_ >= 0 && ::close(fd_) != 0) error = errno;
  // Cleared even when close failed, so Discard doesn't close the descriptor twice.
  fd_ = -1;
  if (error == 0) {
    errno = 0;
    if (replace ? ::rename(path_.c_str(), target_.c_str()) == 0 : RenameFile(path_, target_)) {
      path_.clear();
      return true;
    }
    // RenameFile may refuse without setting errno, which then reads as EEXIST.
    error = errno != 0 ? errno : EEXIST;
  }
  Discard();
  // Restored because the cleanup in Discard can overwrite errno.
  errno = error;
  return false;
}

void TExtractedFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

bool MoveExtractedFile(const std::string& from, const std::string& target, bool replace,
                       TExtractionRun* run) {
  if (run) run->EnterFolder(FolderOf(target));
  // Keeps a stale EXDEV from triggering the copy.
  errno = 0;
  if (replace ? ::rename(from.c_str(), target.c_str()) == 0 : RenameFile(from, target)) return true;
  if (errno != EXDEV) return false;
  // The copy goes to a file of ours beside the target and is renamed when whole.
  if (!CopyFile(from, target, !replace)) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace quarno
