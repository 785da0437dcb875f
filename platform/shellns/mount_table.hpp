// The mounted volumes, read from the kernel's mount table. Pseudo file
// systems (proc, sysfs, cgroups, ...) are left out: they are no place a user
// keeps files. The root "/" is always there, so every absolute path has a
// volume.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarno {

struct MountedVolume {
  std::string mount_path;  // no trailing '/' except for "/" itself
  std::string device;
  std::string fs_type;
};

// The table file read (default /proc/self/mounts); tests point it elsewhere.
void SetMountTableFile(std::string path);
const std::string& MountTableFile();

// Parses one mount-table text: fields split on blanks, "\040"-style octal
// escapes undone. Lines that do not parse are skipped.
std::vector<MountedVolume> ParseMountTable(std::string_view text);

// The volumes now mounted, longest mount path first, "/" last.
std::vector<MountedVolume> MountedVolumes();

// The longest mount path that is `path` or a folder above it ("/" at least).
std::string VolumeOfPath(std::string_view path, const std::vector<MountedVolume>& volumes);

// The kind of drive a volume is, with the platform's numbers: 2 removable,
// 3 fixed, 4 remote, 5 CD-ROM, 6 RAM disk.
int VolumeDriveType(const MountedVolume& volume);

}  // namespace quarno
