// Entry point of quarno-window, the part of the program that links the window
// system. quarno replaces itself with it, same arguments, for the main window and
// for the two jobs that show a dialog (/d, /f); any other job given to it runs
// as in quarno; started from the file manager's menu, it shows the job's
// failure in a message box.
#include <stdlib.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>

#include "app/dialogs/command_line_windows.hpp"
#include "app/job_failure.hpp"
#include "app/main_block.hpp"
#include "engine/command_line.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/temp_folder.hpp"
#include "platform/gui/qt_message_box.hpp"

int main(int argc, char** argv) {
  // quarno has recorded its own path (the file to start) before handing over.
  if (argc > 1) {
    // Questions of the jobs go to the terminal: answered there when one is
    // attached, else with their default answers.
    quarno::ConsoleMessageBox console(std::cerr, ::isatty(STDIN_FILENO) ? &std::cin : nullptr);
    quarno::ScopedMessageBoxSeam seam(console);
    // A job started from the file manager's menu has nobody reading its
    // standard error: with a display its questions and its failure are shown
    // in windows. What it starts in turn is not marked.
    const bool from_menu = quarno::StartedFromMenu() && quarno::IsCommandLineSwitch(argv[1]);
    ::unsetenv(quarno::kStartedFromMenuVariable);
    // The dialog jobs need the window system; without a display they are
    // refused as unavailable.
    std::unique_ptr<QApplication> application;
    std::unique_ptr<quarno::QtMessageBox> windowed_boxes;
    std::unique_ptr<quarno::ScopedMessageBoxSeam> windowed_seam;
    const bool windowed = (quarno::IsWindowJob(argv[1]) && quarno::HasDisplay()) ||
                          (from_menu && quarno::HasVisibleDisplay());
    if (windowed) {
      application = std::make_unique<QApplication>(argc, argv);
      windowed_boxes = std::make_unique<quarno::QtMessageBox>();
      windowed_seam = std::make_unique<quarno::ScopedMessageBoxSeam>(*windowed_boxes);
      quarno::InstallCommandLineWindows();
    }
    const std::vector<std::string> params(argv, argv + argc);
    std::ostringstream told;
    quarno::TeeStream errors(std::cerr, told);
    const quarno::CommandLineResult result = quarno::ProcessCommandLine(params, std::cout, errors);
    if (result.handled) {
      if (from_menu && windowed && result.exit_code != quarno::kExitOk) {
        quarno::ShowJobFailure(told.str(), result.exit_code);
      }
      if (!result.keep_temp_files) quarno::RemovePrivateTempBase();
      return result.exit_code;
    }
  }
  return quarno::RunMainWindow(argc, argv, argc > 1 ? argv[1] : "");
}
