#include "shellext/param_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/atomic_file.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/registry_store.hpp"

namespace quarno::shellext {
namespace {

bool IsExistingFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

std::string ParamFilePath() { return JoinPath(RegistryStore::DefaultFolder(), "Param"); }

std::string ParamFileText(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) {
    text += IsExistingFile(path) ? path : IncludeTrailingPathDelimiter(path) + "*.*";
    text += "\r\n";
  }
  return text;
}

std::string WriteParamFile(const std::vector<std::string>& paths) {
  ForceFolders(RegistryStore::DefaultFolder(), 0700);
  // The selection is the user's business: readable by the user alone.
  WriteFileAtomically(ParamFilePath(), ParamFileText(paths), 0600);
  struct stat info {};
  if (::lstat(ParamFilePath().c_str(), &info) != 0) {
    throw Exception("Cannot read back " + ParamFilePath() + ".");
  }
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
         std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

void RemoveParamFile() { ::unlink(ParamFilePath().c_str()); }

}  // namespace quarno::shellext
