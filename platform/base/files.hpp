// Files and folders: existence, creation, deletion, renaming, copying, sizes,
// attributes and dates, with the class library's names and results. Paths are
// native POSIX paths; names are bytes and are never re-encoded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct stat;

namespace quarno {

// File attribute bits of the class library.
inline constexpr int faReadOnly = 0x01;   // no write permission for the owner
inline constexpr int faHidden = 0x02;     // name starts with "."
inline constexpr int faSysFile = 0x04;    // device, pipe, socket, broken link
inline constexpr int faVolumeID = 0x08;   // never set here
inline constexpr int faDirectory = 0x10;
inline constexpr int faArchive = 0x20;    // every regular file
inline constexpr int faAnyFile = 0x3F;

// A regular file (or a link to one); false for folders.
bool FileExists(const std::string& file_name);
bool DirectoryExists(const std::string& dir);

// Creates dir and any missing parents; true when dir exists afterwards.
// An empty name gives false.
bool ForceDirectories(const std::string& dir);
// One folder whose parent exists; false when it exists already or fails.
bool CreateDir(const std::string& dir);
// An empty folder only.
bool RemoveDir(const std::string& dir);
// A file (or a link itself), never a folder.
bool DeleteFile(const std::string& file_name);
// Never replaces an existing new_name: fails and returns false instead.
bool RenameFile(const std::string& old_name, const std::string& new_name);
// Moves a damaged or misplaced file or folder out of the way as "NAME.damaged"
// (".damaged.1", ... when taken), never over an earlier one. Returns the new
// name, "" when it could not be moved.
std::string SetAsideDamaged(const std::string& name);
// Copies contents, permission bits and modification time. With
// fail_if_exists an existing target makes it fail; otherwise the target is
// replaced only once the copy is complete (a failed copy leaves it as it was).
// Copying a file onto itself, onto a read-only file, or from anything but a
// regular file fails.
bool CopyFile(const std::string& source, const std::string& target,
              bool fail_if_exists);

// Size of a file in bytes; -1 when it cannot be read (or is a folder).
int64_t FileSize(const std::string& file_name);

// The attribute bits above, or -1 when the name does not exist.
int FileGetAttr(const std::string& file_name);
// The faXxx bits of a file from a stat already made (FileGetAttr without its own).
int FileAttrOf(std::string_view file_name, const struct stat& st);
// Whether this process may read the file at `path` whose mode bits and owner a
// look already made gave. A file of the process's own user with the owner's read
// bit is readable without asking: for its owner those bits are the whole answer.
// Any other is asked of the system (groups, access lists, privileges); false
// then leaves the reason in errno.
bool MayRead(const std::string& path, uint32_t mode, uint32_t owner);
// Only faReadOnly is applied (the other bits follow from the name and type).
// 0 on success, else the OS error number.
int FileSetAttr(const std::string& file_name, int attr);

// Modification time as a DOS date-time in local time (date in the high word);
// -1 when the file does not exist or is a folder.
int32_t FileAge(const std::string& file_name);
int32_t FileGetDate(int handle);
// Sets the modification time from a DOS date-time; 0 on success, else the OS
// error number (EINVAL for an impossible date).
int FileSetDate(const std::string& file_name, int32_t age);
int FileSetDate(int handle, int32_t age);

// The same in seconds since 1970-01-01 UTC; FileAgeUnix returns false when
// the file does not exist.
bool FileAgeUnix(const std::string& file_name, int64_t& unix_time);
bool FileSetDateUnix(const std::string& file_name, int64_t unix_time);

// DOS date-time (local time) of a Unix time; times before 1980 or after 2107
// are pinned to the first or last DOS date-time.
int32_t UnixTimeToDosDateTime(int64_t unix_time);
// False for an impossible packed value.
bool DosDateTimeToUnixTime(int32_t dos_date_time, int64_t& unix_time);

// Bytes free for an unprivileged user / total bytes on the file system that
// holds path; -1 when the path cannot be queried.
int64_t DiskFree(const std::string& path);
int64_t DiskSize(const std::string& path);

}  // namespace quarno
