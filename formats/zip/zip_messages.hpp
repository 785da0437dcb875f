// The zip component's numbered messages (string table 10101..11047) and the
// exception that carries one of them.
#pragma once

#include <string>

#include "platform/base/exceptions.hpp"

namespace quarno {

// Message numbers the component's code refers to by name.
enum ZipMessageId : int {
  ZM_FatalZipDll = 10101,
  ZM_NoZipSpecified = 10102,
  ZM_OutOfMemory = 10103,
  ZM_PasswordsDiffer = 10104,
  ZM_Copying = 10105,
  ZM_NoAddPassword = 10150,
  ZM_NoExtractPassword = 10151,
  ZM_PasswordCaption = 10154,
  ZM_EnterPassword = 10155,
  ZM_ConfirmPassword = 10156,
  ZM_SeekReadingZip = 10201,
  ZM_UnknownListError = 10202,
  ZM_StructureWarning = 10203,
  ZM_GarbageAtEnd = 10204,
  ZM_NoFilesToZip = 10301,
  ZM_UnattendedNoPassword = 10302,
  ZM_SpanNoFreshenUpdate = 10303,
  ZM_AutoSfxError = 10304,
  ZM_PasswordTooLong = 10305,
  ZM_NoFilesToDelete = 10401,
  ZM_FatalUnzDll = 10501,
  ZM_UnattendedExtract = 10502,
  ZM_ZipDllLoaded = 10601,
  ZM_ZipExecMissing = 10602,
  ZM_ZipVersionMissing = 10603,
  ZM_ZipDllNotFound = 10604,
  ZM_UnzDllLoaded = 10701,
  ZM_UnzExecMissing = 10702,
  ZM_UnzVersionMissing = 10703,
  ZM_UnzDllNotFound = 10704,
  ZM_SfxTextTooLong = 10801,
  ZM_SfxStubNotFound = 10802,
  ZM_InputMissing = 11001,
  ZM_ZipNotOpened = 11002,
  ZM_DriveNotDefined = 11004,
  ZM_UserCanceled = 11007,
  ZM_SeekInput = 11008,
  ZM_ReadingEndRecord = 11011,
  ZM_ReadingCentralHeader = 11013,
  ZM_CentralSignature = 11015,
  ZM_ReadingCentralName = 11017,
  ZM_ReadingFileComment = 11022,
  // The spanning operations' catch-all; also what a spanned add or extract gives
  // while this build has no spanning.
  ZM_SpanUnavailable = 11024,
  ZM_NotValidZip = 11036,
  ZM_FirstDiskOfSet = 11037,
  ZM_NthDiskOfSet = 11038,
  ZM_SfxCannotSpan = 11041,
  ZM_FirstFileOfSet = 11045,
};

// The text of a message number; when the table has none, the text that says so
// (with the number). `found` tells which.
std::string ZipMessageText(int id, bool* found = nullptr);

// An error of the zip component, made from a message number (optionally with one
// "%d" or "%s" argument). `Show` says whether the message is to reach a message box.
class EZipKit : public Exception {
 public:
  explicit EZipKit(int id, bool show = true);
  EZipKit(int id, int argument, bool show = true);
  EZipKit(int id, const std::string& argument, bool show = true);

  int Id() const { return id_; }
  bool Show() const { return show_; }

 private:
  int id_;
  bool show_;
};

}  // namespace quarno
