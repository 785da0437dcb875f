// Disk spanning: copying a finished zip onto a set of volumes and joining such a set
// back (TZipKit::WriteSpan and TZipKit::ReadSpan live in zip_spanning.cpp), and the
// volume layer those operations ask about drives and disks.
//
// On a removable drive every volume is a disk holding the target's file name, labelled
// "PKBACK# 001" for volume 0 and so on. On a fixed or network drive the volumes are
// numbered files in one folder: volume n of "archive.zip" is "archive<n+1, 3 digits>.zip".
#pragma once

#include <cstdint>
#include <string>

namespace quarno {

enum class ZipDriveKind { Removable, Fixed, Remote };

// What the disk now in a drive says about itself.
struct ZipVolumeInfo {
  std::string Label;
  uint32_t Serial = 0;
  int64_t Size = -1;  // bytes; -1 unknown
  int64_t Free = -1;
};

// The drives and disks as spanning sees them. The default reports every place as a
// fixed volume (Linux has no drive letters; removable media are mounted folders);
// tests and platforms with removable media put in their own.
class ZipVolumeLayer {
 public:
  virtual ~ZipVolumeLayer() = default;
  virtual ZipDriveKind Kind(const std::string& path);
  // False when no readable disk is in the drive that holds `path`.
  virtual bool Info(const std::string& path, ZipVolumeInfo& info);
  virtual bool SetLabel(const std::string& path, const std::string& label);
  // Erases the disk and gives it `label`: 0 done, -1 failed, -2 cancelled, -3 no
  // formatting here (the default).
  virtual int Format(const std::string& path, const std::string& label);
  // Where the file `name` of the disk now in the drive is found.
  virtual std::string Place(const std::string& name) { return name; }
};

// The default layer (fixed volumes).
ZipVolumeLayer& FixedZipVolumes();

// The file name of volume `volume` (from 0) of a set spanned onto a fixed drive:
// three digits (volume + 1) before the extension. Empty past volume 998.
std::string ZipSpanVolumeName(const std::string& target, uint32_t volume);

// The number a numbered volume name carries minus 1 (its volume), or -1 when the
// name carries no three digits before its extension.
int ZipSpanVolumeNumber(const std::string& name);

// A split set on one drive keeps its last volume under the archive's own name
// ("x.zip") and the ones before it as "x.z01", "x.z02", ... ("x.z100" past 99).
// The file name of volume `volume` (from 0) that comes before the last one;
// upper case when the set's files are ("X.ZIP": "X.Z01").
std::string ZipSplitVolumeName(const std::string& last_volume, uint32_t volume);
// Whether `last_volume` ends such a set: its first piece lies beside it.
bool IsZipSplitSet(const std::string& last_volume);

}  // namespace quarno
