// TCabinetReader: extracts cabinet files through the cabinet library's
// decompression interface. Every member is announced through OnCopyFile, which
// decides whether and where it is written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "formats/cabinet/cabinet_interface.hpp"

namespace quarno {

class TCabinetReader;

// Answers of OnCopyFile.
inline constexpr int kCopyAbort = 0;
inline constexpr int kCopySkip = 1;
inline constexpr int kCopyToHandle = 2;  // the event opened the target: Handle
inline constexpr int kCopyDefault = 3;   // the reader creates DestinationPath + name

using TCabinetInfoEvent = std::function<void(
    TCabinetReader* Sender, const std::string& NextCabinet, const std::string& NextDisk,
    const std::string& CabinetPath, int SetId, int CabinetNumber)>;
using TCabinetPartialFileEvent =
    std::function<void(TCabinetReader* Sender, const std::string& FileName,
                       const std::string& FirstCabinet, const std::string& FirstDisk)>;
using TCabinetCopyFileEvent = std::function<void(
    TCabinetReader* Sender, const std::string& FileName, std::int64_t Size, std::uint16_t Date,
    std::uint16_t Time, std::uint16_t Attributes, int& Action, CabHandle& Handle)>;
// Gets the handle the member was written to and must close it.
using TCabinetCloseFileEvent = std::function<void(
    TCabinetReader* Sender, const std::string& FileName, CabHandle Handle, std::uint16_t Date,
    std::uint16_t Time, std::uint16_t Attributes, bool& Abort)>;
// A member given a handle could not be unpacked whole; `why` says so in words.
// Gets the handle and must close it; what was written of the member is not the
// member. The walk goes on unless Abort is set.
using TCabinetCopyFailedEvent = std::function<void(
    TCabinetReader* Sender, const std::string& FileName, CabHandle Handle,
    const std::string& Why, bool& Abort)>;
using TCabinetNextCabinetEvent2 = std::function<void(
    TCabinetReader* Sender, const std::string& NextCabinet, const std::string& NextDisk,
    std::string& CabinetPath, bool& Abort)>;

class TCabinetReader : public TCabinetInterface {
 public:
  TCabinetReader() = default;
  ~TCabinetReader() override;

  int CpuType = kFdiCpu80386;
  // Where the default copy writes, with a trailing '/'.
  std::string DestinationPath;
  // Set date, time and attributes of the files the reader writes itself.
  bool FileSupport = true;

  TCabinetInfoEvent OnCabinetInfo;
  TCabinetPartialFileEvent OnPartialFile;
  TCabinetCopyFileEvent OnCopyFile;
  TCabinetCloseFileEvent OnCloseCopiedFile;
  // Without it, the reader closes and removes a member it wrote itself.
  TCabinetCopyFailedEvent OnCopyFailed;
  TCabinetNextCabinetEvent2 OnNextCabinet;

  // Walks the cabinet; a user abort ends it quietly, other failures raise
  // ECabinetError (EApiError, EUnsafePath from the callbacks' own work). A
  // member with damaged data is told to OnCopyFailed and the walk goes on; the
  // first such failure is raised at the end.
  void ExtractCabinet(const std::string& cabinet_file, const std::string& destination,
                      int flags);

 protected:
  CabinetSide Side() const override { return CabinetSide::kReading; }

 private:
  static CabHandle CallOpen(const char* name, int flags, int permission, void* self);
  static unsigned CallRead(CabHandle file, void* buffer, unsigned count, void* self);
  static unsigned CallWrite(CabHandle file, const void* buffer, unsigned count, void* self);
  static int CallClose(CabHandle file, void* self);
  static std::int64_t CallSeek(CabHandle file, std::int64_t distance, int origin, void* self);
  static CabHandle Notify(FdiNotificationType type, FdiNotification* notification);

  CabHandle CopyFile(const FdiNotification& notification);
  bool CloseFile(const FdiNotification& notification);
  bool CopyFailed(const FdiNotification& notification);

  FdiHandle context_ = nullptr;
  // The handle of the member being written, until its close notification.
  CabHandle writing_ = 0;
  // The member being written goes to a file the reader made (the default copy).
  bool made_here_ = false;
};

}  // namespace quarno
