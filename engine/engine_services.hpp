// What the engine's front-end operations need from modules built on top of it:
// opening files and folders on the desktop, file types, shortcuts, the install
// monitor and archive conversion. Those modules install their functions here at
// start-up; an operation whose service is missing says so through the engine's
// message event and does nothing.
#pragma once

#include <functional>
#include <string>

#include "engine/support_type.hpp"

namespace quarno {

class TArkDir;

struct TEngineServices {
  // Shows a folder in the file manager. False when it could not, having said
  // why through the engine's message event.
  std::function<bool(TArkDir& engine, const std::string& folder)> OpenFolder;
  // Opens a file with its associated program (installs INF and REG files).
  // False when it could not, having said why.
  std::function<bool(TArkDir& engine, const std::string& file, const std::string& parameters)>
      OpenFile;
  // Whether the extension (with its dot) has a registered file type.
  std::function<bool(const std::string& extension)> IsRegisteredFileType;
  // Makes a shortcut to target in the place given by the location code and group.
  std::function<bool(TArkDir& engine, const std::string& target, int location,
                     const std::string& group)>
      CreateShortcut;
  // Converts the archive at the index into the type; returns the new archive's
  // file name, or "" when the conversion failed.
  std::function<std::string(TArkDir& engine, int archive_index, SupportType type)> Convert;
  // Starts watching for an installation.
  std::function<void()> StartInstallMonitor;
  // Ends the watch: appends "End Logging" to its log, saves the log as log_file
  // and stops.
  std::function<void(const std::string& log_file)> FinishInstallMonitor;
};

TEngineServices& EngineServices();

}  // namespace quarno
