#include "engine/adapters/blocksort_adapter.hpp"

#include <sys/stat.h>

#include <set>
#include <vector>

#include "engine/adapters/member_filling.hpp"
#include "engine/adapters/package_readers.hpp"
#include "engine/ark_dir.hpp"
#include "formats/blocksort/blocksort_errors.hpp"
#include "formats/blocksort/resource.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

int RemainingRatio(std::int64_t packed, std::int64_t size) {
  if (size <= 0) return 100;
  if (packed < 0) packed = 0;
  // Whole numbers, so that a tie rounds to even exactly.
  const std::int64_t scaled = packed * 100;
  std::int64_t quotient = scaled / size;
  const std::int64_t twice_rest = (scaled % size) * 2;
  if (twice_rest > size || (twice_rest == size && (quotient & 1) != 0)) ++quotient;
  return static_cast<int>(quotient);
}

TRsAdapter::TRsAdapter(TArkDir& engine) : engine_(engine) {}

TRsAdapter::~TRsAdapter() = default;

TResource& TRsAdapter::Resource() {
  if (!resource_) {
    resource_ = std::make_unique<TResource>();
    resource_->OnAddLog = [this](TResource*, const std::string& text) { engine_.Message(text); };
    // What an extraction or an add could not do whole is told as the engine's own
    // words, so that a job names the archive and files as the user gave them.
    resource_->ArchiveManager().OnError = [this](TArchiveManager*, const std::string& text) {
      engine_.Message(text);
    };
    resource_->OnCentralDirChange = [this](TResource*) {
      if (fill_on_change_) FillMembers();
    };
  }
  return *resource_;
}

TRsAdapter::FileStamp TRsAdapter::StampOf(const std::string& file) {
  FileStamp stamp;
  struct stat info;
  if (::stat(file.c_str(), &info) != 0) return stamp;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modified_ns = std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
  return stamp;
}

bool TRsAdapter::Open(const std::string& archive, bool create, bool fill, bool force) {
  TArchiveManager& manager = Resource().ArchiveManager();
  const bool exists = FileExists(archive);
  if (!exists && !create) {
    engine_.Message(ExtractFileName(archive) + ": the archive does not exist.");
    return false;
  }
  if (!force && exists && manager.IsOpen() && open_archive_ == archive &&
      open_stamp_ == StampOf(archive)) {
    return true;
  }
  manager.TempFolder = engine_.TempFolder;
  open_archive_ = archive;
  // Taken before the file is read: another run may replace it while it is read,
  // and a stamp taken after would vouch for what was not read.
  const FileStamp before = StampOf(archive);
  const bool saved_fill = fill_on_change_;
  fill_on_change_ = fill;
  try {
    manager.OpenArchive(archive, false);
  } catch (...) {
    fill_on_change_ = saved_fill;
    open_archive_.clear();
    throw;
  }
  fill_on_change_ = saved_fill;
  open_stamp_ = manager.ArchiveName() == archive ? before : StampOf(manager.ArchiveName());
  return true;
}

void TRsAdapter::AppendMembers(TCentralDir& dir, const std::string& archive) {
  for (int i = 0; i < dir.Count(); ++i) {
    TCentralFileHeader& header = dir[i];
    MemberFacts facts;
    // Members stored by the whole source path they were added from are shown,
    // and extracted, by their names alone; those stored relative to the folder
    // they were added from keep their folders.
    facts.StoredName = header.MemberName();
    facts.Size = header.UncompressedSize;
    facts.PackedSize = header.PackedSize;
    TDateTime date = 0;
    if (TryFileDateToDateTime(header.DateTime, date)) facts.DateTime = date;
    ContentType member = FillMember(engine_, facts, archive);
    member.Ratio = RemainingRatio(facts.PackedSize, facts.Size);
    // The directory entry this member stands for: names need not be unique.
    member.Position = i;
    engine_.Contents.push_back(std::move(member));
  }
}

void TRsAdapter::FillMembers() {
  TCentralDir* dir = Resource().ArchiveManager().CentralDir();
  StartListing(engine_);
  if (dir != nullptr) AppendMembers(*dir, open_archive_);
  EndListing(engine_);
}

bool TRsAdapter::Run(TArkDir& engine, OperationType operation) {
  (void)engine;
  if (engine_.ArchiveCount == 0) return false;
  switch (operation) {
    case _List: return List();
    case _Extract: return Extract();
    case _Add: return Add();
    default:
      engine_.Message("Function not avaliable");
      return false;
  }
}

bool TRsAdapter::List() {
  StartListing(engine_);
  bool ok = true;
  for (int a = engine_.RangeStart; a <= engine_.RangeEnd; ++a) {
    const std::string archive = engine_.Archives[a].Name;
    try {
      // Listing always reads the file again: it may have been replaced since.
      if (!Open(archive, false, false, true)) {
        ok = false;
        continue;
      }
      TCentralDir* dir = Resource().ArchiveManager().CentralDir();
      if (dir != nullptr) AppendMembers(*dir, archive);
    } catch (const Exception& e) {
      engine_.Message(ExtractFileName(archive) + ": " + e.Message());
      engine_.Archives[a].Type = _WIT;
      ok = false;
    }
  }
  EndListing(engine_);
  return ok;
}

bool TRsAdapter::Extract() {
  bool ok = true;
  for (int a = engine_.RangeStart; a <= engine_.RangeEnd && !engine_.Stop(); ++a) {
    const std::string archive = engine_.Archives[a].Name;
    bool any = false;
    for (int k = 0; k < engine_.ContentCount && !any; ++k) {
      any = SelectedIn(engine_.Contents[k], archive);
    }
    if (!any) continue;
    try {
      // The member list carries the selection: opening must not refill it.
      if (!Open(archive, false, false, false)) {
        ok = false;
        continue;
      }
      TArchiveManager& manager = Resource().ArchiveManager();
      TCentralDir& dir = *manager.CentralDir();
      manager.DestFolder = engine_.ExtractTo();
      manager.ShownArchiveName = archive;
      const auto same = [](TCentralFileHeader& header, const ContentType& member) {
        return MemberStoredName(header.MemberName()) == member.FullName();
      };

      // Whole source paths go by name alone; relative names keep their folders
      // when the user asks for folders.
      std::vector<TCentralFileHeader*> relative;
      std::vector<TCentralFileHeader*> by_name;
      std::set<int> taken;
      for (int k = 0; k < engine_.ContentCount; ++k) {
        const ContentType& member = engine_.Contents[k];
        if (!SelectedIn(member, archive)) continue;
        int entry = static_cast<int>(member.Position);
        if (member.Position < 0 || entry >= dir.Count() || !same(dir[entry], member) ||
            taken.count(entry) != 0) {
          // The list came from elsewhere: find the entry by its name.
          entry = -1;
          for (int i = 0; i < dir.Count() && entry < 0; ++i) {
            if (taken.count(i) == 0 && same(dir[i], member)) entry = i;
          }
        }
        if (entry < 0) {
          engine_.Message(member.Name + " is no longer in " + ExtractFileName(archive) + ".");
          ok = false;
          continue;
        }
        taken.insert(entry);
        (dir[entry].IsWholeSourcePath() ? by_name : relative).push_back(&dir[entry]);
      }
      if (relative.empty() && by_name.empty()) continue;
      int count = 0;
      std::int64_t bytes = 0;
      manager.UsePaths = engine_.ExtractUsepath();
      if (!relative.empty() && !manager.ExtractFiles(relative, count, bytes)) ok = false;
      manager.UsePaths = false;
      int more = 0;
      std::int64_t more_bytes = 0;
      if (!by_name.empty() && !manager.ExtractFiles(by_name, more, more_bytes)) ok = false;
      count += more;
      bytes += more_bytes;
      const std::int64_t total = AddToProgressCounter(bytes);
      if (engine_.OnCProgress) {
        const std::int64_t share =
            total > 0 ? (std::int64_t{engine_.ContentCount} * 100 + total / 2) / total : 0;
        engine_.OnCProgress(nullptr, "", share, count);
      }
    } catch (const EUserCancel& e) {
      engine_.Message(e.Message());
      return false;
    } catch (const Exception& e) {
      engine_.Message(ExtractFileName(archive) + ": " + e.Message());
      ok = false;
    }
  }
  return ok;
}

bool TRsAdapter::Add() {
  int index = engine_.AddOptions.ArchiveIndex;
  if (index < 0 || index >= engine_.ArchiveCount) index = engine_.RangeStart;
  const std::string archive = engine_.Archives[index].Name;
  AddOptionsType& options = engine_.AddOptions;

  TStringList files;
  for (int i = 0; i < options.AddFiles.Count(); ++i) {
    auto found = engine_.FindFiles(options.AddFiles[i], options.AddSubDir);
    for (int k = 0; k < found->Count(); ++k) {
      const std::string& file = (*found)[k];
      if (options.AddExclude.IndexOf(file) < 0) files.Add(ExpandFileName(file));
    }
  }
  // The archive keeps files of one name apart as members of their own, once its
  // own question (in the library) has the user's yes: nothing is replaced.
  if (files.Count() == 0) {
    engine_.Message("No files to add.");
    return false;
  }
  try {
    // Read again whatever was read before: the archive is rewritten from what is
    // read here, under the lock that keeps other runs out, and a run that held
    // that lock may have replaced it since this one listed it.
    if (!Open(archive, true, true, true)) return false;
    TArchiveManager& manager = Resource().ArchiveManager();
    manager.UsePaths = options.AddUsePath;
    // Names are stored relative to the add's base folder (a conversion adds
    // from its private temp folder, which must never show in the archive), or
    // with folders to the folder the files share, as the other kinds store
    // them; never as the whole path the user's files lie under.
    manager.StoredNamesBase = !options.AddBaseDir.empty() ? options.AddBaseDir
                              : options.AddUsePath      ? CommonFolder(files)
                                                        : std::string();
    // One pass over the archive for all files: each pass rewrites it whole.
    const int added = manager.AddFiles(files);
    open_stamp_ = StampOf(manager.ArchiveName());
    return added == files.Count();
  } catch (const EUserCancel& e) {
    engine_.Message(e.Message());
    return false;
  } catch (const Exception& e) {
    engine_.Message(ExtractFileName(archive) + ": " + e.Message());
    return false;
  }
}

namespace {
const AdapterRegistration kRegistration("block-sorting", {_Rs}, [](TArkDir& engine) {
  return std::make_unique<TRsAdapter>(engine);
});
}  // namespace

}  // namespace quarno
