// A copy of an archive kept beside it while an operation may remove or replace
// the archive (making or undoing a self-extractor). The copy has a fresh unique
// name, so an old copy lying about is never taken for it.
#pragma once

#include <string>

namespace quarno {

class TArchiveBackup {
 public:
  // Copies the archive to a new unique name in its folder.
  explicit TArchiveBackup(const std::string& archive);
  // Finish, when not called already.
  ~TArchiveBackup();
  TArchiveBackup(const TArchiveBackup&) = delete;
  TArchiveBackup& operator=(const TArchiveBackup&) = delete;

  // False when the copy could not be made (nothing was left behind then).
  bool Made() const { return !backup_.empty(); }
  const std::string& BackupName() const { return backup_; }
  // Why the copy could not be made ("No space left on device"), else "".
  const std::string& Failure() const { return failure_; }
  // When the archive is gone, the copy takes its name back; otherwise the copy
  // is removed. An archive reached through a link gets its link back, and the
  // copy replaces the file the link names when that is gone.
  void Finish();

 private:
  std::string archive_;
  std::string backup_;
  std::string link_text_;  // when the archive's name is a symbolic link
  std::string failure_;
};

}  // namespace quarno
