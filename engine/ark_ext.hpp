// TArkExt: archive types defined outside the program. An extension script is an
// INI file named after the extension it serves (ZIP.INI serves ".zip") in the
// scripts folder. It says which operations the archiver supports, gives the
// command templates with their macros, the archiver's path, and how to read a
// listing out of the archiver's output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/support_type.hpp"
#include "platform/base/string_list.hpp"

namespace quarno {

// One member of the last listing.
struct TExtListEntry {
  std::string Name;     // full stored name
  std::string Archive;
  std::int64_t Size = 0;
  std::int64_t PackedSize = 0;
  int Ratio = 0;        // per cent that remains
};

// Where the program keeps its external-archiver definitions: the folder
// "archivers" of the program's settings folder, with a trailing '/'.
std::string ArchiverDefinitionsFolder();

class TArkExt {
 public:
  TArkExt() = default;

  // The scripts' folder. Empty means no definitions at all.
  std::string ScriptDirectory;
  // " .ext1 .ext2": one dotted extension per script, built by LoadDefinitions.
  std::string Supportformats;
  // Where a batch run (MODE 1) wrote its output, and the batch file itself: both
  // inside a private folder of TempBase made for the run and removed after it.
  std::string Logfile;
  const std::string& Batchfilename() const { return batch_file_name_; }
  // The engine's temp folder; batch runs make their folder inside it.
  std::string TempBase;

  // The archiver's output lines of the last run, then "Exitcode = <n>".
  TStringList Output;

  // Set by the caller before a run.
  std::string ExtractToPath;
  std::string ExtractFiles;
  std::string AddFileName;
  std::string DeleteFiles;

  // The listing of the last LIST run.
  int ListCount = 0;
  std::vector<TExtListEntry> ListEntries;

  // Rebuilds Supportformats from the *.INI files of ScriptDirectory.
  void LoadDefinitions();
  // Whether the script for the extension (with or without its dot) supports the
  // operation (1..6).
  bool CanDo(const std::string& extension, OperationType operation) const;
  // The script serving the extension, or "" when there is none.
  std::string ScriptFileFor(const std::string& extension) const;
  // Runs the operation on the archive with the archiver its script names. True
  // when the archiver ran and ended with exit code 0 (and, for a listing, its
  // output could be read). Every reason for false ends up in Output.
  bool Process(const std::string& archive_name, OperationType operation);

  // The program and arguments a template gives for an archive (exposed for
  // tests). False, with the reason in `error`, when the template cannot be
  // expanded (an unterminated "%", macros that refer to each other endlessly).
  bool BuildCommand(const std::string& script, const std::string& command_template,
                    const std::string& archive_name, std::string& program,
                    std::vector<std::string>& arguments, std::string& error) const;

  // Reads ListEntries out of the first `output_lines` lines of Output, by the
  // columns the script's [List] section gives (exposed for tests). False, with
  // the reason added to Output, when no member could be read.
  bool ParseListing(const std::string& script, const std::string& archive_name,
                    int output_lines);

 private:
  std::string batch_file_name_;
};

// Read one value of an INI file, opening it for the call only; an empty result
// gives the default.
std::string ReadIniString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& default_value);
int ReadIniInteger(const std::string& file, const std::string& section, const std::string& key,
                   int default_value);

// A text for a shell command line: between single quotes, each quote inside
// written as '\''.
std::string ShellQuote(const std::string& text);

}  // namespace quarno
