/*
 * Maps tree roots to special-folder numbers and passes list copying and joining on to the
 * item-list functions.
 */
#include "shell/shell_pidl_manager.hpp"

namespace quarno {

int RootFolderToCSIDL(TShellRootFolder root) {
  // Indexed by the enum's value, so the 25 numbers must keep its order: rDrives is 12 and gives
  // 17.
  static const int kCsidl[] = {0,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 16, 17,
                               18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 34, -1};
  return kCsidl[static_cast<int>(root)];
}

PItemIDList TShellPidlManager::CopyPIDL(PCItemIDList pidl, const char*) const {
  return ILClone(pidl);
}

PItemIDList TShellPidlManager::CopyFirstID(PCItemIDList pidl, const char*) const {
  return ILCloneFirst(pidl);
}

PItemIDList TShellPidlManager::ConcatPIDLs(PCItemIDList pidl1, PCItemIDList pidl2,
                                           const char*) const {
  return ILCombine(pidl1, pidl2);
}

TShellPidlManager& ShellPidlManager() {
  static TShellPidlManager manager;
  return manager;
}

}  // namespace quarno
