#include "app/temp_folders.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/base/exceptions.hpp"
#include "platform/base/temp_folder.hpp"

namespace quarno {

namespace {

std::uint64_t TickCount() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string GetTempRoot() { return PrivateTempBase() + "QuarnoTemp/"; }

bool DeleteFolderTree(const std::string& path) {
  if (path.size() <= 3) return false;
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder == "/") return false;
  // RemoveFolderTree itself refuses anything not strictly inside the base.
  return RemoveFolderTree(folder, PrivateTempBase());
}

TRunTempFolders::~TRunTempFolders() { CleanUp(); }

std::string TRunTempFolders::NewRunTempFolder() {
  const std::string root = GetTempRoot();
  if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) {
    throw EInOutError("Cannot create folder " + root + ": " + std::strerror(errno));
  }
  // Checking for the name and then creating it would let two runs take the
  // same folder; mkdir either makes it ours or says it was taken.
  for (std::uint64_t tick = TickCount();; ++tick) {
    const std::string folder = root + std::to_string(tick);
    if (::mkdir(folder.c_str(), 0700) == 0) {
      folders_.push_back(folder + "/");
      return folders_.back();
    }
    if (errno != EEXIST) {
      throw EInOutError("Cannot create folder " + folder + ": " + std::strerror(errno));
    }
  }
}

void TRunTempFolders::CleanUp() {
  for (const std::string& folder : folders_) {
    if (Exists(folder)) DeleteFolderTree(folder);
  }
  folders_.clear();
  const std::string base = PrivateTempBase();
  for (const std::string& file : files_) {
    // Only files of our own base: a recorded name is never trusted further.
    if (file.compare(0, base.size(), base) == 0 && Exists(file)) ::unlink(file.c_str());
  }
  files_.clear();
}

}  // namespace quarno
