// The window side of the program's start: splash, main window, message loop.
#pragma once

#include <memory>
#include <string>

namespace quarno {

class TMainForm;

// Runs the window until it is closed; archive (may be empty) is opened in it.
// Returns the exit status.
int RunMainWindow(int argc, char** argv, const std::string& archive);

// The window's start once the application and its message boxes exist: the
// engine's services (the command-line jobs install the same ones), the splash,
// then the main window, shown, with the archive (may be empty) opened in it.
std::unique_ptr<TMainForm> StartMainWindow(const std::string& archive);

}  // namespace quarno
