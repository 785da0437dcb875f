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
  ZM_SfxInputNotZip = 10803,
  ZM_SfxNoExe = 10901,
  ZM_SfxInputNotExe = 10902,
  ZM_SfxTypeUnknown = 10903,
  ZM_CopyingSfxHeader = 10140,
  ZM_RenameSpanned = 10141,
  ZM_Processing = 10142,
  ZM_RenamedTo = 10143,
  ZM_InputMissing = 11001,
  ZM_ZipNotOpened = 11002,
  ZM_NotValidDrive = 11003,
  ZM_DriveNotDefined = 11004,
  ZM_LabelNotSet = 11005,
  ZM_NoMemoryForBox = 11006,
  ZM_UserCanceled = 11007,
  ZM_SeekInput = 11008,
  ZM_OutputNotCreated = 11009,
  ZM_WriteOutput = 11010,
  ZM_ReadingEndRecord = 11011,
  ZM_ReadingLocalHeader = 11012,
  ZM_ReadingCentralHeader = 11013,
  ZM_LocalSignature = 11014,
  ZM_CentralSignature = 11015,
  ZM_ReadingLocalName = 11016,
  ZM_ReadingCentralName = 11017,
  ZM_ReadingLocalExtra = 11018,
  ZM_ReadingCentralExtra = 11019,
  ZM_ReadingDescriptor = 11020,
  ZM_ReadingZippedData = 11021,
  ZM_ReadingFileComment = 11022,
  ZM_ReadingArchiveComment = 11023,
  // The catch-all of the operations that rewrite archives themselves.
  ZM_SpanUnknownError = 11024,
  ZM_UnattendedSpanning = 11025,
  ZM_LocalNotFound = 11026,
  ZM_TempNotCreated = 11027,
  ZM_WritingLocalHeader = 11028,
  ZM_WritingCentralHeader = 11029,
  ZM_WritingEndRecord = 11030,
  ZM_SpanMarkerMissing = 11031,
  ZM_NotEnoughFreeSpace = 11032,
  ZM_InsertLastDisk = 11033,
  ZM_InsertDiskOf = 11034,
  ZM_InDrive = 11035,
  ZM_NotValidZip = 11036,
  ZM_FirstDiskOfSet = 11037,
  ZM_NthDiskOfSet = 11038,
  ZM_FileExistsOverwrite = 11039,
  ZM_PreviousDiskOverwrite = 11040,
  ZM_SfxCannotSpan = 11041,
  ZM_CopyingCentralName = 11042,
  ZM_SkippingEndRecord = 11043,
  ZM_CopyingArchiveComment = 11044,
  ZM_FirstFileOfSet = 11045,
  ZM_InsertDisk = 11046,
  ZM_CentralDirectory = 11047,
  // Archives whose offsets or sizes need zip64 values cannot be rewritten here:
  // moving a 32-bit offset past 4 GB would wrap it.
  ZM_Zip64NotRewritable = 11048,
  ZM_EntryOutOfPlace = 11049,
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
