// How the window's commands start other programs (the virus scanner, a
// self-extractor when it is finished, a member opened with its tool): one
// replaceable function, so tests see what would start instead of starting it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quarno {

struct TCommandLauncher {
  // Starts `program` with `arguments` in `folder` ("" for the current one)
  // without waiting.
  std::function<void(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& folder)>
      Start;
  // Opens a document with the desktop's program for it; false when none would.
  std::function<bool(const std::string& file)> Open;
};

// The launcher the commands use; starts detached processes by default.
TCommandLauncher& CommandLauncher();

}  // namespace quarno
