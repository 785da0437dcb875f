#include "engine/adapters/cab_adapter.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/adapters/member_filling.hpp"
#include "formats/cabinet/cabinet_errors.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/extracted_file.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/read_while_changing.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/base/strings.hpp"
#include "platform/base/link_chain.hpp"
#include "platform/base/temp_beside.hpp"
#include "platform/base/temp_folder.hpp"

namespace quarno {

namespace {

TDateTime DosToDateTime(std::uint16_t date, std::uint16_t time) {
  TDateTime value = 0;
  if (!TryFileDateToDateTime((static_cast<std::uint32_t>(date) << 16) | time, value)) return 0;
  return value;
}

// The longest name a cabinet keeps.
constexpr std::size_t kMaxCabinetName = kCabNameFieldSize - 1;

// A file's size and time of last change, to tell whether it changed while it was
// added; a size of -1 when it cannot be seen.
struct FileStamp {
  std::int64_t size = -1;
  std::int64_t modified_ns = 0;
};

FileStamp StampOf(const std::string& file) {
  FileStamp stamp;
  struct stat info;
  if (::stat(file.c_str(), &info) != 0) return stamp;
  stamp.size = info.st_size;
  stamp.modified_ns = std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
  return stamp;
}

}  // namespace

void TCabAdapter::MakeObjects() {
  if (handler_) return;
  handler_ = std::make_unique<TStreamCabinetFileHandler>();
  writer_ = std::make_unique<TCabinetWriter>();
  reader_ = std::make_unique<TCabinetReader>();
  writer_->FileHandler = handler_.get();
  reader_->FileHandler = handler_.get();
  writer_->OnFilePlacedEvent = [this](TCabinetWriter*, const CabinetParameters&,
                                      const std::string& name, std::int64_t size, bool,
                                      bool& abort) { FilePlaced(name, size, abort); };
  // The library says once per cabinet when it writes MSZIP for the LZX asked.
  writer_->OnNote = [this](TCabinetWriter*, const std::string& text) {
    engine_.Message(text);
  };
  reader_->OnCopyFile = [this](TCabinetReader*, const std::string& name, std::int64_t size,
                               std::uint16_t date, std::uint16_t time, std::uint16_t, int& action,
                               CabHandle& handle) {
    CopyFile(name, size, date, time, action, handle);
  };
  reader_->OnCloseCopiedFile = [this](TCabinetReader*, const std::string& name, CabHandle handle,
                                      std::uint16_t, std::uint16_t, std::uint16_t, bool& abort) {
    CloseCopiedFile(name, handle, abort);
  };
  reader_->OnCopyFailed = [this](TCabinetReader*, const std::string& name, CabHandle handle,
                                 const std::string& why, bool& abort) {
    CopyFailed(name, handle, why, abort);
  };
  reader_->OnNextCabinet = [this](TCabinetReader*, const std::string& next_cabinet,
                                  const std::string& next_disk, std::string& path, bool& abort) {
    NextCabinet(next_cabinet, next_disk, path, abort);
  };
}

void TCabAdapter::FreeObjects() {
  // The handler goes last: freeing it closes whatever is still open.
  reader_.reset();
  writer_.reset();
  handler_.reset();
}

bool TCabAdapter::Run(TArkDir& engine, OperationType operation) {
  (void)engine;
  if (operation < _List || operation > _Add) return false;
  MakeObjects();
  mode_ = kListing;
  switch (operation) {
    case _List: return List();
    case _Extract: return Extract();
    case _Test: return Test();
    default: return Add();
  }
}

std::string TCabAdapter::FailureText(const std::string& archive, const std::string& why) const {
  return ExtractFileName(archive) + ": " + why;
}

// ---- list -----------------------------------------------------------------------

bool TCabAdapter::List() {
  mode_ = kListing;
  engine_.Contents.clear();
  engine_.ContentCount = 0;
  engine_.FolderList.Clear();
  bool ok = true;
  for (int i = engine_.RangeStart; i <= engine_.RangeEnd; ++i) {
    current_archive_ = engine_.Archives[i].Name;
    try {
      reader_->ExtractCabinet(current_archive_, TArkDir::GetTempFolder(), 2);
    } catch (const Exception& e) {
      // The members announced before the failure stay listed.
      engine_.Message(FailureText(current_archive_, e.Message()));
      FreeObjects();
      MakeObjects();
      ok = false;
    }
  }
  engine_.ContentCount = static_cast<int>(engine_.Contents.size());
  return ok;
}

// ---- extract and test ---------------------------------------------------------

bool TCabAdapter::ChooseMembers(const std::string& archive) {
  wanted_.clear();
  bool all = true;
  for (int k = 0; k < engine_.ContentCount; ++k) {
    const ContentType& member = engine_.Contents[k];
    if (!member.Selected || member.Archive != archive) continue;
    try {
      SanitizeMemberPath(member.FullName());
      wanted_.insert(k);
    } catch (const EUnsafePath& e) {
      engine_.Message(archive + ": " + e.Message());
      all = false;
    }
  }
  return all;
}

bool TCabAdapter::UnpackInto(const std::string& archive, const std::string& temp) {
  current_archive_ = archive;
  temp_folder_ = temp;
  written_.clear();
  damaged_.clear();
  ResetProgressCounter();
  for (int k : wanted_) {
    const std::string folder = engine_.Contents[k].Path;
    if (!folder.empty()) ForceDirectories(SafeExtractPath(temp, folder));
  }
  return RunReader(archive, temp, false);
}

bool TCabAdapter::RunReader(const std::string& archive, const std::string& temp, bool tell) {
  bool ok = true;
  reader_failure_.clear();
  tested_.clear();
  testing_index_ = -1;
  try {
    reader_->ExtractCabinet(archive, temp, 0);
  } catch (const Exception& e) {
    reader_failure_ = e.Message();
    if (tell) engine_.Message(FailureText(archive, reader_failure_));
    ok = false;
  }
  // Freeing the objects closes any file a failure left open.
  FreeObjects();
  MakeObjects();
  return ok;
}

bool TCabAdapter::Extract() {
  mode_ = kExtracting;
  bool ok = true;
  for (int i = engine_.RangeStart; i <= engine_.RangeEnd; ++i) {
    const std::string archive = engine_.Archives[i].Name;
    if (engine_.SelectedCountIn(archive) == 0) continue;
    // A member refused for its name is a member not extracted: the others still are.
    if (!ChooseMembers(archive)) ok = false;
    if (wanted_.empty()) {
      ok = false;
      continue;
    }
    const std::string temp = engine_.NewTempFolder();
    if (!UnpackInto(archive, temp)) ok = false;
    // A stop ends the cabinet after the member being written: the members
    // written whole are still put in place, but the extract is not complete.
    if (engine_.Stop()) ok = false;
    mode_ = kExtracting;
    bool named = false;
    for (int k : wanted_) {
      const ContentType member = engine_.Contents[k];
      const std::string full = member.FullName();
      const std::string shown = member.ShownName();
      const std::string unpacked = SafeExtractPath(temp, full);
      if (!written_.count(k) || !FileExists(unpacked)) {
        // Asked for and not written: lost, and said so, with what cost it. Of two
        // members of one name only the later one can be the file of that name.
        bool later_of_name = false;
        for (int other : wanted_) {
          later_of_name = later_of_name || (other > k && engine_.Contents[other].FullName() == full);
        }
        const std::string why = damaged_.count(k)          ? damaged_.at(k)
                                : !reader_failure_.empty() ? reader_failure_
                                : later_of_name ? "a later member of the same name takes its place"
                                                : std::string();
        engine_.Message(shown + " in " + archive + " was not extracted" +
                        (why.empty() ? "." : ": " + why + "."));
        named = true;
        ok = false;
        continue;
      }
      std::string target;
      try {
        target = TArkDir::MemberTargetPath(engine_.ExtractTo(), member, engine_.ExtractUsepath());
      } catch (const EUnsafePath& e) {
        engine_.Message(e.Message());
        ok = false;
        continue;
      }
      ForceDirectories(ExtractFilePath(target));
      TExtractionRun* const run = engine_.ExtractOptions.JobFiles.get();
      if (const std::string own = run ? run->OwnFileAt(target) : std::string(); !own.empty()) {
        engine_.Message(shown + " in " + archive + " is not extracted: it would replace " + target +
                        ", extracted from " + own + " by this job");
        ok = false;
        continue;
      }
      if (FileExists(target) || DirectoryExists(target)) {
        // The file that is there stays; say so rather than claim it was written.
        engine_.Message(shown + " is skipped: " + target + " already exists");
        ok = false;
        continue;
      }
      // Across file systems the copy takes the member's name only once whole.
      if (MoveExtractedFile(unpacked, target, false, run)) {
        if (run) run->Remember(target, shown + " in " + archive);
        engine_.Message(shown + " is Extracted");
      } else {
        engine_.Message("Cannot write (" + std::string(std::strerror(errno)) + "): " + shown +
                        " in " + archive);
        ok = false;
      }
    }
    if (!named && !reader_failure_.empty()) engine_.Message(FailureText(archive, reader_failure_));
    engine_.DeleteFolder(temp);
  }
  wanted_.clear();
  return ok;
}

bool TCabAdapter::Test() {
  engine_.SelectAll();
  bool ok = true;
  for (int i = engine_.RangeStart; i <= engine_.RangeEnd; ++i) {
    const std::string archive = engine_.Archives[i].Name;
    // A test writes nothing where the names say, so every member is tested, the
    // ones extraction would refuse for their names too.
    wanted_.clear();
    for (int k = 0; k < engine_.ContentCount; ++k) {
      const ContentType& member = engine_.Contents[k];
      if (member.Selected && member.Archive == archive) wanted_.insert(k);
    }
    const std::string temp = engine_.NewTempFolder();
    current_archive_ = archive;
    temp_folder_ = temp;
    written_.clear();
    damaged_.clear();
    ResetProgressCounter();
    mode_ = kTesting;
    if (!RunReader(archive, temp, false)) ok = false;
    if (engine_.Stop()) ok = false;
    mode_ = kExtracting;
    bool named = false;
    for (int k = 0; k < engine_.ContentCount; ++k) {
      const ContentType& member = engine_.Contents[k];
      if (!member.Selected || member.Archive != archive) continue;
      const std::string full = member.ShownName();
      bool present = false;
      if (written_.count(k)) present = FileExists(TestedPath(k));
      const std::string why = damaged_.count(k) ? damaged_.at(k) : reader_failure_;
      engine_.Message(full + (present        ? " OK"
                              : why.empty() ? " FAIL"
                                             : " FAIL: " + FailureText(archive, why)));
      named = named || !present;
      ok = ok && present;
    }
    if (!named && !reader_failure_.empty()) engine_.Message(FailureText(archive, reader_failure_));
    engine_.DeleteFolder(temp);
  }
  wanted_.clear();
  written_.clear();
  return ok;
}

// ---- add ------------------------------------------------------------------------

bool TCabAdapter::UnpackEarlierMembers(const std::string& archive, const std::string& temp) {
  mode_ = kKeeping;
  current_archive_ = archive;
  temp_folder_ = temp;
  earlier_.clear();
  earlier_written_.clear();
  earlier_dates_.clear();
  earlier_refused_ = false;
  bool ok = RunReader(archive, temp);
  mode_ = kListing;
  if (earlier_refused_) ok = false;
  for (const std::string& name : earlier_) {
    if (earlier_written_.count(name)) continue;
    engine_.Message(FailureText(archive, name + " could not be read, so the cabinet is not changed"));
    ok = false;
  }
  return ok;
}

bool TCabAdapter::Add() {
  ResetProgressCounter();
  AddOptionsType& options = engine_.AddOptions;
  TStringList files;
  for (int i = 0; i < options.AddFiles.Count(); ++i) {
    files.AddStrings(*engine_.FindFiles(options.AddFiles[i], options.AddSubDir));
  }
  options.AddFiles.Assign(files);
  for (int i = options.AddFiles.Count() - 1; i >= 0; --i) {
    if (options.AddExclude.IndexOf(options.AddFiles[i]) >= 0) options.AddFiles.Delete(i);
  }
  // Names in a cabinet do not tell case apart.
  engine_.LeaveOutSameNames(options.AddFiles, false);
  // An empty folder or masks that match nothing: no cabinet is written.
  if (options.AddFiles.Count() == 0) {
    engine_.Message("No files to add.");
    return false;
  }

  int target = options.ArchiveIndex;
  if (target < 0 || target >= engine_.ArchiveCount) target = engine_.RangeStart;
  const std::string archive = engine_.Archives[target].Name;
  // The new cabinet is made beside the old one and replaces it only when it is
  // complete: a failure leaves the original as it was.
  // The members already in the cabinet go into the new one too, unless a file
  // added under the same name replaces them; one that cannot be read keeps the
  // cabinet as it is.
  std::string earlier_folder;
  if (FileExists(archive)) {
    earlier_folder = engine_.NewTempFolder();
    if (!UnpackEarlierMembers(archive, earlier_folder)) {
      engine_.DeleteFolder(earlier_folder);
      return false;
    }
  }
  // Named as every copy a rewrite makes, so the next run removes it when this
  // one is killed half-way.
  std::string staging;
  const int staging_fd = CreateTempBeside(ExpandFileName(archive), staging);
  if (staging_fd < 0) {
    engine_.Message(FailureText(archive, "Cannot create a temp file in \"" +
                                             ExtractFilePath(ExpandFileName(archive)) + "\". " +
                                             std::strerror(errno)));
    if (!earlier_folder.empty()) engine_.DeleteFolder(earlier_folder);
    return false;
  }
  ::close(staging_fd);
  bool changed = false;
  bool names_refused = false;
  try {
    writer_->Open(staging, "Disk", 0, 900000, 60);
    // Each file to add with the name it is stored under.
    std::vector<std::pair<std::string, std::string>> added;
    TStringList expanded;
    for (int i = 0; i < options.AddFiles.Count(); ++i) expanded.Add(ExpandFileName(options.AddFiles[i]));
    const std::string base = AddNamesBase(options, expanded);
    for (int i = 0; i < options.AddFiles.Count(); ++i) {
      const std::string file = options.AddFiles[i];
      std::string name = ExtractFileName(file);
      if (options.AddUsePath) {
        // Stored with their folders below the folder the files share (or AddBaseDir,
        // from which a conversion adds), as the other kinds store them; never as
        // the whole path the user's files lie under.
        name = RelativeToFolder(ExpandFileName(file), base);
        while (!name.empty() && name.front() == '/') name.erase(0, 1);
        name = BackslashesToSlashes(name);
      }
      if (name.size() > kMaxCabinetName) {
        // The others are stored; the add is not whole.
        engine_.Message(name + " is not added: names in a cabinet have at most 255 characters");
        names_refused = true;
        continue;
      }
      added.emplace_back(file, name);
    }
    // Names in a cabinet do not tell case apart.
    std::set<std::string> replaced;
    for (const auto& [file, name] : added) replaced.insert(UpperCase(BackslashesToSlashes(name)));
    for (const std::string& name : earlier_) {
      if (replaced.count(UpperCase(BackslashesToSlashes(name)))) continue;
      writer_->AddFile(SafeExtractPath(earlier_folder, name), name, MakeLzxCompression(21),
                       false);
      if (engine_.Stop()) throw EAbort("Stopped");
    }
    for (const auto& [file, name] : added) {
      // The writer reads the file whole and keeps what it read, sizes and CRC
      // alike; one that changed meanwhile is stored so, named, and fails the add.
      const FileStamp before = StampOf(file);
      placed_size_ = -1;
      writer_->AddFile(file, name, MakeLzxCompression(21), false);
      const FileStamp after = StampOf(file);
      if (before.size != after.size || before.modified_ns != after.modified_ns ||
          (placed_size_ >= 0 && placed_size_ != after.size)) {
        engine_.Message(ChangedWhileAddedText(file));
        changed = true;
      }
      if (engine_.Stop()) throw EAbort("Stopped");
    }
    writer_->FlushCabinet(true);
    writer_->Close();
  } catch (const Exception& e) {
    if (!dynamic_cast<const EAbort*>(&e)) engine_.Message(FailureText(archive, e.Message()));
    FreeObjects();
    DeleteFile(staging);
    if (!earlier_folder.empty()) engine_.DeleteFolder(earlier_folder);
    return false;
  }
  if (!earlier_folder.empty()) engine_.DeleteFolder(earlier_folder);
  // The new cabinet keeps the old one's permissions (a new one gets the usual).
  struct stat info;
  if (::stat(archive.c_str(), &info) == 0) {
    ::chmod(staging.c_str(), info.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(staging.c_str(), 0666 & ~mask);
  }
  if (std::rename(staging.c_str(), FileBehindLinks(archive).c_str()) != 0) {
    engine_.Message(FailureText(archive, "the new cabinet could not replace the old one"));
    DeleteFile(staging);
    return false;
  }
  return !changed && !names_refused;
}

// ---- events ---------------------------------------------------------------------

void TCabAdapter::CopyFile(const std::string& name, std::int64_t size, std::uint16_t date,
                           std::uint16_t time, int& action, CabHandle& handle) {
  if (mode_ == kListing) {
    MemberFacts facts;
    facts.StoredName = name;
    facts.Size = size;
    facts.PackedSize = size;
    facts.DateTime = DosToDateTime(date, time);
    facts.CRC = "?";
    ContentType member = FillMember(engine_, facts, current_archive_);
    member.Ratio = 100;
    engine_.Contents.push_back(member);
    action = kCopySkip;
    return;
  }
  action = kCopySkip;
  if (engine_.Stop()) return;
  if (mode_ == kKeeping) {
    // Every member is written, with its own date, to be stored again.
    try {
      const std::string target = SafeExtractPath(temp_folder_, name);
      ForceDirectories(ExtractFileDir(target));
      earlier_.push_back(name);
      earlier_dates_[name] = (static_cast<std::int32_t>(date) << 16) | time;
      action = kCopyDefault;
    } catch (const EUnsafePath& e) {
      engine_.Message(FailureText(current_archive_, e.Message()));
      earlier_refused_ = true;
    }
    return;
  }
  const int index = MemberIndex(name);
  if (index < 0 || !wanted_.count(index)) return;
  const std::int64_t total = AddToProgressCounter(size);
  if (engine_.OnCProgress) engine_.OnCProgress(nullptr, name, size, total);
  if (mode_ == kTesting) {
    tested_.insert(index);
    testing_index_ = index;
    int error = 0;
    handle = handler_->Open(TestedPath(index), kCabOpenCreate | kCabOpenBinary | kCabOpenReadWrite,
                            kCabPermissionReadWrite, error);
    action = kCopyToHandle;  // a handle of -1 stops the reader with a failure
    return;
  }
  action = kCopyDefault;
}

std::string TCabAdapter::TestedPath(int index) const {
  return IncludeTrailingPathDelimiter(temp_folder_) + std::to_string(index);
}

int TCabAdapter::MemberIndex(const std::string& name) const {
  // Names that differ only in case are different files here: the exact name
  // first, the engine's own (case-blind) rule only when none has it.
  const std::string stored = MemberStoredName(name);
  if (mode_ == kTesting) {
    for (int i = 0; i < engine_.ContentCount; ++i) {
      const ContentType& member = engine_.Contents[i];
      if (member.Archive == current_archive_ && member.Path + member.Name == stored &&
          !tested_.count(i)) {
        return i;
      }
    }
  }
  for (int i = engine_.ContentCount - 1; i >= 0; --i) {
    const ContentType& member = engine_.Contents[i];
    if (member.Archive == current_archive_ && member.Path + member.Name == stored) return i;
  }
  return engine_.FindMemberIndex(current_archive_, stored);
}

void TCabAdapter::CloseCopiedFile(const std::string& name, CabHandle handle, bool& abort) {
  if (engine_.OnCProgress) engine_.OnCProgress(nullptr, name, 0, 0);
  // Each file is closed as soon as it is written, so a cabinet of many members
  // does not hold a descriptor for each of them.
  int error = 0;
  if (handler_) handler_->Close(handle, error);
  if (mode_ == kKeeping) {
    earlier_written_.insert(name);
    FileSetDate(SafeExtractPath(temp_folder_, name), earlier_dates_[name]);
  }
  if (mode_ == kExtracting || mode_ == kTesting) {
    const int index = mode_ == kTesting ? testing_index_ : MemberIndex(name);
    if (index >= 0 && wanted_.count(index)) written_.insert(index);
  }
  abort = engine_.Stop();
}

void TCabAdapter::CopyFailed(const std::string& name, CabHandle handle, const std::string& why,
                             bool& abort) {
  if (engine_.OnCProgress) engine_.OnCProgress(nullptr, name, 0, 0);
  int error = 0;
  if (handler_) handler_->Close(handle, error);
  if (mode_ == kExtracting || mode_ == kTesting) {
    const int index = mode_ == kTesting ? testing_index_ : MemberIndex(name);
    if (index >= 0 && wanted_.count(index)) damaged_[index] = why;
  }
  abort = engine_.Stop();
}

void TCabAdapter::NextCabinet(const std::string& next_cabinet, const std::string& next_disk,
                              std::string& path, bool& abort) {
  std::string chosen = path + next_cabinet;
  if (InputQuery("Please locate " + next_cabinet + " (" + next_disk + ")", "Cabinet|*.cab",
                 chosen)) {
    path = ExtractFilePath(chosen);
    abort = false;
  } else {
    abort = true;
  }
}

void TCabAdapter::FilePlaced(const std::string& name, std::int64_t size, bool& abort) {
  placed_size_ = size;
  const std::int64_t total = AddToProgressCounter(size);
  engine_.Message(name);
  if (engine_.OnCProgress) engine_.OnCProgress(nullptr, name, size, total);
  abort = engine_.Stop();
}

namespace {

AdapterRegistration registration("cabinet", {_Cab}, [](TArkDir& engine) {
  return std::make_unique<TCabAdapter>(engine);
});

}  // namespace

}  // namespace quarno
