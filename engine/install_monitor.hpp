// The install monitor: records what a setup program changes in the file system.
// Starting it takes a snapshot of the watched folders; the log compares a new
// snapshot with it, one line per change:
//   "Created : " path            "Deleted : " path           "Updated : " path
//   "Attrib Changed : " path     "Directory Created : " path
//   "Directory Removed : " path  "Directory Updated : " path
//   "Renamed : " old path "->" new path  (the same file under a new name)
// after the line "Begin Log". Links are recorded, never followed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/string_list.hpp"

namespace quarno {

// The folders watched by default: the user's data and configuration folders,
// ~/.local/bin, the desktop folder, /usr/local and /opt. One that does not
// exist is watched all the same: a setup may make it, and what it puts there
// is logged.
std::vector<std::string> DefaultInstallMonitorFolders();
// The folders the next start watches instead of the defaults; empty (as at
// first): the defaults, found afresh at each start.
std::vector<std::string>& InstallMonitorFolders();

// Starts watching (a running watch starts afresh).
void StartInstallMonitor();
// Ends the watch and forgets its log.
void StopInstallMonitor();
bool InstallMonitorActive();
// "Begin Log" and the changes since the start; empty when no watch runs.
std::unique_ptr<TStringList> InstallLog();
// Appends "End Logging" to the log, saves it as log_file and stops.
void FinishInstallMonitor(const std::string& log_file);

}  // namespace quarno
