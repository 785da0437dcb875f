#include "engine/adapters/zip_adapter.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "engine/adapters/kept_files.hpp"
#include "engine/adapters/member_filling.hpp"
#include "engine/ark_dir.hpp"
#include "engine/engine_globals.hpp"
#include "formats/zip/zip_kit.hpp"
#include "formats/zip/zip_rename.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/file_masks.hpp"
#include "platform/base/files.hpp"
#include "platform/base/large_blocks.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/streams.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

constexpr size_t kMaxPassword = 255;

// Whether an exclude mask leaves a file out: a mask with a folder is matched
// against the whole path, a bare mask against the file's name.
bool Excluded(const std::string& file, const TStrings& masks) {
  for (int i = 0; i < masks.Count(); ++i) {
    const std::string& mask = masks[i];
    if (mask.empty()) continue;
    const bool with_folder = mask.find('/') != std::string::npos;
    if (MatchesMask(with_folder ? file : ExtractFileName(file), mask)) return true;
  }
  return false;
}

// The kept files by device and inode; a name that leads nowhere keeps nothing.
std::vector<UnzKeptFile> KeptFileIdentities(const TStrings& files) {
  std::vector<UnzKeptFile> kept;
  for (int i = 0; i < files.Count(); ++i) {
    struct stat info {};
    if (::stat(files[i].c_str(), &info) != 0) continue;
    kept.push_back({static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)});
  }
  return kept;
}

// A member as a file pattern of the libraries: its full name inside the
// archive, taken literally when it names an entry exactly.
std::string MemberPattern(const ContentType& member) { return member.Path + member.Name; }

}  // namespace

TZipAdapter::TZipAdapter(TArkDir& engine) : engine_(engine) {}

TZipAdapter::~TZipAdapter() = default;

TZipKit& TZipAdapter::Kit() {
  if (kit_) return *kit_;
  kit_ = std::make_unique<TZipKit>();
  TZipKit& kit = *kit_;
  kit.Unattended = true;
  // The member list is made as the directory is read; the component would only
  // keep a second list of the same entries (about 200 bytes each).
  kit.KeepDirEntries = false;
  kit.OnMessage = [this](TZipKit*, int code, const std::string& text) {
    if (code != 0) ++error_messages_;
    // Told with the archive's name when the run ends.
    if (code == zleNameMismatch) {
      misnamed_.push_back(text);
      return;
    }
    last_message_ = text;
    if (engine_.OnCMessage) engine_.OnCMessage(nullptr, code, text);
  };
  kit.OnProgress = [this](TZipKit*, ProgressType kind, const std::string& file, int64_t size) {
    // The total of a new batch starts the shared counter again.
    if (kind == TotalSize2Process) {
      ResetProgressCounter();
      SetProgressGoal(size);
    }
    if (kind == TotalFiles2Process) files_to_process_ = size;
    if (kind == ProgressUpdate) AddToProgressCounter(size);
    if (engine_.OnCProgress) engine_.OnCProgress(nullptr, file, size, ProgressCounter());
    // A stop asked meanwhile (of this engine, or of the run while this engine
    // works for another) ends the library's run at this very report.
    if (engine_.Stop()) kit_->Cancel();
  };
  kit.OnExtractOverwrite = [this](TZipKit*, const std::string& file, bool, bool& overwrite,
                                  int) {
    overwrite = engine_.OverwriteQuery(file);
    if (!overwrite) ++declined_overwrites_;
  };
  kit.OnExtractSkipped = [this](TZipKit*, const std::string& member, UnZipSkipTypes why, int) {
    if (why == stKeptFile) {
      RefuseKeptFile(member);
      return;
    }
    // A target kept by the user's choice or by update rules loses nothing.
    if (why < stBadPassword) return;
    lost_members_.push_back(member);
    // The library says why just before it skips: "name: CRC error", its name with
    // slashes where the kit hands it with backslashes.
    std::string said = member + ": ";
    std::replace(said.begin(), said.end(), '\\', '/');
    std::string head = last_message_.substr(0, said.size());
    std::replace(head.begin(), head.end(), '\\', '/');
    lost_reasons_.push_back(head == said ? last_message_.substr(said.size()) : "");
  };
  kit.OnPasswordError = [this](TZipKit* sender, bool, std::string& new_password,
                               const std::string& file, uint32_t& repeat_count,
                               TPasswordButton& action) {
    std::string password;
    if (engine_.OnCPassword) {
      engine_.OnCPassword(nullptr, sender->ZipFileName(), file, password);
    } else {
      password = InputBox("Password", "Please Enter password for " + file, "");
    }
    if (password.size() > kMaxPassword) password.resize(kMaxPassword);
    sender->Password = password;
    new_password = password;
    repeat_count = 0;
    // No answer: this entry is skipped rather than asked for again.
    if (password.empty()) action = pwbCancel;
  };
  return kit;
}

void TZipAdapter::Cancel() {
  if (kit_) kit_->Cancel();
}

bool TZipAdapter::Run(TArkDir& engine, OperationType operation) {
  (void)engine;
  // Every operation counts its own bytes.
  ResetProgressCounter();
  switch (operation) {
    case _List: return List();
    case _Extract: return Extract();
    case _Test: return Test();
    case _Add: return Add();
    case _Delete: return Delete();
    case _Sfx: return MakeSfx();
    case _Encrypt: return Encrypt();
    default:
      engine_.Message("Function not avaliable");
      return false;
  }
}

// ---- list --------------------------------------------------------------------

bool TZipAdapter::List() {
  TZipKit& kit = Kit();
  engine_.FolderList.Clear();
  engine_.Contents.clear();
  engine_.ContentCount = 0;
  bool ok = true;
  for (int a = engine_.RangeStart; a <= engine_.RangeEnd && !engine_.Stop(); ++a) {
    ArcType& archive = engine_.Archives[a];
    if (!FileExists(archive.Name)) {
      // The dispatcher warns of a single missing archive itself.
      if (engine_.RangeStart != engine_.RangeEnd) {
        engine_.Message(Format("Warning, %s not found", {ExtractFileName(archive.Name)}));
      }
      ok = false;
      continue;
    }
    archive.HasEncrypted = false;
    // Members of one archive mostly share a few dates: the last one converted is
    // kept.
    uint32_t last_dos = 0;
    TDateTime last_date = 0;
    bool have_last = false;
    MemberFacts facts;
    const size_t before = engine_.Contents.size();
    take_entry_ = [&](const ZipDirEntry& entry) {
      facts.Size = static_cast<int64_t>(entry.UncompressedSize);
      facts.PackedSize = static_cast<int64_t>(entry.CompressedSize);
      const uint32_t dos = entry.DosDateTime();
      if (!have_last || dos != last_dos) {
        TDateTime date = 0;
        last_date = TryFileDateToDateTime(dos, date) ? date : 0;
        last_dos = dos;
        have_last = true;
      }
      facts.DateTime = last_date;
      facts.Encrypted = entry.Encrypted;
      // Made in its place in the list: the entry's name is copied once, into it.
      ContentType& member = engine_.Contents.emplace_back();
      FillMemberInto(engine_, entry.FileName, facts, archive.Name, member);
      member.CRC = CrcText8(entry.CRC32);
      member.Ratio = ZipRatio(facts.PackedSize, facts.Size);
      if (entry.Encrypted) archive.HasEncrypted = true;
    };
    // Only a listing takes the entries: without these the directory read of a test
    // or an extraction makes no names at all.
    kit.OnDirCount = [this](TZipKit*, size_t count) {
      std::vector<ContentType>& members = engine_.Contents;
      members.reserve(members.size() + count);
      // The records are written one after another right away: large pages save
      // a fault for every few records.
      AdviseLargeBlock(members.data() + members.size(),
                       (members.capacity() - members.size()) * sizeof(ContentType));
    };
    kit.OnNewName = [this](TZipKit*, int, const ZipDirEntry& entry) { take_entry_(entry); };
    kit.SetZipFileName(archive.Name);
    kit.OnDirCount = nullptr;
    kit.OnNewName = nullptr;
    take_entry_ = nullptr;
    if (kit.ZipFileName().empty()) {
      // Not a readable zip: the component has said why; what was read of its
      // directory before the fault is no list.
      engine_.Contents.resize(before);
      engine_.FolderList.Clear();
      for (const ContentType& member : engine_.Contents) AddToFolderList(engine_, member.Path);
      archive.HasEncrypted = false;
      archive.Type = _WIT;
      ok = false;
      continue;
    }
    // Entries whose directory headers are damaged are not in the list: said, so
    // that a short list is not taken for the whole archive.
    if (const int damaged = kit.DamagedHeaders(); damaged > 0) {
      engine_.Message(archive.Name + ": " + std::to_string(damaged) +
                      (damaged == 1 ? " entry is" : " entries are") +
                      " left out of the list, their central directory headers damaged; a test "
                      "names them");
    }
  }
  engine_.ContentCount = static_cast<int>(engine_.Contents.size());
  return ok;
}

// ---- extract and test ----------------------------------------------------------

bool TZipAdapter::Extract() {
  if (engine_.ExtractTo().empty()) {
    engine_.Message("No folder to extract to.");
    return false;
  }
  TZipKit& kit = Kit();
  kit.ExtrBaseDir = IncludeTrailingPathDelimiter(engine_.ExtractTo());
  kit.ExtrOptions.reset();
  if (engine_.ExtractUsepath()) kit.ExtrOptions.set(ExtrDirNames);
  if (engine_.ExtractOverwrite()) kit.ExtrOptions.set(ExtrOverWrite);
  kit.ExtrKeepFiles = KeptFileIdentities(engine_.ExtractOptions.KeepFiles);
  Engine().overwrite_answer = kOverwriteAsk;
  const bool ok = engine_.ContentCount == 0 ? ExtractUnlisted() : ExtractSelected();
  kit.ExtrKeepFiles.clear();
  return ok;
}

// Nothing listed: each archive is extracted whole in one walk of its directory, and
// the library refuses by name a member that would replace a kept file.
bool TZipAdapter::ExtractUnlisted() {
  TZipKit& kit = Kit();
  bool ok = true;
  for (int a = engine_.RangeStart; a <= engine_.RangeEnd && !engine_.Stop(); ++a) {
    const std::string archive = engine_.Archives[a].Name;
    kit.UseZipFile(archive);
    if (kit.ZipFileName().empty()) {
      ok = false;
      continue;
    }
    // An archive with no entries at all has nothing to extract, as after a listing.
    if (kit.MemberCount() == 0 && kit.DirOnlyCount() == 0) continue;
    kit.FSpecArgs.Clear();
    declined_overwrites_ = 0;
    running_archive_ = archive;
    StartRun();
    kit.ExtractFiles();
    running_archive_.clear();
    // Folder entries count among the processed ones only when folders are made;
    // the members of the directory are the floor either way.
    const bool whole = kit.ProcessedCount() + declined_overwrites_ >= kit.MemberCount();
    if (!EndRun(archive, "extracted", whole)) ok = false;
  }
  return ok;
}

bool TZipAdapter::ExtractSelected() {
  TZipKit& kit = Kit();
  // An archive of folders alone has no members to select: its folders are made.
  bool folders_ok = true;
  for (int a = engine_.RangeStart; a <= engine_.RangeEnd && engine_.ExtractUsepath(); ++a) {
    const std::string archive = engine_.Archives[a].Name;
    if (MemberCount(archive) != 0) continue;
    kit.UseZipFile(archive);
    if (kit.ZipFileName().empty() || kit.DirOnlyCount() == 0) continue;
    kit.FSpecArgs.Clear();
    running_archive_ = archive;
    StartRun();
    kit.ExtractFiles();
    running_archive_.clear();
    if (!EndRun(archive, "extracted", true)) folders_ok = false;
  }
  return ForEachWithSelected([&](const std::string& archive, int selected) {
    declined_overwrites_ = 0;
    // The whole archive with its folders: the folder entries, which are not
    // members of the list, are made too, so empty folders come back. Only
    // when the list is the whole listing: every member of a list narrowed to
    // one folder is that folder's members, not the archive.
    if (engine_.ExtractUsepath() && engine_.FullContents.SharesShown() && selected == MemberCount(archive)) {
      kit.FSpecArgs.Clear();
    }
    running_archive_ = archive;
    StartRun();
    kit.ExtractFiles();
    running_archive_.clear();
    // Members the user chose not to overwrite are not failures.
    const bool whole = kit.ProcessedCount() + declined_overwrites_ >= selected;
    return EndRun(archive, "extracted", whole);
  }) && folders_ok;
}

bool TZipAdapter::Test() {
  TZipKit& kit = Kit();
  bool ok = true;
  for (int a = engine_.RangeStart; a <= engine_.RangeEnd && !engine_.Stop(); ++a) {
    // The directory the listing read serves again while the file is unchanged;
    // without one the library reads it once, checking each entry as it tests it.
    kit.UseZipFileForTest(engine_.Archives[a].Name);
    if (kit.ZipFileName().empty()) {
      ok = false;
      continue;
    }
    // Every entry of every archive asked for: names left by an earlier
    // extract or delete do not narrow the test.
    kit.FSpecArgs.Clear();
    kit.ExtrOptions.reset();
    kit.ExtrOptions.set(ExtrTest);
    StartRun();
    kit.ExtractFiles();
    // The library counts folder entries among the processed ones: a damaged
    // file is found by its skip, not by the count. A set whose pieces cannot
    // be joined, or a directory the library finds damaged, processes nothing
    // before any count is given: the entries the end record claims (and the
    // members of the listing, when there was one) are the floor.
    const int64_t listed = std::max<int64_t>(
        {MemberCount(engine_.Archives[a].Name), kit.MemberCount(), kit.EntryCount()});
    const bool whole = kit.ProcessedCount() >= std::max<int64_t>(files_to_process_, listed);
    if (!EndRun(engine_.Archives[a].Name, "tested", whole)) ok = false;
  }
  return ok;
}

// ---- add -----------------------------------------------------------------------

bool TZipAdapter::Add() {
  TZipKit& kit = Kit();
  AddOptionsType& options = engine_.AddOptions;
  int index = options.ArchiveIndex;
  if (index < 0 || index >= engine_.ArchiveCount) index = engine_.RangeStart;
  const std::string archive = engine_.Archives[index].Name;

  // The files: every entry expanded (recursing when asked), less the excluded.
  // Names that differ only in case are different files here. A file named twice
  // is added once. The list is one block of names: an add of many files holds
  // little beside the names.
  std::string common;
  {
    PackedNames files;
    // The empty folders of a tree, stored as entries of their own where the
    // names keep their folders.
    std::vector<std::string> folders;
    const auto take_folder = [&](const std::string& folder) { folders.push_back(ExpandFileName(folder)); };
    for (int i = 0; i < options.AddFiles.Count(); ++i) {
      engine_.FindFilesEach(
          options.AddFiles[i], options.AddSubDir,
          [&](const std::string& found) {
            const std::string file = ExpandFileName(found);
            if (!Excluded(file, options.AddExclude)) files.Add(file);
          },
          options.AddUsePath && !engine_.VersionControl ? take_folder
                                                        : std::function<void(const std::string&)>());
    }
    engine_.LeaveOutSameNames(files, true);
    if (files.Count() == 0 && folders.empty()) {
      engine_.Message("No files to add.");
      return false;
    }
    if (engine_.VersionControl) {
      TStringList listed;
      for (size_t i = 0; i < files.Count(); ++i) listed.Add(std::string(files[i]));
      return AddVersions(listed);
    }

    kit.SetZipFileName(archive);
    kit.AddOptions.reset();
    if (options.ForceDosNames) kit.AddOptions.set(AddForceDOS);
    if (options.Convert) kit.AddOptions.set(AddHiddenFiles);
    if (options.AddMode.Contains(_Refresh)) {
      kit.AddOptions.set(AddFreshen);
    } else if (options.AddMode.Contains(_Update)) {
      kit.AddOptions.set(AddUpdate);
    } else if (options.AddMode.Contains(_Move)) {
      kit.AddOptions.set(AddMove);
    }
    if (options.AddUsePath) kit.AddOptions.set(AddDirNames);
    if (options.AddUseEncrypt && !options.AddPassword.empty()) {
      kit.AddOptions.set(AddEncrypt);
      kit.Password = options.AddPassword.substr(0, kMaxPassword);
    }
    kit.MaxVolumeSize = options.MaxVolumeSize;
    kit.MinFreeVolumeSize = options.MinFreeVolumeSize;
    kit.KeepFreeOnDisk1 = static_cast<int>(options.KeepFreeOnDisk1);
    if (options.MaxVolumeSize != 0) kit.AddOptions.set(AddDiskSpan);
    if (!folders.empty()) kit.AddOptions.set(AddSeparateDirs);

    common = AddNamesBase(options, files);
    // The names go as they are: a file called ">a" or "a<b" is no pattern.
    const auto relative = [&common](std::string_view file) {
      return !common.empty() && file.starts_with(common) ? file.substr(common.size()) : file;
    };
    kit.FSpecArgs.Clear();
    kit.FSpecFiles.clear();
    size_t bytes = 0;
    for (size_t i = 0; i < files.Count(); ++i) bytes += relative(files[i]).size() + 1;
    for (const std::string& folder : folders) bytes += relative(folder).size() + 1;
    kit.FSpecFiles.reserve(bytes);
    for (size_t i = 0; i < files.Count(); ++i) kit.AddFileName(relative(files[i]));
    for (const std::string& folder : folders) kit.AddFileName(relative(folder));
  }  // the kit holds the names now: the lists made here do not last through the add
  kit.SetRootDir(common);
  error_messages_ = 0;
  kit.AddFiles();
  // A file the library left out (it says so with an error) makes the add
  // incomplete, though the others are in.
  const bool ok = kit.ProcessedCount() > 0 && error_messages_ == 0;
  kit.SetRootDir("");
  kit.Password.clear();
  options.AddFiles.Clear();
  return WriteBackWrapper(archive) && ok;
}

// Each file is stored as a new version: an entry named after the file with the
// time stamp below it ("notes.txt\12-12-2026 9:05:00 AM"). The copy that is
// added is laid out in a private temp folder under exactly that name, so no
// file beside the user's own is made or touched, and no rename pass is needed.
bool TZipAdapter::AddVersions(const TStrings& files) {
  AddOptionsType& options = engine_.AddOptions;
  int index = options.ArchiveIndex;
  if (index < 0 || index >= engine_.ArchiveCount) index = engine_.RangeStart;
  const std::string archive = engine_.Archives[index].Name;

  std::string stamp = DateTimeToStr(Now());
  for (char& c : stamp) {
    if (c == '/' || c == '\\') c = '-';
  }

  bool ok = true;
  const std::string work = engine_.NewTempFolder();
  for (int i = 0; i < files.Count() && !engine_.Stop(); ++i) {
    const std::string& file = files[i];
    // With folders the version keeps the file's whole path (without the root).
    std::string stored = options.AddUsePath ? file : ExtractFileName(file);
    while (!stored.empty() && stored.front() == '/') stored.erase(0, 1);
    const std::string relative = stored + "/" + stamp;
    const std::string copy = IncludeTrailingPathDelimiter(work) + relative;
    if (!ForceDirectories(ExtractFileDir(copy)) || !CopyFile(file, copy, true)) {
      engine_.Message("Cannot make a working copy of " + file);
      ok = false;
      continue;
    }
    TZipKit& kit = Kit();
    kit.SetZipFileName(archive);
    kit.AddOptions.reset();
    kit.AddOptions.set(AddDirNames);
    if (options.AddUseEncrypt && !options.AddPassword.empty()) {
      kit.AddOptions.set(AddEncrypt);
      kit.Password = options.AddPassword.substr(0, kMaxPassword);
    }
    kit.FSpecArgs.Clear();
    kit.FSpecArgs.Add(relative);
    kit.SetRootDir(work);
    kit.AddFiles();
    if (kit.ProcessedCount() <= 0) ok = false;
    kit.SetRootDir("");
    kit.Password.clear();
    DeleteFile(copy);
  }
  engine_.DeleteFolder(work);
  options.AddFiles.Clear();
  return WriteBackWrapper(archive) && ok;
}

// ---- delete --------------------------------------------------------------------

bool TZipAdapter::Delete() {
  TZipKit& kit = Kit();
  return ForEachWithSelected([&](const std::string& archive, int selected) {
    kit.DeleteFiles();
    const bool deleted = kit.ProcessedCount() >= selected;
    return WriteBackWrapper(archive) && deleted;
  });
}

// ---- self-extractor --------------------------------------------------------------

bool TZipAdapter::MakeSfx() {
  TZipKit& kit = Kit();
  const SfxOptionsType& sfx = engine_.SfxOptions;
  int index = sfx.ArchiveIndex;
  if (index < 0 || index >= engine_.ArchiveCount) index = engine_.RangeStart;
  kit.SetZipFileName(engine_.Archives[index].Name);
  if (kit.ZipFileName().empty()) return false;
  kit.SFXCaption = sfx.Caption;
  kit.SFXCommandLine = sfx.CommandLine;
  kit.SFXDefaultDir = sfx.DefaultDir;
  kit.SFXMessage = sfx.Message;
  if (!sfx.StubPath.empty()) kit.SFXPath = sfx.StubPath;
  // The icon is named by its file; the component takes the file's bytes.
  kit.SFXIcon.clear();
  if (!sfx.Icon.empty() && FileExists(sfx.Icon)) {
    try {
      TMemoryStream icon;
      icon.LoadFromFile(sfx.Icon);
      kit.SFXIcon.assign(icon.Memory(), static_cast<size_t>(icon.Size()));
    } catch (const Exception& e) {
      engine_.Message(e.Message());
    }
  }
  switch (sfx.OverwriteMode) {
    case 1: kit.SFXOverWriteMode = OvrAlways; break;
    case 2: kit.SFXOverWriteMode = OvrNever; break;
    default: kit.SFXOverWriteMode = OvrConfirm; break;
  }
  kit.SFXOptions.reset();
  if (sfx.AskCmdLine) kit.SFXOptions.set(SFXAskCmdLine);
  if (sfx.AskFiles) kit.SFXOptions.set(SFXAskFiles);
  if (sfx.AutoRun) kit.SFXOptions.set(SFXAutoRun);
  if (sfx.HideOverwriteBox) kit.SFXOptions.set(SFXHideOverWriteBox);
  if (sfx.NoSuccessMsg) kit.SFXOptions.set(SFXNoSuccessMsg);
  kit.SFXOptions.set(SFXCheckSize);
  return kit.MakeSfx() == 0;
}

// ---- the encrypted wrapper ---------------------------------------------------------

bool TZipAdapter::Encrypt() {
  if (engine_.OnCCrytoEvent) {
    engine_.OnCCrytoEvent(nullptr, engine_.Key1, engine_.Key2, engine_.Key3);
  }
  const std::string archive = engine_.Archives[engine_.RangeStart].Name;
  const std::string wrapper = ChangeFileExt(archive, ".czip");
  try {
    EncryptFile(archive, wrapper, static_cast<uint16_t>(engine_.Key1),
                static_cast<uint16_t>(engine_.Key2), static_cast<uint16_t>(engine_.Key3));
  } catch (const Exception& e) {
    engine_.Message(e.Message());
    return false;
  }
  return true;
}

void TZipAdapter::SetCipherWrapper(const std::string& zip, const std::string& wrapper,
                                   const CipherKeys& keys) {
  wrappers_[zip] = Wrapper{wrapper, keys};
}

int TZipAdapter::MemberCount(const std::string& archive) const {
  // Members of one listing share their archive's name: once one is found, the
  // others are known by the same copy without comparing the text.
  int count = 0;
  const TSharedName* found = nullptr;
  for (int k = 0; k < engine_.ContentCount; ++k) {
    const TSharedName& name = engine_.Contents[k].Archive;
    if ((found != nullptr && name.SharesTextWith(*found)) || name == archive) {
      ++count;
      found = &name;
    }
  }
  return count;
}

void TZipAdapter::StartRun() {
  lost_members_.clear();
  lost_reasons_.clear();
  last_message_.clear();
  misnamed_.clear();
  kept_refusals_ = 0;
  files_to_process_ = 0;
}

void TZipAdapter::RefuseKeptFile(const std::string& member) {
  ++kept_refusals_;
  engine_.Message(KeptFileRefusal(engine_, member, running_archive_, KeptFileAt(engine_, member)));
}

bool TZipAdapter::EndRun(const std::string& archive, const std::string& done, bool whole) {
  // An entry whose two headers disagree on its name was done under the name the
  // listing shows; the other name is told, and the job fails.
  for (const std::string& said : misnamed_) {
    const size_t colon = said.find(": the local header names it ");
    engine_.Message(colon == std::string::npos
                        ? said + " in " + archive + "."
                        : said.substr(0, colon) + " in " + archive + said.substr(colon) + ".");
  }
  const bool misnamed = !misnamed_.empty();
  misnamed_.clear();
  // A member refused for a kept file has been named already.
  if (lost_members_.empty() && kept_refusals_ > 0) return false;
  if (lost_members_.empty()) {
    if (whole) return !misnamed;
    engine_.Message("Not every member of " + archive + " was " + done + ".");
    return false;
  }
  for (std::size_t i = 0; i < lost_members_.size(); ++i) {
    const std::string& reason = lost_reasons_[i];
    engine_.Message(ShownMemberName(lost_members_[i]) + " in " + archive + " was not " + done +
                    (reason.empty() ? "." : ": " + reason + "."));
  }
  return false;
}

bool TZipAdapter::ForEachWithSelected(
    const std::function<bool(const std::string& archive, int selected)>& run) {
  TZipKit& kit = Kit();
  bool ok = true;
  for (int a = engine_.RangeStart; a <= engine_.RangeEnd && !engine_.Stop(); ++a) {
    const std::string archive = engine_.Archives[a].Name;
    auto chosen = [&](const ContentType& member) {
      return member.Selected && member.Archive == archive;
    };
    int selected = 0;
    for (int k = 0; k < engine_.ContentCount; ++k) selected += chosen(engine_.Contents[k]) ? 1 : 0;
    if (selected == 0) continue;
    kit.UseZipFile(archive);
    if (kit.ZipFileName().empty()) {
      ok = false;
      continue;
    }
    // The patterns go straight into the kit: no second list of every name.
    kit.FSpecArgs.Clear();
    for (int k = 0; k < engine_.ContentCount; ++k) {
      if (chosen(engine_.Contents[k])) kit.FSpecArgs.Add(MemberPattern(engine_.Contents[k]));
    }
    if (!run(archive, selected)) ok = false;
  }
  return ok;
}

bool TZipAdapter::WriteBackWrapper(const std::string& zip) {
  auto it = wrappers_.find(zip);
  if (it == wrappers_.end()) return true;
  const Wrapper& wrapper = it->second;
  try {
    if (!FileExists(zip)) {
      engine_.Message("The working copy of " + ExtractFileName(wrapper.file) +
                      " is gone; the encrypted archive was not changed.");
      return false;
    }
    EncryptFile(zip, wrapper.file, wrapper.keys.start_key, wrapper.keys.multiplier,
                wrapper.keys.addend);
  } catch (const Exception& e) {
    engine_.Message(ExtractFileName(wrapper.file) + ": " + e.Message());
    return false;
  }
  return true;
}

// ---- rename ------------------------------------------------------------------------

bool TZipAdapter::RenameMember(TArkDir& engine, const std::string& archive_name,
                               const std::string& old_name, const std::string& new_name) {
  (void)engine;
  const std::string old_member = SlashesToBackslashes(old_name);
  const std::string new_member = SlashesToBackslashes(new_name);
  int index = -1;
  for (int a = 0; a < engine_.ArchiveCount && index < 0; ++a) {
    if (engine_.Archives[a].Name == archive_name) index = a;
  }
  if (index < 0 || engine_.Archives[index].Type != _Zip) {
    engine_.Message(ExtractFileName(archive_name) + " is not an open zip archive.");
    return false;
  }
  // A folder ("docs\\") moves every name under it and its own entry, which is
  // not a member of the list.
  const bool folder = !old_member.empty() && old_member.back() == '\\';
  if (!folder && engine_.FindMemberIndex(archive_name, old_member) < 0) {
    engine_.Message(ShownMemberName(old_member) + " is not in " + ExtractFileName(archive_name) + ".");
    return false;
  }
  // A rename never replaces another member.
  if (new_member.empty() || (!SameText(old_member, new_member) &&
                             engine_.FindMemberIndex(archive_name, new_member) >= 0)) {
    engine_.Message("Cannot rename " + old_member + " to \"" + new_member + "\".");
    return false;
  }
  TZipKit& kit = Kit();
  kit.SetZipFileName(archive_name);
  if (kit.ZipFileName().empty()) return false;
  const int result = kit.Rename({ZipRenameRec{old_member, new_member, 0}}, 0);
  // The component is made afresh and every archive listed again.
  kit_.reset();
  const bool written = WriteBackWrapper(archive_name);
  engine_.List(0, engine_.ArchiveCount - 1);
  return result == 0 && written;
}

namespace {
const AdapterRegistration kRegistration("zip-adapter", {_Zip}, [](TArkDir& engine) {
  return std::make_unique<TZipAdapter>(engine);
});
}  // namespace

}  // namespace quarno
