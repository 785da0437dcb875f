// The test and extract library of ACE archives. The headers are read here, to
// answer the callbacks and to refuse what the `unace` program must not see:
// archives of the second format version, encrypted members (it cannot decrypt)
// and stored names that would land outside the target. The program itself
// runs in a private temp folder; the members asked for are then moved into
// place through the sanitiser, asking before a file is replaced.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/libs/unace/ace_header_reader.hpp"
#include "platform/libs/unace/ace_library_abi.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/extracted_file.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/process.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/base/streams.hpp"
#include "platform/base/temp_folder.hpp"

namespace {

using namespace quarno;

constexpr const char* kUnaceProgram = "unace";

struct LibraryState {
  bool initialised = false;
  AceGlobalData data{};
};

LibraryState& State() {
  static LibraryState state;
  return state;
}

struct ScannedArchive {
  AceMainHeader main;
  std::vector<AceFileHeader> files;
};

// Our own codes for what the callbacks report beyond the library's table.
constexpr int kAceErrorEncrypted = 591;

int Call(AceCallbackProc proc, AceCallbackRecord record) { return proc ? proc(&record) : 0; }

AceCallbackFileInfo InfoOf(const AceFileHeader& file) {
  AceCallbackFileInfo info{};
  info.Name = file.Name.c_str();
  info.Size = file.OriginalSize;
  info.PackedSize = file.PackedSize;
  info.Time = file.DosTime;
  info.Attributes = file.Attributes;
  info.Crc = file.Crc32;
  info.Flags = file.Flags;
  return info;
}

// A callback record about `archive`, and about one member of it when `info` is
// given (which must outlive the call the record goes to).
AceCallbackRecord RecordOf(int kind, int code, const std::string& archive,
                           const AceCallbackFileInfo* info = nullptr) {
  AceCallbackRecord record{};
  record.Kind = kind;
  record.Code = code;
  record.ArchiveName = archive.c_str();
  record.File = info;
  return record;
}

int ArchiveError(int code, const std::string& archive) {
  return Call(State().data.ErrorCallbackProc, RecordOf(kAceCallbackArchive, code, archive));
}

int FileError(int code, const std::string& archive, const AceFileHeader& file) {
  const AceCallbackFileInfo info = InfoOf(file);
  return Call(State().data.ErrorCallbackProc,
              RecordOf(kAceCallbackArchivedFile, code, archive, &info));
}

int FileState(int operation, const std::string& archive, const AceFileHeader& file) {
  const AceCallbackFileInfo info = InfoOf(file);
  AceCallbackRecord record =
      RecordOf(kAceCallbackArchivedFile, kAceStateStartFile, archive, &info);
  record.Operation = operation;
  return Call(State().data.StateCallbackProc, record);
}

int CrcState(bool ok, const std::string& archive, const AceFileHeader& file) {
  const AceCallbackFileInfo info = InfoOf(file);
  AceCallbackRecord record = RecordOf(kAceCallbackCrc, kAceStateCrc, archive, &info);
  record.CrcOk = ok ? 1 : 0;
  return Call(State().data.StateCallbackProc, record);
}

int FileRequest(int code, const std::string& archive, const AceFileHeader& file) {
  LibraryState& state = State();
  const AceCallbackFileInfo info = InfoOf(file);
  AceCallbackRecord record = RecordOf(kAceCallbackArchivedFile, code, archive, &info);
  record.Password = state.data.DecryptPassword;
  record.PasswordSize = sizeof state.data.DecryptPassword;
  const int answer = Call(state.data.RequestCallbackProc, record);
  state.data.DecryptPassword[sizeof state.data.DecryptPassword - 1] = '\0';
  return answer;
}

// Reads every header; a failure is reported through the error callback and
// returned as the library's result code (0 when all went well).
int Scan(const std::string& archive, ScannedArchive& scanned) {
  std::unique_ptr<TFileStream> stream;
  try {
    stream = std::make_unique<TFileStream>(archive, fmOpenRead | fmShareDenyWrite);
  } catch (const Exception&) {
    ArchiveError(kAceErrorArchiveOpen, archive);
    return FileExists(archive) ? kUnAceCannotOpen : kUnAceArchiveNotFound;
  }
  TAceHeaderReader reader(*stream);
  AceReadResult result = reader.ReadMainHeader();
  if (result == AceReadResult::kOk) {
    scanned.main = reader.Main();
    for (;;) {
      AceFileHeader file;
      result = reader.ReadNextFile(file);
      if (result != AceReadResult::kOk) break;
      scanned.files.push_back(file);
    }
    if (result == AceReadResult::kEnd) return kUnAceOk;
  }
  switch (result) {
    case AceReadResult::kNotAce:
      ArchiveError(kAceErrorNotAce, archive);
      return kUnAceOtherError;
    case AceReadResult::kBroken:
      ArchiveError(kAceErrorArchiveBroken, archive);
      return kUnAceOtherError;
    default:
      ArchiveError(kAceErrorArchiveRead, archive);
      return kUnAceReadError;
  }
}

bool MethodAvailable(const ScannedArchive& scanned, const AceFileHeader& file) {
  return scanned.main.VersionToExtract < kAceVersion2 && file.Method <= kAceMethodLz77 &&
         file.Type == kAceHeaderFile32;
}

// A stored name the program would put where we would: no drive, no leading
// separator, no "." or ".." parts.
bool PlainName(const std::string& name) {
  try {
    return !name.empty() && SanitizeMemberPath(name) == BackslashesToSlashes(name);
  } catch (const EUnsafePath&) {
    return false;
  }
}

// The checks every member to be handled passes before the program runs: the
// method is known here, the member is not encrypted, its name is plain.
// `wanted` marks the members asked for; a member not asked for is not told of
// (the program never sees one with an unsafe name, see ProgramCopy).
int CheckMembers(const std::string& archive, const ScannedArchive& scanned,
                 const std::vector<bool>& wanted) {
  int result = kUnAceOk;
  for (size_t i = 0; i < scanned.files.size(); ++i) {
    const AceFileHeader& file = scanned.files[i];
    if (!wanted[i]) continue;
    if (!PlainName(file.Name)) {
      FileError(kAceErrorUnsafeName, archive, file);
      result = kUnAceOtherError;
      continue;
    }
    if (!MethodAvailable(scanned, file)) {
      FileError(kAceErrorMethod, archive, file);
      result = kUnAceOtherError;
      continue;
    }
    if (file.Encrypted()) {
      // Asked once per member; the program here cannot decrypt, so a Yes
      // still ends in an error instead of a wrong file.
      if (FileRequest(kAceRequestPassword, archive, file) == 0) {
        FileError(kAceErrorEncrypted, archive, file);
      }
      result = kUnAceOtherError;
    }
  }
  return result;
}

// The archive the program is run on. The program unpacks every member, so members
// whose names are unsafe must not be in what it sees: they are left out of a copy
// made in `folder` (each member is a header and its data, and in an archive that is
// neither solid nor split, the others do not depend on it). Empty when the archive
// holds such a member and no copy can stand for it.
std::string ProgramCopy(const std::string& archive, const ScannedArchive& scanned,
                        const std::string& folder) {
  std::vector<std::pair<std::int64_t, std::int64_t>> dropped;  // [from, to)
  bool split = false;
  for (const AceFileHeader& file : scanned.files) {
    split = split || (file.Flags & (kAceFlagSplitBefore | kAceFlagSplitAfter)) != 0;
    if (PlainName(file.Name)) continue;
    const std::int64_t end =
        file.DataOffset +
        ((file.Flags & kAceFlagAddSize) ? static_cast<std::int64_t>(file.PackedSize) : 0);
    dropped.emplace_back(file.HeaderOffset, end);
  }
  if (dropped.empty()) return archive;
  if (split || (scanned.main.Flags & kAceFlagSolid)) return {};
  try {
    TFileStream in(archive, fmOpenRead | fmShareDenyWrite);
    const std::string copy = IncludeTrailingPathDelimiter(folder) + "kept.ace";
    TFileStream out(copy, fmCreate);
    std::vector<char> buffer(1 << 16);
    auto pass = [&](std::int64_t from, std::int64_t to) {
      in.Seek(from, soFromBeginning);
      while (from < to) {
        const std::int64_t n = std::min<std::int64_t>(to - from, static_cast<std::int64_t>(buffer.size()));
        in.ReadBuffer(buffer.data(), n);
        out.WriteBuffer(buffer.data(), n);
        from += n;
      }
    };
    std::int64_t at = 0;
    for (const auto& [from, to] : dropped) {
      pass(at, from);
      at = to;
    }
    pass(at, in.Size());
    return copy;
  } catch (const Exception&) {
    return {};
  }
}

struct ProgramRun {
  bool started = false;
  ProcessResult result;
};

// The private folder the program runs in; "" when none could be made.
std::string NewRunFolder() {
  try {
    return CreateUniqueTempFolder("unace");
  } catch (const Exception&) {
    return {};
  }
}

ProgramRun RunUnace(const std::string& command, const std::string& archive,
                    const std::string& folder) {
  ProgramRun run;
  ProcessOptions options;
  options.output = OutputMode::kCaptureMerged;
  options.working_folder = folder;
  try {
    run.result = RunProcess(kUnaceProgram, {command, "-y", ExpandFileName(archive)}, options);
    run.started = true;
  } catch (const Exception&) {
    run.started = false;
  }
  return run;
}

// Per member, whether the program's output says its CRC failed.
bool CrcFailedInOutput(const std::string& output, const AceFileHeader& file) {
  const std::string name = file.Name;
  const std::string slashed = BackslashesToSlashes(name);
  size_t at = 0;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(at, end - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line == name || line == slashed) {
      const size_t next_end = output.find('\n', end + 1);
      const std::string next = output.substr(end + 1, next_end == std::string::npos
                                                          ? std::string::npos
                                                          : next_end - end - 1);
      return next.find("CRC-check error") != std::string::npos;
    }
    at = end + 1;
  }
  return false;
}

std::vector<std::string> SplitList(const char* list) {
  std::vector<std::string> names;
  std::string current;
  for (const char* p = list ? list : ""; ; ++p) {
    if (*p == '\n' || *p == '\r' || *p == '\0') {
      if (!current.empty()) names.push_back(current);
      current.clear();
      if (*p == '\0') break;
    } else {
      current += *p;
    }
  }
  return names;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] == '/' ? '\\' : a[i];
    char y = b[i] == '/' ? '\\' : b[i];
    if (std::tolower(static_cast<unsigned char>(x)) != std::tolower(static_cast<unsigned char>(y)))
      return false;
  }
  return true;
}

}  // namespace

extern "C" {

int ACEInitDll(AceInitDllRecord* record) {
  LibraryState& state = State();
  state.initialised = false;
  if (!record) return kUnAceBadCommandLine;
  state.data = record->GlobalData;
  state.data.DecryptPassword[0] = '\0';
  // Without the program nothing can be tested or extracted.
  if (FindProgram(kUnaceProgram).empty()) return kUnAceOtherError;
  state.initialised = true;
  return kUnAceOk;
}

int ACEReadArchiveData(const char* archive, AceArchiveDataRecord* data) {
  if (!archive || !data) return kUnAceBadCommandLine;
  ScannedArchive scanned;
  const int result = Scan(archive, scanned);
  if (result != kUnAceOk) return result;
  *data = AceArchiveDataRecord{};
  data->Flags = scanned.main.Flags;
  data->VersionToExtract = static_cast<std::uint32_t>(scanned.main.VersionToExtract);
  data->VersionCreated = static_cast<std::uint32_t>(scanned.main.VersionCreated);
  data->Host = static_cast<std::uint32_t>(scanned.main.Host);
  data->VolumeNumber = static_cast<std::uint32_t>(scanned.main.VolumeNumber);
  data->FileCount = static_cast<std::uint32_t>(scanned.files.size());
  return kUnAceOk;
}

int ACEList(const char* archive, AceFilesRecord*) {
  if (!archive) return kUnAceBadCommandLine;
  ScannedArchive scanned;
  const int result = Scan(archive, scanned);
  if (result != kUnAceOk) return result;
  for (const AceFileHeader& file : scanned.files) {
    if (FileState(0, archive, file) == 2) return kUnAceUserTerminate;
  }
  return kUnAceOk;
}

int ACETest(const char* archive_name, AceTestRecord*) {
  if (!State().initialised) return kUnAceOtherError;
  if (!archive_name) return kUnAceBadCommandLine;
  const std::string archive = archive_name;
  ScannedArchive scanned;
  int result = Scan(archive, scanned);
  if (result != kUnAceOk) return result;
  result = CheckMembers(archive, scanned, std::vector<bool>(scanned.files.size(), true));
  if (result != kUnAceOk) return result;
  for (const AceFileHeader& file : scanned.files) {
    if (FileState(1, archive, file) == 2) return kUnAceUserTerminate;
  }
  const std::string folder = NewRunFolder();
  if (folder.empty()) return kUnAceWriteError;
  ProgramRun run = RunUnace("t", archive, folder);
  RemoveFolderTree(folder, PrivateTempBase());
  if (!run.started) return kUnAceOtherError;
  for (const AceFileHeader& file : scanned.files) {
    if (file.IsFolder()) continue;
    const bool failed = CrcFailedInOutput(run.result.standard_output, file);
    CrcState(!failed, archive, file);
  }
  if (run.result.Succeeded()) return kUnAceOk;
  return run.result.exit_code == kUnAceCrcError ? kUnAceCrcError : kUnAceOtherError;
}

int ACEExtract(const char* archive_name, AceExtractRecord* extract) {
  if (!State().initialised) return kUnAceOtherError;
  if (!archive_name || !extract) return kUnAceBadCommandLine;
  const std::string archive = archive_name;
  const std::string destination = extract->DestinationDir ? extract->DestinationDir : "";
  const bool exclude_path = extract->ExcludePath != 0;
  const std::vector<std::string> names = SplitList(extract->Files.FileList);
  if (names.empty()) {
    ArchiveError(kAceErrorNoFiles, archive);
    return kUnAceNoFiles;
  }
  ScannedArchive scanned;
  int result = Scan(archive, scanned);
  if (result != kUnAceOk) return result;

  std::vector<bool> wanted(scanned.files.size(), false);
  bool any = false;
  for (size_t i = 0; i < scanned.files.size(); ++i) {
    for (const std::string& name : names) {
      if (SameName(scanned.files[i].Name, name)) wanted[i] = any = true;
    }
  }
  if (!any) {
    ArchiveError(kAceErrorNoFiles, archive);
    return kUnAceNoFiles;
  }
  result = CheckMembers(archive, scanned, wanted);
  if (result != kUnAceOk) return result;
  for (size_t i = 0; i < scanned.files.size(); ++i) {
    if (wanted[i] && FileState(3, archive, scanned.files[i]) == 2) return kUnAceUserTerminate;
  }

  const std::string copy_folder = NewRunFolder();
  if (copy_folder.empty()) return kUnAceWriteError;
  const std::string source_archive = ProgramCopy(archive, scanned, copy_folder);
  if (source_archive.empty()) {
    // A solid or split archive cannot be cut: nothing is unpacked from it.
    RemoveFolderTree(copy_folder, PrivateTempBase());
    for (const AceFileHeader& file : scanned.files) {
      if (!PlainName(file.Name)) FileError(kAceErrorUnsafeName, archive, file);
    }
    return kUnAceOtherError;
  }
  const std::string folder = NewRunFolder();
  if (folder.empty()) {
    RemoveFolderTree(copy_folder, PrivateTempBase());
    return kUnAceWriteError;
  }
  ProgramRun run = RunUnace("x", source_archive, folder);
  RemoveFolderTree(copy_folder, PrivateTempBase());
  if (!run.started) {
    RemoveFolderTree(folder, PrivateTempBase());
    return kUnAceOtherError;
  }
  result = kUnAceOk;
  TExtractionRun placed;  // sweeps what killed runs left where files go
  for (size_t i = 0; i < scanned.files.size(); ++i) {
    if (!wanted[i]) continue;
    const AceFileHeader& file = scanned.files[i];
    try {
      const std::string target = exclude_path ? SafeExtractName(destination, file.Name)
                                              : SafeExtractPath(destination, file.Name);
      if (file.IsFolder()) {
        if (!exclude_path) ForceDirectories(target);
        continue;
      }
      const std::string source = SafeExtractPath(folder, file.Name);
      if (!FileExists(source) || CrcFailedInOutput(run.result.standard_output, file)) {
        CrcState(false, archive, file);
        result = kUnAceCrcError;
        continue;
      }
      if (DirectoryExists(target)) {
        FileError(kAceErrorNameIsFolder, archive, file);
        result = kUnAceOtherError;
        continue;
      }
      ForceDirectories(ExtractFilePath(target));
      if (FileExists(target)) {
        const int answer = FileRequest(kAceRequestOverwrite, archive, file);
        if (answer == 2) {
          RemoveFolderTree(folder, PrivateTempBase());
          return kUnAceUserTerminate;
        }
        // Declined: the file stays as it was and the result says so.
        if (answer != 0) {
          result = kUnAceFileExists;
          continue;
        }
        // The new file takes the name in one step, once whole: a failure on the way
        // leaves the existing file as it was.
        if (!MoveExtractedFile(source, target, true, &placed)) {
          FileError(kAceErrorCreate, archive, file);
          result = kUnAceWriteError;
        }
        continue;
      }
      if (!MoveExtractedFile(source, target, false, &placed)) {
        FileError(kAceErrorCreate, archive, file);
        result = kUnAceWriteError;
      }
    } catch (const EUnsafePath&) {
      FileError(kAceErrorUnsafeName, archive, file);
      result = kUnAceOtherError;
    }
  }
  RemoveFolderTree(folder, PrivateTempBase());
  return result;
}

}  // extern "C"
