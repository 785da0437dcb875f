// Work folders a tool fills inside the user's target folder (so that what it
// makes can be renamed into place). Each is held locked while a run uses it:
// one left by a run that was killed is unlocked, and the next run into the same
// folder removes it.
#pragma once

#include <string>

namespace quarno {

// A new folder named prefix + a random part inside parent, locked for the life
// of the object and removed with everything in it at the end.
class LockedWorkFolder {
 public:
  // Raises EInOutError when the folder cannot be made.
  LockedWorkFolder(const std::string& prefix, const std::string& parent);
  ~LockedWorkFolder();
  LockedWorkFolder(const LockedWorkFolder&) = delete;
  LockedWorkFolder& operator=(const LockedWorkFolder&) = delete;

  // With a trailing '/'.
  const std::string& Path() const { return path_; }

 private:
  std::string parent_;
  std::string path_;
  int lock_ = -1;
};

// Removes the folders of parent named prefix + the six-character random part
// that no run holds locked and that were last changed a minute ago or more (a
// run takes its lock a moment after making its folder). Only folders of this
// user are touched; links and anything else are kept. Returns how many went.
int SweepStaleWorkFolders(const std::string& parent, const std::string& prefix);

}  // namespace quarno
