/*
 * Turns the kernel's mount table into a list of volumes, and answers which volume holds a path and
 * what kind of drive it is. MountedVolumes reads the file afresh on each call, has ParseMountTable
 * split and unescape it, then filters, merges repeated paths and sorts. The table's file name is
 * the one piece of changeable shared state, kept in a function-local static that is read and set
 * without a lock.
 */
#include "platform/shellns/mount_table.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace quarno {
namespace {

std::string& TableFile() {
  static std::string file = "/proc/self/mounts";
  return file;
}

std::string Unescape(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // The first digit stops at 3 so the value fits a byte: \377 is 3*64 + 7*8 + 7 = 255, and \040
    // is 32, a blank. A backslash followed by anything else is kept as it stands.
    if (field[i] == '\\' && i + 3 < field.size() &&
        field[i + 1] >= '0' && field[i + 1] <= '3' && field[i + 2] >= '0' &&
        field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

bool IsPseudo(const std::string& type) {
  static const std::set<std::string> pseudo = {
      "proc",      "sysfs",  "devpts",     "cgroup",   "cgroup2",  "securityfs", "pstore",
      "bpf",       "debugfs", "tracefs",   "mqueue",   "hugetlbfs", "configfs",  "fusectl",
      "binfmt_misc", "autofs", "devtmpfs", "efivarfs", "nsfs",     "rpc_pipefs", "selinuxfs"};
  return pseudo.count(type) != 0;
}

// Kernel and run-time places mounted for the system, not for files.
bool IsSystemPlace(const std::string& path) {
  for (const char* prefix : {"/proc", "/sys", "/dev", "/run"}) {
    size_t n = std::string(prefix).size();
    // The next character must be a slash or the end, so /dev/shm matches and /devel does not.
    // Paths below /run/media/ are let through, since removable media are mounted there.
    if (path.compare(0, n, prefix) == 0 && (path.size() == n || path[n] == '/')) {
      return path.rfind("/run/media/", 0) != 0;
    }
  }
  return false;
}

}  // namespace

void SetMountTableFile(std::string path) { TableFile() = std::move(path); }
const std::string& MountTableFile() { return TableFile(); }

std::vector<MountedVolume> ParseMountTable(std::string_view text) {
  std::vector<MountedVolume> out;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, path, type;
    if (!(fields >> device >> path >> type)) continue;
    // Unescaped only after the split, or a blank inside a path would end the field early.
    path = Unescape(path);
    if (path.empty() || path[0] != '/') continue;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    out.push_back({path, Unescape(device), type});
  }
  return out;
}

std::vector<MountedVolume> MountedVolumes() {
  std::ifstream in(TableFile());
  std::stringstream text;
  text << in.rdbuf();
  std::vector<MountedVolume> volumes;
  std::set<std::string> seen;
  for (MountedVolume& volume : ParseMountTable(text.str())) {
    if (IsPseudo(volume.fs_type) || IsSystemPlace(volume.mount_path)) continue;
    // A path mounted twice is one volume: the later mount hides the earlier.
    if (!seen.insert(volume.mount_path).second) {
      for (MountedVolume& known : volumes) {
        if (known.mount_path == volume.mount_path) known = volume;
      }
      continue;
    }
    volumes.push_back(std::move(volume));
  }
  // A missing or unreadable table still yields this one volume.
  if (!seen.count("/")) volumes.push_back({"/", "", ""});
  // Every other path is longer than one character, so the root sorts last.
  std::stable_sort(volumes.begin(), volumes.end(), [](const auto& a, const auto& b) {
    return a.mount_path.size() > b.mount_path.size();
  });
  return volumes;
}

std::string VolumeOfPath(std::string_view path, const std::vector<MountedVolume>& volumes) {
  std::string best = "/";
  for (const MountedVolume& volume : volumes) {
    const std::string& m = volume.mount_path;
    // The slash test keeps /mnt/ab out of /mnt/a.
    bool inside = m == "/" || path == m ||
                  (path.size() > m.size() && path.compare(0, m.size(), m) == 0 &&
                   path[m.size()] == '/');
    if (inside && m.size() > best.size()) best = m;
  }
  return best;
}

int VolumeDriveType(const MountedVolume& volume) {
  const std::string& t = volume.fs_type;
  // The tests run in order: an nfs mount under /media is remote, 4, not removable, 2.
  if (t == "nfs" || t == "nfs4" || t == "cifs" || t == "smb3" || t == "sshfs" ||
      t == "fuse.sshfs" || t == "9p") {
    return 4;
  }
  if (t == "iso9660" || t == "udf") return 5;
  if (t == "tmpfs" || t == "ramfs") return 6;
  if (t == "vfat" || t == "exfat" || volume.mount_path.rfind("/media/", 0) == 0 ||
      volume.mount_path.rfind("/run/media/", 0) == 0) {
    return 2;
  }
  return 3;
}

}  // namespace quarno
