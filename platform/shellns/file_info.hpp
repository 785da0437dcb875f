// What the namespace tells about a file besides its name: its icon (an index
// into one icon registry shared by every view), its type name, and its find
// data (attributes, 64-bit size, times).
#pragma once

#include <cstdint>
#include <string>

#include <QIcon>

namespace quarno {

// File attributes as the views show them.
inline constexpr std::uint32_t kFileAttributeReadOnly = 1;
inline constexpr std::uint32_t kFileAttributeHidden = 2;
inline constexpr std::uint32_t kFileAttributeSystem = 4;
inline constexpr std::uint32_t kFileAttributeDirectory = 16;
inline constexpr std::uint32_t kFileAttributeArchive = 32;
inline constexpr std::uint32_t kFileAttributeNormal = 128;

struct FindData {
  bool found = false;
  std::uint32_t attributes = 0;
  std::int64_t size = 0;      // bytes
  std::int64_t modified = 0;  // seconds since 1970, UTC
  bool is_link = false;
};

// Reads the find data of a path (links followed for the kind and size; a
// dangling or looping link is reported as a file of its own). False when
// nothing is there.
bool FindFileData(const std::string& path, FindData& data);

// The index of the icon for a path (its kind and type decide; the open
// folder icon when `open`).
int IconIndexOfPath(const std::string& path, bool open = false);
// The index by name and kind alone, without touching the disk.
int IconIndexByName(const std::string& name, bool folder);
// The icons of virtual places.
enum class PlaceIcon { kDesktop, kComputer, kHome, kTrash, kVolume, kNetwork };
int IconIndexOfPlace(PlaceIcon place);
// The icon at an index of the registry (a null icon for an unknown index).
QIcon IconAt(int index);
int IconCount();

// The type name of a file ("" when the type is unknown); folders are "Folder".
std::string TypeNameOfPath(const std::string& path, bool folder);

// A file time in the locale's short date and long time format, local time.
std::string FormatFileTime(std::int64_t unix_seconds);

}  // namespace quarno
