// The temp folders and files of one run of the window. Everything lives under
// "QuarnoTemp/" inside the process's private temp base, and nothing outside
// that base is ever deleted.
#pragma once

#include <string>
#include <vector>

namespace quarno {

// The private temp base followed by "QuarnoTemp/".
std::string GetTempRoot();

// Deletes a folder tree. Refuses (false, nothing touched) a path of three
// characters or fewer, the root, and anything not strictly inside the private
// temp base. True when the folder is gone afterwards.
bool DeleteFolderTree(const std::string& path);

class TRunTempFolders {
 public:
  TRunTempFolders() = default;
  ~TRunTempFolders();
  TRunTempFolders(const TRunTempFolders&) = delete;
  TRunTempFolders& operator=(const TRunTempFolders&) = delete;

  // A new empty folder under GetTempRoot(), named after the tick count (one up
  // while the name is taken), recorded for clean-up; trailing '/'. Made with
  // one mkdir so two runs never share one. Raises EInOutError on failure.
  std::string NewRunTempFolder();
  // Records a file to delete at clean-up.
  void AddTempFile(const std::string& path) { files_.push_back(path); }

  const std::vector<std::string>& Folders() const { return folders_; }
  const std::vector<std::string>& Files() const { return files_; }

  // Deletes every recorded folder and file that still exists; idempotent.
  void CleanUp();

 private:
  std::vector<std::string> folders_;
  std::vector<std::string> files_;
};

}  // namespace quarno
