#include "engine/removable_drive.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>

namespace quarno {

namespace {

bool RemovableFlag(const std::string& folder) {
  std::ifstream in(folder + "/removable");
  int flag = 0;
  return (in >> flag) && flag == 1;
}

}  // namespace

bool IsRemovableDrive(const std::string& drive) {
  const bool letter =
      drive.size() == 1 || (drive.size() <= 3 && drive.size() >= 2 && drive[1] == ':');
  const std::string path = letter ? std::string("/") : drive;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  const std::string device =
      "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  // A partition has no flag of its own; its disk is the folder above it.
  if (RemovableFlag(device)) return true;
  return RemovableFlag(device + "/..");
}

}  // namespace quarno
