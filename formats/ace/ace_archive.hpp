// TAceArchive lists ACE archives through the library "unace.dll"; the routines
// of unace_v2.hpp test and extract them through "UnAceV2.Dll". Nothing of the
// archive is read here: the libraries do it, and report through events.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/libs/unace/ace_library_abi.hpp"
#include "platform/base/dynamic_library.hpp"
#include "platform/base/string_list.hpp"

namespace quarno {

class TAceArchive;

// Ours: an entry whose stored name does not fit the library's name field; it
// is skipped, not cut.
inline constexpr int kAceNameTooLong = 145;

using TAceErrorEvent = std::function<void(TAceArchive* Sender, int Code)>;
using TAceHeaderEvent = std::function<void(TAceArchive* Sender, const AceHeaderRecord& Header)>;
using TAceListEvent =
    std::function<void(TAceArchive* Sender, const AceHeaderRecord& Header, bool Success)>;
using TAcePasswordEvent = std::function<void(TAceArchive* Sender, const AceHeaderRecord& Header,
                                             std::string& Password)>;
using TAceProcessDataEvent =
    std::function<void(TAceArchive* Sender, const AceHeaderRecord& Header,
                       std::int64_t BytesSoFar, std::int64_t BytesThisCall)>;
using TAceVolumeChangeEvent =
    std::function<int(TAceArchive* Sender, const std::string& VolumeName, int Mode)>;
using TAceFileEvent = std::function<void(TAceArchive* Sender, const std::string& FileName)>;

class TAceArchive {
 public:
  TAceArchive() = default;
  ~TAceArchive();
  TAceArchive(const TAceArchive&) = delete;
  TAceArchive& operator=(const TAceArchive&) = delete;

  std::string Archivefilename;
  std::string TargetDirectory;
  // Folder of unace.dll (empty: the library folder and the search path).
  std::string Path2UnAceDll;
  // Set by the owner to end a listing.
  bool Stop = false;
  TStringList FilesToProcess;

  TAceErrorEvent OnError;
  TAceHeaderEvent OnListing;
  TAceListEvent OnList;
  TAcePasswordEvent OnReqPassword;
  TAceProcessDataEvent OnProcessData;
  TAceVolumeChangeEvent OnVolumeChange;
  // Not fired by the listing.
  TAceFileEvent OnExtract, OnExtracting, OnTest, OnTesting;

  // Lists Archivefilename: 128 (or 110 when stopped) after a complete
  // listing, -101 without the library, else the failing code.
  int ListArchive();

 private:
  bool LoadLibrary();
  void CloseAndFree();
  void Error(int code) {
    if (OnError) OnError(this, code);
  }
  static int ProcessData(void* user, const unsigned char* data, int size);
  static int VolumeChange(void* user, const char* volume_name, int mode);

  DynamicLibrary library_;
  AceOpenArchiveFn open_ = nullptr;
  AceCloseArchiveFn close_ = nullptr;
  AceReadHeaderFn read_header_ = nullptr;
  AceProcessFileFn process_file_ = nullptr;
  AceSetPasswordFn set_password_ = nullptr;
  void* archive_ = nullptr;
  AceHeaderRecord current_{};
  std::int64_t bytes_so_far_ = 0;
};

}  // namespace quarno
