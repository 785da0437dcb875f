#include "engine/ark_ext.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/console_runner.hpp"
#include "platform/base/atomic_file.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/file_find.hpp"
#include "platform/base/files.hpp"
#include "platform/base/ini_file.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/process.hpp"
#include "platform/base/registry_store.hpp"
#include "platform/base/strings.hpp"
#include "platform/base/temp_folder.hpp"

namespace quarno {

namespace {

const char* const kOperationKeys[6] = {"LIST", "EXTRACT", "TEST", "ADD", "DELETE", "SFX"};

// How deep command templates and [Strings] values may refer to each other.
constexpr int kMaxMacroDepth = 8;
// How much template text one command may read while its macros are expanded.
// The depth bound alone lets a short, wide definition (each value naming the
// next one many times) multiply into gigabytes or into endless work on empty
// values; every character read counts, so both stop here, long before any
// command line the system would accept.
constexpr size_t kMaxExpansionLength = 64 * 1024;

bool LoadIni(const std::string& file, IniDocument& document) {
  try {
    std::string text;
    if (!ReadFileIfExists(file, text)) return false;
    document = IniDocument::Parse(text);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

std::string IniString(const IniDocument& document, const std::string& section,
                      const std::string& key, const std::string& default_value) {
  std::string value;
  if (!document.Read(section, key, value) || value.empty()) return default_value;
  return value;
}

int IniInteger(const IniDocument& document, const std::string& section, const std::string& key,
               int default_value) {
  return StrToIntDef(IniString(document, section, key, ""), default_value);
}

bool IsRuntimeMacro(const std::string& upper_name) {
  static const char* const kNames[] = {"ARCHIVE-NAME", "ARCHIVE-EXT", "ADDFILE",  "FILE2ADD",
                                       "EXTRACTTO",    "FILE2EXTR",   "FILE2DEL", "EXEPATH",
                                       "UNEXEPATH"};
  for (const char* name : kNames) {
    if (upper_name == name) return true;
  }
  return false;
}

bool IsCommandKey(const std::string& upper_name) {
  for (const char* key : kOperationKeys) {
    if (upper_name == key) return true;
  }
  return false;
}

// First stage: the macros whose values come from the script itself (the command
// templates and [Strings]) are replaced, recursively but to a bounded depth. The
// macros naming archives and files stay for the second stage, so that the names
// are inserted only after the text has been split into arguments.
bool ExpandScriptMacros(const IniDocument& script, const std::string& text, int depth,
                        size_t& budget, std::string& result, std::string& error) {
  if (depth > kMaxMacroDepth) {
    error = "The macros of the extension script refer to each other endlessly.";
    return false;
  }
  // An empty macro name ("%%") reads two characters too, so every call costs.
  const size_t cost = std::max<size_t>(text.size(), 1);
  if (cost > budget) {
    error = "The macros of the extension script expand to more than " +
            IntToStr(static_cast<int>(kMaxExpansionLength)) + " characters.";
    return false;
  }
  budget -= cost;
  result.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find('%', pos);
    if (open == std::string::npos) {
      result.append(text, pos, std::string::npos);
      break;
    }
    size_t close = text.find('%', open + 1);
    if (close == std::string::npos) {
      error = "Error! An unterminated \"%\" in the command template: " + text;
      return false;
    }
    result.append(text, pos, open - pos);
    const std::string name = text.substr(open + 1, close - open - 1);
    const std::string upper = UpperCase(name);
    if (IsRuntimeMacro(upper)) {
      result.append(text, open, close - open + 1);
    } else {
      const std::string value = IsCommandKey(upper) ? IniString(script, "Commands", name, "")
                                                    : IniString(script, "Strings", name, "");
      std::string expanded;
      if (!ExpandScriptMacros(script, value, depth + 1, budget, expanded, error)) return false;
      result += expanded;
    }
    pos = close + 1;
  }
  return true;
}

// Splits a command text into arguments at blanks; double quotes group blanks and
// are removed.
struct Token {
  std::string text;
  bool quoted = false;
};

std::vector<Token> SplitArguments(const std::string& text) {
  std::vector<Token> tokens;
  Token current;
  bool in_token = false;
  bool in_quotes = false;
  for (char c : text) {
    if (c == '"') {
      in_quotes = !in_quotes;
      current.quoted = true;
      in_token = true;
    } else if ((c == ' ' || c == '\t') && !in_quotes) {
      if (in_token) tokens.push_back(current);
      current = Token{};
      in_token = false;
    } else {
      current.text += c;
      in_token = true;
    }
  }
  if (in_token) tokens.push_back(current);
  return tokens;
}

// The number made of the digits in a column range; other characters are skipped.
std::int64_t DigitsIn(const std::string& text) {
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    if (value > (INT64_MAX - 9) / 10) return INT64_MAX;  // a forged column: saturate
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string ReadIniString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& default_value) {
  IniDocument document;
  if (!LoadIni(file, document)) return default_value;
  return IniString(document, section, key, default_value);
}

int ReadIniInteger(const std::string& file, const std::string& section, const std::string& key,
                   int default_value) {
  return StrToIntDef(ReadIniString(file, section, key, ""), default_value);
}

std::string ArchiverDefinitionsFolder() {
  return IncludeTrailingPathDelimiter(RegistryStore::DefaultFolder()) + "archivers/";
}

void TArkExt::LoadDefinitions() {
  Supportformats.clear();
  if (ScriptDirectory.empty()) return;
  TSearchRec rec;
  int status = FindFirst(IncludeTrailingPathDelimiter(ScriptDirectory) + "*.INI",
                         faAnyFile & ~faDirectory, rec);
  while (status == 0) {
    const std::string extension = ChangeFileExt(rec.Name, "");
    // The list is blank-separated: a name with blanks cannot stand in it.
    if ((rec.Attr & faDirectory) == 0 && !extension.empty() &&
        extension.find_first_of(" \t") == std::string::npos) {
      Supportformats += " ." + extension;
    }
    status = FindNext(rec);
  }
  FindClose(rec);
}

std::string TArkExt::ScriptFileFor(const std::string& extension) const {
  // No folder, no definitions: a script in the current folder must never take
  // over an operation.
  if (ScriptDirectory.empty()) return {};
  std::string ext = extension;
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (ext.empty() || ext.find_first_of("/\\") != std::string::npos || ext == "." ||
      ext == "..") {
    return {};
  }
  const std::string wanted = ext + ".INI";
  const std::string folder = IncludeTrailingPathDelimiter(ScriptDirectory);
  std::string found;
  TSearchRec rec;
  int status = FindFirst(folder + "*.INI", faAnyFile & ~faDirectory, rec);
  while (status == 0) {
    if ((rec.Attr & faDirectory) == 0 && SameText(rec.Name, wanted)) {
      found = folder + rec.Name;
      break;
    }
    status = FindNext(rec);
  }
  FindClose(rec);
  return found;
}

bool TArkExt::CanDo(const std::string& extension, OperationType operation) const {
  if (operation < 1 || operation > 6) return false;
  const std::string script = ScriptFileFor(extension);
  if (script.empty()) return false;
  return ReadIniInteger(script, "Features", kOperationKeys[operation - 1], 0) == 1;
}

bool TArkExt::BuildCommand(const std::string& script, const std::string& command_template,
                           const std::string& archive_name, std::string& program,
                           std::vector<std::string>& arguments, std::string& error) const {
  IniDocument document;
  LoadIni(script, document);
  program.clear();
  arguments.clear();

  std::string text;
  size_t budget = kMaxExpansionLength;
  if (!ExpandScriptMacros(document, command_template, 0, budget, text, error)) return false;

  const std::string extension = ExtractFileExt(archive_name);
  for (const Token& token : SplitArguments(text)) {
    std::string argument;
    // A token made only of the program macro ("%EXEPATH%", quoted or not) names
    // the program and gives no argument.
    bool names_program = false;
    bool other_text = false;
    size_t pos = 0;
    const std::string& t = token.text;
    while (pos < t.size()) {
      size_t open = t.find('%', pos);
      if (open == std::string::npos) {
        other_text = other_text || pos < t.size();
        argument.append(t, pos, std::string::npos);
        break;
      }
      size_t close = t.find('%', open + 1);
      if (close == std::string::npos) {
        error = "Error! An unterminated \"%\" in the command template: " + text;
        return false;
      }
      other_text = other_text || open > pos;
      argument.append(t, pos, open - pos);
      const std::string name = UpperCase(t.substr(open + 1, close - open - 1));
      // Each value goes in as it stands: a "%" inside a file name is not a macro.
      if (name == "EXEPATH" || name == "UNEXEPATH") {
        program = IniString(document, "Paths", name, "");
        names_program = true;
        pos = close + 1;
        continue;
      }
      other_text = true;
      if (name == "ARCHIVE-NAME") {
        argument += archive_name.substr(0, archive_name.size() - extension.size());
      } else if (name == "ARCHIVE-EXT") {
        argument += extension;
      } else if (name == "ADDFILE" || name == "FILE2ADD") {
        argument += AddFileName;
      } else if (name == "EXTRACTTO") {
        argument += ExtractToPath;
      } else if (name == "FILE2EXTR") {
        argument += ExtractFiles;
      } else if (name == "FILE2DEL") {
        argument += DeleteFiles;
      }
      pos = close + 1;
    }
    if (names_program && !other_text) continue;
    if (!argument.empty() || token.quoted) arguments.push_back(argument);
  }
  return true;
}

bool TArkExt::Process(const std::string& archive_name, OperationType operation) {
  Output.Clear();
  ListCount = 0;
  ListEntries.clear();
  const std::string extension = ExtractFileExt(archive_name);
  if (!CanDo(extension, operation)) return false;
  const std::string script = ScriptFileFor(extension);
  const std::string key = kOperationKeys[operation - 1];

  IniDocument document;
  LoadIni(script, document);
  const std::string command_template = IniString(document, "Commands", key, "");
  int exit_code = -1;
  bool ok = false;
  std::string program;
  std::vector<std::string> arguments;
  std::string error;

  if (command_template.empty()) {
    Output.Add("The extension script " + ExtractFileName(script) + " has no " + key +
               " command.");
  } else if (!BuildCommand(script, command_template, archive_name, program, arguments, error)) {
    Output.Add(error);
  } else if (program.empty() || FindProgram(program).empty()) {
    MessageBox("Not found!",
               "Cannot found executable specified in Extension script\nD/L Info > " +
                   IniString(document, "Info", "DOWNLOAD", "<none>"),
               MB_OK | MB_ICONERROR);
    Output.Add("Cannot found executable specified in Extension script: " +
               (program.empty() ? std::string("(none)") : program));
  } else {
    const int mode = IniInteger(document, "Commands", "MODE", 0);
    try {
      if (mode == 0) {
        exit_code = RunConsole(program, arguments, Output);
        ok = exit_code == 0;
      } else if (mode == 1) {
        // Through the command interpreter: a batch file in a private folder of
        // the engine's temp folder, its output redirected into the log file.
        if (!TempBase.empty()) ForceDirectories(TempBase);
        const std::string run_folder = CreateUniqueTempFolder(
            "ext", TempBase.empty() ? std::string() : IncludeTrailingPathDelimiter(TempBase));
        batch_file_name_ = run_folder + "run.sh";
        Logfile = run_folder + "ExtRun.log";
        std::string batch = ShellQuote(FindProgram(program));
        for (const std::string& argument : arguments) batch += " " + ShellQuote(argument);
        batch += " >" + ShellQuote(Logfile) + "\nexit $?\n";
        WriteFileAtomically(batch_file_name_, batch, 0600);
        ProcessOptions options;
        options.output = OutputMode::kCapture;
        ProcessResult result = RunProcess("/bin/sh", {batch_file_name_}, options);
        if (FileExists(Logfile)) Output.LoadFromFile(Logfile);
        exit_code = result.exit_code;
        ok = result.Succeeded();
        if (!ok && !result.standard_error.empty()) {
          TStringList errors;
          errors.SetText(result.standard_error);
          Output.AddStrings(errors);
        }
        RemoveFolderTree(run_folder, ExtractFilePath(ExcludeTrailingPathDelimiter(run_folder)));
      } else {
        Output.Add("The extension script " + ExtractFileName(script) + " has an unknown MODE " +
                   IntToStr(mode) + ".");
      }
    } catch (const Exception& e) {
      Output.Add(e.Message());
      exit_code = -1;
      ok = false;
    }
    if (ok && operation == _List) ok = ParseListing(script, archive_name, Output.Count());
  }
  Output.Add("Exitcode = " + IntToStr(exit_code));
  return ok;
}

bool TArkExt::ParseListing(const std::string& script, const std::string& archive_name,
                           int output_lines) {
  IniDocument document;
  LoadIni(script, document);
  const int first = IniInteger(document, "List", "LINESTART", -1);
  const int stop = IniInteger(document, "List", "LINESTOP", -1);
  const int name_start = IniInteger(document, "List", "FILENAME-START", -1);
  const int name_stop = IniInteger(document, "List", "FILENAME-STOP", -1);
  const int size_start = IniInteger(document, "List", "FILESIZE-START", -1);
  const int size_stop = IniInteger(document, "List", "FILESIZE-STOP", -1);
  const int packed_start = IniInteger(document, "List", "FILEPACKEDSIZE-START", -1);
  const int packed_stop = IniInteger(document, "List", "FILEPACKEDSIZE-STOP", -1);

  if (name_start == name_stop) {
    Output.Add("The extension script " + ExtractFileName(script) +
               " does not say where the file names stand ([List] FILENAME-START, "
               "FILENAME-STOP).");
    return false;
  }
  // The lines from `first` up to `stop` lines before the end (stop is usually
  // negative), kept inside the output whatever the script says. The numbers
  // come from the script: computed wide so that no value can overflow.
  const std::int64_t begin = std::max<std::int64_t>(first, 0);
  const std::int64_t end = std::min<std::int64_t>(
      static_cast<std::int64_t>(output_lines) + stop - 1, output_lines - 1);
  // A column range as Copy takes it; a negative width gives nothing.
  auto columns = [](const std::string& line, int start, int stop_column) {
    const std::int64_t width = static_cast<std::int64_t>(stop_column) - start;
    return Copy(line, start, static_cast<int>(std::clamp<std::int64_t>(width, 0, INT_MAX)));
  };
  for (std::int64_t k = begin; k <= end; ++k) {
    const std::string& line = Output[static_cast<int>(k)];
    TExtListEntry entry;
    entry.Name = Trim(columns(line, name_start, name_stop));
    if (entry.Name.empty()) continue;
    if (size_start != size_stop) entry.Size = DigitsIn(columns(line, size_start, size_stop));
    if (packed_start != packed_stop) {
      entry.PackedSize = DigitsIn(columns(line, packed_start, packed_stop));
    }
    entry.Ratio = 100;
    if (entry.Size > 0) {
      const double ratio = static_cast<double>(entry.PackedSize) /
                           static_cast<double>(entry.Size) * 100.0;
      entry.Ratio = static_cast<int>(std::lround(std::min(ratio, 1e9)));
    }
    entry.Archive = archive_name;
    ListEntries.push_back(entry);
  }
  ListCount = static_cast<int>(ListEntries.size());
  if (ListCount == 0 && end >= begin) {
    Output.Add("The output of the archiver could not be read as a listing.");
    return false;
  }
  return true;
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace quarno
