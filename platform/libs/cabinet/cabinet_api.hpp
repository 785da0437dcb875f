// The cabinet library: a compression interface that writes cabinet files and a
// decompression interface that reads them. Every byte of file input and output
// goes through callbacks of the caller, and each interface reports its failures
// in an error record the caller owns.
//
// Built as a static library of ours (quarno_cabinet_api): writing is done by
// libgcab in cabinet_writer.so beside the program (loaded at the first cabinet
// made), reading by libmspack. libgcab writes stored and MSZIP folders only;
// a folder asked for with Quantum or LZX is written with MSZIP instead (said
// once per cabinet to the caller's note callback, or once per run on standard
// error when the caller gives none).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarno {

// A file handle handed out by the caller's open callback; -1 means failure.
using CabHandle = std::intptr_t;

// Open flags the library passes to the open callbacks.
inline constexpr int kCabOpenReadOnly = 0x0000;
inline constexpr int kCabOpenWriteOnly = 0x0001;
inline constexpr int kCabOpenReadWrite = 0x0002;
inline constexpr int kCabOpenCreate = 0x0100;
inline constexpr int kCabOpenTruncate = 0x0200;
inline constexpr int kCabOpenExclusive = 0x0400;
inline constexpr int kCabOpenBinary = 0x8000;
// Share and permission values passed alongside.
inline constexpr int kCabShareDenyNone = 0x40;
inline constexpr int kCabPermissionReadWrite = 0x0180;

// Seek origins.
inline constexpr int kCabSeekStart = 0;
inline constexpr int kCabSeekCurrent = 1;
inline constexpr int kCabSeekEnd = 2;

// The error record of either interface.
struct CabErrorRecord {
  int Operation = 0;  // the library's error code (below)
  int Type = 0;       // the system error number behind it, when there is one
  bool Error = false;
};

// Error codes of the compression interface.
enum CabCompressError : int {
  kFciErrorNone = 0,
  kFciErrorOpenSource = 1,
  kFciErrorReadSource = 2,
  kFciErrorAllocFail = 3,
  kFciErrorTempFile = 4,
  kFciErrorBadCompressionType = 5,
  kFciErrorCabinetFile = 6,
  kFciErrorUserAbort = 7,
  kFciErrorCompressorFail = 8,
};

// Error codes of the decompression interface.
enum CabDecompressError : int {
  kFdiErrorNone = 0,
  kFdiErrorCabinetNotFound = 1,
  kFdiErrorNotACabinet = 2,
  kFdiErrorUnknownVersion = 3,
  kFdiErrorCorruptCabinet = 4,
  kFdiErrorAllocFail = 5,
  kFdiErrorBadCompressionType = 6,
  kFdiErrorDecompressorFail = 7,
  kFdiErrorTargetFile = 8,
  kFdiErrorReserveMismatch = 9,
  kFdiErrorWrongCabinet = 10,
  kFdiErrorUserAbort = 11,
  // Ours: a data block whose checksum does not match its bytes, and a data block
  // whose sizes or compressed stream make no sense for its folder's method.
  kFdiErrorChecksum = 12,
  kFdiErrorDamagedData = 13,
};

// Compression types: low nibble the type, bits 4-7 the Quantum level, bits
// 8-12 the Quantum memory or the LZX window.
inline constexpr std::uint16_t kCabCompressNone = 0;
inline constexpr std::uint16_t kCabCompressMszip = 1;
inline constexpr std::uint16_t kCabCompressQuantum = 2;
inline constexpr std::uint16_t kCabCompressLzx = 3;
inline constexpr std::uint16_t kCabCompressTypeMask = 0x000F;

// Size of the three name fields of the cabinet parameters (255 characters).
inline constexpr int kCabNameFieldSize = 256;

// What the caller says about the cabinet being made.
struct CabinetParameters {
  std::uint32_t MaximumSize = 0;        // 0: no limit
  std::uint32_t FolderThreshold = 0;    // start a new folder past this many bytes
  std::uint32_t ReserveHeader = 0;
  std::uint32_t ReserveFolder = 0;
  std::uint32_t ReserveData = 0;
  int CabinetNumber = 0;
  int DiskNumber = 0;
  bool FailOnIncompressible = false;
  std::uint16_t SetId = 0;
  char DiskName[kCabNameFieldSize] = {};
  char CabinetName[kCabNameFieldSize] = {};
  char CabinetPath[kCabNameFieldSize] = {};  // folder, with its trailing separator
};

// ---- compression interface ----------------------------------------------------

using CabAllocFn = void* (*)(std::size_t bytes);
using CabFreeFn = void (*)(void* memory);

using FciOpenFn = CabHandle (*)(const char* name, int open_flags, int share_mode, int* error,
                                void* context);
using FciReadFn = unsigned (*)(CabHandle file, void* buffer, unsigned count, int* error,
                               void* context);
using FciWriteFn = unsigned (*)(CabHandle file, const void* buffer, unsigned count, int* error,
                                void* context);
using FciCloseFn = int (*)(CabHandle file, int* error, void* context);
using FciSeekFn = std::int64_t (*)(CabHandle file, std::int64_t distance, int origin, int* error,
                                   void* context);
using FciDeleteFn = int (*)(const char* name, int* error, void* context);
// Writes a temp name of at most size - 1 characters into buffer.
using FciGetTempFileFn = bool (*)(char* buffer, int size, void* context);
// A file was placed in the cabinet; -1 aborts.
using FciFilePlacedFn = int (*)(CabinetParameters* parameters, const char* file_name,
                                std::int64_t size, bool continuation, void* context);
// The next cabinet of a set is needed; false fails the write.
using FciGetNextCabinetFn = bool (*)(CabinetParameters* parameters, std::uint32_t previous_size,
                                     void* context);
// Progress: type 0 file, 1 folder, 2 cabinet; -1 aborts.
using FciStatusFn = std::int64_t (*)(unsigned type, std::uint32_t value1, std::uint32_t value2,
                                     void* context);
// Opens a source file and tells its DOS date, time and attributes.
using FciGetOpenInfoFn = CabHandle (*)(const char* name, std::uint16_t* date, std::uint16_t* time,
                                       std::uint16_t* attributes, int* error, void* context);

inline constexpr unsigned kFciStatusFile = 0;
inline constexpr unsigned kFciStatusFolder = 1;
inline constexpr unsigned kFciStatusCabinet = 2;

struct FciContext;
using FciHandle = FciContext*;

// Null on failure (the error record says why).
FciHandle FCICreate(CabErrorRecord* error, FciFilePlacedFn file_placed, CabAllocFn alloc,
                    CabFreeFn free, FciOpenFn open, FciReadFn read, FciWriteFn write,
                    FciCloseFn close, FciSeekFn seek, FciDeleteFn remove,
                    FciGetTempFileFn get_temp_file, CabinetParameters* parameters,
                    void* context);
// `compression` as above; the execute flag is stored in the file's attributes.
bool FCIAddFile(FciHandle fci, const char* source_file, const char* name_in_cabinet,
                bool execute, FciGetNextCabinetFn get_next_cabinet, FciStatusFn status,
                FciGetOpenInfoFn get_open_info, std::uint16_t compression);
// Writes the cabinet with everything added since the last flush.
bool FCIFlushCabinet(FciHandle fci, bool get_next_cabinet, FciGetNextCabinetFn next_cabinet,
                     FciStatusFn status);
bool FCIDestroy(FciHandle fci);

// Things the caller should know but that are no failure, such as a compression
// that is written differently from what was asked. Each note is given once per
// compression context; without a callback it goes to standard error once per
// run.
using FciNoteFn = void (*)(const char* text, void* context);
void FCISetNoteCallback(FciHandle fci, FciNoteFn note);

// ---- decompression interface --------------------------------------------------

using FdiOpenFn = CabHandle (*)(const char* name, int open_flags, int permission, void* context);
using FdiReadFn = unsigned (*)(CabHandle file, void* buffer, unsigned count, void* context);
using FdiWriteFn = unsigned (*)(CabHandle file, const void* buffer, unsigned count,
                                void* context);
using FdiCloseFn = int (*)(CabHandle file, void* context);
using FdiSeekFn = std::int64_t (*)(CabHandle file, std::int64_t distance, int origin,
                                   void* context);

enum FdiNotificationType : int {
  kFdiCabinetInfo = 0,
  kFdiPartialFile = 1,
  kFdiCopyFile = 2,
  kFdiCloseFileInfo = 3,
  kFdiNextCabinet = 4,
  kFdiEnumerate = 5,
  // Ours: a member given a handle could not be unpacked whole (its data is
  // damaged). Text1 the name, File the handle (the caller closes it and drops
  // what was written), ErrorCode why. The walk goes on with the next member.
  kFdiCopyFailed = 6,
};

struct FdiNotification {
  std::int64_t Size = 0;          // copy file: the file's size; close: the execute flag
  const char* Text1 = nullptr;    // file name, or the next cabinet's name
  const char* Text2 = nullptr;    // the next cabinet's disk name
  char* Text3 = nullptr;          // the cabinet's folder (next cabinet: may be changed,
                                  // kCabNameFieldSize bytes)
  void* Context = nullptr;
  CabHandle File = 0;             // close: the handle the copy notification gave
  std::uint16_t Date = 0;
  std::uint16_t Time = 0;
  std::uint16_t Attributes = 0;
  std::uint16_t SetId = 0;
  std::uint16_t CabinetNumber = 0;
  std::uint16_t FolderNumber = 0;
  int ErrorCode = 0;              // next cabinet: why it is asked for again; copy
                                  // failed: why the member could not be unpacked
};

// Copy file: a handle to write to, 0 to skip the file, -1 to abort. Close file:
// 1 to go on, 0 to abort. Others: 0 to go on, -1 to abort.
using FdiNotifyFn = CabHandle (*)(FdiNotificationType type, FdiNotification* notification);

inline constexpr int kFdiCpu80386 = 1;

struct FdiContext;
using FdiHandle = FdiContext*;

FdiHandle FDICreate(CabAllocFn alloc, CabFreeFn free, FdiOpenFn open, FdiReadFn read,
                    FdiWriteFn write, FdiCloseFn close, FdiSeekFn seek, int cpu_type,
                    CabErrorRecord* error, void* context);
// Walks the cabinet cabinet_path + cabinet_name, announcing every file. The
// cabinets of a set are not joined here, so no next-cabinet notification is
// sent; a member that continues in the next cabinet fails as a corrupt one.
// A member whose data is damaged is told by a copy-failed notification and the
// walk goes on, so the members of intact folders are still written; the result
// is then false, with the first member's failure in the error record.
bool FDICopy(FdiHandle fdi, const char* cabinet_name, const char* cabinet_path, int flags,
             FdiNotifyFn notify, void* user);
bool FDIDestroy(FdiHandle fdi);

}  // namespace quarno
