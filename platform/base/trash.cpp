/*
 * Moves a file or folder into the user's home trash by renaming it, and leaves beside it a small
 * text note with its old path and the time of deletion. The work runs in a fixed order: make the
 * trash folders, refuse sources that cannot go there, claim a free name by creating its note, then
 * rename the source under that same name. An attempt that fails after its note was created takes
 * the note away again. Failures come back as false with a text for the caller; no state is kept
 * between calls.
 */
#include "platform/base/trash.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/special_folders.hpp"

namespace quarno {
namespace {

std::string ErrorText(int error) { return std::strerror(error); }

// Creates one folder, private to the user, unless it is there.
bool EnsureFolder(const std::string& folder, std::string& reason) {
  // Trying mkdir first and looking only on EEXIST leaves no gap between a check and the creation.
  // The stat follows links, so a link to a folder is accepted, while a plain file of that name is
  // refused.
  if (::mkdir(folder.c_str(), 0700) == 0) return true;
  // Saved because the stat below may overwrite errno before the message is built.
  const int error = errno;
  struct stat st {};
  if (error == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  reason = "Cannot create the trash folder \"" + folder + "\": " + ErrorText(error);
  return false;
}

bool EnsureFolders(const std::string& trash, std::string& reason) {
  const std::string parent = ExtractFileDir(trash);
  if (!parent.empty() && !ForceDirectories(parent)) {
    reason = "Cannot create the folder \"" + parent + "\" of the trash";
    return false;
  }
  // The order matters: "files" and "info" need the trash folder to exist, and the chain stops at
  // the first failure, so `reason` tells of that one.
  return EnsureFolder(trash, reason) && EnsureFolder(trash + "/files", reason) &&
         EnsureFolder(trash + "/info", reason);
}

// The local date and time the way trash notes carry it.
std::string DeletionDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// "name", then "name.2.ext", "name.3.ext", ... keeping the extension last so that
// the trash still shows what kind of file it is.
std::string CandidateName(const std::string& name, int attempt) {
  if (attempt == 1) return name;
  // Only the last dot counts, and a leading one starts no extension: on attempt 2 "a.tar.gz"
  // becomes "a.tar.2.gz" and ".profile" becomes ".profile.2".
  const size_t dot = name.rfind('.');
  const bool has_ext = dot != std::string::npos && dot != 0;
  const std::string stem = has_ext ? name.substr(0, dot) : name;
  const std::string ext = has_ext ? name.substr(dot) : std::string();
  return stem + "." + std::to_string(attempt) + ext;
}

// A write may take only part of the text or be interrupted by a signal, so it goes on from `done`
// until all is out. On false, errno still holds the cause.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Always false, so a caller can set the text and return in one statement; `reason` may be null.
bool Fail(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
  return false;
}

}  // namespace

std::string HomeTrashFolder() {
  // A value that is unset, empty or relative is passed over for the folder under the user's home.
  const char* data_home = std::getenv("XDG_DATA_HOME");
  std::string base = data_home != nullptr && data_home[0] == '/'
                         ? IncludeTrailingPathDelimiter(data_home)
                         : HomeFolder() + ".local/share/";
  return ExpandFileName(base + "Trash");
}

// Percent-encodes byte by byte: a blank becomes "%20", '%' itself "%25", and a UTF-8 "é" (C3 A9)
// "%C3%A9". A line break is encoded too, so the path stays on one line of the note.
std::string TrashInfoPathValue(const std::string& absolute_path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(absolute_path.size());
  for (const char c : absolute_path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool keep = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= '0' && byte <= '9') || std::strchr("-_.!~*'()/", c) != nullptr;
    // strchr also finds the terminating zero of its list, so a zero byte must be ruled out here to
    // be encoded.
    if (keep && byte != 0) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

bool MoveToTrash(const std::string& path, std::string* reason) {
  if (path.empty()) return Fail(reason, "No file named to move to the trash");
  const std::string source = ExpandFileName(path);
  const std::string name = ExtractFileName(source);
  if (name.empty()) return Fail(reason, "\"" + path + "\" cannot be moved to the trash");
  struct stat source_stat {};
  // lstat looks at a link itself, as the rename below does, so a link is trashed rather than its
  // target, even when it is dangling.
  if (::lstat(source.c_str(), &source_stat) != 0)
    return Fail(reason, "\"" + source + "\": " + ErrorText(errno));

  const std::string trash = HomeTrashFolder();
  std::string why;
  if (!EnsureFolders(trash, why)) return Fail(reason, why);
  // The "/" in the prefix keeps a neighbour such as "Trash2" from counting as inside "Trash".
  if (source == trash || source.rfind(trash + "/", 0) == 0)
    return Fail(reason, "\"" + source + "\" is inside the trash itself");
  const std::string files = trash + "/files/";
  const std::string info = trash + "/info/";
  struct stat files_stat {};
  if (::stat(files.c_str(), &files_stat) != 0)
    return Fail(reason, "\"" + files + "\": " + ErrorText(errno));
  // A move across file systems would be a copy; the home trash takes only what
  // can be renamed into it.
  if (files_stat.st_dev != source_stat.st_dev)
    return Fail(reason, "\"" + source + "\" is on another file system than the trash \"" +
                            trash + "\"");

  const std::string note = "[Trash Info]\nPath=" + TrashInfoPathValue(source) +
                           "\nDeletionDate=" + DeletionDate() + "\n";
  for (int attempt = 1; attempt < 100000; ++attempt) {
    const std::string trashed = CandidateName(name, attempt);
    const std::string info_name = info + trashed + ".trashinfo";
    // The note is made first and exclusively: it claims the name.
    const int fd = ::open(info_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      // The name is taken by an earlier deletion or a concurrent one: try the next.
      if (errno == EEXIST) continue;
      return Fail(reason, "Cannot write \"" + info_name + "\": " + ErrorText(errno));
    }
    const bool written = WriteAll(fd, note);
    // Kept before close, which may set errno itself.
    const int write_error = errno;
    if (::close(fd) != 0 || !written) {
      ::unlink(info_name.c_str());
      return Fail(reason, "Cannot write \"" + info_name + "\": " +
                              ErrorText(written ? errno : write_error));
    }
    const std::string target = files + trashed;
    struct stat existing {};
    // rename would replace a file already there, so this name is given up along with its fresh
    // note, and the next one is tried.
    if (::lstat(target.c_str(), &existing) == 0) {  // left behind without a note
      ::unlink(info_name.c_str());
      continue;
    }
    if (::rename(source.c_str(), target.c_str()) == 0) return true;
    const int error = errno;
    ::unlink(info_name.c_str());
    // Equal device numbers do not rule this out: rename also refuses to cross between two mounts
    // of one file system.
    if (error == EXDEV)
      return Fail(reason, "\"" + source + "\" is on another file system than the trash \"" +
                              trash + "\"");
    return Fail(reason, "Cannot move \"" + source + "\" to the trash: " + ErrorText(error));
  }
  return Fail(reason, "No free name for \"" + name + "\" in the trash");
}

}  // namespace quarno
