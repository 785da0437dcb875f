// The one item-identifier manager of the program and the roots a tree may
// start from. Every list it hands out belongs to the caller, who frees it
// through FreePIDL. The caller text of each operation names who asked; it
// changes nothing and is kept only for reading a debugger's stack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/shellns/item_id_list.hpp"

namespace quarno {

enum TShellRootFolder {
  rDesktop, rPrograms, rControlPanel, rPrinters, rPersonal, rFavorites, rStartup, rRecent,
  rSendTo, rBitBucket, rStartMenu, rDesktopDirectory, rDrives, rNetwork,
  rNetworkNeighborhood, rFonts, rTemplates, rCommonStartMenu, rCommonPrograms,
  rCommonStartup, rCommonDesktopDirectory, rAppData, rPrinterNeighborhood, rHistory, rCustom
};

// The special-folder number of a root; -1 for rCustom.
int RootFolderToCSIDL(TShellRootFolder root);

struct TShellPIDLItem {
  std::int32_t Value = 0;
  std::string Text;
  void Assign(const TShellPIDLItem& other) { *this = other; }
};

class TShellPidlManager;

struct TShellPIDLItems {
  explicit TShellPIDLItems(TShellPidlManager* owner) : Owner(owner) {}
  TShellPidlManager* Owner;
  std::vector<TShellPIDLItem> Items;
};

class TShellPidlManager {
 public:
  TShellPidlManager() : Items(this) {}
  TShellPidlManager(const TShellPidlManager&) = delete;
  TShellPidlManager& operator=(const TShellPidlManager&) = delete;

  void FreePIDL(PItemIDList pidl) const { ILFree(pidl); }
  PItemIDList CopyPIDL(PCItemIDList pidl, const char* caller) const;
  PItemIDList CopyFirstID(PCItemIDList pidl, const char* caller) const;
  PItemIDList ConcatPIDLs(PCItemIDList pidl1, PCItemIDList pidl2, const char* caller) const;

  TShellPIDLItems Items;
};

// The manager of the program, made on first use.
TShellPidlManager& ShellPidlManager();

}  // namespace quarno
