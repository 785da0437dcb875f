// The entry points and records of the two ACE libraries, "unace.dll" (listing)
// and "UnAceV2.Dll" (testing and extracting), as this system's own stand-ins
// export them. Shared by the reader that loads them and the libraries.
#pragma once

#include <cstdint>

extern "C" {

// ---- unace.dll ------------------------------------------------------------------

// Answers 1 to go on, 0 to stop.
typedef int (*AceProcessDataProc)(void* user, const unsigned char* data, int size);
// A volume is needed; the answer is the library's (1 go on, 0 stop).
typedef int (*AceVolumeChangeProc)(void* user, const char* volume_name, int mode);

struct AceOpenArchiveRecord {
  const char* ArchiveName;
  std::uint32_t OpenMode;     // 0: list
  std::int32_t OpenResult;    // set by the library
  std::uint32_t Flags;        // set: the main header's flags
  std::int32_t VersionToExtract;
  AceVolumeChangeProc VolumeChange;
  AceProcessDataProc ProcessData;
  void* User;                 // handed to both callbacks
};

struct AceHeaderRecord {
  char ArchiveName[260];
  char FileName[260];         // as stored ('\' separated), cut at 259 bytes
  std::uint32_t FileNameSize; // the stored name's real length
  std::uint32_t Flags;        // 0x4000: encrypted
  std::uint64_t PackSize;
  std::uint64_t UnpSize;
  std::uint32_t FileCRC;
  std::uint32_t FileTime;     // DOS date-time
  std::uint32_t Method;
  std::uint32_t Quality;
  std::uint32_t FileAttr;
};

typedef void* (*AceOpenArchiveFn)(AceOpenArchiveRecord* record);
typedef int (*AceCloseArchiveFn)(void* archive);
// 0: a header was read; kAceEndOfArchive at the end; other codes on failure.
typedef int (*AceReadHeaderFn)(void* archive, AceHeaderRecord* header);
// Operation 0 skips the entry.
typedef int (*AceProcessFileFn)(void* archive, int operation, const char* destination);
typedef int (*AceSetPasswordFn)(void* archive, const char* password);

// ---- UnAceV2.Dll ----------------------------------------------------------------

// What a callback is about.
enum AceCallbackKind {
  kAceCallbackGlobal = 0,
  kAceCallbackArchive = 1,
  kAceCallbackArchivedFile = 2,
  kAceCallbackRealFile = 3,
  kAceCallbackSpanning = 4,
  kAceCallbackProgress = 5,
  kAceCallbackCrc = 6,
};

struct AceCallbackFileInfo {
  const char* Name;  // as stored
  std::uint64_t Size;
  std::uint64_t PackedSize;
  std::uint32_t Time;
  std::uint32_t Attributes;
  std::uint32_t Crc;
  std::uint32_t Flags;
};

struct AceCallbackRecord {
  int Kind;
  int Code;
  int Operation;                  // state 1040: 0 found, 1 testing, 2 analyzing, 3 extracting
  const char* ArchiveName;
  const AceCallbackFileInfo* File;
  const char* RealFileName;       // a file on disk, for the real-file kind
  std::uint64_t ProcessedBytes;
  std::uint64_t TotalBytes;
  int CrcOk;                      // CRC kind: 1 when the check passed
  char* Password;                 // request 835: the answer goes here
  std::uint32_t PasswordSize;
};

// Answers 0 go on, 1 no, 2 cancel.
typedef int (*AceCallbackProc)(AceCallbackRecord* record);

struct AceGlobalData {
  std::uint32_t MaxArchiveTestBytes;
  std::uint32_t MaxFileBufSize;
  std::uint32_t CommentBufSize;
  char* CommentBuf;
  char DecryptPassword[56];
  char TempDir[260];
  AceCallbackProc InfoCallbackProc;
  AceCallbackProc ErrorCallbackProc;
  AceCallbackProc RequestCallbackProc;
  AceCallbackProc StateCallbackProc;
};

struct AceInitDllRecord {
  AceGlobalData GlobalData;
};

struct AceFilesRecord {
  const char* SourceDir;
  const char* FileList;     // member names, one a line
  const char* ExcludeList;
  std::uint32_t FullMatch;
};

struct AceTestRecord {
  AceFilesRecord Files;
  const char* DecryptPassword;
};

struct AceExtractRecord {
  AceFilesRecord Files;
  const char* DecryptPassword;
  std::uint32_t ExcludePath;  // 1: no member folders
  const char* DestinationDir;
};

struct AceArchiveDataRecord {
  std::uint32_t Flags;
  std::uint32_t VersionToExtract;
  std::uint32_t VersionCreated;
  std::uint32_t Host;
  std::uint32_t VolumeNumber;
  std::uint32_t FileCount;
};

typedef int (*AceInitDllFn)(AceInitDllRecord* record);
typedef int (*AceReadArchiveDataFn)(const char* archive, AceArchiveDataRecord* data);
typedef int (*AceListFn)(const char* archive, AceFilesRecord* files);
typedef int (*AceTestFn)(const char* archive, AceTestRecord* test);
typedef int (*AceExtractFn)(const char* archive, AceExtractRecord* extract);

}  // extern "C"

namespace quarno {

// Results of unace.dll besides 0.
inline constexpr int kAceLibraryMissing = -101;
inline constexpr int kAceEndOfLoop = 101;
inline constexpr int kAceStopped = 110;
inline constexpr int kAceEndOfArchive = 128;
inline constexpr int kAceMethodNotSupported = 132;
inline constexpr int kAceCannotOpen = 141;
inline constexpr int kAceNotAnArchive = 142;
inline constexpr int kAceBrokenArchive = 143;
inline constexpr int kAceReadFailed = 144;

// Results of UnAceV2.Dll's test and extract.
inline constexpr int kUnAceOk = 0;
inline constexpr int kUnAceNoMemory = 1;
inline constexpr int kUnAceNoFiles = 2;
inline constexpr int kUnAceArchiveNotFound = 3;
inline constexpr int kUnAceDiskFull = 4;
inline constexpr int kUnAceCannotOpen = 5;
inline constexpr int kUnAceReadError = 6;
inline constexpr int kUnAceWriteError = 7;
inline constexpr int kUnAceBadCommandLine = 8;
inline constexpr int kUnAceCrcError = 9;
inline constexpr int kUnAceOtherError = 10;
inline constexpr int kUnAceFileExists = 11;
inline constexpr int kUnAceUserTerminate = 255;

// Codes of UnAceV2.Dll's callbacks.
inline constexpr int kAceInfoFileListCreate = 281;
inline constexpr int kAceErrorMemory = 512;
inline constexpr int kAceErrorArchiveAv = 546;
inline constexpr int kAceErrorArchiveOpen = 550;
inline constexpr int kAceErrorArchiveRead = 552;
inline constexpr int kAceErrorArchiveBroken = 556;
inline constexpr int kAceErrorNoFiles = 558;
inline constexpr int kAceErrorNotAce = 559;
inline constexpr int kAceErrorVersion = 561;
inline constexpr int kAceErrorNameIsFolder = 576;
inline constexpr int kAceErrorWrite = 580;
inline constexpr int kAceErrorOpenWrite = 582;
inline constexpr int kAceErrorMethod = 586;
inline constexpr int kAceErrorNoSpace = 587;
inline constexpr int kAceErrorCreate = 588;
// Ours: a stored name that would leave the target folder.
inline constexpr int kAceErrorUnsafeName = 590;
inline constexpr int kAceRequestNextVolume = 801;
inline constexpr int kAceRequestOverwrite = 832;
inline constexpr int kAceRequestPassword = 835;
inline constexpr int kAceStateStartFile = 1040;
inline constexpr int kAceStateProgress = 1056;
inline constexpr int kAceStateCrc = 1072;

}  // namespace quarno
