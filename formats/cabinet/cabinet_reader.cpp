/*
 * Drives the cabinet library's decompression calls and turns its callbacks into file writes and
 * events. ExtractCabinet creates the library context on first use and starts FDICopy, which calls
 * back into the static functions; each finds its reader through the pointer handed to the library.
 * Notify passes a member to CopyFile, and later to CloseFile or CopyFailed, with writing_ and
 * made_here_ carrying its state between them. Exceptions are caught at each callback and kept, so
 * errors surface only when CheckResult runs after the library has returned.
 */
#include "formats/cabinet/cabinet_reader.hpp"

#include <cstring>

#include "formats/cabinet/cabinet_errors.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/safe_path.hpp"

namespace quarno {

namespace {

// The pointer must be the reader's own this, as given to FDICreate and FDICopy; the cast checks
// nothing.
TCabinetReader* Self(void* self) { return static_cast<TCabinetReader*>(self); }

}  // namespace

TCabinetReader::~TCabinetReader() {
  if (context_) FDIDestroy(context_);
}

void TCabinetReader::ExtractCabinet(const std::string& cabinet_file,
                                    const std::string& destination, int flags) {
  // The context is kept for later extractions, so CpuType counts only on the first call.
  if (!context_) {
    context_ = FDICreate(nullptr, nullptr, CallOpen, CallRead, CallWrite, CallClose, CallSeek,
                         CpuType, &error_record_, this);
    // This comes before the null test so that a recorded error is raised rather than the general
    // allocation failure.
    CheckResult();
    if (!context_) throw ECabinetError(CabinetSide::kReading, kFdiErrorAllocFail, 0);
  }
  DestinationPath = IncludeTrailingPathDelimiter(destination);
  const std::string name = ExtractFileName(cabinet_file);
  const std::string folder = ExtractFilePath(cabinet_file);
  // The library's fields hold 256 bytes with the closing zero: 255 characters fit, 256 are
  // refused.
  if (name.size() >= kCabNameFieldSize || folder.size() >= kCabNameFieldSize) {
    throw ECabinetError("The cabinet's name or folder is longer than 255 characters: " +
                            cabinet_file,
                        0, 0);
  }
  writing_ = 0;
  // The return value is not used; CheckResult below decides the outcome. The last argument comes
  // back as notification->Context, while the one given to FDICreate reaches the file callbacks.
  FDICopy(context_, name.c_str(), folder.c_str(), flags, Notify, this);
  // A member cut short by a failure is closed here, not left open.
  if (writing_ != 0) {
    // The close must come before CheckResult, which may throw. Its own error is dropped so that it
    // does not hide the failure that ended the walk.
    int error = 0;
    if (FileHandler) FileHandler->Close(writing_, error);
    writing_ = 0;
  }
  CheckResult(kFdiErrorUserAbort);
}

CabHandle TCabinetReader::CallOpen(const char* name, int flags, int permission, void* self) {
  try {
    int error = 0;
    // This interface has no place for an error number, so the library learns of a failure from the
    // returned value alone.
    return Self(self)->Handler().Open(name, flags, permission, error);
  } catch (...) {
    Self(self)->KeepException(std::current_exception());
    return -1;
  }
}

unsigned TCabinetReader::CallRead(CabHandle file, void* buffer, unsigned count, void* self) {
  try {
    int error = 0;
    return Self(self)->Handler().Read(file, buffer, count, error);
  } catch (...) {
    Self(self)->KeepException(std::current_exception());
    // As an unsigned value -1 is the largest possible number, so it cannot be taken for a short
    // read or the end of the file.
    return static_cast<unsigned>(-1);
  }
}

unsigned TCabinetReader::CallWrite(CabHandle file, const void* buffer, unsigned count,
                                   void* self) {
  try {
    int error = 0;
    return Self(self)->Handler().Write(file, buffer, count, error);
  } catch (...) {
    Self(self)->KeepException(std::current_exception());
    // Fewer bytes than asked for tell the library that the write failed.
    return 0;
  }
}

int TCabinetReader::CallClose(CabHandle file, void* self) {
  try {
    int error = 0;
    return Self(self)->Handler().Close(file, error);
  } catch (...) {
    Self(self)->KeepException(std::current_exception());
    return -1;
  }
}

std::int64_t TCabinetReader::CallSeek(CabHandle file, std::int64_t distance, int origin,
                                      void* self) {
  try {
    int error = 0;
    return Self(self)->Handler().Seek(file, distance, origin, error);
  } catch (...) {
    Self(self)->KeepException(std::current_exception());
    return -1;
  }
}

// The meaning of the result depends on the type. For a copy it is a handle, 0 to skip or -1 to
// stop; for a close 1 is success and 0 failure; for the others 0 goes on and -1 stops.
CabHandle TCabinetReader::Notify(FdiNotificationType type, FdiNotification* notification) {
  TCabinetReader* reader = Self(notification->Context);
  try {
    switch (type) {
      case kFdiCabinetInfo:
        if (reader->OnCabinetInfo) {
          reader->OnCabinetInfo(reader, notification->Text1, notification->Text2,
                                notification->Text3, notification->SetId,
                                notification->CabinetNumber);
        }
        return 0;
      case kFdiPartialFile:
        if (reader->OnPartialFile) {
          reader->OnPartialFile(reader, notification->Text1, notification->Text2,
                                notification->Text3);
        }
        return 0;
      case kFdiCopyFile:
        return reader->CopyFile(*notification);
      case kFdiCloseFileInfo:
        return reader->CloseFile(*notification) ? 1 : 0;
      case kFdiCopyFailed:
        return reader->CopyFailed(*notification) ? 0 : -1;
      case kFdiNextCabinet: {
        if (!reader->OnNextCabinet) return 0;
        // The event works on a copy, so a long path cannot run past the library's buffer. The
        // result is copied back, with its closing zero, only after the length test.
        std::string path = notification->Text3;
        bool abort = false;
        reader->OnNextCabinet(reader, notification->Text1, notification->Text2, path, abort);
        if (abort) return -1;
        if (path.size() >= kCabNameFieldSize) return -1;
        std::memcpy(notification->Text3, path.c_str(), path.size() + 1);
        return 0;
      }
      default:
        return 0;
    }
  } catch (...) {
    reader->KeepException(std::current_exception());
    // For a close 0 is the failure answer; for the other types 0 would mean go on or skip, so they
    // need -1.
    return type == kFdiCloseFileInfo ? 0 : -1;
  }
}

CabHandle TCabinetReader::CopyFile(const FdiNotification& notification) {
  // With an event set, the action starts as kCopyToHandle and the handle as 0. An event that
  // changes neither therefore stops the extraction at the test below.
  int action = OnCopyFile ? kCopyToHandle : kCopyDefault;
  CabHandle handle = 0;
  if (OnCopyFile) {
    OnCopyFile(this, notification.Text1, notification.Size, notification.Date, notification.Time,
               notification.Attributes, action, handle);
  }
  switch (action) {
    case kCopyToHandle:
      // Returned as it is, 0 would tell the library to skip the member, so a missing handle is
      // turned into a stop.
      if (handle == 0 || handle == -1) return -1;
      writing_ = handle;
      // The event's target is not the reader's to delete if the member fails.
      made_here_ = false;
      return handle;
    case kCopyDefault: {
      // The stored name decides where the file goes: it must stay inside.
      const std::string target = SafeExtractPath(DestinationPath, notification.Text1);
      int error = 0;
      handle = Handler().Open(target, kCabOpenCreate | kCabOpenBinary | kCabOpenReadWrite,
                              kCabPermissionReadWrite, error);
      if (handle == -1) {
        // Notify catches this, keeps it and answers -1, so the caller sees it only after FDICopy
        // has ended.
        throw ECabinetError("Cannot create " + target + ": " + std::strerror(error),
                            kFdiErrorTargetFile, error);
      }
      writing_ = handle;
      made_here_ = true;
      return handle;
    }
    case kCopySkip:
      return 0;
    // kCopyAbort ends up here together with unknown values.
    default:
      return -1;
  }
}

bool TCabinetReader::CloseFile(const FdiNotification& notification) {
  const CabHandle handle = notification.File;
  // Cleared first: from here on this method or the event closes the handle, and ExtractCabinet
  // must not close it a second time, even after an exception.
  writing_ = 0;
  // The event takes over completely, also for files the default copy made: it closes the handle,
  // and the date and attributes below are not applied.
  if (OnCloseCopiedFile) {
    bool abort = false;
    OnCloseCopiedFile(this, notification.Text1, handle, notification.Date, notification.Time,
                      notification.Attributes, abort);
    return !abort;
  }
  // A member without a date (0) keeps the time it was written.
  if (FileSupport && notification.Date != 0) {
    // The date goes in the upper 16 bits and the time in the lower: date 0x5A21 and time 0x6000
    // give 0x5A216000.
    const std::int32_t age =
        static_cast<std::int32_t>((static_cast<std::uint32_t>(notification.Date) << 16) |
                                  notification.Time);
    // Setting the date needs the handle, so it happens before the close.
    const int result = FileSetDate(static_cast<int>(handle), age);
    if (result != 0) {
      int error = 0;
      // With writing_ already 0 nobody else would close the handle, so it is closed before the
      // throw.
      Handler().Close(handle, error);
      throw EApiError(result);
    }
  }
  int error = 0;
  Handler().Close(handle, error);
  if (FileSupport) {
    const std::string target = SafeExtractPath(DestinationPath, notification.Text1);
    // Attributes are set by path, after the close. Of the stored attributes only read-only is
    // passed on.
    const int result = FileSetAttr(target, notification.Attributes & faReadOnly);
    if (result != 0) throw EApiError(result);
  }
  return true;
}

bool TCabinetReader::CopyFailed(const FdiNotification& notification) {
  const CabHandle handle = notification.File;
  writing_ = 0;
  // The exception object is built just for its message text and is not thrown.
  const std::string why =
      ECabinetError(CabinetSide::kReading, notification.ErrorCode, 0).Message();
  // The flag is saved and cleared before the event runs. The deletion at the end uses the saved
  // value and waits until the handle has been dealt with.
  const bool made_here = made_here_;
  made_here_ = false;
  bool abort = false;
  if (OnCopyFailed) {
    OnCopyFailed(this, notification.Text1, handle, why, abort);
  } else {
    int error = 0;
    Handler().Close(handle, error);
  }
  // A file the reader made itself holds only the damaged member's first bytes.
  if (made_here) DeleteFile(SafeExtractPath(DestinationPath, notification.Text1));
  return !abort;
}

}  // namespace quarno
