// A disk that fills: a small tmpfs mounted on a folder for the length of a test, so
// that writes to it fail as on a full disk. Mounting needs root; a test skips where
// Mounted() is false.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace quarno::testing {

class SmallDisk {
 public:
  // The folder is made when missing; bytes is the disk's size.
  SmallDisk(const std::string& folder, std::size_t bytes) : folder_(folder) {
    ::mkdir(folder_.c_str(), 0755);
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace quarno::testing
