#include "engine/archive_backup.hpp"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/link_chain.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/temp_folder.hpp"

namespace quarno {

TArchiveBackup::TArchiveBackup(const std::string& archive) : archive_(archive) {
  if (!FileExists(archive)) return;
  link_text_ = LinkText(archive);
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
  struct stat info;
  if (!link_text_.empty() && ::lstat(archive_.c_str(), &info) != 0) {
    // The archive was reached through a link and the link went: it comes back
    // as it was, and the file it names with it when that went too.
    if (::symlink(link_text_.c_str(), archive_.c_str()) != 0) link_text_.clear();
  }
  if (!FileExists(archive_)) {
    RenameFile(backup_, link_text_.empty() ? archive_ : FileBehindLinks(archive_));
  } else {
    DeleteFile(backup_);
  }
  backup_.clear();
}

}  // namespace quarno
