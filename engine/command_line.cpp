#include "engine/command_line.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/adapter_registry.hpp"
#include "engine/ark_dir.hpp"
#include "engine/ark_ext.hpp"
#include "engine/install_monitor.hpp"
#include "engine/kind_limits.hpp"
#include "engine/mail.hpp"
#include "engine/open_file.hpp"
#include "engine/registry_helpers.hpp"
#include "engine/system_services.hpp"
#include "platform/base/atomic_file.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/registry_store.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/base/strings.hpp"
#include "platform/base/temp_folder.hpp"

namespace quarno {

const char* const kAddDialogFilter =
    "ZIP Archive (*.zip)|*.zip|Cabinet Archive (*.cab)|*.cab|LHA Archive (*.lzh)|*.lzh|"
    "ReSource Archive (*.rs)|*.rs|Yamazaki Zipper Archive (*.yz1)|*.yz1|GZA Archive "
    "(*.gza)|*.gza|BZA Archive (*.bza)|*.bza|TGZ (TAR.GZ) Archive (*.tgz)|*.tgz|TBZ "
    "(TAR.BZ2) Archive (*.tbz)|*.tbz|Tape Archive (*.tar)|*.tar";

TCommandLineDialogs& CommandLineDialogs() {
  static TCommandLineDialogs dialogs;
  return dialogs;
}

namespace {

// A "Param" file this large holds no list of selected paths.
constexpr std::int64_t kMaxParamFileSize = 16 * 1024 * 1024;

// Why a name that is neither the file nor the folder wanted cannot be used: it
// is missing only when the system says so; a folder on the way that cannot be
// entered is told as it is.
std::string NotFound(const std::string& name, const std::string& what) {
  struct stat st {};
  std::string path = ExcludeTrailingPathDelimiter(name);
  if (path.empty()) path = name;
  if (::stat(path.c_str(), &st) == 0) return what + name + " is not a plain file.";
  if (errno == ENOENT || errno == ENOTDIR) return what + name + " does not exist.";
  return what + name + " cannot be reached: " + std::strerror(errno) + ".";
}

// True when two names lead to one existing file.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Takes out of the selection every member whose file would replace one of the
// job's own archives (a.arj holding "b.arj" beside b.arj): that archive would be
// read as the member made it, or lost. Each is named; false when any was.
bool HoldBackJobArchives(TArkDir& engine, const TStrings& archives) {
  bool all = true;
  for (ContentType& member : engine.Contents) {
    if (!member.Selected) continue;
    std::string target;
    try {
      target = TArkDir::MemberTargetPath(engine.ExtractTo(), member, engine.ExtractUsepath());
    } catch (const Exception&) {
      continue;  // the back-end refuses it by name
    }
    for (int i = 0; i < archives.Count(); ++i) {
      if (!SameFile(target, archives[i])) continue;
      member.Selected = false;
      engine.Message(member.ShownName() + " in " + member.Archive +
                     " is not extracted: it would replace " + archives[i] +
                     ", an archive of the same job");
      all = false;
      break;
    }
  }
  return all;
}

// The extraction or test that follows a listing reads the same bytes and names the
// member that damage cut short; the listing can only name the archive. What the
// listing says is held back and told only when the operation after it failed
// without a word or did not fail, so the user reads one account of the damage,
// the closest one.
class ListingWords {
 public:
  explicit ListingWords(TArkDir& engine) : engine_(engine), sink_(engine.OnCMessage) {
    engine_.OnCMessage = [this](TObject*, int code, const std::string& text) {
      held_.emplace_back(code, text);
    };
  }
  // The listing is over: what comes now passes, and is noted.
  void Listed() {
    engine_.OnCMessage = [this](TObject* sender, int code, const std::string& text) {
      told_ = true;
      if (sink_) sink_(sender, code, text);
    };
  }
  // How the operation after the listing went.
  void Ended(bool ok) { operation_failed_ = !ok; }
  ~ListingWords() {
    engine_.OnCMessage = sink_;
    if ((told_ && operation_failed_) || !sink_) return;
    for (const auto& [code, text] : held_) sink_(nullptr, code, text);
  }
  ListingWords(const ListingWords&) = delete;
  ListingWords& operator=(const ListingWords&) = delete;

 private:
  TArkDir& engine_;
  TCMsgEvent sink_;
  std::vector<std::pair<int, std::string>> held_;
  bool told_ = false;
  bool operation_failed_ = false;
};

// In a job of several archives, an archive read whole is listed first all the
// same: the places of its members are the job's from then on, and each file
// another archive of the job put where one of them would land joins the kept
// files, which the back-end refuses by name as it comes to them. The listing
// is then put aside, so the archive is still read whole, folders and all.
// False when the listing failed (the extraction still goes on).
bool KeepPlacesOfTheJob(TArkDir& engine) {
  auto& taken = engine.ExtractOptions.JobTargets;
  if (!engine.ExtractOptions.SeveralArchives || !taken) return true;
  const bool listed = engine.List(0, 0);
  const std::string archive = engine.Archives[0].Name;
  for (int k = 0; k < engine.ContentCount && k < static_cast<int>(engine.Contents.size()); ++k) {
    const ContentType& member = engine.Contents[k];
    if (member.Name.empty()) continue;
    std::string target;
    try {
      target = TArkDir::MemberTargetPath(engine.ExtractTo(), member, true);
    } catch (const Exception&) {
      continue;  // the back-end refuses it by name
    }
    const auto [first, fresh] =
        taken->try_emplace(target, JobTarget{archive, member.ShownName() + " in " + archive});
    if (!fresh && first->second.archive != archive && FileExists(target)) {
      engine.ExtractOptions.KeepFiles.Add(target);
    }
  }
  engine.ContentCount = 0;
  engine.Contents.assign(1, ContentType{});
  engine.FolderList.Clear();
  return listed;
}

// Extracts every member of the archive in hand but those that would replace an
// archive of the job. A back-end that takes the archive whole reads it once and
// refuses each such member as it comes to it (by what the target leads to, links
// and all); otherwise the archive is listed first and those members are held back by
// name. A listing cut short by damage still gives the members before the damage; the
// job fails all the same.
bool ExtractAllBut(TArkDir& engine, const TStrings& archives) {
  if (engine.ExtractsUnlisted()) {
    engine.ExtractOptions.KeepFiles.Assign(archives);
    const bool placed = KeepPlacesOfTheJob(engine);
    const bool extracted = engine.Extract();
    engine.ExtractOptions.KeepFiles.Clear();
    return extracted && placed;
  }
  ListingWords words(engine);
  const bool listed = engine.List(0, 0);
  words.Listed();
  if (!listed && engine.ContentCount == 0) return false;
  engine.SelectAll();
  const bool all = HoldBackJobArchives(engine, archives);
  if (engine.SelectedCount() == 0 && engine.ContentCount > 0) return false;
  ForceDirectories(engine.ExtractTo());
  const bool extracted = engine.Extract();
  words.Ended(extracted);
  return extracted && all && listed;
}

// While it lives, the `count` archives the engine extracts one after another are
// one job: no member replaces a file a member of another of them wrote.
class OneExtractionJob {
 public:
  OneExtractionJob(TArkDir& engine, int count) : engine_(engine) {
    engine_.ExtractOptions.JobTargets = std::make_shared<std::map<std::string, JobTarget>>();
    engine_.ExtractOptions.JobFiles = std::make_shared<TExtractionRun>();
    engine_.ExtractOptions.SeveralArchives = count > 1;
  }
  ~OneExtractionJob() {
    engine_.ExtractOptions.JobTargets.reset();
    engine_.ExtractOptions.JobFiles.reset();
    engine_.ExtractOptions.SeveralArchives = false;
  }
  OneExtractionJob(const OneExtractionJob&) = delete;
  OneExtractionJob& operator=(const OneExtractionJob&) = delete;

 private:
  TArkDir& engine_;
};

bool IsFolderMask(const std::string& entry) {
  const std::string name = ExtractFileName(entry);
  return name.find_first_of("*?") != std::string::npos;
}

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// The entries directly in a folder with their change times: what an
// extraction wrote there is an entry that is new or changed since (a member
// at the top, or the folder holding it). A folder that is not there yet
// holds nothing.
class FolderEntries {
 public:
  explicit FolderEntries(const std::string& folder) : folder_(folder), entries_(Read(folder)) {}
  bool ChangedSince() const { return Read(folder_) != entries_; }

 private:
  using Entries = std::map<std::string, std::pair<std::int64_t, std::int64_t>>;
  static Entries Read(const std::string& folder) {
    Entries entries;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return entries;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat st {};
      if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      entries[name] = {st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    }
    ::closedir(dir);
    return entries;
  }
  std::string folder_;
  Entries entries_;
};

// Shows the folder the members went to on the desktop. A job in a terminal
// with no display has no desktop to show it on: nothing is tried. Returns why
// the folder was not shown where the desktop's opener failed, else "".
std::string ShowExtractedFolder(TArkDir& engine, const std::string& folder) {
  if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY")) return {};
  std::string why;
  const auto sink = engine.OnCMessage;
  engine.OnCMessage = [&why](TObject*, int, const std::string& text) { why = text; };
  const bool shown = engine.OpenFolder(folder);
  engine.OnCMessage = sink;
  if (shown) return {};
  return (why.empty() ? "the folder " + folder + " could not be shown." : why) +
         " The members were extracted all the same.";
}

// A folder of the file manager's selection arrives as "path\*.*"; on this system
// the separator is '/', and the mask takes every file, with or without a dot.
std::string NativeParamLine(const std::string& line) {
  const std::string suffix = "\\*.*";
  if (line.size() > suffix.size() &&
      line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) {
    const std::string folder = line.substr(0, line.size() - suffix.size());
    if (DirectoryExists(folder)) return IncludeTrailingPathDelimiter(folder) + "*.*";
  }
  return line;
}

class Job {
 public:
  Job(const std::vector<std::string>& params, std::ostream& out, std::ostream& errors)
      : params_(params), out_(out), errors_(errors) {
    // A job knows the archivers described by definition files, as the window does.
    engine_.SetArkExtScriptPath(ArchiverDefinitionsFolder());
    engine_.OnCMessage = [this](TObject*, int, const std::string& message) {
      errors_ << AsTyped(message) << "\n";
    };
  }

  CommandLineResult Run();

 private:
  CommandLineResult Fail(int code, const std::string& message) {
    errors_ << "quarno: " << AsTyped(message) << "\n";
    CommandLineResult result;
    result.handled = true;
    result.exit_code = code;
    return result;
  }
  CommandLineResult Done(bool ok, const std::string& what) {
    CommandLineResult result;
    result.handled = true;
    result.exit_code = ok ? kExitOk : kExitJobFailed;
    if (!ok && !what.empty()) errors_ << "quarno: " << AsTyped(what) << " failed.\n";
    return result;
  }

  // The jobs work on absolute paths; what they say shows each path as the
  // user typed it. Absolute() remembers the spelling, AsTyped() puts it back.
  std::string Absolute(const std::string& name);
  std::string AsTyped(std::string message) const;
  // The job as the pick started it: the switch and its arguments, a name with
  // a space in quotes.
  std::string PickText() const;

  // A file given as an archive to work on: it must exist, be readable and have a
  // back-end for the operation. "" when fine, else the problem.
  std::string CheckArchive(const std::string& name, OperationType operation);
  // The back-end check alone (for a new archive).
  std::string CheckBackEnd(const std::string& name, OperationType operation);
  // The files and masks to add: each must exist (a mask: its folder).
  std::string CheckAddFiles(int first);

  CommandLineResult AddJob();
  CommandLineResult ExtractHereJob();
  CommandLineResult ExtractToFolderJob();
  CommandLineResult ChooseArchiveJob();
  CommandLineResult ExtractWindowJob();
  CommandLineResult MailJob();
  CommandLineResult OpenMemberJob();
  CommandLineResult SfxJob();
  CommandLineResult TestJob();
  CommandLineResult MonitorJob();

  const std::vector<std::string>& params_;
  std::ostream& out_;
  std::ostream& errors_;
  TArkDir engine_;
  TStringList files_;
  // Absolute path -> the user's spelling, longest absolute path first.
  std::vector<std::pair<std::string, std::string>> typed_;
};

std::string Job::CheckBackEnd(const std::string& name, OperationType operation) {
  return BackEndProblem(engine_, name, operation);
}

std::string Job::CheckArchive(const std::string& name, OperationType operation) {
  return ArchiveProblem(engine_, name, operation);
}

std::string Job::CheckAddFiles(int first) {
  if (first >= files_.Count()) return "no files to add were given.";
  for (int i = first; i < files_.Count(); ++i) {
    const std::string& entry = files_[i];
    if (entry.empty()) return "an empty file name was given.";
    if (IsFolderMask(entry)) {
      if (!DirectoryExists(ExtractFilePath(entry))) {
        return NotFound(ExtractFilePath(entry), "the folder ");
      }
      continue;
    }
    // A link that leads nowhere (or round in a loop) is there: the add names it
    // with its reason and stores the other files.
    struct stat link {};
    if (::lstat(entry.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && !FileExists(entry) &&
        !DirectoryExists(entry))
      continue;
    if (!FileExists(entry) && !DirectoryExists(entry)) return NotFound(entry, "");
    if (::access(entry.c_str(), R_OK) != 0) return entry + " cannot be read.";
  }
  return {};
}

std::string Job::PickText() const {
  std::string text;
  for (size_t i = 1; i < params_.size(); ++i) {
    if (i > 1) text += ' ';
    text += params_[i].find(' ') == std::string::npos ? params_[i] : "'" + params_[i] + "'";
  }
  return text;
}

CommandLineResult Job::Run() {
  const char letter = params_[1][1];
  for (size_t i = 2; i < params_.size(); ++i) files_.Add(params_[i]);
  std::string error;
  std::string warning;
  ParamHandover given = TakeParamHandover();
  given.pick = PickText();
  const bool param_ok = TakeParamFile(ParamFolder(), given, files_, error, warning);
  if (!warning.empty()) errors_ << "quarno: " << warning << "\n";
  if (!param_ok) return Fail(kExitBadInput, error);

  switch (letter) {
    case 'a':
      return AddJob();
    case 'c':
      return ExtractHereJob();
    case 'd':
      return ChooseArchiveJob();
    case 'e':
      return ExtractToFolderJob();
    case 'f':
      return ExtractWindowJob();
    case 'm':
      return MailJob();
    case 'r':
      return OpenMemberJob();
    case 's':
      return SfxJob();
    case 't':
      return TestJob();
    case 'x':
      return MonitorJob();
    default:
      return Fail(kExitBadInput,
                  "unknown switch " + params_[1].substr(0, 2) +
                      (params_[1].size() > 2 ? " (from " + params_[1] + ")" : std::string()) +
                      " (known: /a /c /d /e /f /m /r /s /t /x).");
  }
}

// Names of files as absolute paths; a folder to add stands for every file in it.
std::string Job::Absolute(const std::string& name) {
  if (name.empty()) return name;
  const std::string absolute = ExpandFileName(name);
  if (absolute != name) {
    // A folder is also met with its trailing delimiter.
    const auto remember = [this](const std::string& from, const std::string& to) {
      for (const auto& known : typed_)
        if (known.first == from) return;
      typed_.emplace_back(from, to);
    };
    remember(IncludeTrailingPathDelimiter(absolute), IncludeTrailingPathDelimiter(name));
    remember(absolute, name);
    std::stable_sort(typed_.begin(), typed_.end(), [](const auto& a, const auto& b) {
      return a.first.size() > b.first.size();
    });
  }
  return absolute;
}

std::string Job::AsTyped(std::string message) const {
  for (const auto& [absolute, typed] : typed_) {
    std::string out;
    size_t from = 0;
    for (size_t at = message.find(absolute); at != std::string::npos;
         at = message.find(absolute, from)) {
      out.append(message, from, at - from).append(typed);
      from = at + absolute.size();
    }
    if (from == 0) continue;
    out.append(message, from, std::string::npos);
    message = std::move(out);
  }
  return message;
}

CommandLineResult Job::AddJob() {
  if (files_.Count() == 0) return Fail(kExitBadInput, "/a needs an archive name and files to add.");
  const std::string archive = Absolute(files_[0]);
  for (int i = 1; i < files_.Count(); ++i) {
    files_.Put(i, AddEntryFor(Absolute(files_[i])));
  }
  std::string problem = CheckAddFiles(1);
  if (problem.empty()) {
    problem = FileExists(archive) ? CheckArchive(archive, _Add) : CheckBackEnd(archive, _Add);
  }
  if (problem.empty() && !FileExists(archive) && !DirectoryExists(ExtractFilePath(archive))) {
    problem = NotFound(ExtractFilePath(archive), "the folder ");
  }
  if (problem.empty() && DirectoryExists(archive)) problem = archive + " is a folder.";
  if (!problem.empty()) return Fail(kExitBadInput, problem);

  TStringList add;
  for (int i = 1; i < files_.Count(); ++i) add.Add(files_[i]);
  return Done(AddToChosenArchive(engine_, archive, add), "Adding to " + archive);
}

CommandLineResult Job::ExtractHereJob() {
  if (files_.Count() == 0) return Fail(kExitBadInput, "/c needs at least one archive.");
  // The files land beside the first archive: that folder is told as the user
  // typed the archive's name ("./" for a name typed without a folder).
  const std::string typed_folder = ExtractFilePath(files_[0]);
  for (int i = 0; i < files_.Count(); ++i) {
    files_.Put(i, Absolute(files_[i]));
    const std::string problem = CheckArchive(files_[i], _Extract);
    if (!problem.empty()) return Fail(kExitBadInput, problem);
  }
  const std::string folder = ExtractFilePath(files_[0]);
  Absolute(typed_folder.empty() ? "./" : typed_folder);
  engine_.SetExtractUsepath(ConfigChecked("ExtractUsePath_Checked"));
  engine_.SetExtractOverwrite(true);
  const OneExtractionJob job(engine_, files_.Count());
  bool ok = true;
  for (int i = 0; i < files_.Count(); ++i) {
    engine_.ClearArchiveList();
    engine_.SetExtractTo(folder);
    engine_.AddArchive(files_[i]);
    const bool one = ExtractAllBut(engine_, files_);
    if (!one) errors_ << "quarno: " << AsTyped("Extracting " + files_[i]) << " failed.\n";
    ok = ok && one;
  }
  return Done(ok, "");
}

CommandLineResult Job::ExtractToFolderJob() {
  if (files_.Count() == 0 || files_[0].empty()) {
    return Fail(kExitBadInput, "/e needs a target folder.");
  }
  const std::string folder = IncludeTrailingPathDelimiter(Absolute(files_[0]));
  if (FileExists(ExcludeTrailingPathDelimiter(folder))) {
    return Fail(kExitBadInput, ExcludeTrailingPathDelimiter(folder) + " is a file, not a folder.");
  }
  for (int i = 1; i < files_.Count(); ++i) {
    files_.Put(i, Absolute(files_[i]));
    const std::string problem = CheckArchive(files_[i], _Extract);
    if (!problem.empty()) return Fail(kExitBadInput, problem);
  }
  const FolderEntries before(folder);
  if (!DirectoryExists(folder) && !ForceDirectories(folder)) {
    return Fail(kExitJobFailed, "cannot create the folder " + folder);
  }
  engine_.SetExtractTo(folder);
  engine_.SetExtractUsepath(ConfigChecked("ExtractUsePath_Checked"));
  engine_.SetExtractOverwrite(true);
  const OneExtractionJob job(engine_, files_.Count() - 1);
  bool ok = true;
  for (int i = 1; i < files_.Count(); ++i) {
    engine_.ClearArchiveList();
    engine_.SetArchiveName(files_[i]);
    const bool one = ExtractAllBut(engine_, files_);
    if (!one) errors_ << "quarno: " << AsTyped("Extracting " + files_[i]) << " failed.\n";
    ok = ok && one;
  }
  // The exit status is the extraction's: showing the folder is a courtesy,
  // and a failed extraction that wrote nothing has nothing to show.
  if (ok || before.ChangedSince()) {
    const std::string not_shown = ShowExtractedFolder(engine_, folder);
    if (!not_shown.empty()) errors_ << "quarno: warning: " << AsTyped(not_shown) << "\n";
  }
  CommandLineResult result;
  result.handled = true;
  result.exit_code = ok ? kExitOk : kExitJobFailed;
  return result;
}

CommandLineResult Job::ChooseArchiveJob() {
  // The dialog opens where the first file given is: started from the file
  // manager's menu, the working folder is the file manager's own, not the one
  // on screen.
  std::string archive =
      files_.Count() > 0
          ? ExtractFilePath(ExcludeTrailingPathDelimiter(Absolute(files_[0])))
          : std::string();
  for (int i = 0; i < files_.Count(); ++i) {
    files_.Put(i, AddEntryFor(Absolute(files_[i])));
  }
  const std::string problem = CheckAddFiles(0);
  if (!problem.empty()) return Fail(kExitBadInput, problem);
  const auto& choose = CommandLineDialogs().ChooseArchive;
  if (!choose) {
    return Fail(kExitNotAvailable,
                "/d shows a save dialog to choose the archive, which needs a display; use "
                "/a ARCHIVE FILES... instead.");
  }
  if (!choose(kAddDialogFilter, kAddDialogDefaultExt, archive)) {
    CommandLineResult cancelled;
    cancelled.handled = true;
    return cancelled;
  }
  archive = Absolute(archive);
  const std::string check =
      FileExists(archive) ? CheckArchive(archive, _Add) : CheckBackEnd(archive, _Add);
  if (!check.empty()) return Fail(kExitBadInput, check);
  return Done(AddToChosenArchive(engine_, archive, files_), "Adding to " + archive);
}

CommandLineResult Job::ExtractWindowJob() {
  for (int i = 0; i < files_.Count(); ++i) {
    files_.Put(i, Absolute(files_[i]));
    const std::string problem = CheckArchive(files_[i], _Extract);
    if (!problem.empty()) return Fail(kExitBadInput, problem);
  }
  const auto& window = CommandLineDialogs().ExtractWindow;
  if (!window) {
    return Fail(kExitNotAvailable,
                "/f shows the extract window, which needs a display; use /e FOLDER "
                "ARCHIVES... instead.");
  }
  ExtractWindowChoices choices;
  if (!window(files_, choices)) {
    CommandLineResult cancelled;
    cancelled.handled = true;
    return cancelled;
  }
  return Done(ExtractWithChoices(engine_, choices, files_), "Extracting");
}

CommandLineResult Job::MailJob() {
  if (files_.Count() == 0 || files_[0].empty()) {
    return Fail(kExitBadInput, "/m needs the file to send.");
  }
  const std::string file = Absolute(files_[0]);
  if (DirectoryExists(file)) return Fail(kExitBadInput, file + " is a folder, not a file.");
  if (!FileExists(file)) return Fail(kExitBadInput, NotFound(file, ""));
  const int code = SendMail("Send file", "", true, ExtractFileName(file), file, "", "", "", "");
  return Done(code == kMailSuccess, "Sending " + file);
}

CommandLineResult Job::OpenMemberJob() {
  if (params_.size() < 4 || params_[2].empty() || params_[3].empty()) {
    return Fail(kExitBadInput, "/r needs a member name and its archive.");
  }
  const std::string member = params_[2];
  const std::string archive = Absolute(params_[3]);
  const std::string problem = CheckArchive(archive, _Extract);
  if (!problem.empty()) return Fail(kExitBadInput, problem);

  // The program that opens the member may read it after we have ended, so it goes
  // to a folder of its own that outlives the run.
  std::string folder;
  std::string target;
  try {
    folder = engine_.NewTempFolder();
    target = SafeExtractName(folder, member);
  } catch (const Exception& e) {
    return Fail(kExitJobFailed, e.Message());
  }
  engine_.TempFolders.Clear();  // not removed with the engine
  engine_.SetArchiveName(archive);
  engine_.SetExtractTo(folder);
  engine_.SetExtractUsepath(false);
  engine_.SetExtractOverwrite(true);
  if (!engine_.List(0, 0)) return Done(false, "Listing " + archive);
  engine_.SelectNone();
  engine_.SelectByName(SlashesToBackslashes(member), archive);
  if (engine_.SelectedCount() == 0) {
    return Fail(kExitBadInput, archive + " holds no member " + member + ".");
  }
  if (!engine_.Extract() || !FileExists(target)) {
    return Done(false, "Extracting " + member + " from " + archive);
  }
  // The job is done only when the member reached its program.
  if (!OpenFileWithTool(engine_, target, "")) {
    DeleteFile(target);
    return Done(false, "Opening " + member);
  }
  // Nor does a later run's sweep of killed runs' temp folders take it away.
  KeepPrivateTempBase();
  CommandLineResult result = Done(true, "");
  result.keep_temp_files = true;
  return result;
}

CommandLineResult Job::SfxJob() {
  if (params_.size() < 3 || params_[2].empty()) {
    return Fail(kExitBadInput, "/s needs the archive to make a self-extractor of.");
  }
  const std::string archive = Absolute(params_[2]);
  const std::string problem = CheckArchive(archive, _Sfx);
  if (!problem.empty()) return Fail(kExitBadInput, problem);
  engine_.SetArchiveName(archive);
  engine_.SfxOptions.ArchiveIndex = 0;
  return Done(engine_.MakeSfx(), "Making a self-extractor of " + archive);
}

CommandLineResult Job::TestJob() {
  if (files_.Count() == 0) return Fail(kExitBadInput, "/t needs at least one archive.");
  for (int i = 0; i < files_.Count(); ++i) {
    files_.Put(i, Absolute(files_[i]));
    const std::string problem = CheckArchive(files_[i], _Test);
    if (!problem.empty()) return Fail(kExitBadInput, problem);
  }
  // One archive at a time, so the one that failed is named.
  bool ok = true;
  for (int i = 0; i < files_.Count(); ++i) {
    engine_.ClearArchiveList();
    engine_.AddArchive(files_[i]);
    bool one = false;
    if (engine_.TestsWholeUnlisted(0)) {
      // Its back-end reads the archive's directory itself: a member list of
      // every member would only be made to be thrown away.
      one = engine_.TestRange(0, 0);
    } else {
      // A listing cut short by damage is tested all the same: the test names
      // the member at fault.
      ListingWords words(engine_);
      const bool listed = engine_.List(0, 0);
      words.Listed();
      if (listed || engine_.ContentCount > 0) {
        engine_.SelectAll();
        const bool sound = engine_.TestRange(0, 0);
        words.Ended(sound);
        one = sound && listed;
      }
    }
    if (!one) errors_ << "quarno: " << AsTyped("Testing " + files_[i]) << " failed.\n";
    ok = ok && one;
  }
  return Done(ok, "");
}

CommandLineResult Job::MonitorJob() {
  StartInstallMonitor();
  ShowMessage("Press <OK> to stop monitor");
  std::unique_ptr<TStringList> log = InstallLog();
  StopInstallMonitor();
  for (int i = 0; i < log->Count(); ++i) out_ << (*log)[i] << "\n";
  return Done(true, "");
}

}  // namespace

std::string BackEndProblem(TArkDir& engine, const std::string& name, OperationType operation) {
  const std::string ext = ExtractFileExt(name);
  if (!engine.ArkExt().CanDo(ext, operation)) {
    const SupportType type = engine.GetArchiveType(name);
    if (type == _Aks) {
      return name + " is a script; scripts named on the command line are not run.";
    }
    // The cipher's keys are asked for by a window; a job here has none to give.
    if (type == _Czip) {
      return (ext.empty() ? name : UpperCase(ext) + " archives") +
             " need their keys, which a command-line job cannot be given.";
    }
  }
  // The window's commands ask the same question.
  return OperationRefusal(engine, name, operation);
}

std::string ArchiveFileProblem(const std::string& name) {
  if (name.empty()) return "an archive name is empty.";
  if (DirectoryExists(name)) return name + " is a folder, not an archive.";
  if (!FileExists(name)) return NotFound(name, "");
  if (::access(name.c_str(), R_OK) != 0) return name + " cannot be read.";
  return {};
}

std::string ArchiveProblem(TArkDir& engine, const std::string& name, OperationType operation) {
  const std::string problem = ArchiveFileProblem(name);
  return problem.empty() ? BackEndProblem(engine, name, operation) : problem;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '"') {
        quoted = !quoted;
      } else {
        arg += line[i];
      }
      ++i;
    }
    args.push_back(arg);
  }
  return args;
}

bool IsCommandLineSwitch(const std::string& parameter) {
  if (parameter.size() < 2 || parameter[0] != '/') return false;
  // A second '/' makes it a path, as does anything of that name on disk.
  if (parameter.find('/', 1) != std::string::npos) return false;
  struct stat st {};
  return ::lstat(parameter.c_str(), &st) != 0;
}

bool IsWindowJob(const std::string& parameter) {
  if (!IsCommandLineSwitch(parameter)) return false;
  const char job = static_cast<char>(std::tolower(static_cast<unsigned char>(parameter[1])));
  return job == 'd' || job == 'f';
}

bool HasDisplay() {
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") ||
         std::getenv("QT_QPA_PLATFORM");
}

bool HasVisibleDisplay() {
  if (const char* platform = std::getenv("QT_QPA_PLATFORM")) {
    const std::string name(platform);
    if (name.rfind("offscreen", 0) == 0 || name.rfind("minimal", 0) == 0) return false;
  }
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

bool StartedFromMenu() {
  const char* mark = std::getenv(kStartedFromMenuVariable);
  return mark != nullptr && *mark != '\0';
}

std::string ParamFolder() { return IncludeTrailingPathDelimiter(RegistryStore::DefaultFolder()); }

std::string ParamFileMark(const std::string& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return {};
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

ParamHandover TakeParamHandover() {
  ParamHandover given;
  if (const char* file = std::getenv(kParamFileVariable); file != nullptr) given.file = file;
  if (const char* mark = std::getenv(kParamMarkVariable); mark != nullptr) given.mark = mark;
  ::unsetenv(kParamFileVariable);
  ::unsetenv(kParamMarkVariable);
  return given;
}

namespace {

// The names the library gives: "Param", or "Param." and a number up to 100. The
// environment names the file; it never points outside the folder.
bool IsParamFileName(const std::string& name) {
  if (name == "Param") return true;
  if (name.size() < 7 || name.size() > 9 || name.rfind("Param.", 0) != 0 || name[6] == '0') {
    return false;
  }
  return std::all_of(name.begin() + 6, name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// "the selection picked for "/a x.zip" (handed over in PATH)", or without a pick.
std::string HandedOverIn(const std::string& path, const ParamHandover& given) {
  if (given.pick.empty()) return "the selection handed over in " + path;
  return "the selection picked for \"" + given.pick + "\" (handed over in " + path + ")";
}

}  // namespace

bool TakeParamFile(const std::string& folder, const ParamHandover& given, TStrings& files,
                   std::string& error, std::string& warning) {
  const std::string plain = folder + "Param";
  struct stat st {};
  // A "Param1" that is no file (left by an older run) would block every rename.
  if (::lstat((folder + "Param1").c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    SetAsideDamaged(folder + "Param1");
  }
  if (::lstat(plain.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // Moved out of the way, so it is reported once; the job goes on without it.
    const std::string aside = SetAsideDamaged(plain);
    warning = plain + " is not a plain file and was not read" +
              (aside.empty() ? std::string(".") : "; it was moved to " + aside + ".");
  }
  // Nothing was handed over to this start: whatever "Param" lies there is
  // another start's, or left by one that never read it.
  if (given.mark.empty()) return true;
  if (!IsParamFileName(given.file)) {
    error = "the selection was handed over in a file named \"" + given.file +
            "\", which is no parameter file; nothing was done.";
    return false;
  }
  const std::string param = folder + given.file;
  const std::string taken = folder + "Param1" + given.file.substr(5);
  const bool there = ::lstat(param.c_str(), &st) == 0;
  if (!there || !S_ISREG(st.st_mode) || ParamFileMark(param) != given.mark) {
    error = HandedOverIn(param, given) +
            (there && S_ISREG(st.st_mode) ? " was replaced by another one" : " is gone") +
            "; nothing was done.";
    return false;
  }
  // Renamed first: a new file written under the name for another start is
  // not ours.
  if (::rename(param.c_str(), taken.c_str()) != 0) {
    error = "cannot take the file " + param + ": " + std::strerror(errno) + ".";
    return false;
  }
  if (ParamFileMark(taken) != given.mark) {
    // Replaced between the look and the rename: given back, unless yet
    // another one has come meanwhile.
    if (::link(taken.c_str(), param.c_str()) == 0) ::unlink(taken.c_str());
    error = HandedOverIn(param, given) + " was replaced by another one; nothing was done.";
    return false;
  }
  std::string text;
  bool ok = true;
  if (st.st_size > kMaxParamFileSize) {
    error = param + " is too large to be a list of files; it was removed unread.";
    ok = false;
  } else {
    try {
      ReadFileIfExists(taken, text);
    } catch (const Exception& e) {
      error = "cannot read " + param + ": " + e.Message();
      ok = false;
    }
  }
  ::unlink(taken.c_str());
  if (!ok) return false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    files.Add(NativeParamLine(text.substr(pos, end - pos)));
    if (end == text.size()) break;
    pos = end + 1;
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
  return true;
}

void DiscardParamFile(const std::string& folder, const ParamHandover& given) {
  if (given.mark.empty() || !IsParamFileName(given.file)) return;
  const std::string param = folder + given.file;
  if (ParamFileMark(param) == given.mark) ::unlink(param.c_str());
}

CommandLineResult ProcessCommandLine(const std::vector<std::string>& params, std::ostream& out,
                                     std::ostream& errors) {
  if (params.size() < 2 || !IsCommandLineSwitch(params[1])) return {};
  InstallSystemServices();
  try {
    Job job(params, out, errors);
    return job.Run();
  } catch (const std::exception& e) {
    errors << "quarno: " << e.what() << "\n";
    CommandLineResult result;
    result.handled = true;
    result.exit_code = kExitJobFailed;
    return result;
  }
}

CommandLineResult ProcessCommandLine(const std::vector<std::string>& params) {
  return ProcessCommandLine(params, std::cout, std::cerr);
}

bool AddToChosenArchive(TArkDir& engine, const std::string& archive, const TStrings& files) {
  if (FileExists(archive)) {
    engine.SetArchiveName(archive);
    if (!engine.List(0, 0)) return false;
  } else {
    engine.NewArchive(archive);
  }
  engine.AddOptions.ArchiveIndex = 0;
  engine.SetAddSubDir(ConfigChecked("AddSubDir_Checked"));
  engine.SetAddUsePath(ConfigChecked("AddUsePath_Checked"));
  engine.SetAddFiles(files);
  return engine.Add();
}

bool ExtractWithChoices(TArkDir& engine, const ExtractWindowChoices& choices,
                        const TStrings& archives) {
  const std::string folder = IncludeTrailingPathDelimiter(choices.Folder);
  const FolderEntries before(folder);
  engine.SetExtractTo(folder);
  engine.SetExtractUsepath(choices.RestoreFolders);
  engine.SetExtractOverwrite(!choices.ConfirmOverwrites);
  engine.ExtractOptions.ExtractNested = choices.UnpackAllLevels;
  engine.ExtractOptions.NestedToFolders = choices.KeepInSeparateFolder;
  const OneExtractionJob job(engine, archives.Count());
  bool ok = true;
  for (int i = 0; i < archives.Count(); ++i) {
    engine.ClearArchiveList();
    engine.SetArchiveName(archives[i]);
    if (choices.AppendArchiveName) {
      engine.SetExtractTo(folder + ExtractFileName(TArkDir::RemoveExtension(archives[i])));
    }
    ok = ExtractAllBut(engine, archives) && ok;
  }
  if (ok || before.ChangedSince()) {
    const std::string not_shown = ShowExtractedFolder(engine, folder);
    if (!not_shown.empty()) engine.Message("warning: " + not_shown);
  }
  return ok;
}

}  // namespace quarno
