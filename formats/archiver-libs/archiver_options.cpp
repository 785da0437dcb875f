/*
 * Turns options and file arguments into the command text that the archiver libraries read, and
 * expands masks into a sorted list of files. The command grows by appending to one string, so the
 * order of calls is the order of its parts, and parameters without a given value add nothing. File
 * arguments of all forms are first flattened to plain lines, which both the command builder and
 * the list builder start from. The list builder works inside the base folder: it collects the
 * excluded paths first, then the wanted ones against them, with the same dates and recursion for
 * both.
 */
#include "formats/archiver-libs/archiver_options.hpp"

#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/base/exceptions.hpp"
#include "platform/base/file_find.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

// ---- file arguments ---------------------------------------------------------------------

std::vector<std::string> FileArgumentLines(const FileArguments& files) {
  // Null is accepted in each pointer form and adds nothing: a null text, a null array or a null
  // list. Since empty lines are dropped here, callers may read the first character of any line.
  std::vector<std::string> lines;
  auto add = [&lines](std::string line) {
    if (!line.empty()) lines.push_back(std::move(line));
  };
  for (const FileArgument& argument : files) {
    if (const auto* text = std::get_if<std::string>(&argument)) {
      add(*text);
    } else if (const auto* chars = std::get_if<const char*>(&argument)) {
      if (*chars) add(*chars);
    } else if (const auto* array = std::get_if<const char* const*>(&argument)) {
      for (const char* const* item = *array; item && *item; ++item) add(*item);
    } else if (const auto* list = std::get_if<const TStrings*>(&argument)) {
      if (*list) {
        for (int i = 0; i < (*list)->Count(); ++i) add((*list)->Get(i));
      }
    }
  }
  return lines;
}

// ---- TCmdOpt ----------------------------------------------------------------------------

std::string TCmdOpt::Quote(const std::string& value) {
  std::string quoted = "\"";
  for (char c : value) {
    quoted += c;
    // The value a"b becomes "a""b", and an empty value becomes a bare pair of quotes.
    if (c == '"') quoted += '"';
  }
  quoted += '"';
  return quoted;
}

void TCmdOpt::AddItem(const std::string& text) {
  Text += ' ';
  // A not-given text is one zero character; it adds nothing visible.
  if (!IsNotGiven(text)) Text += text;
}

void TCmdOpt::AddParam(const std::string& name, const std::string& value) {
  // An empty value is still a given one: name "p" with an empty value adds "-p" in quotes.
  if (IsNotGiven(value)) return;
  if (name.empty()) {
    AddItem(Quote(value));
    return;
  }
  // A leading blank in the name asks for no dash: " x" is written as x, while "x" is written as
  // -x.
  std::string switch_name = name[0] == ' ' ? name.substr(1) : "-" + name;
  if (!SeparateValues) {
    // The quotes enclose the switch as well: name "w" and value "a b" give "-wa b" as one quoted
    // piece. With SeparateValues the result is -w "a b", where only the value is quoted.
    AddItem(Quote(switch_name + value));
  } else {
    AddItem(switch_name + " " + Quote(value));
  }
}

void TCmdOpt::AddNumParam(const std::string& name, int n) {
  // Zero is a given value: name "r" with 0 adds -r0.
  if (n == -1) return;
  AddItem("-" + name + IntToStr(n));
}

void TCmdOpt::AddSwitch(const std::string& name, bool on) {
  if (on) AddItem("-" + name);
}

void TCmdOpt::AddDirParam(const std::string& name, const std::string& folder) {
  // An empty folder must stop here, since adding the separator to it would name the root folder.
  if (folder.empty() || IsNotGiven(folder)) return;
  AddParam(name, folder.back() == PathDelim ? folder : folder + PathDelim);
}

void TCmdOpt::AddFileParam(const std::string& name, const std::string& file) {
  // Conversion comes before quoting, so quotes that the converter puts into a name are doubled as
  // well.
  AddParam(name, Converter ? Converter(file) : file);
}

void TCmdOpt::AddArchiveAndFolder(const std::string& archive, const std::string& folder) {
  // Neither value carries a switch, so their order is all that tells them apart.
  AddParam("", archive);
  AddDirParam("", folder);
}

int TCmdOpt::AddFiles(const TArchiverOptions& options, bool use_response_file,
                      const FileArguments& files) {
  const std::vector<std::string> lines = FileArgumentLines(files);
  const std::string& response = options.ResFileName;
  // The response file needs both the caller's request and a usable name; otherwise the names go on
  // the command line.
  if (use_response_file && !response.empty() && !IsNotGiven(response)) {
    std::string content;
    for (const std::string& line : lines) {
      content += Quote(Converter ? Converter(line) : line) + "\r\n";
    }
    // Binary mode keeps the line ends exactly as built above.
    std::ofstream out(response, std::ios::binary | std::ios::trunc);
    if (!out) throw EFCreateError("Cannot create file \"" + response + "\".");
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing writes out what is still buffered, so the test after it also catches a write that
    // fails late.
    out.close();
    if (!out) throw EFCreateError("Cannot create file \"" + response + "\".");
    AddParam("", "@" + response);
  } else {
    // "@name" on a command line names a response file; a file that is really called
    // so is passed as "./@name", which the libraries read as the same name.
    for (const std::string& line : lines) AddFileParam("", line[0] == '@' ? "./" + line : line);
  }
  // Added in both cases, without quotes, and not included in the returned count.
  AddItem(options.UserFileList);
  return static_cast<int>(lines.size());
}

// ---- dates --------------------------------------------------------------------------------

int ExpandTwoDigitYear(int yy) {
  int year = 0, month = 0, day = 0;
  DecodeDate(Now(), year, month, day);
  // With the window at 50 and the current year 2024, the base century is 1900 because 1974 / 100
  // is 19. Then 80 gives 1980, while 30 gives 1930, which lies before 1974 and so becomes 2030. A
  // window of 0 keeps the current century.
  const int window = TwoDigitYearCenturyWindow;
  int result = yy + ((year - window) / 100) * 100;
  if (window > 0 && year - window > result) result += 100;
  return result;
}

namespace {

// The caller must make sure that two characters exist at this position; only their being digits is
// checked.
int DigitPair(const std::string& text, size_t at) {
  int value = 0;
  for (size_t i = at; i < at + 2; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') throw EConvertError("'" + text + "' is not a valid date");
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

TDateTime ParseSwitchDate(const std::string& text_in, const std::string& default_time) {
  std::string text = text_in;
  if (text.size() > 1 && text[0] == 'l') text.erase(0, 1);
  int year = 0, month = 0, day = 0;
  std::string time_text = default_time;
  // The length alone selects the form: 6 or 12 characters have a two-digit year, 8 or 14 a
  // four-digit one. "20240131" gives 20 * 100 + 24 = 2024, month 1, day 31. The longer forms carry
  // their own time, which replaces the default.
  if (text.size() == 6 || text.size() == 12) {
    year = ExpandTwoDigitYear(DigitPair(text, 0));
    month = DigitPair(text, 2);
    day = DigitPair(text, 4);
    if (text.size() == 12) time_text = text.substr(6, 6);
  } else if (text.size() == 8 || text.size() == 14) {
    year = DigitPair(text, 0) * 100 + DigitPair(text, 2);
    month = DigitPair(text, 4);
    day = DigitPair(text, 6);
    if (text.size() == 14) time_text = text.substr(8, 6);
  } else {
    return 0;
  }
  // A time cut from the text always has six characters, so only a short default_time can fail
  // here.
  if (time_text.size() < 6) throw EConvertError("'" + time_text + "' is not a valid time");
  return EncodeDate(year, month, day) +
         EncodeTime(DigitPair(time_text, 0), DigitPair(time_text, 2), DigitPair(time_text, 4), 0);
}

// Both limits are inclusive and 0 leaves a side open. A file time of 0 therefore fails any lower
// limit.
bool InRange(TDateTime t, TDateTime from, TDateTime to) {
  if (from != 0 && t < from) return false;
  if (to == 0) return true;
  return t <= to;
}

std::string JoinFolderAndName(const std::string& folder, const std::string& name) {
  // Without a folder the name stays relative; a separator in front would move it to the root.
  if (folder.empty()) return name;
  if (folder.back() == PathDelim) return folder + name;
  return folder + PathDelim + name;
}

// ---- the file-list builder ----------------------------------------------------------------

namespace {

// Gathers the files for one set of masks. It keeps references to the options and the abort flag,
// so both must outlive it, and the flag is read again at each step so that a handler can stop the
// scan.
class FileCollector {
 public:
  FileCollector(const TArchiverOptions& options, const TStringList* excluded, bool& abort,
                const FileListProgress* progress)
      : options_(options), excluded_(excluded), abort_(abort), progress_(progress) {
    // The default times make whole days count: a bare start date begins at 00:00:00 and a bare end
    // date runs to 23:59:59. Malformed dates raise here, before any folder is read.
    from_ = ParseSwitchDate(IsNotGiven(options.Jo) ? "" : options.Jo, "000000");
    to_ = ParseSwitchDate(IsNotGiven(options.Job) ? "" : options.Job, "235959");
    attributes_ = faReadOnly | faArchive;
    if (options.A >= 1) attributes_ |= faHidden | faSysFile;
    // Ignoring duplicates works only on a sorted list, and ScanFolder relies on it to notice
    // whether an added path was new.
    result_.SetSorted(true);
    result_.SetCaseSensitive(true);
    result_.Duplicates = dupIgnore;
  }

  void Collect(const std::vector<std::string>& masks, bool all_when_empty) {
    for (const std::string& mask : masks) {
      if (abort_) break;
      std::string folder, pattern;
      // With R above 1, a mask that names a folder stands for everything in it.
      if (options_.R > 1 && DirectoryExists(mask)) {
        folder = mask;
        pattern = "*.*";
      } else {
        const size_t cut = mask.rfind(PathDelim);
        folder = cut == std::string::npos ? "" : mask.substr(0, cut + 1);
        pattern = cut == std::string::npos ? mask : mask.substr(cut + 1);
      }
      ScanFolder(folder, pattern);
    }
    if (masks.empty() && all_when_empty) ScanFolder("", "*.*");
  }

  TStringList& Result() { return result_; }

 private:
  // Takes the matching files of this folder first, then repeats the same pattern in its subfolders
  // if R allows.
  void ScanFolder(const std::string& folder, const std::string& pattern) {
    TSearchRec rec;
    int status = FindFirst(JoinFolderAndName(folder, pattern), attributes_, rec);
    while (status == 0 && !abort_) {
      if (rec.Name != "." && rec.Name != ".." && (rec.Attr & faDirectory) == 0) {
        TDateTime t = 0;
        TryFileDateToDateTime(static_cast<std::uint32_t>(rec.Time), t);
        if (InRange(t, from_, to_)) {
          const std::string path = JoinFolderAndName(folder, rec.Name);
          // Exclusion compares whole path texts, so it depends on both passes building their paths
          // in the same way.
          if (!excluded_ || excluded_->IndexOf(path) < 0) {
            const int before = result_.Count();
            result_.Add(path);
            // A file that several masks match is reported once, when it first enters the list.
            if (result_.Count() > before && progress_ && *progress_) {
              ArcExtractingInfo info;
              std::memset(&info, 0, sizeof info);
              // A longer name is cut in the report only; the list holds the full path.
              std::strncpy(info.SourceFileName, path.c_str(), kArcNameMax);
              (*progress_)(kArcStateFileList, info, abort_);
            }
          }
        }
      }
      status = FindNext(rec);
    }
    FindClose(rec);
    if (options_.R < 1 || abort_) return;
    // With P above 0, a plain name such as "a.txt" is taken only from the folder it was given for;
    // patterns with ? or * still descend.
    if (options_.P > 0 && pattern.find_first_of("?*") == std::string::npos) return;
    // A second search is needed because subfolder names need not match the pattern, as with "*.c".
    // Hidden folders are asked for whatever A says.
    status = FindFirst(JoinFolderAndName(folder, "*.*"), faHidden | faSysFile | faDirectory, rec);
    // Names are gathered first so that this search is closed before the recursion opens others.
    std::vector<std::string> subfolders;
    while (status == 0) {
      if ((rec.Attr & faDirectory) != 0 && rec.Name != "." && rec.Name != "..") {
        subfolders.push_back(JoinFolderAndName(folder, rec.Name));
      }
      status = FindNext(rec);
    }
    FindClose(rec);
    for (const std::string& sub : subfolders) {
      if (abort_) break;
      ScanFolder(sub, pattern);
    }
  }

  const TArchiverOptions& options_;
  // Null while the exclusions themselves are being collected.
  const TStringList* excluded_;
  bool& abort_;
  const FileListProgress* progress_;
  TDateTime from_ = 0, to_ = 0;
  int attributes_ = 0;
  TStringList result_;
};

// Makes a folder current for its lifetime.
class CurrentFolderGuard {
 public:
  // The current folder belongs to the whole process, so relative paths used by other threads
  // change with it. If the change fails, the exception leaves the old folder in place; an empty
  // folder changes nothing and restores nothing.
  explicit CurrentFolderGuard(const std::string& folder) {
    if (folder.empty()) return;
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) != nullptr) saved_ = buffer;
    if (chdir(folder.c_str()) != 0) {
      throw EInOutError("Cannot make \"" + folder + "\" the current folder.");
    }
  }
  ~CurrentFolderGuard() {
    if (!saved_.empty() && chdir(saved_.c_str()) != 0) {
      // Nothing better to do: the folder we came from is gone.
    }
  }
  CurrentFolderGuard(const CurrentFolderGuard&) = delete;
  CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

 private:
  std::string saved_;
};

}  // namespace

TStringList BuildFileList(TArchiverOptions& options, const std::string& base_folder,
                          const FileArguments& files, bool& abort,
                          const FileListProgress& progress) {
  const std::vector<std::string> masks = FileArgumentLines(files);
  CurrentFolderGuard current(base_folder);
  // The exclusion pass has its own flag and no progress handler, so it always runs in full and
  // reports nothing.
  bool no_abort = false;
  FileCollector exclusions(options, nullptr, no_abort, nullptr);
  std::vector<std::string> exclusion_masks;
  for (int i = 0; i < options.Jx.Count(); ++i) {
    if (!options.Jx[i].empty()) exclusion_masks.push_back(options.Jx[i]);
  }
  // False matters here: with no exclusion masks, scanning everything would exclude every file.
  exclusions.Collect(exclusion_masks, false);
  FileCollector collector(options, &exclusions.Result(), abort, &progress);
  // With no file arguments, everything in the base folder is wanted. An abort leaves the paths
  // found so far in the result, so the caller has to look at the flag.
  collector.Collect(masks, true);
  TStringList result = collector.Result();
  // Reset only after both passes, as the collectors read R and P while scanning. The values -1 and
  // kNotGiven make the command builder write nothing for R, Jo and Job, while P remains a given 1.
  options.R = -1;
  options.Jo = kNotGiven;
  options.Job = kNotGiven;
  options.P = 1;
  return result;
}

}  // namespace quarno
