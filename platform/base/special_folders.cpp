/*
 * Works out where the user's and the program's folders are, from environment variables,
 * user-dirs.dirs, the password database and /proc/self/exe. A lookup falls back step by step to a
 * fixed place, and a relative path in an XDG variable or in TMPDIR is passed over as if it were
 * unset. The environment and user-dirs.dirs are read afresh at each lookup, while the path of the
 * running program is kept after the first one. Nothing here creates a folder.
 */
#include "platform/base/special_folders.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/base/paths.hpp"

namespace quarno {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// An XDG base folder: the variable when it holds an absolute path, else home
// + fallback.
std::string XdgBase(const char* variable, const char* fallback) {
  std::string v = Env(variable);
  if (!v.empty() && v[0] == '/') return IncludeTrailingPathDelimiter(v);
  return HomeFolder() + fallback;
}

// Looks up key in user-dirs.dirs: lines of the form KEY="$HOME/Folder".
std::string UserDirFromFile(const std::string& key) {
  std::ifstream file(XdgBase("XDG_CONFIG_HOME", ".config/") + "user-dirs.dirs");
  std::string line;
  // Without its trailing '/', since the text after $HOME in the file brings its own.
  std::string home = ExcludeTrailingPathDelimiter(HomeFolder());
  while (std::getline(file, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    // The '=' is compared too, so a longer key that starts with this one does not match.
    if (line.compare(start, key.size() + 1, key + "=") != 0) continue;
    std::string value = line.substr(start + key.size() + 1);
    if (value.size() >= 2 && value.front() == '"') {
      size_t close = value.find('"', 1);
      while (close != std::string::npos && value[close - 1] == '\\')
        close = value.find('"', close + 1);
      // The count leaves out the opening quote: in "$HOME/Docs" the closing quote is at 11, so the
      // 10 characters from 1 are kept, and a home of /home/u then gives /home/u/Docs. An unclosed
      // quote runs to the end of the line.
      value = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped += value[i];
    }
    if (unescaped.rfind("$HOME", 0) == 0)
      unescaped = home + unescaped.substr(5);
    else if (unescaped.empty() || unescaped[0] != '/')
      continue;  // the format allows only $HOME-relative or absolute paths
    return unescaped;
  }
  return {};
}

std::string UserDir(const char* variable, const char* fallback) {
  std::string v = Env(variable);
  // The variable's name is also the key in user-dirs.dirs, so one string serves both lookups.
  if (v.empty() || v[0] != '/') v = UserDirFromFile(variable);
  if (v.empty()) return HomeFolder() + fallback + "/";
  return IncludeTrailingPathDelimiter(v);
}

// The running program's file, read once: the libraries, the window program
// and the settings are all found beside it, many times in one job, and the
// file a process was started from does not change under it.
const std::string& RunningProgram() {
  static const std::string path = [] {
    std::vector<char> buffer(4096);
    for (;;) {
      // readlink cuts a long path without an error and adds no closing zero. A result that fills
      // the buffer may have been cut, so it is read again with twice the room; a shorter one is
      // complete.
      const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
      if (n <= 0) return std::string();
      if (static_cast<size_t>(n) < buffer.size()) {
        return std::string(buffer.data(), static_cast<size_t>(n));
      }
      buffer.resize(buffer.size() * 2);
    }
  }();
  return path;
}

}  // namespace

std::string HomeFolder() {
  // An empty HOME counts as unset.
  std::string home = Env("HOME");
  if (home.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  if (home.empty()) home = "/";
  return IncludeTrailingPathDelimiter(home);
}

std::string ProgramFolder() {
  const std::string& running = RunningProgram();
  if (running.empty()) return IncludeTrailingPathDelimiter(ExpandFileName("."));
  return ExtractFilePath(running);
}

std::string ProgramFile() {
  const std::string& running = RunningProgram();
  // Unlike ProgramFolder, this does not fall back to the current folder: callers must expect an
  // empty string when /proc/self/exe cannot be read.
  if (running.empty()) return {};
  if (ExtractFileName(running) != kWindowProgramFileName) return running;
  return ExtractFilePath(running) + kProgramFileName;
}

std::string DesktopFolder() { return UserDir("XDG_DESKTOP_DIR", "Desktop"); }

std::string DocumentsFolder() { return UserDir("XDG_DOCUMENTS_DIR", "Documents"); }

std::string TempFolder() {
  std::string v = Env("TMPDIR");
  struct stat st;
  // stat follows links, so a link to a folder is accepted.
  if (v.empty() || v[0] != '/' || ::stat(v.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    v = "/tmp";
  return IncludeTrailingPathDelimiter(v);
}

std::string WindowsFolder() { return XdgBase("XDG_DATA_HOME", ".local/share/") + "quarno/"; }

std::string DriveRoot() { return std::string(1, PathDelim); }

std::string SpecialFolderPath(int csidl) {
  switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return DesktopFolder();
    case CSIDL_PERSONAL: return DocumentsFolder();
    case CSIDL_WINDOWS: return WindowsFolder();
    case CSIDL_PROGRAMS: return XdgBase("XDG_DATA_HOME", ".local/share/") + "applications/";
    default: return {};
  }
}

}  // namespace quarno
