// The window side of the program's start: splash, main window, message loop.
#pragma once

#include <string>

namespace quarno {

// Runs the window until it is closed; archive (may be empty) is opened in it.
// Returns the exit status.
int RunMainWindow(int argc, char** argv, const std::string& archive);

}  // namespace quarno
