// TZipKit: the zip back-end. Reads a zip archive's directory itself and hands adding,
// deleting, extracting and testing to the zip and unzip libraries ("ZIPDLL.DLL",
// "UNZDLL.DLL"), loaded by file name for each operation. Everything the component
// has to say reaches OnMessage as a numbered text (and a message box unless
// Unattended); the libraries' questions come back through the events.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/zip/zip_dir_entry.hpp"
#include "platform/libs/zipdll/zip_lib_records.hpp"
#include "platform/base/dynamic_library.hpp"
#include "platform/base/streams.hpp"
#include "platform/base/string_list.hpp"

namespace quarno {

namespace zipio {
class ReplacementFile;
}

class EZipKit;
struct SfxSettings;
struct ZipRenameRec;
class ZipVolumeLayer;

enum AddOptsEnum {
  AddDirNames, AddRecurseDirs, AddMove, AddFreshen, AddUpdate, AddZipTime, AddForceDOS,
  AddHiddenFiles, AddArchiveOnly, AddResetArchive, AddEncrypt, AddSeparateDirs, AddVolume,
  AddDiskSpan, AddDiskSpanErase
};
using AddOpts = std::bitset<15>;

enum ExtrOptsEnum { ExtrDirNames, ExtrOverWrite, ExtrFreshen, ExtrUpdate, ExtrTest };
using ExtrOpts = std::bitset<5>;

enum SFXOptsEnum {
  SFXAskCmdLine, SFXAskFiles, SFXAutoRun, SFXHideOverWriteBox, SFXCheckSize, SFXNoSuccessMsg
};
using SFXOpts = std::bitset<6>;

enum OvrOpts { OvrConfirm, OvrAlways, OvrNever };
enum DeleteOpts { htdFinal, htdAllowUndo };

enum AddStoreSuffixEnum {
  assGIF, assPNG, assZ, assZIP, assZOO, assARC, assLZH, assARJ, assTAZ, assTGZ, assLHA,
  assRAR, assACE, assCAB, assGZ, assGZIP, assJAR, assEXE
};
using AddStoreExts = std::bitset<18>;

// Kinds of progress report (the values are what OnProgress receives).
enum ProgressType {
  NewFile = 0,             // Filename begins, FileSize = its size
  ProgressUpdate = 1,      // FileSize = bytes just done
  EndOfBatch = 2,
  TotalFiles2Process = 3,  // FileSize = number of files
  TotalSize2Process = 4,   // FileSize = number of bytes
};

// Answers to a password request.
enum TPasswordButton { pwbOk = 0, pwbCancel = 1, pwbCancelAll = 2, pwbAbort = 3 };

// Why the unzip library skipped an entry (its skip reason minus 1).
enum UnZipSkipTypes {
  stFileExists, stFreshenMissing, stUpdateOlder, stBadPassword, stUnsafeName,
  stUnsupported, stDataError, stWriteError, stKeptFile
};

// Disk spanning: what a disk offered for the next volume holds, and what to do.
using TZipDiskStatus = unsigned;  // bits: 1 empty, 2 has data, 4 earlier volume,
                                  // 8 same-named file, 16 not enough room
enum TZipDiskAction { zdaOk = 0, zdaErase = 1, zdaReject = 2, zdaCancel = 3 };

class TZipKit {
 public:
  TZipKit();
  ~TZipKit();
  TZipKit(const TZipKit&) = delete;
  TZipKit& operator=(const TZipKit&) = delete;

  // ---- events ------------------------------------------------------------------
  std::function<void(TZipKit* Sender)> OnDirUpdate;
  std::function<void(TZipKit* Sender, ProgressType ProgrType, const std::string& Filename,
                     int64_t FileSize)>
      OnProgress;
  std::function<void(TZipKit* Sender, int ErrCode, const std::string& Message)> OnMessage;
  std::function<void(TZipKit* Sender, std::string& OldFileName, bool& IsChanged)>
      OnSetNewName;
  std::function<void(TZipKit* Sender, int SeqNo, const ZipDirEntry& ZipEntry)> OnNewName;
  // Before OnNewName's calls of a directory read: how many entries the directory
  // says it holds (bounded by the bytes there; folder entries may be left out).
  std::function<void(TZipKit* Sender, size_t Count)> OnDirCount;
  std::function<void(TZipKit* Sender, const std::string& ForFile, uint32_t FoundCRC,
                     uint32_t ExpectedCRC, bool& DoExtract)>
      OnCRC32Error;
  std::function<void(TZipKit* Sender, bool IsZipAction, std::string& NewPassword,
                     const std::string& ForFile, uint32_t& RepeatCount,
                     TPasswordButton& Action)>
      OnPasswordError;
  std::function<void(TZipKit* Sender, const std::string& ForFile, bool IsOlder,
                     bool& DoOverwrite, int DirIndex)>
      OnExtractOverwrite;
  std::function<void(TZipKit* Sender, const std::string& ForFile, UnZipSkipTypes SkipType,
                     int ExtError)>
      OnExtractSkipped;
  // Declared for callers that set it; never raised.
  std::function<void(TZipKit* Sender, const std::string& ForFile, bool& DoOverwrite)>
      OnCopyZipOverwrite;
  std::function<void(TZipKit* Sender, int DiskSeqNo, int DiskTotal, const std::string& Drive,
                     bool& AbortAction)>
      OnGetNextDisk;
  std::function<void(TZipKit* Sender, int PreviousDisk, const std::string& PreviousFile,
                     TZipDiskStatus Status, TZipDiskAction& Action)>
      OnStatusDisk;
  std::function<void(TZipKit* Sender, const std::string& ForFile, std::string& FileComment,
                     bool& IsChanged)>
      OnFileComment;

  // ---- plain properties ------------------------------------------------------------
  bool Verbose = false;
  bool Trace = false;
  int AddCompLevel = 9;
  AddOpts AddOptions;
  std::string ExtrBaseDir;
  ExtrOpts ExtrOptions;
  // Files an extraction never replaces, by device and inode: an entry whose target
  // leads to one (through links too) is skipped as stKeptFile.
  std::vector<UnzKeptFile> ExtrKeepFiles;
  SFXOpts SFXOptions = SFXOpts().set(SFXCheckSize);
  bool Unattended = false;
  std::string Password;
  std::string SFXPath = "ZipSFX.bin";
  OvrOpts SFXOverWriteMode = OvrConfirm;
  std::string SFXCaption = "Self-extracting Archive";
  std::string SFXDefaultDir;
  std::string SFXCommandLine;
  std::string SFXMessage;
  std::string TempDir;  // empty: the private temp folder
  int KeepFreeOnDisk1 = 0;
  int64_t MaxVolumeSize = 0;
  int64_t MinFreeVolumeSize = 65536;
  bool ConfirmErase = true;
  CodePageOpts CodePage = cpAuto;
  DeleteOpts HowToDelete = htdAllowUndo;
  std::string SFXIcon;  // the icon as the bytes of an icon file; empty: none
  AddStoreExts AddStoreSuffixes = AddStoreExts().set().reset(assEXE);
  bool UseDirOnlyEntries = false;
  // The drives and disks spanning asks about (zip_spanning.hpp); nullptr: every
  // place is a fixed volume. Not owned.
  ZipVolumeLayer* VolumeLayer = nullptr;
  // File patterns of add, delete and extract, and exclusions of an add.
  TStringList FSpecArgs;
  TStringList FSpecArgsExcl;
  // Files an add takes beside FSpecArgs, each name ended by '\0' (AddFileName):
  // one block instead of a line a file, and taken as they are, no prefix or
  // password read from them. The add clears it.
  std::string FSpecFiles;
  void AddFileName(std::string_view name) {
    FSpecFiles.append(name);
    FSpecFiles.push_back('\0');
  }

  // False: a directory read hands its entries to OnNewName alone and keeps none
  // (GetCount() is then 0), for a caller that makes its own records of them; what
  // the directory says of the whole (comment, spanning, folder entries) is kept.
  bool KeepDirEntries = true;

  // ---- properties with rules -----------------------------------------------------
  const std::string& ZipFileName() const { return zip_file_name_; }
  // Stores the name and reads the archive's directory.
  void SetZipFileName(const std::string& name);
  // As SetZipFileName, but the directory in hand is kept when it was read from this
  // very file with the same reading options and the file has not changed since (same
  // file, size and times; never for a spanned set): a job that lists and then tests
  // or extracts reads the directory once. It is kept as it is: entries a read
  // without KeepDirEntries did not keep are not read back.
  void UseZipFile(const std::string& name);
  // As UseZipFile for a test of the whole archive, which the unzip library checks
  // entry by entry as it tests: a directory in hand serves as there, else only the
  // end records are read (EntryCount then holds; the directory lists nothing). A
  // spanned set is read whole, as by UseZipFile.
  void UseZipFileForTest(const std::string& name);
  const std::string& DLLDirectory() const { return dll_directory_; }
  void SetDLLDirectory(const std::string& folder);  // one trailing '/' removed
  uint32_t PasswordReqCount() const { return password_req_count_; }
  void SetPasswordReqCount(uint32_t count);  // above 15 stored as 15
  const std::string& RootDir() const { return root_dir_; }
  void SetRootDir(const std::string& folder);  // trailing '/' added unless empty
  std::string VersionInfo() const { return "1.60 N"; }

  // ---- the directory -----------------------------------------------------------------
  // Rebuilds the directory list from ZipFileName; false when there is no readable
  // archive (ZipFileName is then cleared). Raises OnDirUpdate.
  bool List();
  // Entries in the directory list; 0 without an archive.
  int GetCount() const;
  int Count() const { return GetCount(); }
  const ZipDirEntry& DirEntry(int index) const { return entries_.at(index); }
  const std::vector<ZipDirEntry>& DirEntries() const { return entries_; }
  const std::string& ZipComment() const { return zip_comment_; }
  // Bytes in front of the zip data (a self-extractor's stub).
  int64_t SfxOffset() const { return sfx_offset_; }
  bool IsSpanned() const { return spanned_; }
  uint32_t LastDisk() const { return last_disk_; }
  bool StructureWarning() const { return structure_warning_; }
  int DirOnlyCount() const { return dir_only_count_; }
  // Entries of the last directory read that are members (folder entries left out
  // as UseDirOnlyEntries says), whether or not the directory kept them.
  int MemberCount() const { return member_count_; }
  // Damaged directory headers the last read passed over (their entries are not
  // among the members; the unzip library names them as it reaches them).
  int DamagedHeaders() const { return damaged_headers_; }
  // Entries the end record of the archive in hand claims, folder entries too.
  int64_t EntryCount() const { return entry_count_; }

  // ---- operations ------------------------------------------------------------------
  void AddFiles();
  void DeleteFiles();
  void ExtractFiles();

  // Self-extractors: MakeSfx turns the ".zip" named by ZipFileName into a ".exe"
  // (stub, settings block, zip data with its offsets moved); SfxToZip does the
  // reverse and reads the settings back into the SFX properties. 0 on success, else
  // a negative SfxResult (zip_sfx_make.hpp); on success ZipFileName names the new
  // file and the old one is gone.
  int MakeSfx();
  int SfxToZip();

  // Renames entries (zip_rename.hpp). A `date_time` other than 0 becomes every
  // entry's date; a matching record's own date wins for its entries. The archive
  // is rewritten beside itself and replaced only when the copy is complete. 0 on success; -10 a record is refused;
  // -7 a numbered error, -8 out of memory, -9 another failure (each reported).
  int Rename(const std::vector<ZipRenameRec>& list, uint32_t date_time = 0);

  // Spanning (zip_spanning.hpp). WriteSpan copies the zip `source` onto volumes named
  // after `target`; ReadSpan joins the set whose last volume is `last_volume` into
  // `output` (a file name, or a folder or empty for a temp file; its extension
  // becomes ".zip"; the name used is returned there). 0 on success; -7 a numbered
  // error, -8 out of memory, -9 another failure (each reported). A failed call
  // removes what it wrote (on a removable drive, the volume still open).
  int WriteSpan(const std::string& source, const std::string& target);
  int ReadSpan(const std::string& last_volume, std::string& output);
  // The file of the last volume the last WriteSpan wrote.
  const std::string& LastSpanVolume() const { return last_span_volume_; }

  // Outcome of the last operation and the last message reported.
  int ProcessedCount() const { return processed_count_; }
  int LastErrorNumber() const { return last_error_; }
  int LastFullErrorCode() const { return last_full_error_; }
  const std::string& LastMessage() const { return last_message_; }
  // Total bytes the library announced for the running operation.
  int64_t TotalSizeToProcess() const { return total_size_; }
  bool Busy() const { return zip_busy_ || unz_busy_; }
  // Asks a running library call to stop at its next callback.
  void Cancel() { cancel_ = true; }

  // The library versions (100 times the version number), loading the library for the
  // query when needed; 0 when it cannot be loaded.
  int GetZipDllVersion();
  int GetUnzDllVersion();

  // Erases a file as the component erases files: with htdAllowUndo it goes to the
  // user's trash, and is deleted outright when the trash cannot take it (another
  // file system, no trash to be made), as the platform's undo-able delete does
  // where there is no recycle bin; with htdFinal it is deleted outright. A name
  // without folder is taken in the current folder. 0 when erased, -1 when there is
  // no such file, -2 when it could not be removed.
  int EraseFile(const std::string& file_name);

  // Reports a numbered message (the text of `id` followed by `extra`): it becomes the
  // last message, shows in a message box unless Unattended, and reaches OnMessage.
  void ReportMessage(int id, const std::string& extra = {});

  // Answers one library callback (public for the callback trampoline).
  int32_t HandleCallback(ZipCallbackRecord& record);

 private:
  friend class ZipSpanSession;
  friend class ZipSpanWriter;
  friend class ZipSpanReader;

  struct Library {
    DynamicLibrary handle;
    void* exec = nullptr;
    int32_t (*version)() = nullptr;
  };
  enum class Which { Zip, Unz };

  // Loads a library unless it is loaded; true when it is usable. `loaded_here` says
  // whether this call loaded it (and so must free it).
  bool LoadLibrary(Which which, bool& loaded_here);
  void FreeLibrary(Which which);
  // Hands a built record to the zip library and does what follows every add and
  // delete: lists cleared, library freed when loaded here, directory read again.
  // With `span_temp` the library wrote that temporary zip, which is then copied onto
  // volumes named after ZipFileName (and deleted).
  void RunZipCommand(ZipCommandRecord& rec, bool loaded_here,
                     const std::string& span_temp = {});
  void ReportException(const EZipKit& e);
  std::string StoreSuffixText() const;
  // Asks for a password without a handler (the message box seam's password
  // question); returns the button the answer came with.
  TPasswordButton AskPassword(bool zip_action, std::string& answer);
  void AnswerPassword(ZipCallbackRecord& record);
  void ClearDirectory();
  // Reads the directory (List), or with `whole` false the end records alone unless
  // they name a spanned set; false when there is no readable archive.
  bool ReadArchive(bool whole);
  // The end records alone: false for a spanned set, whose directory is read whole.
  bool ReadEndRecordsOnly(TStream& in, const std::function<void(int, const std::string&)>& warn);
  // The whole directory, taken as read from the file `stamp` describes.
  struct ListedFile;
  void ReadWholeDirectory(TStream& in, std::optional<ListedFile> stamp,
                          const std::function<void(int, const std::string&)>& warn);
  // The self-extractor stub, searched as SfxStubCandidates says; SFXPath is left
  // holding the name tried last. Empty (and reported) when there is none.
  std::string FindSfxStub();
  // Starts a new ".exe" archive: the stub, its settings block and an empty end
  // record. 0 on success, else a negative number.
  int WriteNewArchiveSfx();
  uint8_t SfxOptionBits() const;
  // An output of MakeSfx / SfxToZip that exists already is erased first: with
  // htdAllowUndo it goes to the trash; otherwise the new file replaces it.
  void KeepReplacedOutput(const std::string& out_name);
  // False (and 10801 reported) when a settings text is longer than 255 characters.
  bool SfxTextsFit();
  void ApplySfxSettings(const SfxSettings& settings, bool is_mpu);
  // The end MakeSfx and SfxToZip share: the output must be as long as the copy
  // promised before it takes its name (with `mode`). 0, or the job's result.
  int CommitSfxOutput(zipio::ReplacementFile& out, int64_t expected_size,
                      const std::string& out_name, unsigned mode);
  // Called from a catch block: reports the exception being handled and gives the
  // job's result for it; other exceptions go on.
  int SfxFailure();

  std::string zip_file_name_;
  std::string last_span_volume_;
  std::string dll_directory_;
  std::string root_dir_;
  uint32_t password_req_count_ = 1;

  // What the directory in hand was read from; unset when it must be read again.
  struct ListedFile {
    std::string name;
    CodePageOpts code_page = cpAuto;
    bool dir_only_entries = false;
    bool entries_kept = true;
    uint64_t device = 0, inode = 0;
    int64_t size = 0, modified_ns = 0, changed_ns = 0;
    bool operator==(const ListedFile&) const = default;
  };
  std::optional<ListedFile> StampOf(const std::string& name) const;
  std::optional<ListedFile> listed_;
  // What the directory read found of the whole, handed to the unzip library so that
  // it need not check the same directory again (set when the read checked it).
  std::optional<UnzCheckedDirectory> checked_directory_;

  std::vector<ZipDirEntry> entries_;
  std::string zip_comment_;
  int64_t sfx_offset_ = 0;
  bool spanned_ = false;
  uint32_t last_disk_ = 0;
  bool structure_warning_ = false;
  int dir_only_count_ = 0;
  int member_count_ = 0;
  int damaged_headers_ = 0;
  int64_t entry_count_ = 0;

  int processed_count_ = 0;
  int last_error_ = 0;
  int last_full_error_ = 0;
  std::string last_message_;
  int64_t total_size_ = 0;
  bool cancel_ = false;
  bool zip_busy_ = false;
  bool unz_busy_ = false;
  Library zip_lib_;
  Library unz_lib_;
  TMemoryStream library_memory_;  // serves the libraries' memory requests
};

}  // namespace quarno
