// Entry point of quarno. A switch ("/e", "/a", ...) runs one command-line job,
// without any window system; the two jobs that show a dialog (/d, /f) and
// anything else (the main window) are handed to the window program. This file
// links no window-system library: loading and relocating those costs several
// times what a small job takes, so only a window pays for them.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "engine/command_line.hpp"
#include "engine/context_menu_items.hpp"
#include "engine/registry_helpers.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/special_folders.hpp"
#include "platform/base/temp_folder.hpp"
#include "platform/base/version.hpp"

namespace {

void PrintHelp() {
  std::printf(
      "Usage: quarno [--version | --help]\n"
      "       quarno /SWITCH ARGUMENTS...   (one archive job, no window)\n"
      "       quarno ARCHIVE                (open an archive in the main window)\n"
      "\n"
      "  /a ARCHIVE FILES...    add files (a folder: every file in it) to ARCHIVE\n"
      "  /c ARCHIVES...         extract every archive into the first one's folder\n"
      "  /d FILES...            add files to an archive chosen in a dialog\n"
      "  /e FOLDER ARCHIVES...  extract each archive into FOLDER, then show it\n"
      "  /f ARCHIVES...         extract through the extract window\n"
      "  /m FILE                mail FILE as an attachment\n"
      "  /r MEMBER ARCHIVE      extract MEMBER and open it with its program\n"
      "  /s ARCHIVE             make a self-extractor of ARCHIVE\n"
      "  /t ARCHIVES...         test archives\n"
      "  /x                     watch for installation changes until Enter\n"
      "\n"
      "Paths selected in the file manager are read from the file \"Param\" (or\n"
      "\"Param.2\", ...) in the settings folder and appended to the arguments.\n"
      "Exit status: 0 done, 1 the job failed, 2 bad arguments, 3 not available.\n");
}

// The context-menu library starts the program by the path stored here; at the
// first start it also finds the menu's items written, so the file manager's
// menu works before the options window was ever opened.
void RecordProgramPath() {
  const std::string program = quarno::ProgramFile();
  if (program.empty()) return;
  try {
    quarno::WriteFirstStartContextMenu(program);
  } catch (const quarno::Exception& e) {
    std::fprintf(stderr, "quarno: %s\n", e.Message().c_str());
  }
}

#ifdef QUARNO_HAS_WINDOW_PROGRAM
// Replaces this process with the window program beside it, same arguments and
// environment; returns only when that fails.
int RunWindowProgram(char** argv) {
  const std::string program = quarno::ProgramFolder() + quarno::kWindowProgramFileName;
  ::execv(program.c_str(), argv);
  std::fprintf(stderr, "quarno: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
  return quarno::kExitNotAvailable;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", quarno::kProductName, quarno::kVersionText);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    PrintHelp();
    return 0;
  }
  RecordProgramPath();
  // The menu's "Open with" names the archive on the command line; the "Param"
  // written for this start would be left for a later job to take.
  if (argc < 2 || !quarno::IsCommandLineSwitch(argv[1])) {
    quarno::DiscardParamFile(quarno::ParamFolder(), quarno::TakeParamHandover());
  }

  if (argc > 1) {
#ifdef QUARNO_HAS_WINDOW_PROGRAM
    // The dialog jobs need the window system; without a display they are
    // refused as unavailable, as before. A job started from the file
    // manager's menu goes there too where there is a display: its failure is
    // told in a message box, not only on a standard error nobody reads.
    if ((quarno::HasDisplay() && quarno::IsWindowJob(argv[1])) ||
        (quarno::HasVisibleDisplay() && quarno::StartedFromMenu() &&
         quarno::IsCommandLineSwitch(argv[1]))) {
      return RunWindowProgram(argv);
    }
#endif
    // Questions of the jobs go to the terminal: answered there when one is
    // attached, else with their default answers.
    quarno::ConsoleMessageBox console(std::cerr, ::isatty(STDIN_FILENO) ? &std::cin : nullptr);
    quarno::ScopedMessageBoxSeam seam(console);
    const std::vector<std::string> params(argv, argv + argc);
    const quarno::CommandLineResult result = quarno::ProcessCommandLine(params);
    if (result.handled) {
      if (!result.keep_temp_files) quarno::RemovePrivateTempBase();
      return result.exit_code;
    }
  }
#ifdef QUARNO_HAS_WINDOW_PROGRAM
  return RunWindowProgram(argv);
#else
  std::fprintf(stderr,
               "quarno: this build has no main window; run a command-line job "
               "(quarno --help lists them).\n");
  return quarno::kExitNotAvailable;
#endif
}
