#include "engine/script_interpreter.hpp"

#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <optional>

#include "engine/adapter_registry.hpp"
#include "engine/ark_dir.hpp"
#include "engine/ark_ext.hpp"
#include "engine/conversion.hpp"
#include "engine/listing_export.hpp"
#include "engine/mail.hpp"
#include "engine/name_truncation.hpp"
#include "engine/registry_export.hpp"
#include "engine/registry_helpers.hpp"
#include "engine/spanning.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

enum class Command {
  kNew, kClose, kOpen, kExtr, kAdd, kConvert, kSync, kDoAdd, kDel, kRen, kRenDir, kPassword,
  kVersionControl, kUseExtrPath, kUseAddPath, kUseSubDir, kRunFile, kMoveFile, kRenFile,
  kDelFile, kBackupReg, kTxtList, kHtmList, kCsvList, kPdfList, kPdf2List, kSpan, kMsg,
  kEmail, kBatchAdd, kCloseArc,
};

struct CommandWord {
  const char* word;  // as the line starts, with its blank where it has one
  Command command;
  int needs;          // smallest argument count
  bool needs_archive;
};

// In the order the words are tested.
constexpr CommandWord kCommands[] = {
    {"NEW ", Command::kNew, 1, false},
    {"CLOSE ", Command::kClose, 0, false},
    {"OPEN ", Command::kOpen, 1, false},
    {"EXTR ", Command::kExtr, 2, true},
    {"ADD ", Command::kAdd, 1, true},
    {"CONVERT ", Command::kConvert, 2, false},
    {"SYNC ", Command::kSync, 1, true},
    {"DOADD", Command::kDoAdd, 0, true},
    {"DEL ", Command::kDel, 1, true},
    {"REN ", Command::kRen, 2, true},
    {"RENDIR ", Command::kRenDir, 2, true},
    {"PASSWORD ", Command::kPassword, 0, false},
    {"VERSIONCONTROL ", Command::kVersionControl, 1, false},
    {"USEEXTRPATH ", Command::kUseExtrPath, 1, false},
    {"USEADDPATH ", Command::kUseAddPath, 1, false},
    {"USESUBDIR ", Command::kUseSubDir, 1, false},
    {"RUNFILE ", Command::kRunFile, 1, false},
    {"MOVEFILE ", Command::kMoveFile, 2, false},
    {"RENFILE ", Command::kRenFile, 2, false},
    {"DELFILE ", Command::kDelFile, 1, false},
    {"BACKUPREG ", Command::kBackupReg, 4, false},
    {"TXTFLIST ", Command::kTxtList, 1, false},
    {"HTMFLIST ", Command::kHtmList, 1, false},
    {"CSVFLIST ", Command::kCsvList, 1, false},
    {"PDFFLIST ", Command::kPdfList, 1, false},
    {"PDF2FLIST ", Command::kPdf2List, 1, false},
    {"SPAN ", Command::kSpan, 3, false},
    {"MSG ", Command::kMsg, 1, false},
    {"EMAIL ", Command::kEmail, 1, false},
    {"BATCHADD ", Command::kBatchAdd, 2, false},
    {"CLOSEARC", Command::kCloseArc, 0, false},
};

// The table entry the text starts with; null for none. A bare word at the end
// of the text counts as the word with its blank.
const CommandWord* FindCommand(const std::string& text) {
  const std::string upper = UpperCase(text) + " ";
  for (const CommandWord& entry : kCommands) {
    const std::string word = entry.word;
    if (upper.compare(0, word.size(), word) == 0) return &entry;
  }
  return nullptr;
}

// Raised by CLOSEARC to end the run.
struct CloseRequested {};

std::mutex& ParametersLock() {
  static std::mutex lock;
  return lock;
}

std::optional<std::vector<std::string>>& ParametersOverride() {
  static std::optional<std::vector<std::string>> parameters;
  return parameters;
}

std::vector<std::string> ProgramParameters() {
  {
    std::lock_guard<std::mutex> guard(ParametersLock());
    if (ParametersOverride()) return *ParametersOverride();
  }
  std::vector<std::string> parameters;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string parameter;
  while (std::getline(in, parameter, '\0')) parameters.push_back(parameter);
  return parameters;
}

std::string ReplaceAll(std::string text, const std::string& pattern, const std::string& value) {
  size_t pos = 0;
  while ((pos = text.find(pattern, pos)) != std::string::npos) {
    text.replace(pos, pattern.size(), value);
    pos += value.size();
  }
  return text;
}

// A variable at the start of an argument, followed by either separator.
bool TakeVariable(std::string& argument, const std::string& name, const std::string& folder) {
  const std::string upper = UpperCase(argument.substr(0, name.size() + 1));
  if (upper != name + "\\" && upper != name + "/") return false;
  argument = IncludeTrailingPathDelimiter(folder) + argument.substr(name.size() + 1);
  return true;
}

bool OnOff(const std::string& text, bool& value) {
  if (SameText(text, "ON")) {
    value = true;
    return true;
  }
  if (SameText(text, "OFF")) {
    value = false;
    return true;
  }
  return false;
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

bool IsLink(const std::string& name) {
  struct stat info {};
  return ::lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

class ScriptRun {
 public:
  // An archive the engine holds when the run starts (the one open in the
  // window) is the script's archive until the script opens one of its own.
  ScriptRun(TArkDir& engine, TStrings& lines)
      : engine_(engine),
        lines_(lines),
        archive_at_(engine.ArchiveCount > 0 ? 0 : -1),
        inherited_(engine.ArchiveCount > 0) {}

  void Run() {
    for (int i = 0; i <= lines_.Count() - 1; ++i) {
      if (engine_.ScriptShowLoadingLines && engine_.OnCMessage) {
        engine_.OnCMessage(nullptr, 0, "Loading lines " + IntToStr(i));
      }
      try {
        RunLine(i);
      } catch (const CloseRequested&) {
        Finish();
        if (ScriptCloseApplication()) ScriptCloseApplication()();
        return;
      } catch (const EAbort&) {
        Report(i, "the script was stopped.");
        Finish();
        return;
      } catch (const Exception& e) {
        Report(i, e.Message() + " The script stops here.");
        Finish();
        return;
      } catch (const std::exception& e) {
        Report(i, std::string(e.what()) + " The script stops here.");
        Finish();
        return;
      }
      Finish();
    }
  }

 private:
  void Finish() { engine_.SetAddUseEncrypt(!engine_.AddPassword().empty()); }

  // The place of the script's archive in the engine's list; -1 when it has none.
  int ArchiveIndex() const { return archive_at_ < engine_.ArchiveCount ? archive_at_ : -1; }
  // Its name as the member list gives it; "" when there is none.
  std::string ArchiveName() const {
    const int at = ArchiveIndex();
    return at >= 0 ? engine_.Archives[at].Name : std::string();
  }

  // OPEN and NEW: the named archive becomes the script's archive, the one every
  // later line acts on. The archive the run started with gives way to it; others
  // the script opened stay in the list for the listing exports. Returns its place.
  int TakeArchive(const std::string& name) {
    if (inherited_) engine_.ClearArchiveList();
    inherited_ = false;
    archive_at_ = -1;
    for (int i = 0; i < engine_.ArchiveCount && archive_at_ < 0; ++i) {
      if (engine_.Archives[i].Name == name) archive_at_ = i;
    }
    if (archive_at_ < 0) archive_at_ = engine_.AddArchive(name);
    return archive_at_;
  }

  // A list the engine made afresh (NewArchive, BATCHADD, CLOSE): the script's
  // archive is archive 0 of it, if any.
  void ArchiveListReplaced() {
    inherited_ = false;
    archive_at_ = engine_.ArchiveCount > 0 ? 0 : -1;
  }

  // Lists the script's archive, so that a mask selects among its members as
  // they are now (an export, an add or a delete of an earlier line changed what
  // the member list holds). An archive still to be made has none. The files
  // queued for DOADD stay queued.
  bool ListArchive(int at, const std::string& command) {
    const std::string name = engine_.Archives[at].Name;
    if (!FileExists(name)) return true;
    const TStringList queued = engine_.AddFiles();
    const bool listed = engine_.List(at, at);
    engine_.AddFiles().Assign(queued);
    if (!listed) Report(index_, command + ": listing " + name + " failed.");
    return listed;
  }

  void Report(int index, const std::string& text) {
    ++problems_;
    engine_.Message("Script line " + IntToStr(index + 1) + ": " + text);
  }

  // An operation's result: one that failed is a problem of its line.
  void Check(int index, bool ok, const std::string& command) {
    if (!ok) Report(index, command + " failed.");
  }

  // "%1%" and the folder variables.
  bool Substitute(int index, std::vector<std::string>& arguments) {
    for (std::string& argument : arguments) {
      if (argument.find("%1%") != std::string::npos) {
        if (engine_.ScriptArgument.empty() && engine_.ScriptParams.Count() > 0) {
          ExpandLine(index);
          return false;
        }
        if (engine_.ScriptArgument.empty()) {
          const std::vector<std::string> parameters = ProgramParameters();
          if (parameters.size() > 2 && FileExists(parameters[2]) &&
              !SameText(ExtractFileExt(parameters[2]), ".AKS")) {
            engine_.ScriptArgument = parameters[2];
          }
        }
        if (!engine_.ScriptArgument.empty()) {
          argument = ReplaceAll(argument, "%1%", engine_.ScriptArgument);
        } else {
          Report(index, "%1% has no value here (no script parameter); it stays as written.");
        }
      }
      const std::string archive = ArchiveName();
      argument = ReplaceScriptFolderVariable(argument, archive.empty() ? "" : ExtractFilePath(archive));
    }
    return true;
  }

  // The line once for each script parameter, after it; the line itself does nothing.
  void ExpandLine(int index) {
    std::vector<std::string> left_out;
    const std::vector<std::string> copies =
        ScriptParameterCopies(lines_[index], engine_.ScriptParams, left_out);
    for (const std::string& parameter : left_out) {
      Report(index, "the parameter " + parameter + " is left out: the line would hold %1% again.");
    }
    int at = index;
    for (const std::string& copy : copies) {
      lines_.Insert(++at, copy);
      engine_.Message("added " + copy);
    }
    lines_.Put(index, "NOCMD");
  }

  void RunLine(int index) {
    index_ = index;
    const ScriptLine parsed = ParseScriptLine(lines_[index]);
    const std::string trimmed = Trim(parsed.text);
    if (trimmed.empty() || UpperCase(trimmed) == "NOCMD") return;

    // The variables are replaced before the word is looked at: a "%1%" line
    // becomes NOCMD and its copies run next, whatever its word.
    std::vector<std::string> a = parsed.arguments;
    if (!Substitute(index, a)) return;

    const CommandWord* found = FindCommand(parsed.text);
    if (!found) {
      const std::string word = trimmed.substr(0, trimmed.find_first_of(" \t\""));
      if (parsed.text[0] == ' ' || parsed.text[0] == '\t') {
        Report(index, "the command word must start the line; the line is ignored.");
      } else {
        Report(index, "unknown command \"" + word + "\"; the line is ignored.");
      }
      return;
    }
    const std::string name = Trim(found->word);
    if (parsed.unclosed_quote) {
      Report(index, "a double quote is not closed; the text after it is left out.");
    }
    if (static_cast<int>(a.size()) < found->needs) {
      Report(index, name + " needs " + IntToStr(found->needs) + " argument" +
                        (found->needs == 1 ? "" : "s") + " in double quotes; the line is ignored.");
      return;
    }
    if (found->needs_archive && ArchiveIndex() < 0) {
      Report(index, name + " needs an open archive; the line is ignored.");
      return;
    }
    Execute(index, found->command, a);
  }

  void Execute(int index, Command command, const std::vector<std::string>& a) {
    TArkDir& e = engine_;
    switch (command) {
      case Command::kNew: {
        if (!FileExists(a[0])) {
          e.NewArchive(a[0]);
          ArchiveListReplaced();
          break;
        }
        const std::string free = FreeArchiveName(a[0]);
        if (!free.empty()) {
          e.NewArchive(free);
          ArchiveListReplaced();
        } else {
          const int at = TakeArchive(a[0]);
          Check(index, e.List(at, at), "NEW");
        }
        break;
      }
      case Command::kClose:
        e.ClearArchiveList();
        ArchiveListReplaced();
        break;
      case Command::kOpen:
        if (!FileExists(a[0])) {
          e.NewArchive(a[0]);
          ArchiveListReplaced();
        } else {
          const int at = TakeArchive(a[0]);
          Check(index, e.List(at, at), "OPEN");
        }
        break;
      case Command::kExtr: {
        const int at = ArchiveIndex();
        if (!ListArchive(at, "EXTR")) break;
        // Marks an earlier command left (one that stopped before its
        // operation ran) must not add to this mask.
        e.SelectNone();
        e.SelectByMask(a[0], ArchiveName());
        e.SetExtractTo(a[1]);
        Check(index, e.ExtractRange(at, at), "EXTR");
        break;
      }
      case Command::kAdd:
        // A link that leads nowhere (or round in a loop) is there: the add names
        // it with its reason.
        if (!HasWildcard(a[0]) && !FileExists(a[0]) && !DirectoryExists(a[0]) && !IsLink(a[0])) {
          Report(index, "the file " + a[0] + " does not exist; it is not added.");
          break;
        }
        e.AddOptions.ArchiveIndex = ArchiveIndex();
        e.AddFiles().Add(a[0]);
        break;
      case Command::kConvert:
        if (a.size() > 3) {
          Report(index, "CONVERT takes 2 or 3 arguments; the line is ignored.");
          break;
        }
        Check(index, ConvertArchive(e, a[0], a[1], true, a.size() == 3 ? a[2] : std::string()), "CONVERT");
        break;
      case Command::kSync:
        Sync(a[0]);
        break;
      case Command::kDoAdd:
        if (e.AddFiles().Count() > 0) Check(index, e.Add(), "DOADD");
        break;
      case Command::kDel: {
        const int at = ArchiveIndex();
        if (!ListArchive(at, "DEL")) break;
        // Only the members the mask names go.
        e.SelectNone();
        e.SelectByMask(a[0], ArchiveName());
        // Members the user chose to keep are no failure.
        Check(index, e.DeleteRange(at, at) || e.DeleteDeclined(), "DEL");
        break;
      }
      case Command::kRen: {
        const int at = ArchiveIndex();
        if (e.Archives[at].Type != _Zip) {
          Report(index, "REN renames members of zip archives only.");
          break;
        }
        if (!ListArchive(at, "REN")) break;
        if (e.FindMemberIndex(ArchiveName(), a[0]) >= 0 && e.FindMemberIndex(ArchiveName(), a[1]) < 0) {
          Check(index, RenameMember(e, a[0], a[1]), "REN");
        }
        break;
      }
      case Command::kRenDir: {
        const int at = ArchiveIndex();
        if (e.Archives[at].Type != _Zip) {
          Report(index, "RENDIR renames members of zip archives only.");
          break;
        }
        if (!ListArchive(at, "RENDIR")) break;
        const std::string from = UpperCase(TArkDir::AppendSlash(a[0]));
        const std::string to = TArkDir::AppendSlash(a[1]);
        std::vector<std::pair<std::string, std::string>> renames;
        for (int i = 0; i < e.ContentCount; ++i) {
          const ContentType& member = e.Contents[i];
          if (member.Archive == e.Archives[at].Name && UpperCase(member.Path.str()) == from) {
            renames.emplace_back(member.FullName(), to + member.Name);
          }
        }
        for (const auto& [old_name, new_name] : renames) Check(index, RenameMember(e, old_name, new_name), "RENDIR");
        break;
      }
      case Command::kPassword:
        e.SetAddPassword(a.empty() ? std::string() : a[0]);
        break;
      case Command::kVersionControl:
        OnOff(a[0], e.VersionControl);
        break;
      case Command::kUseExtrPath:
        OnOff(a[0], e.ExtractOptions.ExtractUsepath);
        break;
      case Command::kUseAddPath:
        OnOff(a[0], e.AddOptions.AddUsePath);
        break;
      case Command::kUseSubDir:
        OnOff(a[0], e.AddOptions.AddSubDir);
        break;
      case Command::kRunFile:
        Check(index, e.OpenFile(a[0], a.size() == 2 ? a[1] : std::string()), "RUNFILE");
        break;
      case Command::kMoveFile:
        MoveFile(index, a[0], a[1]);
        break;
      case Command::kRenFile:
        if (!FileExists(a[0]) && !DirectoryExists(a[0])) {
          Report(index, "the file " + a[0] + " does not exist.");
        } else if (!RenameFile(a[0], a[1])) {
          Report(index, "cannot rename " + a[0] + " to " + a[1] + ".");
        }
        break;
      case Command::kDelFile:
        if (FileExists(a[0])) DeleteFile(a[0]);
        break;
      case Command::kBackupReg:
        BackupReg(RootKeyByName(a[0]), a[1], a[2], a[3]);
        break;
      case Command::kTxtList:
        ExportContentList(e, kExportText, a[0], 0, e.ArchiveCount - 1);
        break;
      case Command::kHtmList:
        ExportContentList(e, kExportHtml, a[0], 0, e.ArchiveCount - 1);
        break;
      case Command::kCsvList:
        ExportContentList(e, kExportCsv, a[0], 0, e.ArchiveCount - 1);
        break;
      case Command::kPdfList:
        ExportContentList(e, kExportPdf, a[0], 0, e.ArchiveCount - 1);
        break;
      case Command::kPdf2List:
        ExportContentList(e, kExportPdf2, a[0], 0, e.ArchiveCount - 1);
        break;
      case Command::kSpan: {
        std::int64_t size = 0;
        if (!TryStrToInt64(Trim(a[2]), size)) size = kDefaultPieceSize;
        Check(index, WriteDiskSpan(e, a[0], a[1], true, size), "SPAN");
        break;
      }
      case Command::kMsg:
        if (e.OnCMessage) e.OnCMessage(nullptr, 0, a[0]);
        break;
      case Command::kEmail:
        if (ArchiveIndex() < 0) {
          Report(index, "EMAIL needs an open archive to attach.");
          break;
        }
        SendMail("Subject", "", true, ExtractFileName(ArchiveName()), ArchiveName(), "", "", "", "");
        break;
      case Command::kBatchAdd:
        e.SetArchiveName(a[1]);
        e.AddFiles().Clear();
        e.AddFiles().Add(a[0]);
        // The list holds this one archive: an index an earlier ADD left must not
        // point past it.
        e.AddOptions.ArchiveIndex = 0;
        e.RangeStart = 0;
        e.RangeEnd = 0;
        Check(index, e.Add(), "BATCHADD");
        e.ClearArchiveList();
        ArchiveListReplaced();
        break;
      case Command::kCloseArc:
        throw CloseRequested{};
    }
  }

  void Sync(const std::string& file) {
    TArkDir& e = engine_;
    const int at = ArchiveIndex();
    if (!ListArchive(at, "SYNC")) return;
    e.AddOptions.ArchiveIndex = at;
    std::string member;
    if (e.AddUsePath()) {
      member = NativePathToMember(file);
      while (!member.empty() && member[0] == '\\') member.erase(0, 1);
      member = TArkDir::RemoveDrive(member);
    } else {
      member = ExtractFileName(file);
    }
    const int index = e.FindMemberIndex(ArchiveName(), member);
    if (index < 0 || !FileExists(file)) return;
    TDateTime file_date = 0;
    if (!TryFileDateToDateTime(static_cast<std::uint32_t>(FileAge(file)), file_date)) return;
    if (file_date > e.Contents[index].DateTime) e.AddFiles().Add(file);
  }

  void MoveFile(int index, const std::string& from, const std::string& to) {
    if (!FileExists(from)) {
      Report(index, "the file " + from + " does not exist.");
      return;
    }
    const std::string target =
        DirectoryExists(to) ? IncludeTrailingPathDelimiter(to) + ExtractFileName(from) : to;
    if (RenameFile(from, target)) return;
    // Another file system: copied, and the source removed once the copy is whole.
    if (!FileExists(target) && CopyFile(from, target, true)) {
      DeleteFile(from);
      return;
    }
    Report(index, "cannot move " + from + " to " + target + ".");
  }

  TArkDir& engine_;
  TStrings& lines_;
  // The place of the archive the lines act on: the one the script opened last.
  int archive_at_ = -1;
  // archive_at_ is the archive the engine held when the run started.
  bool inherited_ = false;
  int index_ = 0;  // the line running
  int problems_ = 0;

 public:
  // Whether every line ran whole: none was reported and no operation failed.
  bool RanWhole() const { return problems_ == 0; }
};

// A private engine that runs a script for its owner: the owner's kinds and
// archiver definitions, script parameters and events, so that the run reports
// and asks (passwords, cipher keys, overwrites) as the owner does.
void ShareOwnerSettings(TArkDir& owner, TArkDir& runner) {
  CopyTypeSettings(owner, runner);
  const std::string definitions = owner.ArkExt().ScriptDirectory;
  if (!definitions.empty()) runner.SetArkExtScriptPath(definitions);
  runner.OnCMessage = owner.OnCMessage;
  runner.OnCProgress = owner.OnCProgress;
  runner.OnCOverwrite = owner.OnCOverwrite;
  runner.OnCPassword = owner.OnCPassword;
  runner.OnCCrytoEvent = owner.OnCCrytoEvent;
  runner.ScriptParams.Assign(owner.ScriptParams);
  runner.ScriptArgument = owner.ScriptArgument;
}

class TScriptAdapter : public TArchiveAdapter {
 public:
  bool Run(TArkDir& engine, OperationType operation) override {
    return operation == _List && ProcessScript(engine);
  }
};

std::unique_ptr<TArchiveAdapter> MakeScriptAdapter(TArkDir&) {
  return std::make_unique<TScriptAdapter>();
}

const AdapterRegistration kScriptRegistration("script", {_Aks}, MakeScriptAdapter);

}  // namespace

std::string ReplaceScriptFolderVariable(std::string argument, const std::string& archive_folder) {
  if (TakeVariable(argument, "%TEMP%", TArkDir::GetTempFolder())) return argument;
  if (TakeVariable(argument, "%WINDOWS%", TArkDir::GetWindowsFolder())) return argument;
  if (TakeVariable(argument, "%DESKTOP%", TArkDir::GetDesktopFolder())) return argument;
  if (!archive_folder.empty()) TakeVariable(argument, "%ARCHIVE%", archive_folder);
  return argument;
}

std::vector<std::string> ScriptParameterCopies(const std::string& line, const TStrings& parameters,
                                               std::vector<std::string>& left_out) {
  std::vector<std::string> copies;
  for (int k = 0; k < parameters.Count(); ++k) {
    const std::string& parameter = parameters[k];
    std::string copy = ReplaceAll(line, "%1%", parameter);
    if (copy.find("%1%") != std::string::npos) {
      left_out.push_back(parameter);
    } else {
      copies.push_back(std::move(copy));
    }
  }
  return copies;
}

ScriptLine ParseScriptLine(const std::string& line) {
  ScriptLine parsed;
  const size_t comment = line.find("//");
  parsed.text = comment == std::string::npos ? line : line.substr(0, comment);
  while (!parsed.text.empty() && (parsed.text.back() == '\r' || parsed.text.back() == '\n')) {
    parsed.text.pop_back();
  }
  size_t pos = 0;
  for (;;) {
    const size_t open = parsed.text.find('"', pos);
    if (open == std::string::npos) break;
    const size_t close = parsed.text.find('"', open + 1);
    if (close == std::string::npos) {
      parsed.unclosed_quote = true;
      break;
    }
    parsed.arguments.push_back(parsed.text.substr(open + 1, close - open - 1));
    pos = close + 1;
  }
  return parsed;
}

ScriptCommandWord FindScriptCommand(const std::string& text) {
  ScriptCommandWord result;
  if (const CommandWord* found = FindCommand(text)) {
    result.word = Trim(found->word);
    result.needs = found->needs;
    result.needs_archive = found->needs_archive;
  }
  return result;
}

bool RunScript(TArkDir& engine, TStrings* lines) {
  if (lines == nullptr) return true;
  ScriptRun run(engine, *lines);
  run.Run();
  return run.RanWhole();
}

bool ProcessScript(TArkDir& engine) {
  if (engine.ArchiveCount == 0) return false;
  const std::string file = engine.Archives[0].Name;
  engine.Message("Loading " + file + " now.");
  TStringList lines;
  lines.LoadFromFile(file);
  bool whole = true;
  {
    TArkDir runner;
    ShareOwnerSettings(engine, runner);
    whole = RunScript(runner, &lines);
  }
  engine.Message("Finish Loading.");
  return whole;
}

bool RunScriptFor(TArkDir& owner, TStrings* lines) {
  if (lines == nullptr) return true;
  TArkDir runner;
  ShareOwnerSettings(owner, runner);
  if (owner.ArchiveCount > 0) runner.SetArchiveName(owner.Archives[0].Name);
  return RunScript(runner, lines);
}

void RegisterScriptInterpreter() {
  if (!FindAdapter(_Aks)) RegisterAdapter("script", {_Aks}, MakeScriptAdapter);
}

std::function<void()>& ScriptCloseApplication() {
  static std::function<void()> close;
  return close;
}

void SetScriptProgramParameters(std::vector<std::string> parameters) {
  std::lock_guard<std::mutex> guard(ParametersLock());
  ParametersOverride() = std::move(parameters);
}

}  // namespace quarno
