// What passes between the archiver-library component and the archiver libraries it
// loads by file name ("UNLHA32.DLL", "tar32.dll", ...): the entry points' shapes, the
// member record that find-first / find-next fill, the extracting-information record
// that progress messages point to, the return codes, and the two host functions the
// libraries use to post progress messages to the program.
//
// The member record and the extracting-information record hold no pointers and are
// laid out byte for byte; both sides are compiled from this header. It needs nothing
// but <cstdint> and <cstddef>: the component includes it from beside the libraries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarno {

// Window handles and listing handles are 32-bit numbers, 0 for none.
using ArcWindow = std::uint32_t;
using ArcHandle = std::uint32_t;

inline constexpr int kArcNameMax = 512;  // a member name holds at most this many bytes

#pragma pack(push, 1)
// One archive member (558 bytes, little-endian on this machine).
struct ArcMemberRecord {
  std::uint32_t OriginalSize;
  std::uint32_t CompressedSize;
  std::uint32_t Crc;
  std::uint32_t Flag;
  std::uint32_t OsType;
  std::uint16_t Ratio;
  std::uint16_t DosDate;
  std::uint16_t DosTime;
  char FileName[kArcNameMax + 1];
  char Padding[3];
  char Attribute[8];
  char Method[8];
};

// What a library reports about the file it is working on (1074 bytes).
struct ArcExtractingInfo {
  std::uint32_t FileSize;
  std::uint32_t WriteSize;
  char SourceFileName[kArcNameMax + 1];
  char Padding1[3];
  char DestFileName[kArcNameMax + 1];
  char Padding2[3];
  std::uint32_t CompressedSize;
  std::uint32_t Crc;
  std::uint32_t OsType;
  std::uint16_t Ratio;
  std::uint16_t DosDate;
  std::uint16_t DosTime;
  char Attribute[8];
  char Method[8];
};
#pragma pack(pop)

static_assert(sizeof(ArcMemberRecord) == 558);
static_assert(offsetof(ArcMemberRecord, CompressedSize) == 4);
static_assert(offsetof(ArcMemberRecord, Crc) == 8);
static_assert(offsetof(ArcMemberRecord, Ratio) == 20);
static_assert(offsetof(ArcMemberRecord, DosDate) == 22);
static_assert(offsetof(ArcMemberRecord, DosTime) == 24);
static_assert(offsetof(ArcMemberRecord, FileName) == 26);
static_assert(offsetof(ArcMemberRecord, Attribute) == 542);
static_assert(offsetof(ArcMemberRecord, Method) == 550);
static_assert(sizeof(ArcExtractingInfo) == 1074);
static_assert(offsetof(ArcExtractingInfo, SourceFileName) == 8);

// ---- entry points (Xxx stands for the library's prefix) ---------------------------
extern "C" {
// Xxx(window, command line, output buffer or null, buffer size) -> 0 or an error code.
using ArcCommandFunc = int (*)(ArcWindow, const char*, char*, std::uint32_t);
// XxxOpenArchive(window, full archive path, mode) -> listing handle, 0 on failure.
using ArcOpenArchiveFunc = ArcHandle (*)(ArcWindow, const char*, std::uint32_t);
// XxxFindFirst(handle, wildcard, record), XxxFindNext(handle, record):
// 0 found, -1 no more, else an error code.
using ArcFindFirstFunc = int (*)(ArcHandle, const char*, ArcMemberRecord*);
using ArcFindNextFunc = int (*)(ArcHandle, ArcMemberRecord*);
using ArcCloseArchiveFunc = int (*)(ArcHandle);
// XxxCheckArchive(path, mode) -> non-zero when the file is a sound archive of the kind.
using ArcCheckArchiveFunc = int (*)(const char*, int);
// XxxSetOwnerWindowEx(window, callback or null) / XxxKillOwnerWindowEx(window):
// non-zero on success.
using ArcSetOwnerWindowFunc = int (*)(ArcWindow, void*);
using ArcKillOwnerWindowFunc = int (*)(ArcWindow);
// XxxExtractMem(window, command, buffer, size, time or null, attribute or null,
// written size) -> 0 or an error code.
using ArcExtractMemFunc = int (*)(ArcWindow, const char*, unsigned char*, std::uint32_t,
                                  void*, void*, std::uint32_t*);
// TarGetArchiveType(path): 1 plain tar, 2-5 gzip and compress kinds, 6-7 bzip2 kinds.
using ArcGetArchiveTypeFunc = int (*)(const char*);
// UnbelFindFirst(handle, archive path, record), the one library without an open entry.
using ArcBelFindFirstFunc = int (*)(ArcHandle, const char*, ArcMemberRecord*);
}

// ---- values -------------------------------------------------------------------------
// Open mode of the content probes.
inline constexpr std::uint32_t kArcProbeOpenMode = 0x800002;
// TarGetArchiveType answers.
inline constexpr int kTarTypePlain = 1;
inline constexpr int kTarTypeGzipTar = 2;
inline constexpr int kTarTypeCompressTar = 3;
inline constexpr int kTarTypeGzip = 4;
inline constexpr int kTarTypeCompress = 5;
inline constexpr int kTarTypeBzip2Tar = 6;
inline constexpr int kTarTypeBzip2 = 7;

// Return codes of the command entries.
inline constexpr int kArcOk = 0;
inline constexpr int kArcErrorDiskSpace = 0x8005;
inline constexpr int kArcErrorReadOnly = 0x8006;
inline constexpr int kArcErrorUnknownType = 0x8008;
inline constexpr int kArcErrorMethod = 0x8009;
inline constexpr int kArcErrorPassword = 0x800A;
inline constexpr int kArcErrorCrc = 0x800C;
inline constexpr int kArcErrorFileNotExist = 0x800F;
inline constexpr int kArcErrorMakeDirectory = 0x8012;
inline constexpr int kArcErrorCannotWrite = 0x8013;
inline constexpr int kArcErrorHeaderBroken = 0x8017;
inline constexpr int kArcErrorNotArchive = 0x8019;
inline constexpr int kArcErrorCannotRead = 0x801A;
inline constexpr int kArcErrorCommandName = 0x801C;
inline constexpr int kArcErrorNotEnoughMemory = 0x801E;
inline constexpr int kArcErrorUserCancel = 0x8020;
inline constexpr int kArcErrorHarcNotOpened = 0x8021;
inline constexpr int kArcErrorNotSearchMode = 0x8022;
inline constexpr int kArcErrorTempOpen = 0x8025;
inline constexpr int kArcErrorSameName = 0x8028;
inline constexpr int kArcErrorArchiveNotFound = 0x8029;
inline constexpr int kArcErrorResponseRead = 0x802A;
inline constexpr int kArcErrorFileName = 0x802B;
inline constexpr int kArcErrorEndOfFile = 0x802D;
// Ours: a program the library ran made no progress for a while and was ended.
inline constexpr int kArcErrorStalled = 0x8030;
// Ours: a device, fifo or socket, which extraction never makes.
inline constexpr int kArcErrorSpecialFile = 0x8031;
// Ours: a stored name that a NUL byte cuts short, named up to the NUL.
inline constexpr int kArcErrorNulInName = 0x8032;
// Ours: a link whose text is longer than any path, which no link can hold.
inline constexpr int kArcErrorLinkTooLong = 0x8033;
// Ours: the member would replace a file the caller asked to keep ("--keep=DEV:INODE").
inline constexpr int kArcErrorKeptFile = 0x8034;
// Ours: a file to add changed while it was added (its size or contents moved on
// while it was read). Where the member could be stored as read it is; else the
// add fails whole.
inline constexpr int kArcErrorFileChanged = 0x8035;
// Ours: the member would replace the file an earlier member of the same run wrote.
inline constexpr int kArcErrorOwnFile = 0x8036;

// ---- progress messages --------------------------------------------------------------
// The registered message the libraries send to the owner window while they work:
// wParam = state, lParam = address of an ArcExtractingInfo. The owner answers 1 to
// stop the operation.
inline constexpr const char* kArcExtractMessageName = "wm_arcextract";
inline constexpr int kArcStateBegin = 0;     // a file is about to be processed
inline constexpr int kArcStateProgress = 1;  // bytes of it were written
inline constexpr int kArcStateEnd = 2;       // the whole operation is done
// Bytes of the archive file itself were read (WriteSize of FileSize, both scaled down
// alike past 4 GiB) where no member's bytes tell how far the library is: a compressed
// stream decoded to list it, or to pass members that were not asked for.
inline constexpr int kArcStateReading = 3;
inline constexpr int kArcStateFileList = 2053;  // the component found a file to pack

// The program exports these two functions from its own image (see
// window_messages.hpp); a library finds them with dlsym(RTLD_DEFAULT, ...) and posts
// nothing when they are absent.
inline constexpr const char* kHostRegisterMessageSymbol = "QuarnoRegisterWindowMessage";
inline constexpr const char* kHostSendMessageSymbol = "QuarnoSendWindowMessage";
extern "C" {
using HostRegisterMessageFunc = std::uint32_t (*)(const char*);
using HostSendMessageFunc = std::intptr_t (*)(ArcWindow, std::uint32_t, std::uintptr_t,
                                              std::intptr_t);
}

}  // namespace quarno
