// The switches and strings from which the archiver libraries' command lines are
// built (TArchiverOptions), the builder that quotes and joins them (TCmdOpt), the
// forms a list of file arguments may take, and the file-list builder that expands
// masks, recurses, filters by date and applies exclusions before packing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/libs/tar32/archiver_abi.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/string_list.hpp"

namespace quarno {

// A string option that was not given: one zero character. An empty string is a
// given, empty value.
inline const std::string kNotGiven(1, '\0');
inline bool IsNotGiven(const std::string& value) { return value == kNotGiven; }

enum TPackFilter { PfArchiver, PfComponent };
enum TResFileUse { RuOnPack, RuOnUnpack, RuOnRemoveItem, RuOnUpdate };

// A set over TResFileUse.
class TResFileUsage {
 public:
  TResFileUsage() = default;
  TResFileUsage(std::initializer_list<TResFileUse> uses) {
    for (TResFileUse use : uses) bits_ |= Bit(use);
  }
  bool Contains(TResFileUse use) const { return (bits_ & Bit(use)) != 0; }
  void Include(TResFileUse use) { bits_ |= Bit(use); }
  void Exclude(TResFileUse use) { bits_ &= static_cast<unsigned>(~Bit(use)); }
  bool operator==(const TResFileUsage&) const = default;

 private:
  static unsigned Bit(TResFileUse use) { return 1u << use; }
  unsigned bits_ = 0;
};

class TArchiverOptions {
 public:
  TArchiverOptions() = default;
  TArchiverOptions(const TArchiverOptions& other) = default;
  TArchiverOptions& operator=(const TArchiverOptions& other) = default;
  void Assign(const TArchiverOptions& other) { *this = other; }

  // Switches of one signed byte; -1 means not given.
  std::int8_t A = -1, C = -1, E = -1, F = -1, H = -1, I = -1, L = -1, M = -1, N = -1, O = -1,
              P = -1, R = -1, S = -1, T = -1, U = -1;
  std::string W = kNotGiven;
  std::int8_t X = -1, Y = -1, Z = -1, Jc = -1, Jd = -1, Je = -1, Jf = -1, Jh = -1, Ji = -1,
              Jm = -1, Jn = -1;
  // Also the from and to dates of the file-list builder.
  std::string Jo = kNotGiven, Job = kNotGiven;
  std::int8_t Jp = -1, Jr = -1, Jsb = -1, Jsc = -1, Jsd = -1, Jse = -1, Jsf = -1, Jsl = -1,
              Jso = -1, Jss = -1, Jst = -1, Jsv = -1, Jsz = -1, Jw = -1;
  TStringList Jx;  // exclusion masks
  std::int8_t Jyc = -1, Jyd = -1, Jyk = -1, Jyn = -1, Jyo = -1;
  std::string Jz = kNotGiven;
  std::int8_t Ga = -1, Gd = -1, Ge = -1, Gf = -1, Gj = -1, Gm = -1, Gn = -1, Go = -1, Gp = -1;
  std::string Gr = kNotGiven;
  std::int8_t Gs = -1, Gu = -1, Gw = -1;
  std::string UserOptions;   // appended to the switches unchanged
  std::string UserFileList;  // appended after the file names unchanged
  TPackFilter PackFilter = PfComponent;
  std::string ResFileName;
  TResFileUsage ResFileUsage{RuOnPack, RuOnUnpack, RuOnRemoveItem};
};

// One entry of a list of file arguments; each contributes lines (empty ones are
// dropped): a string or a zero-terminated text (itself), a null-terminated array of
// texts (each), a string list (each line).
using FileArgument =
    std::variant<std::string, const char*, const char* const*, const TStrings*>;
using FileArguments = std::vector<FileArgument>;
// The lines of a list of file arguments, in order.
std::vector<std::string> FileArgumentLines(const FileArguments& files);

using NameConverter = std::function<std::string(const std::string&)>;

class TCmdOpt {
 public:
  // "-name value" instead of "-namevalue" for named parameters.
  bool SeparateValues = false;
  // Applied to file names by AddFileParam and the response file; none by default.
  NameConverter Converter;
  std::string Text;

  // Appends a blank and the text, always (also an empty or not given text).
  void AddItem(const std::string& text);
  // Nothing for a value that is not given. Values go inside double quotes; a double
  // quote inside a value is doubled, so no name can end the quoted text early.
  void AddParam(const std::string& name, const std::string& value);
  // Nothing for -1; else "-" + name + n.
  void AddNumParam(const std::string& name, int n);
  void AddSwitch(const std::string& name, bool on);
  // A folder parameter, given a trailing separator.
  void AddDirParam(const std::string& name, const std::string& folder);
  void AddFileParam(const std::string& name, const std::string& file);
  void AddArchiveAndFolder(const std::string& archive, const std::string& folder);
  // Adds every file line (or writes them to the response file and adds "@file"),
  // then UserFileList; returns the number of file lines.
  int AddFiles(const TArchiverOptions& options, bool use_response_file, const FileArguments& files);

  // The text between double quotes as the libraries read it back.
  static std::string Quote(const std::string& value);
};

// ---- the file-list builder -----------------------------------------------------------

// The two-digit-year window of the class library (years within this many of now).
inline int TwoDigitYearCenturyWindow = 50;

int ExpandTwoDigitYear(int yy);
// "YYMMDD", "YYMMDDhhmmss", "YYYYMMDD", "YYYYMMDDhhmmss", optionally after "l";
// 0 (no limit) for other lengths. Non-digits raise EConvertError.
TDateTime ParseSwitchDate(const std::string& text, const std::string& default_time);
bool InRange(TDateTime t, TDateTime from, TDateTime to);
// A native path joined from a folder and a name.
std::string JoinFolderAndName(const std::string& folder, const std::string& name);

// Reports one found file: state 2053 and a record naming it; the handler may set
// abort.
using FileListProgress = std::function<void(int state, ArcExtractingInfo& info, bool& abort)>;

// Sorted, duplicate-free paths of the files the masks name under the base folder
// (which is made current while the list is built); the options are the caller's
// working copy and come back with R, Jo, Job and P reset.
TStringList BuildFileList(TArchiverOptions& options, const std::string& base_folder,
                          const FileArguments& files, bool& abort,
                          const FileListProgress& progress);

}  // namespace quarno
