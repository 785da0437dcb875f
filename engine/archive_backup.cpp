#include "engine/archive_backup.hpp"

#include <cerrno>
#include <cstring>

#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/temp_folder.hpp"

namespace quarno {

TArchiveBackup::TArchiveBackup(const std::string& archive) : archive_(archive) {
  if (!FileExists(archive)) return;
  std::string folder = ExtractFilePath(archive);
  if (folder.empty()) folder = "./";
  try {
    backup_ = CreateTempFileName(ExtractFileName(archive) + "^", folder);
  } catch (const Exception& e) {
    backup_.clear();
    failure_ = e.Message();
    return;
  }
  if (!CopyFile(archive, backup_, false)) {
    failure_ = std::strerror(errno);
    DeleteFile(backup_);
    backup_.clear();
  }
}

TArchiveBackup::~TArchiveBackup() { Finish(); }

void TArchiveBackup::Finish() {
  if (backup_.empty()) return;
  if (!FileExists(archive_)) {
    RenameFile(backup_, archive_);
  } else {
    DeleteFile(backup_);
  }
  backup_.clear();
}

}  // namespace quarno
