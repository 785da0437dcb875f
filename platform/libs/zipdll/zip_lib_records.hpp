// What passes between the zip component and its two libraries, "ZIPDLL.DLL" (add and
// delete) and "UNZDLL.DLL" (extract and test): the entry points, the command records
// handed to them, the per-file pattern records and the callback record the
// libraries fill while they work.
//
// The fields, their order and their meaning are the contract. The records use the
// natural layout of this build (pointers are 64-bit here), so both sides must be
// compiled from this header; nothing outside the process depends on byte offsets.
//
// Conventions: a flag is a 32-bit value, -1 (kZipTrue) for true and 0 for false,
// unless it is a 16-bit flag (then 0xFFFF or 1 where stated). Texts are zero-terminated
// strings owned by the component for the duration of one call; the libraries never
// free or keep them. Unused fields are zero: value-initialise the records ({}).
//
// Both libraries and the zip component include this header, so it needs nothing but
// <cstdint>.
#pragma once

#include <cstdint>

namespace quarno {

// --- values shared by both records ------------------------------------------------

constexpr int32_t kZipTrue = -1;
constexpr int32_t kZipFalse = 0;
constexpr uint16_t kZipTrue16 = 0xFFFF;

// Record version the component puts into every command record (version 1.60).
constexpr int32_t kZipRecordVersion = 160;
// The constant that closes every command record; a library refuses a record without it.
constexpr int32_t kZipRecordCheck = 7;

// Longest password a record carries (characters, without the terminating zero).
// A longer one is refused, never cut.
constexpr int kZipMaxPasswordLength = 80;
// Size of the text area of the callback record.
constexpr int kZipCallbackTextSize = 512;
// Where in the callback text area an existing comment starts (action 12).
constexpr int kZipCallbackCommentOffset = 256;
// Size of the buffer the unzip record points to for the current folder.
constexpr int kUnzCurrentDirSize = 261;
// Largest repeat count for password requests.
constexpr int kZipMaxPasswordRepeat = 15;

// --- library file names and entry points --------------------------------------------

// The names the component loads the libraries by (the loader maps them to shared
// objects beside the program).
constexpr const char* kZipDllFileName = "ZIPDLL.DLL";
constexpr const char* kUnzDllFileName = "UNZDLL.DLL";

// Exported entry point names.
constexpr const char* kZipDllExecName = "ZipDllExec";
constexpr const char* kGetZipDllVersionName = "GetZipDllVersion";
constexpr const char* kUnzDllExecName = "UnzDllExec";
constexpr const char* kGetUnzDllVersionName = "GetUnzDllVersion";

// Version the libraries report: 100 times the version number (160 for 1.60).
constexpr int32_t kZipDllVersion = 160;

// --- callback -------------------------------------------------------------------------

// Action codes of the callback record.
enum ZipCallbackAction : int32_t {
  zcaNone = 0,           // set by the component to cancel all password requests
  zcaFileBegins = 1,     // text: file name; secondNumber: its size
  zcaProgress = 2,       // secondNumber: bytes just done
  zcaEndOfBatch = 3,
  zcaMessage = 4,        // text: message; number: error number (0 = information)
  zcaTotalFiles = 5,     // secondNumber: number of files
  zcaTotalBytes = 6,     // secondNumber: number of bytes
  zcaNewName = 7,        // text: name, may be changed; number answers 1 (changed) or 0
  zcaPassword = 8,       // text: file; number: bit 0 set for a zip operation;
                         // secondNumber: repeat count. Answer: text = password,
                         // number 1 (given) or 0 (none), secondNumber = repeat count
  zcaCrcError = 9,       // text: file; number: found CRC; secondNumber: expected CRC.
                         // Answer in number: 1 extract anyway, 0 do not, 2 no handler
  zcaOverwrite = 10,     // text: file; number: bit 16 = existing file is older,
                         // low 16 bits = entry index; secondNumber low byte: default
                         // answer (1 overwrite, 0 keep). Answer in secondNumber
  zcaSkipped = 11,       // text: file; number: error number or 0;
                         // secondNumber low byte: skip reason (UnzSkipReason)
  zcaComment = 12,       // text: file, existing comment from kZipCallbackCommentOffset.
                         // Answer: text = comment, number = changed, secondNumber = length
  zcaMemoryRequest = 13, // secondNumber: bytes wanted. Answer: secondNumber = address
                         // of the memory, or number 1 and secondNumber 0 on failure
};

// Why the unzip library skipped an entry (low byte of secondNumber of action 11).
// The component's skip type is this value minus 1.
enum UnzSkipReason : int32_t {
  usrExists = 1,          // target exists and was not overwritten
  usrFreshenMissing = 2,  // freshen: no such file in the target
  usrUpdateOlder = 3,     // update/freshen: the existing file is not older
  usrBadPassword = 4,     // no or wrong password
  usrUnsafeName = 5,      // the name would land outside the target folder
  usrUnsupported = 6,     // method, encryption or format the library cannot read
  usrDataError = 7,       // CRC or data error in the entry
  usrWriteError = 8,      // the target could not be written
  usrKeptFile = 9,        // the target is a file the caller asked to keep
};

// Error numbers the libraries put into the number of a message (action 4) or a skip
// (action 11). 0 marks an information message or a warning.
enum ZipLibError : int32_t {
  zleNone = 0,
  zleBadRecord = 1,         // no record, or a wrong version or check value
  zleOpenArchive = 2,       // the archive cannot be opened or is not a zip archive
  zleWriteArchive = 3,      // the new archive could not be written (the old one is kept)
  zleNothingToDo = 4,       // no file or entry matched the patterns
  zleReadFile = 5,          // a file to add could not be read
  zlePasswordTooLong = 6,   // a password longer than kZipMaxPasswordLength
  zleNoPassword = 7,        // encryption asked for and no password given
  zleUnsafeName = 8,        // a name that would land outside the target folder
  zleBadPassword = 9,       // no or wrong password for an encrypted entry
  zleDataError = 10,        // CRC or data error in an entry
  zleUnsupported = 11,      // method, encryption or archive kind the library cannot read
  zleCorruptArchive = 12,   // the directory lies: sizes, offsets or overlapping entries
  zleWriteFile = 13,        // an extracted file or folder could not be written
  zleCancelled = 14,        // the component asked the library to stop
  zleRemoveFile = 15,       // a moved file could not be removed after the add
  zleKeptFile = 16,         // an entry would replace a file the caller asked to keep
  zleNameMismatch = 17,     // an entry's local header names it otherwise than the directory
                            // (text: "NAME: the local header names it OTHER"); the entry
                            // is still extracted or tested under the directory's name
  zleFileChanged = 18,      // a file to add changed while it was read: it is stored as read,
                            // and the add fails
};

struct ZipCallbackRecord;

// Called by a library during ZipDllExec/UnzDllExec, on the calling thread. Returns -1 to
// stop the operation, 0 to go on.
using ZipCallbackFn = int32_t (*)(ZipCallbackRecord* record);

// Filled by the library for each callback; the callback may write answers back.
struct ZipCallbackRecord {
  intptr_t handle;         // window handle (not read)
  void* caller;            // the caller named in the command record
  int32_t version;         // not read
  int32_t isZipOperation;  // not 0 for a zip (add or delete) operation
  int32_t actionCode;      // ZipCallbackAction
  int32_t number;          // number argument, also the answer field
  // Second number argument, also an answer field. 64 bits wide so it carries file
  // sizes above 2 GB and the memory address of action 13.
  int64_t secondNumber;
  char text[kZipCallbackTextSize];  // file name or message, zero-terminated
};

// --- zip library (add and delete) ----------------------------------------------------

// One line of the file patterns of an add or delete.
struct ZipFilePattern {
  const char* filePattern;  // the pattern (prefix and password suffix removed)
  int32_t reserved1[2];
  const char* password;   // password of this line, or nullptr
  int32_t encrypt;        // encrypt flag of this line
  uint16_t recurse;       // 16-bit recurse flag
  uint8_t reserved2[14];
  const char* rootDir;    // folder relative patterns are taken from, or nullptr
  // Files of this line named one by one, or nullptr: each name ended by '\0',
  // fileListSize bytes in all, each taken as it is (no prefix or password read
  // from it). Many files go in one line instead of a record each.
  const char* fileList;
  uint64_t fileListSize;
  uint8_t reserved3[48];
};

// The command record of "ZipDllExec".
struct ZipCommandRecord {
  intptr_t handle;               // window for the library's own boxes (0 when unattended)
  void* caller;                  // handed back in every callback
  int32_t version;               // kZipRecordVersion
  ZipCallbackFn callback;
  int32_t traceEnabled;          // trace flag
  const char* password;          // global password, or nullptr
  // Suffixes stored without compression, ".gif:.png:...:.jar", or nullptr.
  const char* storeSuffixes;
  int32_t encrypt;               // encrypt flag
  int32_t systemFiles;           // include hidden and system files
  int32_t volume;                // volume label flag
  int32_t reserved1;
  int32_t noDirEntries;          // no folder entries
  int32_t reserved2;
  int32_t verbose;
  int32_t quiet;                 // always true
  int32_t level;                 // compression level 0..9
  int32_t reserved3[2];
  int32_t junkDirNames;          // store names without their folders
  uint16_t recurse;              // 16-bit recurse flag
  uint16_t reserved4;
  int32_t grow;                  // true for add, false for delete
  int32_t forceDos;              // force DOS names
  int32_t move;                  // delete the source files once added
  int32_t deleteEntries;         // false for add, true for delete
  int32_t update;                // add only files newer than their entry, or new ones
  int32_t freshen;               // replace only entries whose file is newer
  int32_t reserved5;
  int32_t latestTime;            // archive gets the time of its latest entry
  int32_t reserved6[2];
  int32_t argc;                  // number of file patterns
  const char* zipFileName;       // the archive to write
  // Folder for temporary files, or nullptr. The zip library writes the new archive
  // beside the old one whatever this says, so that it replaces it by one rename.
  const char* tempDir;
  const char* archiveComment;    // archive comment, or nullptr
  uint16_t archiveOnly;          // 16-bit: 1 = only files with the archive bit
  uint16_t resetArchive;         // 16-bit: 1 = reset the archive bit
  ZipFilePattern* filePatterns;  // argc records
  int32_t reserved7;
  int32_t excludeCount;          // number of exclusion patterns
  const char** excludePatterns;  // excludeCount texts
  int32_t streamFields[8];       // 0 in every operation
  int32_t allowUndo;             // deleted files may be recovered
  // 16-bit: 2 = OEM names, else 0. Names are written as UTF-8 with the UTF-8 flag
  // either way.
  uint16_t codePage;
  uint8_t reserved8[18];
  int32_t checkValue;            // kZipRecordCheck
};

// --- unzip library (extract and test) ------------------------------------------------

// One line of the file patterns of an extract or test.
struct UnzFilePattern {
  const char* filePattern;
  uint8_t reserved[68];
};

// A file no extracted entry may replace, by what names lead to it.
struct UnzKeptFile {
  uint64_t device;
  uint64_t inode;
};

// What the caller found when it read the archive's whole central directory just
// before the call and checked where every entry lies (inside the archive's data,
// none over another): the library then walks the directory once, for the entries,
// instead of checking it again first. Taken only for the very file it was found in
// (device, inode, size and times alike), a command without patterns, and a
// directory that starts and counts as the library finds it.
struct UnzCheckedDirectory {
  uint64_t device;
  uint64_t inode;
  int64_t size;
  int64_t modifiedNs;
  int64_t changedNs;
  uint64_t directoryOffset;  // where the central directory starts in the file
  uint64_t entryCount;
  int64_t totalBytes;        // the entries' sizes summed, for the progress total
};

// The command record of "UnzDllExec". The library extracts into the process's current
// folder (the component makes the target folder current for the call).
struct UnzCommandRecord {
  intptr_t handle;               // window handle (0 when unattended)
  void* caller;                  // handed back in every callback
  int32_t version;               // kZipRecordVersion
  ZipCallbackFn callback;
  int32_t traceEnabled;          // trace flag
  int32_t reserved1;
  const char* password;          // always present, may be empty
  int32_t testOnly;              // test instead of extract
  int32_t reserved2[2];
  int32_t quiet;                 // always true
  int32_t verbose;
  int32_t update;                // extract only newer entries or missing files
  int32_t freshen;               // extract only entries whose file exists and is older
  int32_t directories;           // restore folder names
  int32_t overwrite;             // overwrite existing files without asking
  int32_t argc;                  // number of file patterns
  const char* zipFileName;       // the archive
  UnzFilePattern* filePatterns;  // argc records
  int32_t streamFields[7];       // 0 in every operation
  int32_t passwordReqCount;      // how often a password may be asked per entry
  char* currentDir;              // kUnzCurrentDirSize bytes: current folder at the call
  // Files no entry may replace (the archives of the caller's job): an entry whose
  // target leads to one of them, through links too, is skipped (usrKeptFile).
  const UnzKeptFile* keptFiles;  // keptCount records, or nullptr
  int32_t keptCount;
  const UnzCheckedDirectory* checkedDirectory;  // nullptr: the library checks it itself
  int32_t reserved3[3];
  int32_t checkValue;            // kZipRecordCheck
};

// --- entry points ----------------------------------------------------------------

using GetZipDllVersionFn = int32_t (*)();
using ZipDllExecFn = int32_t (*)(ZipCommandRecord* record);   // files processed
using GetUnzDllVersionFn = int32_t (*)();
using UnzDllExecFn = int32_t (*)(UnzCommandRecord* record);   // files processed

}  // namespace quarno

// The libraries export these with C linkage (no name mangling), so the loader finds
// them by the names above.
extern "C" {
int32_t GetZipDllVersion();
int32_t ZipDllExec(quarno::ZipCommandRecord* record);
int32_t GetUnzDllVersion();
int32_t UnzDllExec(quarno::UnzCommandRecord* record);
}
