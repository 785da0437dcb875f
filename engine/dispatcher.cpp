// TArkDir::Process, the one routine every archive operation goes through, with
// the capability test and the lists of what the installed libraries can serve.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <sys/stat.h>

#include "engine/archive_kinds.hpp"
#include "engine/ark_dir.hpp"
#include "engine/ark_ext.hpp"
#include "engine/conversion.hpp"
#include "engine/kind_limits.hpp"
#include "engine/engine_globals.hpp"
#include "platform/base/dynamic_library.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/file_find.hpp"
#include "platform/base/files.hpp"
#include "platform/base/link_chain.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"
#include "platform/base/temp_beside.hpp"

namespace quarno {

namespace {

std::string StatusText(OperationType operation) {
  switch (operation) {
    case _Extract: return "Extracting archive";
    case _Test: return "Testing archive";
    case _Add: return "Adding files to archive";
    case _Delete: return "Deleting files from archive";
    case _Sfx: return "Creating SFX";
    default: return {};
  }
}

bool IsLinkedFolder(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Bytes of every file in a folder and its sub-folders (linked folders are not
// entered).
std::int64_t FolderBytes(const std::string& folder) {
  std::int64_t total = 0;
  TSearchRec rec;
  int status = FindFirst(IncludeTrailingPathDelimiter(folder) + "*", faAnyFile, rec);
  while (status == 0) {
    const std::string path = IncludeTrailingPathDelimiter(folder) + rec.Name;
    if ((rec.Attr & faDirectory) != 0) {
      if (rec.Name != "." && rec.Name != ".." && !IsLinkedFolder(path)) total += FolderBytes(path);
    } else {
      total += rec.Size;
    }
    status = FindNext(rec);
  }
  FindClose(rec);
  return total;
}

// The archives an operation rewrites: the add's or self-extractor's target,
// every archive of a delete's range; none for the others.
std::vector<std::string> WrittenArchives(const TArkDir& engine, OperationType operation) {
  std::vector<std::string> archives;
  if (operation == _Delete) {
    for (int i = engine.RangeStart; i <= engine.RangeEnd; ++i) archives.push_back(engine.Archives[i].Name);
  } else if (operation == _Add || operation == _Sfx) {
    int target = operation == _Add ? engine.AddOptions.ArchiveIndex : engine.SfxOptions.ArchiveIndex;
    if (target < 0 || target >= engine.ArchiveCount) target = engine.RangeStart;
    archives.push_back(engine.Archives[target].Name);
  }
  return archives;
}

// The file a link names for `archive` when that file would have to be made in a
// folder that does not exist; "" otherwise (no link, an existing file, a folder
// that is there). Every kind makes the file a link leads to, and none can make it
// there.
std::string TargetInMissingFolder(const std::string& archive) {
  const std::string file = FileBehindLinks(archive);
  if (file == archive || FileExists(file)) return {};
  const std::string folder = ExtractFileDir(file);
  return folder.empty() || DirectoryExists(folder) ? std::string() : file;
}

}  // namespace

// ---- capability ---------------------------------------------------------------

std::string TArkDir::ExtensionsOfType(SupportType type) const {
  std::string list;
  const ArchiveKind* kind = FindArchiveKind(type);
  if (type == _Ext) {
    list = ExtFormats;
  } else if (kind && kind->TreatAs) {
    list = this->*kind->TreatAs;
  } else if (kind && kind->Extensions) {
    list = kind->Extensions;
  } else {
    return "?HUH?";
  }
  std::string packed;
  for (char c : list) {
    if (c != ' ') packed += c;
  }
  size_t dot = packed.find('.');
  if (dot == std::string::npos) return {};
  packed.erase(0, dot + 1);
  for (char& c : packed) {
    if (c == '.') c = ',';
  }
  return packed;
}

std::string TArkDir::DefaultExtension(SupportType type) const {
  std::string list = ExtensionsOfType(type);
  return list.substr(0, list.find(','));
}

namespace {

// True when every library of the blank-separated list is beside the program;
// null means the kind is never served this way.
bool LibrariesPresent(const char* libraries) {
  if (!libraries) return false;
  std::string_view rest = libraries;
  while (!rest.empty()) {
    const size_t blank = rest.find(' ');
    const std::string_view name = rest.substr(0, blank);
    if (!name.empty() && !LibraryPresent(name)) return false;
    rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank + 1);
  }
  return true;
}

}  // namespace

std::string TArkDir::AvailableExtractTypes() const {
  std::string result = "(^8^)";
  for (const ArchiveKind& kind : ArchiveKinds()) {
    if (LibrariesPresent(kind.ReadLibraries)) result += "," + ExtensionsOfType(kind.Type);
  }
  return result;
}

std::string TArkDir::AvailableAddTypes() const {
  std::string result = "(^8^)";
  for (const ArchiveKind& kind : ArchiveKinds()) {
    if (LibrariesPresent(kind.WriteLibraries)) result += "," + ExtensionsOfType(kind.Type);
  }
  return result;
}

bool TArkDir::CanDoOperation(SupportType type, OperationType operation) {
  TArkExt& ext = ArkExt();
  const ArchiveKind* kind = FindArchiveKind(type);
  if (!kind) return false;
  bool ok = true;
  // A substring test: "ZIP" is found inside "CZIP", which the extract list always
  // holds, so zip listing and extraction count as available.
  if (operation == _List || operation == _Extract) {
    ok = Pos(DefaultExtension(type), AvailableExtractTypes()) > 0;
  } else if (operation == _Add || operation == _Delete || operation == _Sfx) {
    // Deleting and making a self-extractor rewrite the archive: they need the
    // library that writes it.
    ok = Pos(DefaultExtension(type), AvailableAddTypes()) > 0;
  }
  bool result = ok && operation >= 1 && operation <= 6 && kind->Can[operation - 1];
  if (!result && operation >= 1 && operation <= 6) {
    result = ext.CanDo(DefaultExtension(type), operation);
  }
  return result;
}

// ---- adapters -----------------------------------------------------------------

TArkExt& TArkDir::ArkExt() {
  if (!ark_ext_) {
    ark_ext_ = std::make_unique<TArkExt>();
    ark_ext_->TempBase = TempFolder;
  }
  return *ark_ext_;
}

TArchiveAdapter* TArkDir::AdapterFor(SupportType type) {
  auto definition = FindAdapter(type);
  if (!definition) return nullptr;
  auto it = adapters_.find(definition->Name);
  if (it == adapters_.end()) {
    auto adapter = definition->Create ? definition->Create(*this) : nullptr;
    if (!adapter) return nullptr;
    it = adapters_.emplace(definition->Name, std::move(adapter)).first;
  }
  return it->second.get();
}

bool TArkDir::ExtractsUnlisted() {
  // Without folders two members may take one name: the listing tells them first.
  if (ArchiveCount != 1 || !ExtractOverwrite() || !ExtractUsepath() ||
      ExtractOptions.ExtractNested) {
    return false;
  }
  if (ArkExt().CanDo(ExtractFileExt(Archives[0].Name), _Extract)) return false;
  TArchiveAdapter* adapter = AdapterFor(Archives[0].Type);
  return adapter != nullptr && adapter->ExtractsUnlisted(Archives[0].Name);
}

bool TArkDir::TestsWholeUnlisted(int index) {
  if (index < 0 || index >= ArchiveCount) return false;
  const ArcType& archive = Archives[index];
  if (ArkExt().CanDo(ExtractFileExt(archive.Name), _Test)) return false;
  TArchiveAdapter* adapter = AdapterFor(archive.Type);
  return adapter != nullptr && adapter->TestsWholeUnlisted();
}

bool TArkDir::RunAdapter(SupportType type, OperationType operation) {
  TArchiveAdapter* adapter = AdapterFor(type);
  return adapter != nullptr && adapter->Run(*this, operation);
}

// Runs one operation over the current range, all of one type (or one archive
// that an external definition claims).
bool TArkDir::RunOneGroup(SupportType type, OperationType operation, bool external) {
  const std::string name = Archives[RangeStart].Name;
  try {
    if (external) {
      TArchiveAdapter* adapter = AdapterFor(_Ext);
      if (!adapter) {
        Message("External archivers cannot be run: no handler for them is built in.");
        return false;
      }
      return adapter->Run(*this, operation);
    }
    if (type == _Aks) {
      // Opening a script runs it (OpenScript); listing, extracting or testing one
      // must never do so.
      Message(ExtractFileName(name) + " is a script; it runs only when opened as one.");
      return false;
    }
    if (type == _Ext || type == _WIT) return false;
    TArchiveAdapter* adapter = AdapterFor(type);
    if (!adapter) {
      Message("No back-end for " + ExtractFileName(name) + " is built in.");
      return false;
    }
    return adapter->Run(*this, operation);
  } catch (const EAbort&) {
    return false;
  } catch (const Exception& e) {
    Message(e.Message());
    return false;
  } catch (const std::exception& e) {
    Message(ExtractFileName(name) + ": " + e.what());
    return false;
  }
}

// ---- the dispatcher -----------------------------------------------------------

bool TArkDir::LockForWriting(std::vector<std::string> archives, std::vector<TArchiveLock>& locks) {
  // Always taken in the same order: two runs that want the same archives never
  // each hold one the other waits for.
  for (std::string& archive : archives) archive = ExpandFileName(archive);
  std::sort(archives.begin(), archives.end());
  archives.erase(std::unique(archives.begin(), archives.end()), archives.end());
  const std::chrono::milliseconds wait = ArchiveLockWait();
  for (const std::string& archive : archives) {
    bool told = false;
    TArchiveLock lock;
    const TArchiveLock::Outcome outcome = lock.Acquire(archive, wait, [&] {
      if (!told) {
        Message("Waiting for another job to finish with " + archive + "...");
        told = true;
      }
      // The window stays painted while it waits.
      if (OnCProgress) OnCProgress(nullptr, "", 0, Engine().byte_total);
      return !Stop();
    });
    if (outcome == TArchiveLock::Outcome::kBusy) {
      const int seconds = static_cast<int>(wait.count() / 1000);
      const std::string waited =
          seconds > 0 ? " (waited " + IntToStr(seconds) + (seconds == 1 ? " second)" : " seconds)")
                      : std::string();
      Message("Cannot change " + archive + ": another job is changing it" + waited +
              "; nothing was changed.");
      locks.clear();
      return false;
    }
    if (outcome == TArchiveLock::Outcome::kRefused) {
      // Going on unlocked would race the runs that wait for the lock.
      Message("Cannot change " + archive + ": its lock " + ArchiveLockName(archive) + " " +
              lock.Refusal() + "; nothing was changed.");
      locks.clear();
      return false;
    }
    if (outcome == TArchiveLock::Outcome::kStopped) {
      locks.clear();
      return false;
    }
    // Unlockable: nothing can be written there either, and the write says why.
    if (outcome == TArchiveLock::Outcome::kHeld) locks.push_back(std::move(lock));
  }
  return true;
}

bool TArkDir::Process(OperationType operation) {
  if (ArchiveCount > 0) {
    const std::string first = Archives[0].Name;
    for (int i = RecentArchives.Count() - 1; i >= 0; --i) {
      if (RecentArchives[i] == first) RecentArchives.Delete(i);
    }
    RecentArchives.Insert(0, first);
    while (RecentLimit > 0 && RecentArchives.Count() > RecentLimit) {
      RecentArchives.Delete(RecentArchives.Count() - 1);
    }
  }

  stop_ = false;
  // What an earlier operation was heading for is not this one's goal.
  Engine().byte_goal = 0;
  bool result = false;
  if (RangeStart == -1 || RangeEnd == -1) return false;
  if (RangeStart < 0 || RangeEnd < RangeStart || RangeEnd >= ArchiveCount) {
    Message("Invalid archive range " + IntToStr(RangeStart) + ".." + IntToStr(RangeEnd) + ".");
    return false;
  }

  const std::string status = StatusText(operation);
  if (operation != _Add && RangeStart == 0 && RangeEnd == 0 && !FileExists(Archives[0].Name)) {
    Message(Format("Warning, %s not found", {ExtractFileName(Archives[0].Name)}));
  }
  if (!status.empty()) Message(status);

  TArkExt& ext = ArkExt();
  const int saved_start = RangeStart;
  const int saved_end = RangeEnd;

  files_left_out_ = 0;
  bool own_targets = false;
  const std::vector<std::string> written = WrittenArchives(*this, operation);
  // Two runs rewriting one archive at once would both start from the same old
  // archive, and the later rename would drop the other's work: one waits.
  for (const std::string& archive : written) {
    const std::string target = TargetInMissingFolder(archive);
    if (target.empty()) continue;
    Message("Cannot change " + archive + ": it is a link to " + target +
            ", whose folder does not exist; nothing was changed.");
    SelectNone();
    ClearAddFiles();
    return false;
  }
  std::vector<TArchiveLock> locks;
  if (!LockForWriting(written, locks)) {
    SelectNone();
    ClearAddFiles();
    Engine().overwrite_answer = kOverwriteAsk;
    return false;
  }
  // A run of ours that was killed while it rewrote an archive left its partial
  // copy beside it: the next run that writes the archive takes it away.
  for (const std::string& archive : written) SweepStaleTempsBeside(archive);
  if (operation == _Add || operation == _Sfx) {
    // These act on one archive (the add or self-extractor target), whatever the
    // range: it alone decides the back-end.
    int target = operation == _Add ? AddOptions.ArchiveIndex : SfxOptions.ArchiveIndex;
    if (target < 0 || target >= ArchiveCount) target = RangeStart;
    const ArcType& archive = Archives[target];
    const bool external = ext.CanDo(ExtractFileExt(archive.Name), operation);
    // A kind read but never written here is refused before any file is touched.
    const std::string limit = external ? std::string() : KindLimit(archive.Name, operation);
    if (!limit.empty()) {
      Message(limit);
    } else {
      result = RunOneGroup(archive.Type, operation, external);
    }
    // The other files are in; the ones left out make the add incomplete.
    if (files_left_out_ > 0) result = false;
  } else {
    // A range may mix types: each run of archives of one type goes to its own
    // back-end. Listing collects the members of every run.
    std::vector<ContentType> listed;
    TStringList folders;
    folders.SetSorted(true);
    result = true;
    bool any_group = false;
    bool split = false;
    // No member lands on a file another member of the job wrote: not on one of
    // the job's earlier extractions, nor of another archive of the range, nor
    // without folders of its own archive; nested ones share the same names.
    own_targets = operation == _Extract && !ExtractOptions.JobTargets;
    if (own_targets) {
      ExtractOptions.JobTargets = std::make_shared<std::map<std::string, JobTarget>>();
      ExtractOptions.JobFiles = std::make_shared<TExtractionRun>();
    }
    bool none_left = false;
    if (operation == _Extract) {
      const int chosen = SelectedCount();
      if (!HoldBackSameNames(*ExtractOptions.JobTargets)) {
        result = false;
        none_left = chosen > 0 && SelectedCount() == 0;
      }
    }
    int i = none_left ? saved_end + 1 : saved_start;
    while (i <= saved_end && !Stop()) {
      const bool external = ext.CanDo(ExtractFileExt(Archives[i].Name), operation);
      int j = i;
      if (!external) {
        while (j + 1 <= saved_end && Archives[j + 1].Type == Archives[i].Type &&
               !ext.CanDo(ExtractFileExt(Archives[j + 1].Name), operation)) {
          ++j;
        }
      }
      RangeStart = i;
      RangeEnd = j;
      if (!(i == saved_start && j == saved_end)) split = true;
      const std::string limit =
          operation == _Delete && !external ? KindLimit(Archives[i].Name, operation) : std::string();
      if (!limit.empty()) {
        Message(limit);
        result = false;
        RangeStart = saved_start;
        RangeEnd = saved_end;
        i = j + 1;
        continue;
      }
      if (operation == _List && split) {
        // Each run lists afresh: a back-end that fails, or none at all, must not
        // leave the previous run's members to be collected twice.
        ContentCount = 0;
        Contents.assign(1, ContentType{});
        FolderList.Clear();
      }
      const bool ok = RunOneGroup(Archives[i].Type, operation, external);
      result = result && ok;
      any_group = true;
      if (operation == _List && split) {
        for (int k = 0; k < ContentCount && k < static_cast<int>(Contents.size()); ++k) {
          listed.push_back(Contents[k]);
        }
        folders.AddStrings(FolderList);
      }
      RangeStart = saved_start;
      RangeEnd = saved_end;
      i = j + 1;
    }
    result = result && any_group;
    if (operation == _List && split) {
      ContentCount = static_cast<int>(listed.size());
      Contents = std::move(listed);
      FolderList.Clear();
      FolderList.AddStrings(folders);
    }
  }
  RangeStart = saved_start;
  RangeEnd = saved_end;

  if (operation == _List) {
    UpdateArchiveSizes();
    if (Contents.empty()) Contents.resize(1);
    FullContents.ShareShown();
    FullContentCount = ContentCount;
  }

  if (operation == _Extract && ExtractOptions.ExtractNested) ExtractNestedArchives();
  if (own_targets) {
    ExtractOptions.JobTargets.reset();
    ExtractOptions.JobFiles.reset();
  }

  SelectNone();
  ClearAddFiles();
  EngineGlobals& globals = Engine();
  globals.overwrite_answer = kOverwriteAsk;
  if (OnCProgress) OnCProgress(nullptr, "", globals.byte_total, globals.byte_total);
  return result;
}

void TArkDir::UpdateArchiveSizes() {
  for (int i = 0; i < ArchiveCount; ++i) {
    ArcType& archive = Archives[i];
    // The archive and every file or folder whose name starts with its name
    // (volumes, backups beside it).
    const std::string folder = ExtractFilePath(archive.Name);
    const std::string prefix = ExtractFileName(archive.Name);
    std::int64_t total = 0;
    TSearchRec rec;
    int status = FindFirst(folder + "*", faAnyFile, rec);
    while (status == 0) {
      if (!prefix.empty() && rec.Name.compare(0, prefix.size(), prefix) == 0) {
        const std::string path = folder + rec.Name;
        if ((rec.Attr & faDirectory) != 0) {
          if (!IsLinkedFolder(path)) total += FolderBytes(path);
        } else {
          total += rec.Size;
        }
      }
      status = FindNext(rec);
    }
    FindClose(rec);
    archive.Size = total;
  }
}

void TArkDir::ExtractNestedArchives() {
  std::unique_ptr<TArkDir> inner;
  bool depth_reported = false;
  for (int i = 0; i < ContentCount && !Stop(); ++i) {
    const ContentType member = Contents[i];
    if (!member.Selected) continue;
    try {
      const std::string p = MemberTargetPath(ExtractTo(), member, ExtractUsepath());
      const SupportType type = GetArchiveType(p);
      const std::string extension = UpperCase(ExtractFileExt(p));
      if (type == _WIT || type == _Aks || extension.empty() || extension == ".EXE") continue;
      if (!FileExists(p) || !CanDoOperation(type, _Extract)) continue;
      if (NestingDepth + 1 >= MaxNestingDepth) {
        if (!depth_reported) {
          Message(Format("Nested archives deeper than %d levels are not unpacked: %s",
                         {MaxNestingDepth, ExtractFileName(p)}));
          depth_reported = true;
        }
        continue;
      }
      if (!inner) {
        inner = std::make_unique<TArkDir>();
        inner->NestingDepth = NestingDepth + 1;
        // The same external definitions that judged the member extractable.
        inner->ArkExt().ScriptDirectory = ArkExt().ScriptDirectory;
      }
      // The inner engine types files as this one does.
      CopyTypeLists(*this, *inner);
      inner->ExtFormats = ExtFormats;
      inner->SetArchiveName(p);
      inner->List(0, 0);
      inner->SelectAll();
      inner->ExtractOptions = ExtractOptions;
      std::string target = ExtractUsepath() ? ExtractFilePath(p) : ExtractTo();
      if (ExtractOptions.NestedToFolders) target = p + "_files";
      inner->SetExtractTo(IncludeTrailingPathDelimiter(target));
      inner->OnCMessage = OnCMessage;
      inner->OnCProgress = OnCProgress;
      inner->OnCOverwrite = OnCOverwrite;
      inner->Extract();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
      // The outer extraction stands; the nested one is reported and skipped.
      Message(e.Message());
    } catch (const std::exception& e) {
      Message(e.what());
    }
  }
}

}  // namespace quarno
