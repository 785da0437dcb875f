/*
 * Finds what changed under a set of folders by comparing two walks of them, one kept from the
 * start and one made when the log is asked for. StartInstallMonitor stores the roots and the first
 * snapshot together; InstallLog walks the same roots again, and CompareSnapshots turns the
 * differences into lines. Nothing runs in between, so only the net change shows: a file both
 * created and deleted during the watch leaves no line.
 */
#include "engine/install_monitor.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "platform/base/paths.hpp"
#include "platform/base/special_folders.hpp"

namespace quarno {

namespace {

struct EntryState {
  bool folder = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  mode_t mode = 0;
  struct timespec modified {};
};

using Snapshot = std::map<std::string, EntryState>;

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

EntryState StateOf(const struct stat& st) {
  EntryState state;
  state.folder = S_ISDIR(st.st_mode);
  state.device = st.st_dev;
  state.inode = st.st_ino;
  state.size = st.st_size;
  state.mode = st.st_mode;
  state.modified = st.st_mtim;
  return state;
}

// Every entry under folder (the folder itself included), links not followed;
// folders that cannot be read are recorded but not entered.
void TakeSnapshot(const std::string& folder, Snapshot& snapshot) {
  std::vector<std::string> pending{ExcludeTrailingPathDelimiter(folder)};
  while (!pending.empty()) {
    const std::string path = pending.back();
    pending.pop_back();
    struct stat st {};
    // A root that does not exist, or an entry that vanishes during the walk, is left out.
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (!snapshot.emplace(path, StateOf(st)).second) continue;  // watched twice
    if (!S_ISDIR(st.st_mode)) continue;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) continue;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      pending.push_back(path == "/" ? "/" + name : path + "/" + name);
    }
    ::closedir(dir);
  }
}

struct MonitorState {
  std::vector<std::string> roots;
  Snapshot start;
};

// Empty while no watch runs.
std::optional<MonitorState>& Monitor() {
  static std::optional<MonitorState> monitor;
  return monitor;
}

// Each snapshot looks at every root afresh: a root made after the start, and
// the folders made in it, are in the next one.
Snapshot SnapshotOf(const std::vector<std::string>& roots) {
  Snapshot snapshot;
  for (const std::string& folder : roots) TakeSnapshot(folder, snapshot);
  return snapshot;
}

// "/opt/x" gives "/opt", while "/opt" gives an empty string.
std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void CompareSnapshots(const Snapshot& before, const Snapshot& after, TStringList& log) {
  // What disappeared, by identity, so that a new name of the same file reads as
  // a rename.
  std::map<std::pair<dev_t, ino_t>, std::string> gone;
  for (const auto& [path, state] : before) {
    // Of several vanished hard links to one file, the last path in order stays and can become the
    // rename's old name.
    if (after.find(path) == after.end()) gone[{state.device, state.inode}] = path;
  }
  std::map<std::string, bool> renamed_from;
  std::map<std::string, std::string> folder_renamed_from;  // new name -> old name
  for (const auto& [path, state] : after) {
    auto old = before.find(path);
    if (old == before.end()) {
      auto previous = gone.find({state.device, state.inode});
      // The kinds must match, because the inode number of a deleted entry can be given to a new
      // one.
      if (previous != gone.end() && before.at(previous->second).folder == state.folder) {
        const std::string& old_path = previous->second;
        // Parents sort before their children: what moved along with a renamed
        // folder is told by the folder's own line.
        auto parent = folder_renamed_from.find(ParentOf(path));
        // With /opt/a renamed to /opt/b, /opt/b/x finds its parent mapped to /opt/a, the old
        // parent of x, and gets no line.
        const bool moved_along = parent != folder_renamed_from.end() &&
                                 parent->second == ParentOf(old_path) &&
                                 ExtractFileName(path) == ExtractFileName(old_path);
        if (!moved_along) log.Add("Renamed : " + old_path + "->" + path);
        // Recorded even for a folder that moved along, so that its own children are recognised in
        // turn.
        if (state.folder) folder_renamed_from[path] = old_path;
        renamed_from[old_path] = true;
        // One old name serves one rename; a further new link to the same file reads as created.
        gone.erase(previous);
      } else {
        log.Add((state.folder ? "Directory Created : " : "Created : ") + path);
      }
      continue;
    }
    const EntryState& was = old->second;
    if (was.folder != state.folder) {
      log.Add((was.folder ? "Directory Removed : " : "Deleted : ") + path);
      log.Add((state.folder ? "Directory Created : " : "Created : ") + path);
      continue;
    }
    if (state.folder) {
      // Adding or removing an entry changes the folder's time, so a mode change is told only when
      // the time stayed the same.
      if (!SameTime(was.modified, state.modified))
        log.Add("Directory Updated : " + path);
      else if (was.mode != state.mode)
        log.Add("Attrib Changed : " + path);
      continue;
    }
    // A different inode means the file was replaced, even if size and time agree.
    if (was.inode != state.inode || was.size != state.size ||
        !SameTime(was.modified, state.modified)) {
      log.Add("Updated : " + path);
    } else if (was.mode != state.mode) {
      log.Add("Attrib Changed : " + path);
    }
  }
  for (const auto& [path, state] : before) {
    if (after.find(path) != after.end() || renamed_from.count(path) != 0) continue;
    // Inside a removed folder, the folder's own line says it all.
    const std::string parent = ParentOf(path);
    // When /opt/a and all below it are gone, only /opt/a gets a line. A file missing from a
    // renamed folder is still logged, since the rename does not tell of it.
    if (!parent.empty() && before.count(parent) != 0 && after.count(parent) == 0 &&
        renamed_from.count(parent) == 0) {
      continue;
    }
    log.Add((state.folder ? "Directory Removed : " : "Deleted : ") + path);
  }
}

}  // namespace

std::vector<std::string> DefaultInstallMonitorFolders() {
  auto xdg = [](const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // An unset, empty or relative value gives the fallback under the home folder.
    if (value && value[0] == '/') return IncludeTrailingPathDelimiter(value);
    return HomeFolder() + fallback;
  };
  return {xdg("XDG_DATA_HOME", ".local/share/"),
          xdg("XDG_CONFIG_HOME", ".config/"),
          HomeFolder() + ".local/bin/",
          DesktopFolder(),
          "/usr/local/",
          "/opt/"};
}

std::vector<std::string>& InstallMonitorFolders() {
  static std::vector<std::string> folders;
  return folders;
}

void StartInstallMonitor() {
  // A copy, so later edits to the list do not alter the running watch.
  std::vector<std::string> roots = InstallMonitorFolders();
  if (roots.empty()) roots = DefaultInstallMonitorFolders();
  Snapshot start = SnapshotOf(roots);
  Monitor() = MonitorState{std::move(roots), std::move(start)};
}

void StopInstallMonitor() { Monitor().reset(); }

bool InstallMonitorActive() { return Monitor().has_value(); }

// Leaves the watch running, so each call compares with the same start.
std::unique_ptr<TStringList> InstallLog() {
  auto log = std::make_unique<TStringList>();
  if (!Monitor()) return log;
  log->Add("Begin Log");
  CompareSnapshots(Monitor()->start, SnapshotOf(Monitor()->roots), *log);
  return log;
}

void FinishInstallMonitor(const std::string& log_file) {
  // The log must be built before the stop, which drops the start snapshot. With no watch running,
  // the file gets only the closing line.
  std::unique_ptr<TStringList> log = InstallLog();
  log->Add("End Logging");
  StopInstallMonitor();
  log->SaveToFile(log_file);
}

}  // namespace quarno
