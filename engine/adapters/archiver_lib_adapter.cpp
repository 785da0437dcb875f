#include "engine/adapters/archiver_lib_adapter.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/adapters/kept_files.hpp"
#include "engine/adapters/member_filling.hpp"
#include "engine/engine_globals.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"
#include "platform/base/temp_folder.hpp"

namespace quarno {

namespace {

const std::map<int, const char*>& ReturnCodeTexts() {
  static const std::map<int, const char*> texts = {
      {0, "Operation OK"},
      {0x8005, "Out of Disk space"},
      {0x8006, "Read Only"},
      {0x8007, "User Skip"},
      {0x8008, "Unknown File type"},
      {0x8009, "Method not support"},
      {0x800A, "Wrong password"},
      {0x800B, "Wrong Version"},
      {0x800C, "CRC Error"},
      {0x800D, "File Opened"},
      {0x800E, "Current file are newer"},
      {0x800F, "File not exist"},
      {0x8010, "File already exist"},
      {0x8011, "Too Many files"},
      {0x8012, "Require make directory"},
      {0x8013, "Cannot write"},
      {0x8014, "Huffan code"},
      {0x8015, "Problem reading comment header"},
      {0x8016, "Problem reading CRC header"},
      {0x8017, "Header broken"},
      {0x8018, "File Opened"},
      {0x8019, "Not an archive"},
      {0x801A, "Can`t Read"},
      {0x801B, "Wrong file style"},
      {0x801C, "Wrong command name"},
      {0x801D, "More heap memory"},
      {0x801E, "Not enough memory"},
      {0x801F, "Already Running"},
      {0x8021, "HARC havent opened"},
      {0x8022, "Not in search mode"},
      {0x8023, "Method not support"},
      {0x8024, "Wrong timestamp"},
      {0x8025, "Cannot make a temporary file"},
      {0x8026, "This archive type dont support long filename"},
      {0x8027, "Archive read only"},
      {0x8028, "File with same name"},
      {0x8029, "Cant find Archive file"},
      {0x802A, "Cannot read the response file"},
      {0x802B, "Not valid filename"},
      {0x802C, "Unable to copy to temp"},
      {0x802D, "End of file"},
      {0x8030, "Stopped: the program made no progress"},
      {0x8031, "Refused: a device, fifo or socket is not extracted"},
      {0x8032, "Refused: a NUL byte cuts the stored name short (shown up to it)"},
      {0x8033, "Refused: the link's text is longer than a path may be"},
      {0x8034, "Refused: it would replace an archive of the same job"},
      {0x8035, "Changed while it was added"},
      {0x8036, "Refused: it would replace the file an earlier member of the same name wrote "
               "in this job"},
  };
  return texts;
}

std::string CrcText(std::uint32_t crc) {
  if (crc == 0) return "?";
  return IntToHex(crc, crc < 0x10000 ? 4 : 8);
}

// The member name from the record: at most 513 bytes, up to its zero.
std::string RecordName(const ArcMemberRecord& record) {
  return std::string(record.FileName, strnlen(record.FileName, sizeof record.FileName));
}

// The library's switches that name the files no member may replace, by device and
// inode: the library compares each member's target with them, through links.
std::string KeepSwitches(const TStrings& files) {
  std::string switches;
  for (int i = 0; i < files.Count(); ++i) {
    struct stat info;
    if (::stat(files[i].c_str(), &info) != 0) continue;  // nothing there to replace
    if (!switches.empty()) switches += ' ';
    switches += "--keep=" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  }
  return switches;
}

}  // namespace

std::string ArchiverReturnCodeText(int code) {
  auto it = ReturnCodeTexts().find(code);
  return it == ReturnCodeTexts().end() ? std::string() : it->second;
}

namespace {

// A return code in words, with what the system said behind it when it said
// something (a full disk: "Cannot write (No space left on device)").
std::string ReasonText(int code, int system_error) {
  std::string reason = ArchiverReturnCodeText(code);
  if (reason.empty()) reason = "Failed";
  if (system_error > 0) reason += std::string(" (") + std::strerror(system_error) + ")";
  return reason;
}

// One line of a library's output: "<code> <member>" or "<code>/<errno> <member>"
// for a member; the name "error" stands for the run as a whole.
struct OutputLine {
  int code = 0;
  int system_error = 0;
  std::string name;
};
bool ParseOutputLine(const std::string& line, OutputLine& parsed) {
  const size_t blank = line.find(' ');
  if (blank == std::string::npos || blank == 0 || blank + 1 >= line.size()) return false;
  const std::string first = line.substr(0, blank);
  const std::string rest = line.substr(blank + 1);
  // "error <code>[/<errno>]": the numbers follow the word.
  const bool whole = first == "error";
  const std::string numbers = whole ? rest : first;
  if (numbers.empty() || numbers.find_first_not_of("0123456789/") != std::string::npos) return false;
  const size_t slash = numbers.find('/');
  if (slash == 0 || numbers.find('/', slash == std::string::npos ? 0 : slash + 1) != std::string::npos) {
    return false;
  }
  parsed.code = StrToIntDef(numbers.substr(0, slash), 0);
  parsed.system_error = slash == std::string::npos ? 0 : StrToIntDef(numbers.substr(slash + 1), 0);
  parsed.name = whole ? std::string() : rest;
  return true;
}

// The bytes of the archive's members as the window lists them: what a rewrite
// of it copies.
std::int64_t ListedBytes(TArkDir& engine, const std::string& archive) {
  std::int64_t bytes = 0;
  for (int k = 0; k < engine.ContentCount; ++k) {
    if (engine.Contents[k].Archive == archive) bytes += std::max<std::int64_t>(0, engine.Contents[k].Size);
  }
  return bytes;
}

// What went wrong with an archive as a whole: never a bare reason.
void ReportOfArchive(TArkDir& engine, const std::string& archive, int code,
                     int system_error = 0) {
  engine.Message(ReasonText(code, system_error) + ": " + archive, code);
}

}  // namespace

TArchiverType ArchiverFamilyOf(const std::string& file_name) {
  const std::string ext = UpperCase(ExtractFileExt(file_name));
  auto is = [&ext](std::initializer_list<const char*> list) {
    for (const char* e : list) {
      if (ext == e) return true;
    }
    return false;
  };
  if (ext == ".ZIP") return AtZip;
  if (is({".LHA", ".LZH", ".LZS"})) return AtLha;
  if (ext == ".CAB") return AtCab;
  if (is({".TAR", ".A", ".LIB", ".DEB", ".RPM", ".CPIO"})) return AtTar;
  if (is({".TAZ", ".TZ", ".TGZ", ".GZ", ".Z"})) return AtTgz;
  if (is({".BZ2", ".BZ", ".TB2", ".TBZ", ".TBZ2"})) return AtBZ2;
  if (ext == ".RAR") return AtRar;
  if (is({".BGA", ".BZA", ".GZA"})) return AtBga;
  if (ext == ".YZ1") return AtYz1;
  if (ext == ".BEL") return AtBel;
  if (ext == ".GCA") return AtGCA;
  return AtAutoDetect;
}

TArchiveFile& TArchiverLibAdapter::ArchiveFile(TArkDir& engine) {
  if (!file_) {
    file_ = std::make_unique<TArchiveFile>();
    file_->OnProgress = [this, &engine](TArchiveFile*, int state, ArcExtractingInfo* info, bool& abort) {
      abort = engine.Stop() || Engine().stop;
      if (!info) return;
      if (state == kArcStateReading) {
        ReadingReported(engine, *info);
        return;
      }
      const std::string name(info->SourceFileName,
                             strnlen(info->SourceFileName, sizeof info->SourceFileName));
      if (state != kArcStateBegin && state != kArcStateProgress) {
        if (engine.OnCProgress) engine.OnCProgress(nullptr, MemberFileName(name), 0, ProgressCounter());
        return;
      }
      // An add heads for its files' bytes only; the members it copies on the way
      // are shown but not counted. Nor are members where the gauge follows the file.
      if (reading_goal_ || (!counted_only_.empty() && counted_only_.count(name) == 0)) {
        if (engine.OnCProgress) engine.OnCProgress(nullptr, MemberFileName(name), info->WriteSize, ProgressCounter());
        return;
      }
      // A member counts as far as the library says it is written, and whole once
      // the next one begins (some libraries report a member only as it begins).
      if (name != last_progress_name_) {
        AddToProgressCounter(member_size_ - member_counted_);
        last_progress_name_ = name;
        member_size_ = info->FileSize;
        member_counted_ = 0;
      }
      const std::int64_t done = std::min<std::int64_t>(info->WriteSize, member_size_);
      if (done > member_counted_) {
        AddToProgressCounter(done - member_counted_);
        member_counted_ = done;
      }
      if (engine.OnCProgress) {
        engine.OnCProgress(nullptr, MemberFileName(name), info->WriteSize, ProgressCounter());
      }
    };
  }
  return *file_;
}

void TArchiverLibAdapter::StartProgress(std::int64_t goal) {
  ResetProgressCounter();
  SetProgressGoal(goal);
  last_progress_name_.clear();
  member_size_ = member_counted_ = 0;
  reading_goal_ = false;
}

void TArchiverLibAdapter::ReadingReported(TArkDir& engine, const ArcExtractingInfo& info) {
  if (Engine().byte_goal <= 0 || reading_goal_) {
    reading_goal_ = true;
    ResetProgressCounter();
    SetProgressGoal(info.FileSize);
    AddToProgressCounter(info.WriteSize);
  }
  // Named by no member: the window shows the gauge and reads its Stop all the same.
  if (engine.OnCProgress) engine.OnCProgress(nullptr, "", info.WriteSize, ProgressCounter());
}

void TArchiverLibAdapter::SelectArchive(TArkDir& engine, const std::string& name) {
  TArchiveFile& file = ArchiveFile(engine);
  file.SetFileName(name);
  file.SetArchiverType(ArchiverFamilyOf(name));
}

bool TArchiverLibAdapter::Report(TArkDir& engine, int code) {
  // Success is told by the job's result: a line of it here would stand in the
  // output of a job that fails later on (another archive, a file left out).
  if (code == 0) return true;
  const std::string text = ArchiverReturnCodeText(code);
  if (!text.empty()) engine.Message(text, code);
  return false;
}

namespace {

// "more <count> <code>": the library's output had no room for the last `count`
// failed members (code 0 when their reasons differ).
bool ParseCountLine(const std::string& line, std::int64_t& count, int& code) {
  if (line.compare(0, 5, "more ") != 0) return false;
  const size_t blank = line.find(' ', 5);
  if (blank == std::string::npos) return false;
  count = StrToInt64Def(line.substr(5, blank - 5), -1);
  code = StrToIntDef(line.substr(blank + 1), -1);
  return count > 0 && code >= 0;
}

}  // namespace

bool TArchiverLibAdapter::NameFailedMembers(TArkDir& engine, const std::string& archive, int code,
                                            int& system_error) {
  // The library names each member or file it could not take whole, one
  // "<code> <name>" line each: every one is told with the archive. A line with no
  // name carries the system's reason for the whole run.
  bool named = false;
  system_error = 0;
  TStringList lines;
  lines.SetText(ArchiveFile(engine).Output());
  for (int i = 0; i < lines.Count(); ++i) {
    OutputLine line;
    std::int64_t more = 0;
    int more_code = 0;
    if (ParseCountLine(lines[i], more, more_code)) {
      const std::string why = more_code != 0 ? " (" + ReasonText(more_code, 0) + ")" : "";
      engine.Message("... and " + std::to_string(more) + " more members of " + archive +
                         " were not taken whole" + why,
                     more_code != 0 ? more_code : code);
      named = true;
      continue;
    }
    if (!ParseOutputLine(lines[i], line)) continue;
    if (line.name.empty()) {
      if (line.code == code) system_error = line.system_error;
      continue;
    }
    if (line.code == kArcErrorKeptFile) {
      const std::string kept = KeptFileAt(engine, line.name);
      if (!kept.empty()) {
        engine.Message(KeptFileRefusal(engine, line.name, archive, kept), line.code);
        named = true;
        continue;
      }
    }
    engine.Message(ReasonText(line.code, line.system_error) + ": " + ShownMemberName(line.name) +
                       " in " + archive,
                   line.code);
    named = true;
  }
  return named;
}

bool TArchiverLibAdapter::ReportExtraction(TArkDir& engine, const std::string& archive,
                                           int code) {
  if (code == 0) return Report(engine, code);
  int system_error = 0;
  if (!NameFailedMembers(engine, archive, code, system_error)) {
    ReportOfArchive(engine, archive, code, system_error);
  }
  return false;
}

bool TArchiverLibAdapter::ReportWriting(TArkDir& engine, const std::string& archive, int code) {
  if (code == 0) return Report(engine, code);
  // The archive is written beside the old one and replaces it only when whole.
  int system_error = 0;
  if (NameFailedMembers(engine, archive, code, system_error)) return false;
  if (ArchiverReturnCodeText(code).empty()) return Report(engine, code);
  engine.Message(ReasonText(code, system_error) + ": " + archive + " is left as it was", code);
  return false;
}

bool TArchiverLibAdapter::Run(TArkDir& engine, OperationType operation) {
  TArchiveFile& file = ArchiveFile(engine);
  file.Options().N = -1;
  // Switches one operation sets must not carry over into the next.
  file.Options().A = -1;
  file.Options().C = -1;
  file.Options().Gw = -1;
  file.Options().UserOptions.clear();
  // Room for a few hundred named failures; the library counts any beyond.
  file.SetOutputSize(64 * 1024);
  last_progress_name_.clear();
  member_size_ = member_counted_ = 0;
  counted_only_.clear();
  switch (operation) {
    case _List: return List(engine);
    case _Extract: return Extract(engine);
    case _Test: return Test(engine);
    case _Add: return Add(engine);
    case _Delete: return Delete(engine);
    case _Sfx: return MakeSfx(engine);
    default:
      engine.Message("Function not avaliable");
      return false;
  }
}

bool TArchiverLibAdapter::List(TArkDir& engine) {
  engine.FolderList.Clear();
  // How far a listing is, is how far the library has read the file.
  StartProgress(0);
  std::vector<ContentType> members;
  bool ok = true;
  for (int i = engine.RangeStart; i <= engine.RangeEnd; ++i) {
    const std::string archive = engine.Archives[i].Name;
    SelectArchive(engine, archive);
    TArchiveFile& file = ArchiveFile(engine);
    if (file.OpenArchive(0, 0)) {
      engine.Message(ArchiverReturnCodeText(kArcErrorNotArchive) + ": " + archive,
                     kArcErrorNotArchive);
      ok = false;
      continue;
    }
    ArcMemberRecord record;
    std::memset(&record, 0, sizeof record);
    int result = file.FindFirst("*", record);
    while (result == 0) {
      const std::string stored = MemberStoredName(RecordName(record));
      if (!MemberFileName(stored).empty()) {
        MemberFacts facts;
        facts.StoredName = stored;
        facts.Size = record.OriginalSize;
        facts.PackedSize = record.CompressedSize;
        facts.DateTime = DosDateTimeToDateTime(record.DosDate, record.DosTime);
        facts.CRC = CrcText(record.Crc);
        ContentType member = FillMember(engine, facts, archive);
        member.Ratio = LibraryRatio(facts.PackedSize, facts.Size);
        member.Encrypted = false;
        members.push_back(std::move(member));
      }
      result = file.FindNext(record);
    }
    // A listing that stopped on damage says why, and of which archive; one the
    // user stopped is no failure to tell (the window says Stopped).
    if (result != -1) {
      if (result != kArcErrorUserCancel) ReportOfArchive(engine, archive, result);
      ok = false;
    }
    file.CloseArchive();
  }
  engine.ContentCount = static_cast<int>(members.size());
  engine.Contents = std::move(members);
  return ok;
}

// The families that one library built here reads, by the archive's extension: it
// unpacks an archive asked for whole as it reads it. The others are found by
// content, or read by libraries not built here, whose way with a file in the way is
// not known.
bool TArchiverLibAdapter::ExtractsUnlisted(const std::string& archive) const {
  switch (ArchiverFamilyOf(archive)) {
    case AtTar:
    case AtTgz:
    case AtBZ2:
    case AtLha:
    case AtRar:
      return true;
    default:
      return false;
  }
}

bool TArchiverLibAdapter::Extract(TArkDir& engine) {
  bool ok = true;
  for (int i = engine.RangeStart; i <= engine.RangeEnd; ++i) {
    const std::string archive = engine.Archives[i].Name;
    std::vector<const ContentType*> selected;
    // Every member of the archive is asked for; a list narrowed to a folder
    // never holds every member.
    bool whole = engine.FullContents.SharesShown();
    bool listed = false;  // the archive has members in the list
    for (int k = 0; k < engine.ContentCount; ++k) {
      const ContentType& member = engine.Contents[k];
      if (member.Archive != archive) continue;
      listed = true;
      if (member.Name.empty()) continue;
      if (member.Selected) {
        selected.push_back(&member);
      } else {
        whole = false;
      }
    }
    // An archive that lists nothing is still asked for whole: the library may know of
    // members its listing passes over (one continued from a missing volume), and an
    // archive that holds nothing extracts as nothing.
    if (selected.empty() && listed) continue;
    std::int64_t goal = 0;
    for (const ContentType* member : selected) goal += member->Size;
    StartProgress(goal);
    SelectArchive(engine, archive);
    TArchiveFile& file = ArchiveFile(engine);
    file.Options().X = engine.ExtractUsepath() ? 1 : 0;
    // Only the libraries built here know the switch.
    file.Options().UserOptions =
        ExtractsUnlisted(archive) ? KeepSwitches(engine.ExtractOptions.KeepFiles) : std::string();
    // Asked from the last to the first, as the list is built. An answer of yes keeps
    // the old file: the library replaces it only once the new one is complete.
    std::vector<std::string> names;
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
      const ContentType& member = **it;
      std::string target;
      try {
        target = TArkDir::MemberTargetPath(engine.ExtractTo(), member, engine.ExtractUsepath());
      } catch (const EUnsafePath&) {
        // Left in the list: the library refuses it and says so, the others go on.
      }
      if (!target.empty() && FileExists(target) && !engine.OverwriteQuery(target)) {
        whole = false;
        continue;
      }
      names.push_back(member.FullName());
    }
    std::reverse(names.begin(), names.end());
    // An empty list would mean every member to the library.
    if (names.empty() && listed) continue;
    // The whole archive goes as an empty list, so that the folders it stores (the
    // empty ones are not in the member list) are made as well.
    TStringList list;
    if (!whole) {
      for (const std::string& name : names) list.Add(name);
    }
    ok = ReportExtraction(engine, archive,
                          file.UnpackFiles(0, nullptr, engine.ExtractTo(),
                                           {static_cast<const TStrings*>(&list)})) &&
         ok;
  }
  return ok;
}

// The libraries' check says only whether the whole archive is sound. When it
// is not, the members at fault are found the way extraction finds them: the
// archive is unpacked into a folder of our own that is thrown away, and each
// member the library could not write whole is told by name. False when no
// member was named (damage outside the members' data).
bool TArchiverLibAdapter::NameDamagedMembers(TArkDir& engine, const std::string& archive) {
  std::string folder;
  try {
    folder = CreateUniqueTempFolder("test");
  } catch (const Exception&) {
    return false;
  }
  TArchiveFile& file = ArchiveFile(engine);
  file.Options().X = 1;
  TStringList every;
  const int code = file.UnpackFiles(0, nullptr, folder, {static_cast<const TStrings*>(&every)});
  bool named = false;
  if (code != 0) {
    TStringList lines;
    lines.SetText(file.Output());
    for (int i = 0; i < lines.Count() && !named; ++i) {
      OutputLine line;
      named = ParseOutputLine(lines[i], line) && !line.name.empty();
    }
    if (named) ReportExtraction(engine, archive, code);
  }
  RemoveFolderTree(folder, PrivateTempBase());
  return named;
}

bool TArchiverLibAdapter::Test(TArkDir& engine) {
  bool ok = true;
  for (int i = engine.RangeStart; i <= engine.RangeEnd; ++i) {
    const std::string archive = engine.Archives[i].Name;
    SelectArchive(engine, archive);
    const std::int64_t goal = ListedBytes(engine, archive);
    StartProgress(goal);
    // The check answers non-zero for a sound archive.
    if (ArchiveFile(engine).CheckArchive(2, 0) != 0) continue;
    // Stopped inside the check: nothing was found at fault.
    if (engine.Stop()) return false;
    if (!NameDamagedMembers(engine, archive)) {
      engine.Message("Test failed: " + ExtractFileName(archive) +
                         " is damaged or not a valid archive.",
                     kArcErrorHeaderBroken);
    }
    ok = false;
  }
  return ok;
}

bool TArchiverLibAdapter::Add(TArkDir& engine) {
  StartProgress(0);
  int target = engine.AddOptions.ArchiveIndex;
  if (target < 0 || target >= engine.ArchiveCount) target = engine.RangeStart;
  const std::string archive = engine.Archives[target].Name;
  TArchiveFile& file = ArchiveFile(engine);
  file.Options().A = 1;
  SelectArchive(engine, archive);
  file.Options().X = engine.AddUsePath() ? 1 : 0;
  // An add puts every file in, older than its member or not.
  if (ArchiverFamilyOf(archive) == AtLha) file.Options().C = 1;
  // The search below finds every file (and empty folder) itself: the names go to
  // the library as they are, never searched for again, where a name would also
  // take the files that differ from it in case, or match it read as a mask, and
  // a folder would be dropped.
  file.Options().PackFilter = PfArchiver;

  // The library takes the files from the last named entry to the first; of files
  // that would share a name, the first named is kept.
  TStringList& add_files = engine.AddFiles();
  std::vector<std::unique_ptr<TStringList>> found(static_cast<size_t>(add_files.Count()));
  TStringList named;
  // The empty folders of a tree, stored as entries of their own by the kinds
  // that hold folders, where the names keep their folders.
  const TArchiverType family = ArchiverFamilyOf(archive);
  const bool with_folders =
      engine.AddUsePath() && (family == AtLha || family == AtTar || family == AtTgz);
  TStringList folders;
  const auto take_folder = [&folders](const std::string& folder) { folders.Add(folder); };
  for (int i = 0; i < add_files.Count(); ++i) {
    found[i] = std::make_unique<TStringList>();
    TStringList& files = *found[i];
    engine.FindFilesEach(
        add_files[i], engine.AddSubDir(), [&files](const std::string& file) { files.Add(file); },
        with_folders ? take_folder : std::function<void(const std::string&)>());
    for (int k = found[i]->Count() - 1; k >= 0; --k) {
      if (engine.AddExclude().IndexOf((*found[i])[k]) >= 0) found[i]->Delete(k);
    }
    named.AddStrings(*found[i]);
  }
  const int gathered = named.Count();
  engine.LeaveOutSameNames(named, ArchiverFamilyOf(archive) != AtCab);
  std::set<std::string> kept;
  for (int i = 0; i < named.Count(); ++i) kept.insert(named[i]);
  TStringList expanded;
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    for (int k = 0; k < (*it)->Count(); ++k) {
      if (named.Count() == gathered || kept.count((**it)[k])) expanded.Add((**it)[k]);
    }
  }
  add_files.Assign(expanded);
  if (expanded.Count() == 0 && folders.Count() == 0) {
    engine.Message("No files to add.");
    return false;
  }

  if (ArchiverFamilyOf(archive) == AtCab) {
    std::string command = "-a -mx " + TCmdOpt::Quote(archive);
    for (int i = 0; i < expanded.Count(); ++i) command += " " + TCmdOpt::Quote(expanded[i]);
    TCab32 cab;
    std::string output;
    return Report(engine, cab.Execute(0, command, output));
  }

  std::int64_t goal = 0;
  for (int i = 0; i < expanded.Count(); ++i) goal += std::max<std::int64_t>(0, FileSize(expanded[i]));
  SetProgressGoal(goal);
  expanded.AddStrings(folders);
  const std::string base = AddNamesBase(engine.AddOptions, expanded);
  // In name order, as the members have always been stored.
  TStringList list;
  list.SetSorted(true);
  list.SetCaseSensitive(true);
  list.Duplicates = dupIgnore;
  for (int i = 0; i < expanded.Count(); ++i) list.Add(RelativeToFolder(expanded[i], base));
  for (int i = 0; i < list.Count(); ++i) {
    // As the library names the file it reads.
    counted_only_.insert(base.empty() || list[i][0] == '/' ? list[i] : JoinPath(base, list[i]));
  }
  return ReportWriting(engine, archive,
                       file.PackFiles(0, nullptr, base, {static_cast<const TStrings*>(&list)}));
}

bool TArchiverLibAdapter::Delete(TArkDir& engine) {
  // Each member taken out is one rewrite, which copies every member still kept:
  // the gauge heads for the bytes of all those copies.
  std::int64_t goal = 0;
  for (int i = engine.RangeStart; i <= engine.RangeEnd; ++i) {
    const std::string archive = engine.Archives[i].Name;
    std::int64_t kept = ListedBytes(engine, archive);
    for (int k = 0; k < engine.ContentCount; ++k) {
      const ContentType& member = engine.Contents[k];
      if (!member.Selected || member.Archive != archive) continue;
      kept -= std::max<std::int64_t>(0, member.Size);
      goal += std::max<std::int64_t>(0, kept);
    }
  }
  StartProgress(goal);
  bool ok = true;
  for (int i = engine.RangeStart; i <= engine.RangeEnd; ++i) {
    const std::string archive = engine.Archives[i].Name;
    SelectArchive(engine, archive);
    TArchiveFile& file = ArchiveFile(engine);
    file.Options().X = engine.ExtractUsepath() ? 1 : 0;
    for (int k = 0; k < engine.ContentCount; ++k) {
      const ContentType& member = engine.Contents[k];
      if (!member.Selected || member.Archive != archive) continue;
      // A stopped rewrite left the archive as it was; so do the ones after it.
      if (engine.Stop() || Engine().stop) return false;
      TStringList list;
      list.Add(member.FullName());
      ok = ReportWriting(engine, archive,
                         file.RemoveItems(0, nullptr, member.Path,
                                          {static_cast<const TStrings*>(&list)})) &&
           ok;
    }
  }
  return ok;
}

bool TArchiverLibAdapter::MakeSfx(TArkDir& engine) {
  int index = engine.SfxOptions.ArchiveIndex;
  if (index < 0 || index >= engine.ArchiveCount) index = engine.RangeStart;
  const std::string archive = engine.Archives[index].Name;
  TArchiveFile& file = ArchiveFile(engine);
  file.Options().Gw = 3;
  file.SetFileName(archive);
  return Report(engine, file.MakeSfx(0, nullptr, ExtractFilePath(archive)));
}

namespace {

AdapterRegistration registration(
    "archiver-libs", {_Rar, _Arj, _Lha, _Tar, _Tgz, _Bz2, _Bel, _Gca, _Bza, _Yz1},
    [](TArkDir&) { return std::make_unique<TArchiverLibAdapter>(); });

}  // namespace

}  // namespace quarno
