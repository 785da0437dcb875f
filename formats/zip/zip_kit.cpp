/*
 * Drives the zip and unzip libraries for a host program: it lists an archive, adds, deletes and
 * extracts entries, and turns the libraries' callbacks into events. Setting the archive name reads
 * its directory into the members, and a stamp taken just before tells later whether the file has
 * changed. Each command fills a record with pointers into local strings, loads its library if
 * needed, runs it, and unloads it again if it was the one to load it. During the run the library
 * calls ZipKitCallback, which hands over to HandleCallback; a set cancel flag goes back as -1.
 */
#include "formats/zip/zip_kit.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>

#include <sys/stat.h>

#include "formats/zip/zip_directory_reader.hpp"
#include "formats/zip/zip_messages.hpp"
#include "formats/zip/zip_spanning.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/temp_folder.hpp"
#include "platform/base/strings.hpp"
#include "platform/base/trash.hpp"

namespace quarno {

namespace {

// StoreSuffixText picks from this list by bit position in AddStoreSuffixes, so the order here is
// tied to the numbering of that set, and the set must not be wider than the list.
constexpr const char* kStoreSuffixes[] = {
    "gif", "png", "z", "zip", "zoo", "arc", "lzh", "arj", "taz",
    "tgz", "lha", "rar", "ace", "cab", "gz", "gzip", "jar", "exe"};

int32_t Flag(bool value) { return value ? kZipTrue : kZipFalse; }

// Copies text into a fixed area, cut to fit with its terminating zero.
void CopyText(char* area, size_t area_size, const std::string& text) {
  // The area must hold at least one byte, because with a size of 0 the unsigned subtraction would
  // wrap round. An area of 5 given "abcdef" ends up holding "abcd" and the zero.
  size_t n = std::min(text.size(), area_size - 1);
  std::memcpy(area, text.data(), n);
  area[n] = '\0';
}

// The answer a password question's button stands for.
TPasswordButton PasswordButtonOf(TModalResult result) {
  // Results not named here fall to pwbCancel, so a question closed in some other way supplies no
  // password.
  switch (result) {
    case mrOk: return pwbOk;
    case mrNoToAll: return pwbCancelAll;
    case mrAbort: return pwbAbort;
    default: return pwbCancel;
  }
}

// An exception a handler raised inside a callback waits here until the library
// call has returned: it must not unwind through the library.
thread_local std::exception_ptr pending_callback_exception;

// The function each command record gives the library to call. The record's caller field brings
// back the TZipKit pointer the command put there; without it there is no kit to ask and the answer
// is 0. After an exception the answer is -1, the same as HandleCallback gives for a cancelled run.
int32_t ZipKitCallback(ZipCallbackRecord* record) {
  if (!record || !record->caller) return 0;
  auto* kit = static_cast<TZipKit*>(record->caller);
  try {
    return kit->HandleCallback(*record);
  } catch (...) {
    pending_callback_exception = std::current_exception();
    kit->Cancel();
    return -1;
  }
}

void RethrowPendingCallbackException() {
  // The pointer is kept per thread, so this must run on the thread that took the callback. It is
  // emptied before the throw, or the next command on this thread would raise the same exception
  // again.
  if (pending_callback_exception) {
    std::exception_ptr e = pending_callback_exception;
    pending_callback_exception = nullptr;
    std::rethrow_exception(e);
  }
}

// One line of FSpecArgs for an add, with its prefix and password taken apart.
struct AddPattern {
  std::string pattern;
  std::string password;
  bool own_password = false;  // the line names its own password (or none with "<")
  int32_t encrypt = 0;
  uint16_t recurse = 0;
};

// Only the first character is looked at as a recursion prefix: ">" turns recursion on and "|"
// turns it off for this line, whatever the default. With ">*.txt<abc" the result is recursion on,
// pattern "*.txt" and password "abc".
AddPattern ParseAddPattern(const std::string& line, bool recurse_default, bool encrypt_default) {
  AddPattern s;
  std::string rest = line;
  s.recurse = recurse_default ? kZipTrue16 : 0;
  if (!rest.empty() && rest[0] == '>') {
    s.recurse = kZipTrue16;
    rest.erase(0, 1);
  } else if (!rest.empty() && rest[0] == '|') {
    s.recurse = 0;
    rest.erase(0, 1);
  }
  // The first "<" divides the line, so a password may contain that character but a pattern may
  // not: "a<b<c" gives pattern "a" and password "b<c". A line ending in "<" has an empty password
  // of its own and is added without encryption even when the default is to encrypt.
  size_t lt = rest.find('<');
  if (lt != std::string::npos) {
    s.own_password = true;
    s.password = rest.substr(lt + 1);
    s.encrypt = s.password.empty() ? 0 : kZipTrue16;
    rest.erase(lt);
  } else {
    s.encrypt = encrypt_default ? kZipTrue : kZipFalse;
  }
  s.pattern = rest;
  return s;
}

// The volumes of a set spanned onto one drive are numbered files: "name001.zip" is
// volume 0. Those of a split set are "x.z01", "x.z02", ... before the last, "x.zip".
// Given the last one, the others are found by their names.
ZipVolumeFn NumberedVolumes(const std::string& last_volume) {
  // A missing file and one that will not open both give nullptr, which is how ZipVolumeFn says
  // that a volume cannot be had.
  const auto open = [](const std::string& name) -> std::unique_ptr<TStream> {
    if (!FileExists(name)) return nullptr;
    try {
      return std::make_unique<TFileStream>(name, fmOpenRead | fmShareDenyWrite);
    } catch (const EStreamError&) {
      return nullptr;
    }
  };
  if (IsZipSplitSet(last_volume)) {
    return [last_volume, open](uint32_t volume) -> std::unique_ptr<TStream> {
      // Past the pieces before it comes the last volume itself.
      const std::string piece = ZipSplitVolumeName(last_volume, volume);
      return open(FileExists(piece) ? piece : last_volume);
    };
  }
  // A name without a volume number gets an empty function, with which the directory reader keeps
  // to the one volume it was given.
  if (ZipSpanVolumeNumber(last_volume) < 0) return {};
  return [last_volume, open](uint32_t volume) -> std::unique_ptr<TStream> {
    // Takes the extension and the three digits before it off the name, then lets ZipSpanVolumeName
    // put in the wanted number. For "name003.zip", 11 characters less 4 and 3 leave "name", so the
    // base passed on is "name.zip".
    const std::string ext = ExtractFileExt(last_volume);
    const std::string name = ZipSpanVolumeName(
        last_volume.substr(0, last_volume.size() - ext.size() - 3) + ext, volume);
    return name.empty() ? nullptr : open(name);
  };
}

// Makes a folder the process's current one for a scope.
class CurrentFolderScope {
 public:
  // If the present folder cannot be determined, saved_ stays empty and the destructor leaves the
  // folder alone. An empty or missing target means no change at all. The current folder belongs to
  // the whole process, so other threads that use relative paths see the change too.
  explicit CurrentFolderScope(const std::string& folder) {
    std::error_code ec;
    saved_ = std::filesystem::current_path(ec);
    if (ec) saved_.clear();
    if (!folder.empty() && DirectoryExists(folder)) {
      std::filesystem::current_path(folder, ec);
    }
  }
  ~CurrentFolderScope() {
    // The error code overload keeps a failure to go back from throwing out of the destructor,
    // which may be running while another exception unwinds.
    std::error_code ec;
    if (!saved_.empty()) std::filesystem::current_path(saved_, ec);
  }
  CurrentFolderScope(const CurrentFolderScope&) = delete;
  CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace

TZipKit::TZipKit() = default;

TZipKit::~TZipKit() {
  FreeLibrary(Which::Zip);
  FreeLibrary(Which::Unz);
}

// ---- properties ---------------------------------------------------------------------

void TZipKit::SetZipFileName(const std::string& name) {
  zip_file_name_ = name;
  List();
}

// Skips the read when the directory in memory still describes the file on disk. The stamp covers a
// single file, so a spanned archive is read again each time. listed_ is tested first because
// StampOf gives an empty value for a missing file, and two empty values would compare equal.
void TZipKit::UseZipFile(const std::string& name) {
  if (listed_ && zip_file_name_ == name && !spanned_ && StampOf(name) == listed_) return;
  SetZipFileName(name);
}

// Differs from UseZipFile in being content with the end record. After such a short read listed_
// stays empty, so a later call of either method reads the archive again.
void TZipKit::UseZipFileForTest(const std::string& name) {
  if (listed_ && zip_file_name_ == name && !spanned_ && StampOf(name) == listed_) return;
  zip_file_name_ = name;
  ReadArchive(false);
}

// The stamp joins the file's identity, size and times with the options that shape a listing, so a
// changed CodePage, UseDirOnlyEntries or KeepDirEntries also makes the list in memory out of date.
// Anything but a regular file has no stamp.
std::optional<TZipKit::ListedFile> TZipKit::StampOf(const std::string& name) const {
  struct stat st {};
  if (name.empty() || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  ListedFile file;
  file.name = name;
  file.code_page = CodePage;
  file.dir_only_entries = UseDirOnlyEntries;
  file.entries_kept = KeepDirEntries;
  file.device = st.st_dev;
  file.inode = st.st_ino;
  file.size = st.st_size;
  // Seconds and nanoseconds are joined into one number: 5 s and 7 ns become 5000000007. The
  // widening to 64 bits comes before the multiplication, which would overflow 32 bits.
  file.modified_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  file.changed_ns = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  return file;
}

void TZipKit::SetDLLDirectory(const std::string& folder) {
  dll_directory_ = folder;
  // The length test keeps a lone root delimiter from being stripped to an empty string, which
  // would mean that no folder is set.
  if (dll_directory_.size() > 1 && dll_directory_.back() == PathDelim)
    dll_directory_.pop_back();
}

void TZipKit::SetPasswordReqCount(uint32_t count) {
  // Counts above the limit are lowered without a message.
  password_req_count_ = std::min<uint32_t>(count, kZipMaxPasswordRepeat);
}

void TZipKit::SetRootDir(const std::string& folder) {
  // An empty folder stays empty and does not become a bare delimiter, because AddFiles takes an
  // empty root_dir_ to mean that no root is passed to the library.
  root_dir_ = folder.empty() ? folder : IncludeTrailingPathDelimiter(folder);
}

// ---- messages -------------------------------------------------------------------------

void TZipKit::ReportMessage(int id, const std::string& extra) {
  std::string text = ZipMessageText(id) + extra;
  // The state is stored before the message box and the handler run, so a handler can read the
  // error number from the kit. The handler itself gets 0 as its number; messages that come from
  // the library carry theirs.
  last_message_ = text;
  last_error_ = id;
  last_full_error_ = id;
  if (!Unattended) ShowMessage(text);
  if (OnMessage) OnMessage(this, 0, text);
}

// An exception may ask not to be shown. That holds back the message box alone: the error state is
// still set and OnMessage is still told.
void TZipKit::ReportException(const EZipKit& e) {
  last_message_ = e.Message();
  last_error_ = e.Id();
  last_full_error_ = e.Id();
  if (e.Show() && !Unattended) ShowMessage(e.Message());
  if (OnMessage) OnMessage(this, 0, e.Message());
}

// ---- the directory ----------------------------------------------------------------------

void TZipKit::ClearDirectory() {
  // Without a stamp the next UseZipFile must read again, and without the checked directory
  // ExtractFiles hands the library none. Both go first among the values that describe the archive
  // just dropped.
  listed_.reset();
  checked_directory_.reset();
  // Freed, not just emptied: a list read again would otherwise stand beside the
  // old one's room (17 MB for 100,000 entries).
  std::vector<ZipDirEntry>().swap(entries_);
  zip_comment_.clear();
  sfx_offset_ = 0;
  spanned_ = false;
  last_disk_ = 0;
  structure_warning_ = false;
  dir_only_count_ = 0;
  member_count_ = 0;
  damaged_headers_ = 0;
  entry_count_ = 0;
}

int TZipKit::GetCount() const {
  // Counts the entries held in memory. It is 0 when KeepDirEntries is off or after a read of the
  // end record alone, even though entry_count_ then holds the number the archive states.
  return zip_file_name_.empty() ? 0 : static_cast<int>(entries_.size());
}

bool TZipKit::List() { return ReadArchive(true); }

// Reads the archive named by zip_file_name_, from its end record alone when `whole` is false and
// that is enough. Exceptions of the read are turned into messages here, and the return value says
// whether it succeeded. OnDirUpdate is told in either case, after the members have their final
// values.
bool TZipKit::ReadArchive(bool whole) {
  ClearDirectory();
  bool ok = true;
  // An empty name or a file that does not exist yet counts as success with an empty directory. The
  // name is kept, so that AddFiles can create the archive under it.
  if (!zip_file_name_.empty() && FileExists(zip_file_name_)) {
    // Taken before the read: a change while reading shows as a different file.
    std::optional<ListedFile> stamp = StampOf(zip_file_name_);
    ok = false;
    try {
      std::unique_ptr<TFileStream> in;
      try {
        in = std::make_unique<TFileStream>(zip_file_name_, fmOpenRead | fmShareDenyWrite);
      } catch (const EStreamError&) {
        throw EZipKit(ZM_InputMissing);
      }
      const ZipWarningFn warn = [this](int id, const std::string& extra) {
        ReportMessage(id, extra);
      };
      // The short read returns false for an archive of several volumes, and the whole read then
      // starts over on the same stream.
      if (whole || !ReadEndRecordsOnly(*in, warn)) ReadWholeDirectory(*in, std::move(stamp), warn);
      ok = true;
    } catch (const EZipKit& e) {
      ReportException(e);
    } catch (const std::bad_alloc&) {
      ReportMessage(ZM_OutOfMemory);
    } catch (const EOutOfMemory&) {
      ReportMessage(ZM_OutOfMemory);
    } catch (const std::exception& e) {
      ReportMessage(ZM_UnknownListError, e.what());
    }
    if (!ok) {
      // A file that is not a readable zip: the component holds no archive.
      ClearDirectory();
      zip_file_name_.clear();
    }
  }
  if (OnDirUpdate) OnDirUpdate(this);
  return ok;
}

// Gets the entry count and the offset warning from the end record without walking the directory.
// It fills neither entries_ nor the comment. Returns false, with the members unchanged, when the
// record names a disk other than 0; an unreadable end record raises EZipKit, which ReadArchive
// reports.
bool TZipKit::ReadEndRecordsOnly(TStream& in, const ZipWarningFn& warn) {
  ZipEndInfo end;
  ReadZipEndRecord(in, end, true, warn);
  const ZipEndRecord& r = end.Record;
  if (r.ThisDisk != 0 || r.CentralDirDisk != 0) return false;
  // Where the directory really starts tells whether its stored offset is wrong, as
  // a read of the directory would say.
  const uint64_t directory_end = static_cast<uint64_t>(end.DirectoryEnd);
  // The directory ends where the end records begin, so its true start is that position less its
  // size. With an end at 1000 and a size of 200 it starts at 800, and a stored offset of 700
  // brings the warning. The first test keeps the unsigned subtraction from wrapping when the
  // stated size is larger than the space before the records.
  if (r.CentralDirSize <= directory_end && directory_end - r.CentralDirSize != r.CentralDirOffset) {
    structure_warning_ = true;
    warn(ZM_StructureWarning, {});
  }
  // The stored count is an unsigned 64-bit number, so it is capped before the cast; a larger value
  // would turn negative.
  entry_count_ = static_cast<int64_t>(std::min<uint64_t>(r.TotalEntries, INT64_MAX));
  return true;
}

void TZipKit::ReadWholeDirectory(TStream& in, std::optional<ListedFile> stamp,
                                 const ZipWarningFn& warn) {
  // The result is collected in a local ZipDirectory and moved to the members after the reader has
  // returned. If the reader raises, the members keep the cleared state that ReadArchive gave them.
  ZipDirectoryOptions options;
  options.CodePage = CodePage;
  options.UseDirOnlyEntries = UseDirOnlyEntries;
  options.OpenVolume = NumberedVolumes(zip_file_name_);
  options.KeepEntries = KeepDirEntries;
  // Reading for a listing, a test or an extraction: a damaged directory header
  // costs its own entry, which the unzip library names when its turn comes.
  options.PassDamagedHeaders = true;
  if (OnDirCount) options.OnCount = [this](size_t count) { OnDirCount(this, count); };
  ZipDirectory dir;
  ZipNewEntryFn on_new_entry;
  if (OnNewName)
    on_new_entry = [this](int seq_no, const ZipDirEntry& entry) { OnNewName(this, seq_no, entry); };
  ReadZipDirectory(in, options, dir, warn, on_new_entry);
  entries_ = std::move(dir.Entries);
  zip_comment_ = std::move(dir.Comment);
  sfx_offset_ = dir.SfxOffset;
  spanned_ = dir.Spanned;
  last_disk_ = dir.LastDisk;
  structure_warning_ = dir.StructureWarning;
  dir_only_count_ = dir.DirOnlyCount;
  member_count_ = dir.MemberCount;
  damaged_headers_ = dir.DamagedHeaders;
  entry_count_ = static_cast<int64_t>(std::min<uint64_t>(dir.End.Record.TotalEntries, INT64_MAX));
  // A directory with damaged headers is read again by the library, which names them.
  if (stamp && dir.PlacementChecked && dir.DamagedHeaders == 0) {
    // Passed on only for a file that could be stamped and whose entry positions the reader
    // checked. The stamp's values go along, so the library can tell whether it has the same
    // unchanged file before it.
    checked_directory_ = UnzCheckedDirectory{
        stamp->device, stamp->inode, stamp->size, stamp->modified_ns, stamp->changed_ns,
        static_cast<uint64_t>(dir.CentralDirPosition), dir.End.Record.TotalEntries,
        dir.TotalSize};
  }
  // Set last, so a list counts as current only after everything above has succeeded.
  listed_ = std::move(stamp);
}

// ---- libraries ----------------------------------------------------------------------------

bool TZipKit::LoadLibrary(Which which, bool& loaded_here) {
  // Makes sure one library is loaded with both of its functions found. loaded_here becomes true
  // only when this call did the loading; the caller must then free the library when done, while
  // one that was loaded before stays in place.
  const bool zip = which == Which::Zip;
  Library& lib = zip ? zip_lib_ : unz_lib_;
  loaded_here = false;
  if (lib.handle.IsLoaded()) return lib.exec && lib.version;

  // DLLDirectory first, then the library folder (the program's) and the system's
  // library path; never the current folder.
  const char* name = zip ? kZipDllFileName : kUnzDllFileName;
  std::string path = name;
  if (!dll_directory_.empty()) {
    std::string candidate = JoinPath(dll_directory_, name);
    // The candidate is used only when the file is found there. Otherwise the bare name goes to the
    // loader, which searches its own places.
    if (!FindLibraryFile(candidate).empty()) path = candidate;
  }
  lib.handle = DynamicLibrary::Load(path);
  if (!lib.handle.IsLoaded()) {
    ReportMessage(zip ? ZM_ZipDllNotFound : ZM_UnzDllNotFound);
    return false;
  }
  loaded_here = true;
  if (Trace) ReportMessage(zip ? ZM_ZipDllLoaded : ZM_UnzDllLoaded);
  lib.exec = lib.handle.Symbol(zip ? kZipDllExecName : kUnzDllExecName);
  lib.version = lib.handle.Function<int32_t (*)()>(zip ? kGetZipDllVersionName
                                                       : kGetUnzDllVersionName);
  // Each missing function gets its own message, so both can appear. A library with either one
  // missing is unloaded at once and later calls try afresh.
  if (!lib.exec) ReportMessage(zip ? ZM_ZipExecMissing : ZM_UnzExecMissing);
  if (!lib.version) ReportMessage(zip ? ZM_ZipVersionMissing : ZM_UnzVersionMissing);
  if (!lib.exec || !lib.version) {
    FreeLibrary(which);
    loaded_here = false;
    return false;
  }
  return true;
}

void TZipKit::FreeLibrary(Which which) {
  Library& lib = which == Which::Zip ? zip_lib_ : unz_lib_;
  // The function pointers lead into the library's code and would dangle after the unload, so they
  // are cleared first.
  lib.exec = nullptr;
  lib.version = nullptr;
  lib.handle.Unload();
}

int TZipKit::GetZipDllVersion() {
  bool loaded_here = false;
  // A version of 0 means the library could not be loaded; the reason has already been reported.
  if (!LoadLibrary(Which::Zip, loaded_here)) return 0;
  int version = zip_lib_.version();
  if (loaded_here) FreeLibrary(Which::Zip);
  return version;
}

int TZipKit::GetUnzDllVersion() {
  bool loaded_here = false;
  if (!LoadLibrary(Which::Unz, loaded_here)) return 0;
  int version = unz_lib_.version();
  if (loaded_here) FreeLibrary(Which::Unz);
  return version;
}

// Builds the colon-separated list the zip library takes: with bits 0 and 3 set the text is
// ".gif:.zip". With no bit set it is empty, and the commands then pass a null pointer.
std::string TZipKit::StoreSuffixText() const {
  std::string text;
  for (size_t i = 0; i < AddStoreSuffixes.size(); ++i) {
    if (!AddStoreSuffixes.test(i)) continue;
    if (!text.empty()) text += ':';
    text += '.';
    text += kStoreSuffixes[i];
  }
  return text;
}

// ---- add and delete ------------------------------------------------------------------------

void TZipKit::RunZipCommand(ZipCommandRecord& rec, bool loaded_here,
                            const std::string& span_temp) {
  // Shared last part of AddFiles and DeleteFiles. The caller must have loaded the library and set
  // zip_busy_, and the strings behind `rec` must live until this returns. Whatever the outcome,
  // the steps after the try remove the temporary zip, clear the arguments, release the library and
  // lower the flags.
  try {
    zip_lib_.version();
    processed_count_ = reinterpret_cast<ZipDllExecFn>(zip_lib_.exec)(&rec);
    // Runs once the library has returned, so an exception saved from a handler is raised here and
    // ends in the catch below as ZM_FatalZipDll.
    RethrowPendingCallbackException();
    if (!span_temp.empty() && processed_count_ > 0) {
      // The temporary zip is copied onto the volumes only if something was added. A failed copy
      // sets the count to 0, so the caller sees no success and the list is not read again. On a
      // drive that is not removable the set consists of numbered files, and the kit goes on with
      // the last of them, from which the others are found.
      if (WriteSpan(span_temp, zip_file_name_) != 0) {
        processed_count_ = 0;
      } else if ((VolumeLayer ? *VolumeLayer : FixedZipVolumes()).Kind(zip_file_name_) !=
                 ZipDriveKind::Removable) {
        zip_file_name_ = last_span_volume_;
      }
    }
  } catch (const std::bad_alloc&) {
    ReportMessage(ZM_OutOfMemory);
  } catch (...) {
    ReportMessage(ZM_FatalZipDll);
  }
  if (!span_temp.empty()) DeleteFile(span_temp);
  FSpecArgs.Clear();
  FSpecArgsExcl.Clear();
  if (loaded_here) FreeLibrary(Which::Zip);
  cancel_ = false;
  zip_busy_ = false;
  // Comes after the busy flag is lowered, so a handler told of the new directory can start another
  // command.
  if (processed_count_ > 0) List();
}

// Checks the request, prepares the temporary zip or the self-extractor stub, builds the record and
// hands over to RunZipCommand. The refusals for missing names, passwords and options that do not
// go together all come before the first file is written, so they leave nothing on disk to take
// back.
void TZipKit::AddFiles() {
  listed_.reset();  // the archive is about to change
  processed_count_ = 0;
  if (FSpecArgs.Count() == 0 && FSpecFiles.empty()) return ReportMessage(ZM_NoFilesToZip);
  if (zip_file_name_.empty()) return ReportMessage(ZM_NoZipSpecified);
  const bool encrypt = AddOptions.test(AddEncrypt);
  if (Unattended && encrypt && Password.empty())
    return ReportMessage(ZM_UnattendedNoPassword);

  std::vector<AddPattern> patterns;
  patterns.reserve(size_t(FSpecArgs.Count()));
  for (int i = 0; i < FSpecArgs.Count(); ++i)
    patterns.push_back(ParseAddPattern(FSpecArgs[i], AddOptions.test(AddRecurseDirs), encrypt));
  // The records carry at most 80 characters of a password; a longer one would be
  // cut without a word, so it is refused.
  bool too_long = encrypt && static_cast<int>(Password.size()) > kZipMaxPasswordLength;
  for (const AddPattern& s : patterns)
    too_long |= static_cast<int>(s.password.size()) > kZipMaxPasswordLength;
  if (too_long) return ReportMessage(ZM_PasswordTooLong);

  if (AddOptions.test(AddDiskSpan) || AddOptions.test(AddDiskSpanErase)) {
    if (AddOptions.test(AddFreshen) || AddOptions.test(AddUpdate))
      return ReportMessage(ZM_SpanNoFreshenUpdate);
    if (UpperCase(ExtractFileExt(zip_file_name_)) == ".EXE")
      return ReportMessage(ZM_SfxCannotSpan);
  }
  // A handler that calls this method during a running add or delete ends here without a message.
  if (zip_busy_) return;
  // A spanned add writes a temporary zip first and copies it onto the volumes.
  std::string span_temp;
  if (AddOptions.test(AddDiskSpan) || AddOptions.test(AddDiskSpanErase)) {
    try {
      span_temp = CreateTempFileName("zip", TempDir);
    } catch (const Exception&) {
      return ReportMessage(ZM_TempNotCreated);
    }
    DeleteFile(span_temp);
    span_temp += ".zip";
    if (Verbose && OnMessage) OnMessage(this, 0, "Temporary zipfile: " + span_temp);
  }

  // A new archive named ".exe" starts as a self-extractor. When nothing ends up
  // added to it, the stub written here is taken away again: a failed add leaves no
  // file where there was none.
  const std::string new_sfx =
      UpperCase(ExtractFileExt(zip_file_name_)) == ".EXE" && !FileExists(zip_file_name_)
          ? zip_file_name_
          : std::string();
  if (!new_sfx.empty()) {
    int result = WriteNewArchiveSfx();
    if (result != 0) return ReportException(EZipKit(ZM_AutoSfxError, result));
  }

  bool loaded_here = false;
  if (!LoadLibrary(Which::Zip, loaded_here)) {
    if (!new_sfx.empty()) DeleteFile(new_sfx);
    return;
  }
  zip_busy_ = true;
  cancel_ = false;
  total_size_ = 0;

  // The patterns stand for the names from here on (the run clears them anyway).
  FSpecArgs.Clear();
  const std::string files = std::move(FSpecFiles);
  // A moved-from string has an unspecified value, so it is emptied explicitly; otherwise old names
  // could return in the next add.
  FSpecFiles.clear();
  const std::string suffixes = StoreSuffixText();
  const bool global_password = !Password.empty() &&
                               static_cast<int>(Password.size()) <= kZipMaxPasswordLength;
  std::vector<ZipFilePattern> pattern_records(patterns.size());
  for (size_t i = 0; i < patterns.size(); ++i) {
    ZipFilePattern& r = pattern_records[i];
    r = ZipFilePattern{};
    r.filePattern = patterns[i].pattern.c_str();
    r.encrypt = patterns[i].encrypt;
    r.recurse = patterns[i].recurse;
    // A password on the line goes before the general one. An empty one after "<" gives a null
    // pointer and does not fall back to Password, so "*.txt<" stays unencrypted.
    if (patterns[i].own_password)
      r.password = patterns[i].password.empty() ? nullptr : patterns[i].password.c_str();
    else if (global_password)
      r.password = Password.c_str();
    if (!root_dir_.empty()) r.rootDir = root_dir_.c_str();
  }
  if (!files.empty()) {
    // The names in FSpecFiles travel as one block in a single extra record with an empty pattern.
    // Adding it may move the other records, which is why the address of the array is taken only
    // when `rec` is filled.
    ZipFilePattern& r = pattern_records.emplace_back();
    r.filePattern = "";
    r.fileList = files.data();
    r.fileListSize = files.size();
    r.encrypt = Flag(encrypt);
    r.recurse = AddOptions.test(AddRecurseDirs) ? kZipTrue16 : 0;
    if (global_password) r.password = Password.c_str();
    if (!root_dir_.empty()) r.rootDir = root_dir_.c_str();
  }
  std::vector<std::string> excludes;
  for (int i = 0; i < FSpecArgsExcl.Count(); ++i) excludes.push_back(FSpecArgsExcl[i]);
  // The pointers are collected in a second loop, after `excludes` has stopped growing. Growth
  // moves the strings, and pointers to short texts stored inside them would be left dangling.
  std::vector<const char*> exclude_texts;
  for (const std::string& e : excludes) exclude_texts.push_back(e.c_str());
  const std::string archive = span_temp.empty() ? zip_file_name_ : span_temp;
  const std::string temp_dir = TempDir;
  const std::string comment = span_temp.empty() ? zip_comment_ : std::string();

  // Value-initialised, so every field not set below is zero or null. The record owns nothing: the
  // strings and vectors it points to are locals of this method, or members, and must stay
  // unchanged during the run.
  ZipCommandRecord rec{};
  rec.handle = 0;  // the libraries never open windows of their own here
  rec.caller = this;
  rec.version = kZipRecordVersion;
  rec.callback = &ZipKitCallback;
  rec.traceEnabled = Flag(Trace);
  rec.password = global_password ? Password.c_str() : nullptr;
  rec.storeSuffixes = suffixes.empty() ? nullptr : suffixes.c_str();
  rec.encrypt = Flag(encrypt);
  rec.systemFiles = Flag(AddOptions.test(AddHiddenFiles));
  rec.volume = Flag(AddOptions.test(AddVolume));
  rec.noDirEntries = Flag(!AddOptions.test(AddSeparateDirs));
  rec.verbose = Flag(Verbose || Trace);
  rec.quiet = kZipTrue;
  rec.level = AddCompLevel;
  rec.junkDirNames = Flag(!AddOptions.test(AddDirNames));
  rec.recurse = AddOptions.test(AddRecurseDirs) ? kZipTrue16 : 0;
  rec.grow = kZipTrue;
  rec.forceDos = Flag(AddOptions.test(AddForceDOS));
  // A spanned add moves nothing: the library's copy is only a temporary zip, and
  // the sources must outlive a spanning that fails.
  rec.move = Flag(AddOptions.test(AddMove) && span_temp.empty());
  rec.deleteEntries = kZipFalse;
  rec.update = Flag(AddOptions.test(AddUpdate));
  // Update takes precedence, so the library does not get both flags when both options are set.
  rec.freshen = Flag(AddOptions.test(AddFreshen) && !AddOptions.test(AddUpdate));
  rec.latestTime = Flag(AddOptions.test(AddZipTime));
  rec.argc = static_cast<int32_t>(pattern_records.size());
  rec.zipFileName = archive.c_str();
  rec.tempDir = temp_dir.empty() ? nullptr : temp_dir.c_str();
  rec.archiveComment = comment.empty() ? nullptr : comment.c_str();
  rec.archiveOnly = AddOptions.test(AddArchiveOnly) ? 1 : 0;
  rec.resetArchive = AddOptions.test(AddResetArchive) ? 1 : 0;
  rec.filePatterns = pattern_records.data();
  rec.excludeCount = static_cast<int32_t>(exclude_texts.size());
  rec.excludePatterns = exclude_texts.empty() ? nullptr : exclude_texts.data();
  rec.allowUndo = Flag(HowToDelete == htdAllowUndo);
  rec.codePage = CodePage == cpOEM ? 2 : 0;
  rec.checkValue = kZipRecordCheck;

  RunZipCommand(rec, loaded_here, span_temp);
  if (!new_sfx.empty() && processed_count_ <= 0) {
    DeleteFile(new_sfx);
    // The stub was the whole archive. With it gone, this read finds no file, which empties the
    // directory but keeps the archive name.
    List();
  }
}

// Uses the same record and the same last part as AddFiles, with deleteEntries set and each line of
// FSpecArgs passed as a plain pattern. The prefixes and passwords AddFiles understands are not
// taken apart here.
void TZipKit::DeleteFiles() {
  listed_.reset();  // the archive is about to change
  processed_count_ = 0;
  if (FSpecArgs.Count() == 0) return ReportMessage(ZM_NoFilesToDelete);
  if (zip_file_name_.empty() || !FileExists(zip_file_name_))
    return ReportMessage(ZM_NoZipSpecified);
  if (zip_busy_) return;

  bool loaded_here = false;
  if (!LoadLibrary(Which::Zip, loaded_here)) return;
  zip_busy_ = true;
  cancel_ = false;
  total_size_ = 0;

  // The lines are copied because the records need pointers that last through the run. All copies
  // are made before the first c_str() is taken, as growth of the vector would move them.
  std::vector<std::string> lines;
  for (int i = 0; i < FSpecArgs.Count(); ++i) lines.push_back(FSpecArgs[i]);
  std::vector<ZipFilePattern> pattern_records(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    pattern_records[i] = ZipFilePattern{};
    pattern_records[i].filePattern = lines[i].c_str();
  }
  const std::string archive = zip_file_name_;
  const std::string temp_dir = TempDir;
  const std::string comment = zip_comment_;
  const std::string suffixes = StoreSuffixText();

  ZipCommandRecord rec{};
  rec.caller = this;
  rec.version = kZipRecordVersion;
  rec.callback = &ZipKitCallback;
  rec.traceEnabled = Flag(Trace);
  rec.storeSuffixes = suffixes.empty() ? nullptr : suffixes.c_str();
  rec.noDirEntries = Flag(!AddOptions.test(AddSeparateDirs));
  rec.verbose = Flag(Verbose || Trace);
  rec.quiet = kZipTrue;
  rec.level = AddCompLevel;
  rec.junkDirNames = Flag(!AddOptions.test(AddDirNames));
  rec.grow = kZipFalse;
  rec.deleteEntries = kZipTrue;
  rec.argc = static_cast<int32_t>(pattern_records.size());
  rec.zipFileName = archive.c_str();
  rec.tempDir = temp_dir.empty() ? nullptr : temp_dir.c_str();
  rec.archiveComment = comment.empty() ? nullptr : comment.c_str();
  rec.filePatterns = pattern_records.data();
  rec.allowUndo = Flag(HowToDelete == htdAllowUndo);
  rec.codePage = CodePage == cpOEM ? 2 : 0;
  rec.checkValue = kZipRecordCheck;

  RunZipCommand(rec, loaded_here);
}

// ---- extract and test -------------------------------------------------------------------------

void TZipKit::ExtractFiles() {
  processed_count_ = 0;
  if (zip_file_name_.empty() || !FileExists(zip_file_name_))
    return ReportMessage(ZM_NoZipSpecified);
  if (unz_busy_) return;

  // An unattended run with neither a password nor a handler has nobody to ask, so the request
  // count is 0 for this run. The host's own value is put back on each way out.
  const uint32_t saved_req_count = password_req_count_;
  if (Unattended && Password.empty() && !OnPasswordError) {
    password_req_count_ = 0;
    ReportMessage(ZM_UnattendedExtract);
  }
  // Set before the library is loaded, so a handler that is told of the loading and calls
  // ExtractFiles again is turned away.
  unz_busy_ = true;
  cancel_ = false;
  total_size_ = 0;
  bool loaded_here = false;
  if (!LoadLibrary(Which::Unz, loaded_here)) {
    password_req_count_ = saved_req_count;
    unz_busy_ = false;
    return;
  }

  // A spanned set is joined into a temporary zip first, which is extracted from.
  std::string joined;
  // When joining fails, `joined` is emptied and the extraction is skipped, but the clean-up at the
  // end still runs.
  if (spanned_ && ReadSpan(zip_file_name_, joined) != 0) joined.clear();
  if (!spanned_ || !joined.empty()) {
    std::vector<std::string> lines;
    for (int i = 0; i < FSpecArgs.Count(); ++i) lines.push_back(FSpecArgs[i]);
    std::vector<UnzFilePattern> pattern_records(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      pattern_records[i] = UnzFilePattern{};
      pattern_records[i].filePattern = lines[i].c_str();
    }
    // Made a full path before the current folder changes; a relative name would otherwise be
    // looked for under ExtrBaseDir.
    const std::string archive = ExpandFileName(joined.empty() ? zip_file_name_ : joined);
    const std::string password = Password;

    try {
      // Declared inside the try so that it is destroyed before a catch block runs: the messages
      // and handlers there already see the host's own folder again.
      CurrentFolderScope folder(ExtrBaseDir);
      // The current folder as the library sees it; a path too long for the area is
      // left out rather than cut into a different folder.
      char current_dir[kUnzCurrentDirSize] = {};
      std::error_code ec;
      std::string cwd = std::filesystem::current_path(ec).string();
      if (!ec && cwd.size() < sizeof current_dir) CopyText(current_dir, sizeof current_dir, cwd);

      UnzCommandRecord rec{};
      rec.caller = this;
      rec.version = kZipRecordVersion;
      rec.callback = &ZipKitCallback;
      rec.traceEnabled = Flag(Trace);
      rec.password = password.c_str();
      rec.testOnly = Flag(ExtrOptions.test(ExtrTest));
      rec.quiet = kZipTrue;
      rec.verbose = Flag(Verbose || Trace);
      rec.update = Flag(ExtrOptions.test(ExtrUpdate));
      // As in AddFiles, update takes precedence over freshen.
      rec.freshen = Flag(ExtrOptions.test(ExtrFreshen) && !ExtrOptions.test(ExtrUpdate));
      rec.directories = Flag(ExtrOptions.test(ExtrDirNames));
      rec.overwrite = Flag(ExtrOptions.test(ExtrOverWrite));
      rec.argc = static_cast<int32_t>(pattern_records.size());
      rec.zipFileName = archive.c_str();
      rec.filePatterns = pattern_records.empty() ? nullptr : pattern_records.data();
      rec.passwordReqCount = static_cast<int32_t>(password_req_count_);
      rec.currentDir = current_dir;
      rec.keptFiles = ExtrKeepFiles.empty() ? nullptr : ExtrKeepFiles.data();
      rec.keptCount = static_cast<int32_t>(ExtrKeepFiles.size());
      // The directory this kit read and checked, for the library to walk once: only
      // the whole of this very archive, unchanged since (the library compares).
      if (joined.empty() && lines.empty() && checked_directory_ && listed_ &&
          StampOf(zip_file_name_) == listed_)
        rec.checkedDirectory = &*checked_directory_;
      rec.checkValue = kZipRecordCheck;

      // Anything raised here ends in a message, and processed_count_ keeps the 0 from the start if
      // the library call itself did not return.
      unz_lib_.version();
      processed_count_ = reinterpret_cast<UnzDllExecFn>(unz_lib_.exec)(&rec);
      RethrowPendingCallbackException();
    } catch (const std::bad_alloc&) {
      ReportMessage(ZM_OutOfMemory);
    } catch (...) {
      ReportMessage(ZM_FatalUnzDll);
    }
  }
  if (!joined.empty()) DeleteFile(joined);
  // Applies to every run that got as far as loading the library, successful or not: the names are
  // used up and must be set again for the next one.
  FSpecArgs.Clear();
  password_req_count_ = saved_req_count;
  if (loaded_here) FreeLibrary(Which::Unz);
  cancel_ = false;
  unz_busy_ = false;
}

// ---- callbacks -------------------------------------------------------------------------------

int32_t TZipKit::HandleCallback(ZipCallbackRecord& record) {
  // Counts carry no text: they are answered before any text is made (they come
  // for every entry, and the text area may still hold an older name).
  switch (record.actionCode) {
    case zcaProgress:
      if (OnProgress) OnProgress(this, ProgressUpdate, "", record.secondNumber);
      return cancel_ ? -1 : 0;
    case zcaEndOfBatch:
      if (OnProgress) OnProgress(this, EndOfBatch, "", 0);
      return cancel_ ? -1 : 0;
    case zcaTotalFiles:
      if (OnProgress) OnProgress(this, TotalFiles2Process, "", record.secondNumber);
      return cancel_ ? -1 : 0;
    case zcaTotalBytes:
      total_size_ = record.secondNumber;
      if (OnProgress) OnProgress(this, TotalSize2Process, "", record.secondNumber);
      return cancel_ ? -1 : 0;
    default:
      break;
  }
  // Made once, trimmed (a callback comes for every entry).
  std::string text =
      TrimRight(std::string_view(record.text, strnlen(record.text, kZipCallbackTextSize)));
  // Names of entries are shown with the archive's separator; a message may hold
  // paths on disk, which stay as the user wrote them.
  if (record.actionCode != zcaMessage) std::replace(text.begin(), text.end(), '/', '\\');

  switch (record.actionCode) {
    case zcaFileBegins:
      if (OnProgress) OnProgress(this, NewFile, text, record.secondNumber);
      break;
    case zcaMessage:
      last_message_ = text;
      // The full number is kept next to its low byte: 0x0203 gives 3 in last_error_ and 515 in
      // last_full_error_. A number of 0 is plain information and leaves an earlier error in place.
      if (record.number != 0) {
        last_error_ = record.number & 0xFF;
        last_full_error_ = record.number;
      }
      if (OnMessage) OnMessage(this, record.number, text);
      break;
    case zcaNewName:
      // Without a handler the record goes back as it came. With one, number tells the library
      // whether the text area now holds a replacement name.
      if (OnSetNewName) {
        std::string name = text;
        bool changed = false;
        OnSetNewName(this, name, changed);
        if (changed) CopyText(record.text, kZipCallbackTextSize, name);
        record.number = changed ? 1 : 0;
      }
      break;
    case zcaPassword:
      AnswerPassword(record);
      break;
    case zcaCrcError:
      if (OnCRC32Error) {
        // The two CRCs arrive in number and secondNumber, and number also takes the answer: 1 to
        // extract, 0 not to, and 2 when there is no handler to decide.
        bool extract = true;
        OnCRC32Error(this, text, static_cast<uint32_t>(record.number),
                     static_cast<uint32_t>(record.secondNumber), extract);
        record.number = extract ? 1 : 0;
      } else {
        record.number = 2;
      }
      break;
    case zcaOverwrite:
      if (OnExtractOverwrite) {
        // The library's own proposal is in the low byte of secondNumber and stands unless the
        // handler changes it. In number, bit 0x10000 says that the file is older and the low 16
        // bits are passed on as they are: 0x10003 means older, with 3 passed on.
        bool overwrite = (record.secondNumber & 0xFF) != 0;
        bool older = (record.number & 0x10000) != 0;
        OnExtractOverwrite(this, text, older, overwrite, record.number & 0xFFFF);
        record.secondNumber = overwrite ? 1 : 0;
      }
      break;
    case zcaSkipped:
      // The reason is stored from 1 upwards and the enumeration counts from 0, so a stored 1
      // becomes the value 0.
      if (record.number != 0) {
        last_error_ = record.number & 0xFF;
        last_full_error_ = record.number;
      }
      if (OnExtractSkipped)
        OnExtractSkipped(this, text,
                         static_cast<UnZipSkipTypes>((record.secondNumber & 0xFF) - 1),
                         record.number);
      break;
    case zcaComment:
      if (OnFileComment) {
        // The area holds two texts here: the entry's name at the start and the present comment
        // from the offset on. A new comment is written at the start, over the name, which has been
        // copied to `text` by then.
        const char* old = record.text + kZipCallbackCommentOffset;
        std::string comment(old, strnlen(old, kZipCallbackTextSize - kZipCallbackCommentOffset));
        bool changed = false;
        OnFileComment(this, text, comment, changed);
        if (changed && !comment.empty())
          CopyText(record.text, kZipCallbackTextSize, comment);
        else
          record.text[0] = '\0';
        record.number = changed ? 1 : 0;
        // Gives the length that fits the area with its terminating zero, the same limit CopyText
        // applies, so a longer comment is not stated as longer than what was copied.
        record.secondNumber =
            std::min<int64_t>(static_cast<int64_t>(comment.size()), kZipCallbackTextSize - 1);
      }
      break;
    case zcaMemoryRequest:
      // The memory belongs to library_memory_, and the library gets its address in secondNumber. A
      // new request resizes the same block, so an earlier address may no longer hold. Failure must
      // not unwind into the library and is told by number 1 with a null address.
      try {
        if (record.secondNumber < 0) throw std::bad_alloc();
        library_memory_.SetSize(record.secondNumber);
        record.secondNumber = reinterpret_cast<intptr_t>(library_memory_.Memory());
      } catch (...) {
        record.number = 1;
        record.secondNumber = 0;
      }
      break;
    default:
      break;
  }
  return cancel_ ? -1 : 0;
}

void TZipKit::AnswerPassword(ZipCallbackRecord& record) {
  // Gets a password from the handler, or from AskPassword when there is none, and writes it into
  // the record: number 1 with the text, or number 0 for no password. The library's repeat count is
  // offered to the handler, which may change it, and goes back limited to kZipMaxPasswordRepeat.
  uint32_t repeat = static_cast<uint32_t>(record.secondNumber);
  std::string answer;
  TPasswordButton button = pwbOk;
  if (OnPasswordError) {
    std::string for_file(record.text, strnlen(record.text, kZipCallbackTextSize));
    for_file = TrimRight(for_file);
    std::replace(for_file.begin(), for_file.end(), '/', '\\');
    OnPasswordError(this, record.isZipOperation != 0, answer, for_file, repeat, button);
    // A handler may have filled in an answer and still chosen a different button; only OK lets the
    // text through.
    if (button != pwbOk) answer.clear();
  } else {
    button = AskPassword((record.number & 1) != 0, answer);
  }
  // The library's text area takes 80 characters; a longer answer is refused rather
  // than cut into a different password.
  if (static_cast<int>(answer.size()) > kZipMaxPasswordLength) {
    ReportMessage(ZM_PasswordTooLong);
    answer.clear();
  }
  if (!answer.empty()) {
    CopyText(record.text, kZipCallbackTextSize, answer);
    record.number = 1;
  } else {
    record.number = 0;
    repeat = 0;
  }
  record.secondNumber = std::min<uint32_t>(repeat, kZipMaxPasswordRepeat);
  // Cancel all is told by clearing the action code, whereas abort sets the flag that makes
  // HandleCallback return -1 and ends the run.
  if (button == pwbCancelAll) record.actionCode = zcaNone;
  if (button == pwbAbort) cancel_ = true;
}

// Leaves `answer` empty on every path but a completed question, so the caller can go by the text
// alone. An unattended kit asks nothing and reports that the password is missing.
TPasswordButton TZipKit::AskPassword(bool zip_action, std::string& answer) {
  answer.clear();
  if (Unattended) {
    ReportMessage(zip_action ? ZM_NoAddPassword : ZM_NoExtractPassword);
    return pwbCancel;
  }
  // Adding offers OK and Cancel, extracting Cancel all as well; the password
  // only counts when the question is closed with OK.
  const std::string caption = ZipMessageText(ZM_PasswordCaption);
  const TMsgDlgButtons buttons =
      zip_action ? TMsgDlgButtons{mbOK, mbCancel} : TMsgDlgButtons{mbOK, mbCancel, mbNoToAll};
  std::string first;
  const TModalResult result =
      PasswordQuery(caption, ZipMessageText(ZM_EnterPassword), first, buttons);
  if (result != mrOk) return PasswordButtonOf(result);
  // Adding asks twice, since a mistyped password would lock the entries away. An empty first entry
  // needs no confirmation.
  if (zip_action && !first.empty()) {
    std::string second;
    const TModalResult confirmed =
        PasswordQuery(caption, ZipMessageText(ZM_ConfirmPassword), second, buttons);
    if (confirmed != mrOk) return PasswordButtonOf(confirmed);
    if (first != second) {
      ReportMessage(ZM_PasswordsDiffer);
      // Differing entries return OK with an empty answer, which AnswerPassword passes on as no
      // password; the run is not cancelled.
      return pwbOk;
    }
  }
  answer = first;
  return pwbOk;
}

// Returns 0 when the file is gone, -1 when there was nothing to erase and -2 when deleting failed.
// If moving to the trash fails, the file is deleted outright.
int TZipKit::EraseFile(const std::string& file_name) {
  if (file_name.empty()) return -1;
  const std::string path = ExpandFileName(file_name);
  std::error_code error;
  // Looks at the link and not at its target, so a symbolic link whose target is missing still
  // counts as existing and can be erased.
  const auto status = std::filesystem::symlink_status(path, error);
  if (error || !std::filesystem::exists(status)) return -1;
  if (HowToDelete == htdAllowUndo && MoveToTrash(path)) return 0;
  return DeleteFile(path) ? 0 : -2;
}

}  // namespace quarno
