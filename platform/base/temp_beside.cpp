#include "platform/base/temp_beside.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "platform/base/link_chain.hpp"
#include "platform/base/shortened_name.hpp"

namespace quarno {

namespace {

constexpr const char* kMark = ".quarno-";
constexpr const char* kEnding = ".tmp";

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "host";
  std::string host = name;
  // The name is one field of the file name: no separators of ours in it.
  for (char& c : host) {
    if (c == '/' || c == '-') c = '_';
  }
  return host;
}

std::string FolderOf(const std::string& target) {
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : target.substr(0, slash);
}

std::string NameOf(const std::string& target) {
  const size_t slash = target.rfind('/');
  return slash == std::string::npos ? target : target.substr(slash + 1);
}

// The start of the temp names made for a target named `name` on this host:
// the name, shortened where the whole would pass the limit of a name. The room
// is counted for the longest process id and a library's own suffix, so that
// every run (whatever its id) derives the same start and sweeps what another
// left.
std::string PrefixFor(const std::string& name, const std::string& host) {
  constexpr size_t kMostPidDigits = 10;
  constexpr size_t kLibrarySuffix = 7;  // ".Ab12Cd"
  const size_t fields = std::strlen(kMark) + host.size() + 1 + kMostPidDigits + 1 + 8 +
                        std::strlen(kEnding) + kLibrarySuffix;
  const size_t room = kMostNameBytes > fields + 16 ? kMostNameBytes - fields : 16;
  return ShortenedName(name, room) + kMark;
}

// The process id in the fields "HOST-PID-RAND" of a name made on this host,
// else 0.
pid_t RunOfFields(const std::string& fields, const std::string& host) {
  const size_t random_dash = fields.rfind('-');
  if (random_dash == std::string::npos || random_dash == 0) return 0;
  const size_t pid_dash = fields.rfind('-', random_dash - 1);
  if (pid_dash == std::string::npos || fields.substr(0, pid_dash) != host) return 0;
  const std::string pid_text = fields.substr(pid_dash + 1, random_dash - pid_dash - 1);
  if (pid_text.empty() || pid_text.size() > 9) return 0;
  pid_t pid = 0;
  for (char c : pid_text) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// The process id of a temp name "NAME.quarno-HOST-PID-RAND.tmp" made on this
// host for this target, else 0.
pid_t OwnerOf(const std::string& entry, const std::string& prefix, const std::string& host) {
  if (entry.compare(0, prefix.size(), prefix) != 0) return 0;
  // Another library's own suffix after ours (".tmp.Ab12Cd") is taken along.
  const size_t ending = entry.rfind(kEnding);
  if (ending == std::string::npos || ending < prefix.size()) return 0;
  const std::string after = entry.substr(ending + 4);
  if (!after.empty() && (after[0] != '.' || after.find('/') != std::string::npos)) return 0;
  return RunOfFields(entry.substr(prefix.size(), ending - prefix.size()), host);
}

bool RunEnded(pid_t pid);

// The process id of any temp name of ours made on this host ("...NAME.quarno-
// HOST-PID-RAND.tmp", a library's suffix after it or not), else 0.
pid_t OwnerOfAny(const std::string& entry, const std::string& host) {
  const size_t mark = entry.rfind(kMark);
  if (mark == std::string::npos || mark == 0) return 0;
  return OwnerOf(entry, entry.substr(0, mark + std::strlen(kMark)), host);
}

// Removes the entries of `folder` that `owner` gives an ended run of ours for.
template <typename OwnerOfEntry>
int SweepFolder(const std::string& folder, OwnerOfEntry owner_of) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const pid_t owner = owner_of(name);
    if (owner <= 0 || owner == ::getpid()) continue;
    // Alive (or not ours to ask about): kept.
    if (!RunEnded(owner)) continue;
    const std::string path = folder + "/" + name;
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) &&
        ::unlink(path.c_str()) == 0) {
      ++removed;
    }
  }
  ::closedir(dir);
  return removed;
}

// Whether the process has ended and only waits to be reaped: a run killed a
// moment ago stays a zombie until its parent (or the system) collects it, and
// writes nothing more.
bool Zombie(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // "PID (NAME) STATE ...": the name may hold blanks and parentheses.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  const char state = line[close + 2];
  return state == 'Z' || state == 'X';
}

// Whether the run is known to be gone (a run we may not signal counts as alive).
bool RunEnded(pid_t pid) { return (::kill(pid, 0) != 0 && errno == ESRCH) || Zombie(pid); }

}  // namespace

std::string RunMark() { return HostName() + "-" + std::to_string(::getpid()); }

bool MadeByEndedRun(const std::string& fields) {
  const pid_t owner = RunOfFields(fields, HostName());
  return owner > 0 && owner != ::getpid() && RunEnded(owner);
}

std::string TempNameBeside(const std::string& target) {
  static std::mt19937_64 random{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%08llx",
                static_cast<unsigned long long>(random() & 0xFFFFFFFFu));
  return FolderOf(target) + "/" + PrefixFor(NameOf(target), HostName()) + RunMark() + "-" + suffix +
         kEnding;
}

int CreateTempBeside(const std::string& target, std::string& path, unsigned mode) {
  // Beside the file a link names: the copy takes that file's place.
  const std::string file = FileBehindLinks(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = TempNameBeside(file);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd >= 0 || errno != EEXIST) {
      if (fd < 0) path.clear();
      return fd;
    }
  }
  path.clear();
  errno = EEXIST;
  return -1;
}

int SweepStaleTempsBeside(const std::string& target) {
  const std::string file = FileBehindLinks(target);
  const std::string host = HostName();
  // Copies made before long names were shortened carry the whole name.
  const std::string prefixes[] = {PrefixFor(NameOf(file), host), NameOf(file) + kMark};
  return SweepFolder(FolderOf(file), [&](const std::string& name) {
    pid_t owner = 0;
    for (const std::string& prefix : prefixes) {
      if (owner <= 0) owner = OwnerOf(name, prefix, host);
    }
    return owner;
  });
}

int SweepStaleTempsIn(const std::string& folder) {
  const std::string host = HostName();
  return SweepFolder(folder.empty() ? std::string(".") : folder,
                     [&](const std::string& name) { return OwnerOfAny(name, host); });
}

}  // namespace quarno
