// The command-line dispatcher: `quarno /<letter> files...` does one archive job
// with a private engine and ends without the main window. The context-menu
// library starts the program this way after writing the selected paths, one per
// line, into the file "Param" in the registry store's folder; the dispatcher
// appends them to the file list and removes the file.
//
// Every job prints the engine's messages and its errors on the error stream and
// tells by its exit status whether it succeeded.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "engine/support_type.hpp"
#include "platform/base/string_list.hpp"

namespace quarno {

class TArkDir;

// Exit statuses of the jobs.
inline constexpr int kExitOk = 0;
inline constexpr int kExitJobFailed = 1;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitNotAvailable = 3;

// The filter of the /d job's save dialog and its default extension.
extern const char* const kAddDialogFilter;
inline constexpr const char* kAddDialogDefaultExt = ".zip";

// What the /f job's extract window gives back.
struct ExtractWindowChoices {
  std::string Folder;
  bool RestoreFolders = false;        // "Restore original folders"
  bool ConfirmOverwrites = false;     // "Confirm file overwrites"
  bool UnpackAllLevels = false;       // "Unpack all levels"
  bool KeepInSeparateFolder = false;  // "Keep in separate folder"
  bool AppendArchiveName = false;     // "Append archive name"
};

// The windows of the /d and /f jobs, installed by the program when it has them.
struct TCommandLineDialogs {
  // The save dialog: false on Cancel, else file_name holds the chosen archive.
  std::function<bool(const std::string& filter, const std::string& default_ext,
                     std::string& file_name)>
      ChooseArchive;
  // The extract window, opened with "Entire Archive" chosen and the choices of
  // what to extract disabled: false on Cancel.
  std::function<bool(const TStrings& archives, ExtractWindowChoices& choices)> ExtractWindow;
};
TCommandLineDialogs& CommandLineDialogs();

struct CommandLineResult {
  // True when a job was run (or refused): the program ends with exit_code.
  // False: normal start-up goes on and parameter 1 is an archive to open.
  bool handled = false;
  int exit_code = kExitOk;
  // The job handed a file to another program (/r): the temp files of the run
  // must outlive the program.
  bool keep_temp_files = false;
};

// Splits a command line: blanks separate arguments outside double quotes; double
// quotes only group and are removed; a quote never closed runs to the end.
std::vector<std::string> SplitCommandLine(std::string_view line);

// Whether parameter 1 asks for a job: "/" and at least one character, with no
// further "/" and naming nothing on disk; the job is its second character.
// Texts with a second "/" are paths (of archives to open).
bool IsCommandLineSwitch(const std::string& parameter);

// Whether parameter 1 asks for a job whose choices are made in a dialog (/d, /f).
bool IsWindowJob(const std::string& parameter);

// Whether a window system can be reached (a display, or a Qt platform named).
bool HasDisplay();

// The context-menu library marks the program it starts with this variable:
// nobody reads such a job's standard error, so where there is a display the
// job's failure is told in a message box.
inline constexpr const char* kStartedFromMenuVariable = "QUARNO_STARTED_FROM_MENU";
bool StartedFromMenu();
// Whether someone can see a window: a display or Wayland, and Qt not told to
// draw off screen. A menu job shows its failure only there: a box nobody can
// see would keep the job waiting for ever.
bool HasVisibleDisplay();

// The folder of the "Param" file (the registry store's folder), trailing '/'.
std::string ParamFolder();

// The context-menu library names the parameter file it wrote for the program
// it starts in these variables: its name in the folder ("Param", or "Param.2",
// "Param.3", ... while an earlier start has not taken "Param" yet) and its
// mark (ParamFileMark). A start takes only that very file: a "Param" that a
// start which never read it left behind, or one written for another start, is
// not its selection.
inline constexpr const char* kParamFileVariable = "QUARNO_PARAM_FILE";
inline constexpr const char* kParamMarkVariable = "QUARNO_PARAM_MARK";
// A file's mark: "DEVICE:INODE:SECONDS.NANOSECONDS" of its last change; the
// library writes each file afresh, so each gets a mark of its own. "" when
// there is no such file.
std::string ParamFileMark(const std::string& file);

// What was handed over to this start.
struct ParamHandover {
  std::string file = "Param";
  // "" when nothing was handed over.
  std::string mark;
  // The job it was handed over for, its switch and arguments ("/a x.zip"):
  // messages name the pick by it.
  std::string pick;
};
// The hand-over this start was given, removed from the environment so that
// the programs it starts in turn are given none. Without a name: "Param".
ParamHandover TakeParamHandover();

// Takes the parameter file of the folder named in `given` when it carries the
// mark: renames it ("Param" to "Param1", "Param.N" to "Param1.N"), reads its
// lines (CR LF, LF or CR end a line; an empty line gives an empty entry),
// deletes it and appends the lines to files. A folder line "path\*.*" becomes
// "path/*.*". Without a mark no file is read or touched. False with error set
// (naming the pick) when the marked file is gone, carries another mark
// (written for another start; it is left alone), is named as no parameter
// file can be, or cannot be read (it is still removed). A "Param" that is no
// plain file (a folder) is moved aside as "Param.damaged" and named in
// warning: it is told once and read never.
bool TakeParamFile(const std::string& folder, const ParamHandover& given, TStrings& files,
                   std::string& error, std::string& warning);
// For a start from the menu that runs no job (the main window opening the
// archive named on its command line): removes the file written for it.
void DiscardParamFile(const std::string& folder, const ParamHandover& given);

// Why a file given as an archive cannot go through the operation: it must
// exist, be readable and have a back-end for it here. "" when it can, else one
// line in the words the jobs print ("/a/b.zip does not exist.", "no back-end
// for .7Z archives is built in.").
std::string ArchiveProblem(TArkDir& engine, const std::string& name, OperationType operation);
// The file check alone: "" when the name is a readable plain file.
std::string ArchiveFileProblem(const std::string& name);
// The back-end check alone (for an archive still to be made).
std::string BackEndProblem(TArkDir& engine, const std::string& name, OperationType operation);

// params[0] is the program, params[1] the switch, the rest its arguments.
CommandLineResult ProcessCommandLine(const std::vector<std::string>& params, std::ostream& out,
                                     std::ostream& errors);
CommandLineResult ProcessCommandLine(const std::vector<std::string>& params);

// The engine side of the /d job once the archive is chosen: opens or makes the
// archive and adds the files with the stored add choices.
bool AddToChosenArchive(TArkDir& engine, const std::string& archive, const TStrings& files);
// The engine side of the /f job once the window's choices are made: extracts
// every archive, then shows the folder where there is a display. The result is
// the extraction's: a folder the desktop's opener cannot show is a warning.
bool ExtractWithChoices(TArkDir& engine, const ExtractWindowChoices& choices,
                        const TStrings& archives);

}  // namespace quarno
