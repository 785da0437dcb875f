/*
 * Wraps POSIX calls on paths and descriptors in functions that report failure as false, -1, an
 * empty name or an errno value. StatOf joins the name check to a stat that follows links, while
 * code that must see a link itself uses lstat. Dates pass through one pair of converters between
 * packed local DOS time and Unix seconds, and the date setters all end in SetTimes. CopyFile
 * builds its copy under a temporary name and gives it the target's name last, through
 * RenameNoReplace when an existing target must make it fail.
 */
#include "platform/base/files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string_view>

#include "platform/base/long_paths.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/temp_beside.hpp"

namespace quarno {

namespace {

// The system calls stop at the first NUL, so a name holding one would act on a different, shorter
// name: "a", NUL, "b" would reach the file "a".
bool ValidName(const std::string& name) {
  return !name.empty() && name.find('\0') == std::string::npos;
}

// errno tells the reason only when stat ran. A name refused by ValidName leaves errno as it was,
// so a caller that returns a code must tell the two cases apart, as FileSetAttr does.
bool StatOf(const std::string& name, struct stat& st) {
  return ValidName(name) && ::stat(name.c_str(), &st) == 0;
}

int AttrOf(std::string_view name, const struct stat& st) {
  int attr = 0;
  if (S_ISDIR(st.st_mode))
    attr |= faDirectory;
  else if (S_ISREG(st.st_mode))
    attr |= faArchive;
  else
    attr |= faSysFile;
  // Only the owner's bit counts: mode 0464 is read-only here although the group may write.
  if ((st.st_mode & S_IWUSR) == 0) attr |= faReadOnly;
  // Trailing slashes go first so that the last component is found: "/a/.b/" gives ".b" and is
  // hidden. The root "/" ends up as an empty base, which is not hidden.
  std::string_view base = name;
  while (base.size() > 1 && base.back() == '/') base.remove_suffix(1);
  size_t slash = base.rfind('/');
  if (slash != std::string_view::npos) base.remove_prefix(slash + 1);
  if (!base.empty() && base[0] == '.' && base != "." && base != "..")
    attr |= faHidden;
  return attr;
}

// Renames without ever replacing an existing target.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  int error = errno;
  // Only these two errors can mean that the flag or the call is not supported; any other, EEXIST
  // among them, is the real answer.
  if (error != EINVAL && error != ENOSYS) return error;
  // File systems without the flag: a hard link cannot replace either.
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) {
    // link fails with EEXIST when the new name is taken, so the old name is removed only after the
    // new one stands.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
  }
  // A folder cannot be hard-linked, and a plain rename would replace an empty folder, so the
  // target name is looked up first.
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// write may take only part of the data, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated. Returns 0 or the errno value.
int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

// The high word holds year - 1980, month and day, the low word hours, minutes and half seconds.
// 2025-01-01 12:30:11 local time gives 0x5A2163C5, which reads back as 12:30:10. From 2044 on the
// top bit is set and the result is negative, so callers must not take a negative value for an
// error; only -1 is one.
int32_t UnixTimeToDosDateTime(int64_t unix_time) {
  time_t t = static_cast<time_t>(unix_time);
  struct tm tm {};
  if (::localtime_r(&t, &tm) == nullptr) return 0x00210000;  // 1980-01-01
  int year = tm.tm_year + 1900;
  // DOS dates cover 1980..2107; times outside are pinned to the ends.
  if (year < 1980) return 0x00210000;
  if (year > 2107) return static_cast<int32_t>(0xFF9FBF7Du);  // 2107-12-31 23:59:58
  uint32_t date = (static_cast<uint32_t>(year - 1980) << 9) |
                  (static_cast<uint32_t>(tm.tm_mon + 1) << 5) |
                  static_cast<uint32_t>(tm.tm_mday);
  // A leap second (60) is held at 59, which packs as 29 like any other last second.
  uint32_t time = (static_cast<uint32_t>(tm.tm_hour) << 11) |
                  (static_cast<uint32_t>(tm.tm_min) << 5) |
                  static_cast<uint32_t>(std::min(tm.tm_sec, 59) / 2);
  return static_cast<int32_t>((date << 16) | time);
}

bool DosDateTimeToUnixTime(int32_t dos_date_time, int64_t& unix_time) {
  uint32_t v = static_cast<uint32_t>(dos_date_time);
  int day = static_cast<int>((v >> 16) & 0x1F);
  int month = static_cast<int>((v >> 21) & 0x0F);
  int year = static_cast<int>((v >> 25) & 0x7F) + 1980;
  int second = static_cast<int>(v & 0x1F) * 2;
  int minute = static_cast<int>((v >> 5) & 0x3F);
  int hour = static_cast<int>((v >> 11) & 0x1F);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The fields are wider than their ranges: five bits of half seconds reach 62 and four bits of
  // month reach 15. These limits also keep the kDays index below within 0 to 11.
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
    return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // Checked here because mktime would quietly turn 30 February into a day in March. 2100 is no
  // leap year, so its 29 February is refused.
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Lets mktime work out whether summer time applies on that date.
  tm.tm_isdst = -1;
  time_t t = ::mktime(&tm);
  // -1 would be a moment in 1969, and a DOS date starts in 1980, so here it can only mean failure.
  if (t == static_cast<time_t>(-1)) return false;
  unix_time = static_cast<int64_t>(t);
  return true;
}

bool FileExists(const std::string& file_name) {
  struct stat st;
  // Anything that is not a folder counts, pipes and devices included; a link whose target is gone
  // does not.
  return StatOf(file_name, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& dir) {
  struct stat st;
  return StatOf(dir, st) && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& dir) {
  if (!ValidName(dir)) return false;
  std::string path = ExcludeTrailingPathDelimiter(dir);
  if (DirectoryExists(path)) return true;
  std::string parent = ExtractFileDir(path);
  // Parents are made first, by recursion. It ends at a folder that exists, at an empty parent, or
  // where the parent equals the path itself.
  if (!parent.empty() && parent != path && !ForceDirectories(parent)) return false;
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // Another process may have made the folder since the check above; that is success, but a file
  // under the name is not.
  return errno == EEXIST && DirectoryExists(path);
}

bool CreateDir(const std::string& dir) {
  return ValidName(dir) && ::mkdir(dir.c_str(), 0777) == 0;
}

bool RemoveDir(const std::string& dir) {
  return ValidName(dir) && ::rmdir(dir.c_str()) == 0;
}

bool DeleteFile(const std::string& file_name) {
  struct stat st;
  // lstat looks at the link itself, so a link to a folder can be deleted while a real folder is
  // refused.
  if (!ValidName(file_name) || ::lstat(file_name.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return false;
  return ::unlink(file_name.c_str()) == 0;
}

std::string SetAsideDamaged(const std::string& name) {
  for (int n = 0; n < 1000; ++n) {
    const std::string aside = name + ".damaged" + (n ? "." + std::to_string(n) : "");
    if (::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      return aside;
    }
    // Only a taken name is worth another number. Any other error ends the search, and after
    // ".damaged.999" it gives up.
    if (errno != EEXIST) break;
  }
  return {};
}

bool RenameFile(const std::string& old_name, const std::string& new_name) {
  if (!ValidName(old_name) || !ValidName(new_name)) return false;
  return RenameNoReplace(old_name, new_name) == 0;
}

bool CopyFile(const std::string& source, const std::string& target,
              bool fail_if_exists) {
  if (!ValidName(source) || !ValidName(target)) return false;
  // O_NONBLOCK: a pipe named as the source must not hang the copy; only
  // regular files are copied.
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return false;
  struct stat src;
  if (::fstat(in, &src) != 0 || !S_ISREG(src.st_mode)) {
    ::close(in);
    return false;
  }
  struct stat dst;
  if (::stat(target.c_str(), &dst) == 0) {
    // Onto itself would truncate the only copy; onto a folder cannot work; a
    // read-only target is not replaced, as the platform refuses to.
    if (fail_if_exists || S_ISDIR(dst.st_mode) || (dst.st_mode & S_IWUSR) == 0 ||
        (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)) {
      ::close(in);
      return false;
    }
  }
  // Write beside the target under a name of ours, then move it into place, so
  // a failed copy never leaves a half-written or emptied target (and a killed
  // run's copy is swept as the other files of ours are).
  std::string temp;
  int out = -1;
  for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
    temp = TempNameBeside(target);
    // O_EXCL makes sure the file is new, and mode 0600 keeps others out of it until the source's
    // permission bits are applied.
    out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    ::close(in);
    return false;
  }
  int error = 0;
  std::string buffer(64 * 1024, '\0');
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (n == 0) break;
    error = WriteAll(out, buffer.data(), static_cast<size_t>(n));
    if (error) break;
  }
  ::close(in);
  if (!error) {
    ::fchmod(out, src.st_mode & 07777);
    // Set after the last write, since each write would move the modification time again.
    struct timespec times[2] = {src.st_atim, src.st_mtim};
    ::futimens(out, times);
  }
  // Some file systems report a failed write only on close, so a failure here must keep the copy
  // from taking the target's name.
  if (::close(out) != 0 && !error) error = errno;
  if (!error) {
    if (fail_if_exists)
      error = RenameNoReplace(temp, target);
    else if (::rename(temp.c_str(), target.c_str()) != 0)
      error = errno;
  }
  if (error) {
    ::unlink(temp.c_str());
    errno = error;  // the caller can say why
    return false;
  }
  return true;
}

int64_t FileSize(const std::string& file_name) {
  struct stat st;
  if (!StatOf(file_name, st) || S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

int FileAttrOf(std::string_view file_name, const struct stat& st) {
  return AttrOf(file_name, st);
}

bool MayRead(const std::string& path, uint32_t mode, uint32_t owner) {
  static const uid_t user = ::getuid();  // the id the system's own check uses
  // The lack of the owner's read bit is not taken as a no: a privileged process may still read the
  // file, so the system is asked.
  if (owner == user && (mode & S_IRUSR) != 0) return true;
  return AccessLongPath(path, R_OK) == 0;
}

int FileGetAttr(const std::string& file_name) {
  struct stat st;
  if (!ValidName(file_name)) return -1;
  if (::stat(file_name.c_str(), &st) != 0) {
    // A link whose target is gone still exists as a name.
    if (::lstat(file_name.c_str(), &st) != 0) return -1;
    return AttrOf(file_name, st) & ~faArchive;
  }
  return AttrOf(file_name, st);
}

int FileSetAttr(const std::string& file_name, int attr) {
  struct stat st;
  // A refused name never reached stat and left no errno of its own, so ENOENT stands in for it.
  if (!StatOf(file_name, st)) return ValidName(file_name) ? errno : ENOENT;
  mode_t mode = st.st_mode & 07777;
  // Setting the bit takes write permission from everyone, clearing it gives it back to the owner
  // alone: 0664 becomes 0444 and then 0644.
  if (attr & faReadOnly)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  if (mode == (st.st_mode & 07777)) return 0;
  return ::chmod(file_name.c_str(), mode) == 0 ? 0 : errno;
}

int32_t FileAge(const std::string& file_name) {
  struct stat st;
  // -1 cannot be mistaken for a date, as its month field would be 15.
  if (!StatOf(file_name, st) || S_ISDIR(st.st_mode)) return -1;
  return UnixTimeToDosDateTime(static_cast<int64_t>(st.st_mtime));
}

int32_t FileGetDate(int handle) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return -1;
  return UnixTimeToDosDateTime(static_cast<int64_t>(st.st_mtime));
}

namespace {

// Uses the name when there is one, else the handle. The access time is set to the same moment as
// the modification time, and a link is followed to its target.
int SetTimes(int handle, const char* name, int64_t unix_time) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(unix_time);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  int rc = name ? ::utimensat(AT_FDCWD, name, times, 0) : ::futimens(handle, times);
  return rc == 0 ? 0 : errno;
}

}  // namespace

int FileSetDate(const std::string& file_name, int32_t age) {
  int64_t t;
  if (!ValidName(file_name)) return ENOENT;
  if (!DosDateTimeToUnixTime(age, t)) return EINVAL;
  return SetTimes(-1, file_name.c_str(), t);
}

int FileSetDate(int handle, int32_t age) {
  int64_t t;
  if (!DosDateTimeToUnixTime(age, t)) return EINVAL;
  return SetTimes(handle, nullptr, t);
}

bool FileAgeUnix(const std::string& file_name, int64_t& unix_time) {
  struct stat st;
  // Unlike FileAge, this also answers for folders.
  if (!StatOf(file_name, st)) return false;
  unix_time = static_cast<int64_t>(st.st_mtime);
  return true;
}

bool FileSetDateUnix(const std::string& file_name, int64_t unix_time) {
  return ValidName(file_name) && SetTimes(-1, file_name.c_str(), unix_time) == 0;
}

int64_t DiskFree(const std::string& path) {
  struct statvfs vfs;
  if (!ValidName(path) || ::statvfs(path.c_str(), &vfs) != 0) return -1;
  // f_bavail leaves out the blocks reserved for privileged users, and both block counts are in
  // units of f_frsize, not f_bsize.
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

int64_t DiskSize(const std::string& path) {
  struct statvfs vfs;
  if (!ValidName(path) || ::statvfs(path.c_str(), &vfs) != 0) return -1;
  return static_cast<int64_t>(vfs.f_blocks) * static_cast<int64_t>(vfs.f_frsize);
}

}  // namespace quarno
