// Whole-file reads and crash-safe whole-file writes for settings files, and an
// advisory lock that serialises read-modify-write cycles between processes.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace quarno {

// Reads the whole file into `contents`. Returns false when the file does not exist;
// raises EFOpenError / EReadError when it exists but cannot be read.
bool ReadFileIfExists(const std::string& path, std::string& contents);

// Replaces `path` by `contents` so that readers see either the old or the new file,
// never a part: the data goes to a temp file in the same folder, is flushed to disk
// and renamed into place. A symbolic link at `path` is followed (the link stays).
// The new file keeps the old file's permission bits; a new file gets `new_file_mode`
// (less the umask). Raises EFCreateError / EWriteError; the old file is then untouched.
void WriteFileAtomically(const std::string& path, std::string_view contents,
                         mode_t new_file_mode = 0666);

// Creates `folder` and its missing parents with `mode` (less the umask).
// Raises EFCreateError when a part cannot be made or is not a folder.
void ForceFolders(const std::string& folder, mode_t mode = 0777);

// An exclusive advisory lock (flock) held from construction to destruction.
// `path` is a lock file (created with mode 0600 when missing) or an existing
// folder. Blocks until the lock is free. Raises EFOpenError when `path` cannot be
// opened or locked.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace quarno
