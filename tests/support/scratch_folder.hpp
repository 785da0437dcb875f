// A fresh private folder for one test, removed with everything in it afterwards.
// Its path ends in '/', so `folder / "name"` and `folder.Path() + "name"` agree.
#pragma once

#include <string>

#include "platform/base/temp_folder.hpp"

namespace quarno::testing {

class ScratchFolder {
 public:
  // `prefix` names the folder, so a leftover one tells which suite left it.
  explicit ScratchFolder(const char* prefix = "quarnotest")
      : path_(CreateUniqueTempFolder(prefix)) {}
  ~ScratchFolder() { RemoveFolderTree(path_, PrivateTempBase()); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  // The path without its trailing '/', for code that adds its own separators.
  std::string Bare() const { return path_.substr(0, path_.size() - 1); }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

}  // namespace quarno::testing
