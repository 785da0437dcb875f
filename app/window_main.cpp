// Entry point of quarno. A switch ("/e", "/a", ...) runs one command-line job,
// without any window system except for the two jobs that show a dialog (/d, /f);
// anything else opens the main window.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#ifdef QUARNO_WITH_DIALOGS
#include <QApplication>

#include "app/dialogs/command_line_windows.hpp"
#include "platform/gui/qt_message_box.hpp"
#endif

#include "engine/command_line.hpp"
#include "engine/registry_helpers.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/temp_folder.hpp"
#include "platform/base/version.hpp"

#ifdef QUARNO_HAS_MAIN_WINDOW
#include "app/main_block.hpp"
#endif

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
      "Paths selected in the file manager are read from the file \"Param\" in\n"
      "the settings folder and appended to the arguments.\n"
      "Exit status: 0 done, 1 the job failed, 2 bad arguments, 3 not available.\n");
}

// The context-menu library starts the program by the path stored here.
void RecordProgramPath() {
  std::vector<char> buffer(4096);
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return;
  try {
    quarno::RegWriteString(quarno::HKEY_CURRENT_USER, "Software\\Quarno\\Common",
                           std::string(buffer.data(), static_cast<size_t>(length)), "Path");
  } catch (const quarno::Exception& e) {
    std::fprintf(stderr, "quarno: %s\n", e.Message().c_str());
  }
}

// The jobs whose choices are made in a dialog.
bool IsWindowJob(const char* parameter) {
  if (!quarno::IsCommandLineSwitch(parameter)) return false;
  const char job = static_cast<char>(std::tolower(static_cast<unsigned char>(parameter[1])));
  return job == 'd' || job == 'f';
}

bool HasDisplay() {
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") ||
         std::getenv("QT_QPA_PLATFORM");
}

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

  if (argc > 1) {
    // Questions of the jobs go to the terminal: answered there when one is
    // attached, else with their default answers.
    quarno::ConsoleMessageBox console(std::cerr, ::isatty(STDIN_FILENO) ? &std::cin : nullptr);
    quarno::ScopedMessageBoxSeam seam(console);
#ifdef QUARNO_WITH_DIALOGS
    // The dialog jobs need the window system; without a display they are
    // refused as unavailable, as before.
    std::unique_ptr<QApplication> application;
    std::unique_ptr<quarno::QtMessageBox> windowed_boxes;
    std::unique_ptr<quarno::ScopedMessageBoxSeam> windowed_seam;
    if (IsWindowJob(argv[1]) && HasDisplay()) {
      application = std::make_unique<QApplication>(argc, argv);
      windowed_boxes = std::make_unique<quarno::QtMessageBox>();
      windowed_seam = std::make_unique<quarno::ScopedMessageBoxSeam>(*windowed_boxes);
      quarno::InstallCommandLineWindows();
    }
#endif
    const std::vector<std::string> params(argv, argv + argc);
    const quarno::CommandLineResult result = quarno::ProcessCommandLine(params);
    if (result.handled) {
      if (!result.keep_temp_files) quarno::RemovePrivateTempBase();
      return result.exit_code;
    }
  }
#ifdef QUARNO_HAS_MAIN_WINDOW
  return quarno::RunMainWindow(argc, argv, argc > 1 ? argv[1] : "");
#else
  std::fprintf(stderr,
               "quarno: this build has no main window; run a command-line job "
               "(quarno --help lists them).\n");
  return quarno::kExitNotAvailable;
#endif
}
