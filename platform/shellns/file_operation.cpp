/*
 * Carries out one delete, rename, copy or move request and gathers the outcome for its items. Run
 * picks the branch by kind; trouble with one item is noted in the result and the next item still
 * gets its turn. Cancelling throws Cancelled, which leaves the branch from any depth and marks the
 * result aborted. A copy goes from Transfer through the recursive CopyTree to CopyFileData, which
 * share a list of created paths for taking back a failed item. Successful changes are told to the
 * change bus along the way.
 */
#include "platform/shellns/file_operation.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/trash.hpp"
#include "platform/shellns/change_bus.hpp"
#include "platform/shellns/shell_namespace.hpp"

namespace quarno {
namespace {

struct Cancelled {};

// Uses lstat, so a dangling link counts as existing and its name as taken. IsDir follows links
// instead.
bool Exists(const std::string& path, struct stat* st = nullptr) {
  struct stat local;
  return ::lstat(path.c_str(), st ? st : &local) == 0;
}

bool IsDir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Clean(const std::string& path) { return ExcludeTrailingPathDelimiter(ExpandFileName(path)); }

// Compares text, so both paths must have gone through Clean. The character after the prefix has to
// be a slash: "/a/bc" is not inside "/a/b", but "/a/b/c" is. The root is a case of its own because
// it already ends in the slash.
bool Inside(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
          (folder == "/" || path[folder.size()] == '/'));
}

class Operation {
 public:
  // The request is kept by reference and must outlive the operation. A silent request gets an
  // empty sink, so Report then has nobody to ask and cannot cancel.
  Operation(const FileOperationRequest& request, const FileOperationProgressSink& sink)
      : request_(request), sink_((request.flags & FOF_SILENT) ? FileOperationProgressSink() : sink) {
    progress_.items_total = static_cast<int>(request.sources.size());
  }

  FileOperationResult Run() {
    try {
      switch (request_.kind) {
        case FileOperationKind::kDelete:
          RunDelete();
          break;
        case FileOperationKind::kRename:
          RunRename();
          break;
        default:
          RunCopyOrMove();
          break;
      }
    } catch (const Cancelled&) {
      result_.aborted = true;
    }
    // Items the user chose to skip are not failures and leave `ok` true.
    result_.ok = result_.failed.empty() && !result_.aborted;
    return result_;
  }

 private:
  void Fail(const std::string& item, const std::string& reason) {
    result_.failed.emplace_back(item, reason);
  }
  // Adds `bytes` to the running total, so callers pass the size of the new block, not the sum so
  // far. A sink that returns false cancels the whole operation.
  void Report(const std::string& current, std::int64_t bytes = 0) {
    progress_.current = current;
    progress_.bytes_done += bytes;
    if (sink_ && !sink_(progress_)) throw Cancelled();
  }
  // A Yes that cannot be undone (a permanent delete, a replace) is not the
  // default: Enter keeps what is there.
  bool Confirm(const std::string& text, bool undoable) {
    if (request_.flags & FOF_NOCONFIRMATION) return true;
    int answer = MessageBox(request_.progress_title.empty() ? "Confirm" : request_.progress_title,
                            text, MB_YESNO | MB_ICONQUESTION | (undoable ? MB_DEFBUTTON1 : MB_DEFBUTTON2));
    return answer == IDYES;
  }

  // ---- delete ----
  void RunDelete() {
    bool undo = request_.flags & FOF_ALLOWUNDO;
    size_t n = request_.sources.size();
    if (n == 0) return;
    std::string what = n == 1 ? "\"" + ShowableName(ExtractFileName(Clean(request_.sources[0]))) + "\""
                              : "these " + std::to_string(n) + " items";
    if (!Confirm(undo ? "Are you sure you want to move " + what + " to the Trash?"
                      : "Are you sure you want to delete " + what + " permanently?",
                 undo)) {
      throw Cancelled();
    }
    for (const std::string& raw : request_.sources) {
      std::string source = Clean(raw);
      Report(source);
      struct stat st;
      if (!Exists(source, &st)) {
        Fail(raw, "The item no longer exists.");
        continue;
      }
      bool folder = S_ISDIR(st.st_mode);
      std::string reason;
      // In both cases `reason` is there for the failure entry; the listeners hear of the item only
      // after it is gone from its place.
      if (undo ? MoveToTrash(source, &reason) : RemoveTree(source, reason)) {
        ShellChangeNotifyPath(folder ? SHCNE_RMDIR : SHCNE_DELETE, source);
      } else {
        Fail(raw, reason);
      }
      ++progress_.items_done;
    }
  }

  // Deletes bottom up, since rmdir takes only an empty folder. lstat keeps it from following
  // links: a link to a folder is unlinked and the folder behind it stays. A path that is already
  // gone counts as success.
  bool RemoveTree(const std::string& path, std::string& reason) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return true;
    if (S_ISDIR(st.st_mode)) {
      DIR* dir = ::opendir(path.c_str());
      if (!dir) {
        reason = ShowableName(path) + ": " + std::strerror(errno);
        return false;
      }
      bool ok = true;
      while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // The call stands before `&& ok` so that the other entries are still removed after one
        // fails. `reason` then tells of the last failure.
        ok = RemoveTree(JoinPath(path, name), reason) && ok;
      }
      ::closedir(dir);
      if (!ok) return false;
      if (::rmdir(path.c_str()) != 0) {
        reason = ShowableName(path) + ": " + std::strerror(errno);
        return false;
      }
      return true;
    }
    if (::unlink(path.c_str()) != 0) {
      reason = ShowableName(path) + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }

  // ---- rename ----
  void RunRename() {
    for (size_t i = 0; i < request_.sources.size(); ++i) {
      std::string source = Clean(request_.sources[i]);
      if (i >= request_.destinations.size()) {
        Fail(request_.sources[i], "No new name was given.");
        continue;
      }
      std::string target = request_.destinations[i];
      // A bare name stays in the source's folder: "/home/u/a.txt" with "b.txt" becomes
      // "/home/u/b.txt". A target with a slash is taken as a path and skips the name check.
      if (target.find('/') == std::string::npos) {
        if (!IsValidEntryName(target)) {
          Fail(request_.sources[i], "\"" + ShowableName(target) + "\" is no valid name.");
          continue;
        }
        target = JoinPath(ExtractFileDir(source), target);
      }
      target = Clean(target);
      Report(source);
      struct stat st;
      if (!Exists(source, &st)) {
        Fail(request_.sources[i], "The item no longer exists.");
        continue;
      }
      if (Exists(target)) {
        Fail(request_.sources[i], "\"" + ShowableName(target) + "\" already exists.");
        continue;
      }
      // RENAME_NOREPLACE makes the kernel refuse a target that appeared after the check above.
      // EINVAL is what a file system without support for the flag answers; for that error the
      // target is looked at once more and a plain rename is tried.
      if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0 &&
          (errno != EINVAL || Exists(target) || ::rename(source.c_str(), target.c_str()) != 0)) {
        Fail(request_.sources[i], std::strerror(errno));
        continue;
      }
      ShellChangeNotifyPath(S_ISDIR(st.st_mode) ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM, source, target);
      ++progress_.items_done;
    }
  }

  // ---- copy and move ----
  void RunCopyOrMove() {
    const auto& sources = request_.sources;
    const auto& dests = request_.destinations;
    // Destinations are paired with sources only if the counts match; otherwise the first
    // destination serves for every source.
    bool multi = (request_.flags & FOF_MULTIDESTFILES) && dests.size() == sources.size();
    if (!multi && dests.empty()) {
      for (const auto& s : sources) Fail(s, "No destination was given.");
      return;
    }
    std::string single = multi ? std::string() : Clean(dests[0]);
    // Several sources need a folder. A single one goes into an existing folder under its own name,
    // so "/a/x.txt" to "/b" gives "/b/x.txt"; if "/b" is no folder, the destination is the new
    // name itself.
    bool into_folder = !multi && (IsDir(single) || sources.size() > 1);
    if (into_folder && !IsDir(single)) {
      if (!(request_.flags & FOF_NOCONFIRMMKDIR) &&
          !Confirm("The folder \"" + ShowableName(single) +
                   "\" does not exist. Do you want to create it?", true)) {
        throw Cancelled();
      }
      if (!MakeFolders(single)) {
        for (const auto& s : sources) Fail(s, ShowableName(single) + ": " + std::strerror(errno));
        return;
      }
    }
    for (size_t i = 0; i < sources.size(); ++i) {
      std::string source = Clean(sources[i]);
      std::string target = multi ? Clean(dests[i])
                                 : into_folder ? JoinPath(single, ExtractFileName(source)) : single;
      Transfer(sources[i], source, target);
      ++progress_.items_done;
    }
  }

  // Makes missing parents first; the recursion ends at a folder that exists or at a path that is
  // its own parent. Each folder made is reported on its own.
  static bool MakeFolders(const std::string& folder) {
    if (IsDir(folder)) return true;
    std::string parent = ExtractFileDir(folder);
    if (parent != folder && !MakeFolders(parent)) return false;
    if (::mkdir(folder.c_str(), 0777) == 0) {
      ShellChangeNotifyPath(SHCNE_MKDIR, folder);
      return true;
    }
    // Something else may have made the folder between the check and mkdir, which is as good as
    // having made it here.
    return errno == EEXIST && IsDir(folder);
  }

  void Transfer(const std::string& item, const std::string& source, std::string target) {
    bool move = request_.kind == FileOperationKind::kMove;
    struct stat st;
    if (!Exists(source, &st)) {
      Fail(item, "The item no longer exists.");
      return;
    }
    // A folder copied into itself would meet its own copy while it is being read. Since Inside
    // also holds for equal paths, a folder put onto itself ends here, and the equal case below is
    // left to files and links.
    if (S_ISDIR(st.st_mode) && Inside(target, source)) {
      Fail(item, "The destination folder is the source folder or lies inside it.");
      return;
    }
    if (Exists(target)) {
      // A file copied onto itself gets a new name, so "/a/x.txt" copied to "/a" becomes "/a/Copy
      // of x.txt". Opening it as its own target would empty it before it was read.
      if (target == source || (request_.flags & FOF_RENAMEONCOLLISION)) {
        if (move && target == source) return;  // already there
        target = JoinPath(ExtractFileDir(target), CollisionName(ExtractFileDir(target),
                                                                ExtractFileName(source)));
      } else if (!(request_.flags & FOF_NOCONFIRMATION)) {
        int answer = MessageBox("Confirm",
                                "\"" + ShowableName(target) +
                                    "\" already exists. Do you want to replace it?",
                                MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
        // Cancel stops the remaining items too, while No passes over this one.
        if (answer == IDCANCEL) throw Cancelled();
        if (answer != IDYES) {  // skipped by the user: no failure
          result_.skipped.push_back(item);
          return;
        }
      }
    }
    Report(source);
    if (move) {
      // Within one file system a rename moves everything at once; a folder
      // that exists at the target is merged by copying instead.
      if (!Exists(target)) {
        if (::rename(source.c_str(), target.c_str()) == 0) {
          ShellChangeNotifyPath(S_ISDIR(st.st_mode) ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM,
                                source, target);
          return;
        }
        int error = errno;
        // EXDEV means that source and target lie on different file systems, where rename cannot
        // work; the move then goes on as a copy followed by a delete. Other errors would not be
        // cured by copying.
        if (error != EXDEV) {
          Fail(item, std::strerror(error));
          return;
        }
      }
    }
    std::string reason;
    std::vector<std::string> made;
    if (!CopyTree(source, target, reason, made)) {
      // Nothing half-written stays behind; the source is untouched.
      std::string ignored;
      // Taken in reverse, so what was made inside a folder goes before the folder itself.
      for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveTree(*it, ignored);
      Fail(item, reason);
      return;
    }
    ShellChangeNotifyPath(S_ISDIR(st.st_mode) ? SHCNE_MKDIR : SHCNE_CREATE, target);
    if (move) {
      // The source is removed only after the whole copy has succeeded. If this fails, the copy
      // stays and the item is still listed as failed.
      if (!RemoveTree(source, reason)) {
        Fail(item, "Copied, but the original could not be removed: " + reason);
        return;
      }
      ShellChangeNotifyPath(S_ISDIR(st.st_mode) ? SHCNE_RMDIR : SHCNE_DELETE, source);
    }
  }

  // Copies a file, link or folder; `made` lists what was created, so a failure
  // can take it away again. A file is checked for its full size afterwards.
  bool CopyTree(const std::string& source, const std::string& target, std::string& reason,
                std::vector<std::string>& made) {
    struct stat st;
    // lstat again: a link is copied as a link, with its text unchanged, so a relative link may
    // point elsewhere from its new place.
    if (::lstat(source.c_str(), &st) != 0) {
      reason = ShowableName(source) + ": " + std::strerror(errno);
      return false;
    }
    if (S_ISLNK(st.st_mode)) {
      std::string link(static_cast<size_t>(st.st_size) + 1, '\0');
      ssize_t n = ::readlink(source.c_str(), link.data(), link.size());
      if (n < 0) {
        reason = ShowableName(source) + ": " + std::strerror(errno);
        return false;
      }
      // readlink writes no closing zero and returns the length, so the spare byte is cut off here.
      link.resize(static_cast<size_t>(n));
      // symlink does not replace an existing entry, so the old one has to go first.
      if (Exists(target)) ::unlink(target.c_str());
      if (::symlink(link.c_str(), target.c_str()) != 0) {
        reason = ShowableName(target) + ": " + std::strerror(errno);
        return false;
      }
      made.push_back(target);
      return true;
    }
    if (S_ISDIR(st.st_mode)) {
      // An existing folder is merged into and not put in `made`, so a failure does not take away
      // the folder with everything else in it.
      if (!IsDir(target)) {
        // The owner gets full access even if the source folder is read-only, since its entries
        // must still be written: 0555 is asked for as 0755, less the umask.
        if (::mkdir(target.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0) {
          reason = ShowableName(target) + ": " + std::strerror(errno);
          return false;
        }
        made.push_back(target);
      }
      DIR* dir = ::opendir(source.c_str());
      if (!dir) {
        reason = ShowableName(source) + ": " + std::strerror(errno);
        return false;
      }
      bool ok = true;
      while (ok) {
        dirent* entry = ::readdir(dir);
        if (!entry) break;
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Stops at the first failure, unlike RemoveTree, because the caller takes back the item
        // anyway.
        ok = CopyTree(JoinPath(source, name), JoinPath(target, name), reason, made);
      }
      ::closedir(dir);
      return ok;
    }
    if (!S_ISREG(st.st_mode)) {
      reason = ShowableName(source) + " is no regular file and was not copied.";
      return false;
    }
    return CopyFileData(source, target, st, reason, made);
  }

  bool CopyFileData(const std::string& source, const std::string& target, const struct stat& st,
                    std::string& reason, std::vector<std::string>& made) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) {
      reason = ShowableName(source) + ": " + std::strerror(errno);
      return false;
    }
    // Has to be asked before open, which creates the file. The answer decides whether the file is
    // listed as made at once.
    bool existed = Exists(target);
    // O_NOFOLLOW makes open fail on a link at the target instead of writing through to the file
    // behind it. The mode counts only for a new file; a replaced one keeps its own.
    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                     st.st_mode & 0777);
    if (out < 0) {
      reason = ShowableName(target) + ": " + std::strerror(errno);
      ::close(in);
      return false;
    }
    if (!existed) made.push_back(target);
    char buffer[1 << 16];
    std::int64_t copied = 0;
    bool ok = true;
    for (;;) {
      ssize_t n = ::read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        reason = ShowableName(source) + ": " + std::strerror(errno);
        ok = false;
        break;
      }
      if (n == 0) break;
      // write may take less than it was given, so the rest is sent from where it stopped. With
      // full reads, a file of 150000 bytes passes in blocks of 65536, 65536 and 18928.
      for (ssize_t done = 0; done < n;) {
        ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
          // A write of 0 bytes sets no errno, so it is reported as a full disk.
          reason = ShowableName(target) + ": " + std::strerror(w < 0 ? errno : ENOSPC);
          ok = false;
          break;
        }
        done += w;
      }
      if (!ok) break;
      copied += n;
      try {
        Report(source, n);
      } catch (const Cancelled&) {
        ::close(in);
        ::close(out);
        if (!existed) ::unlink(target.c_str());
        // The exception passes the normal closing below, so both descriptors are closed before it
        // travels on to Run.
        throw;
      }
    }
    ::close(in);
    // Some file systems report a failed write only at close. An earlier reason is kept, since it
    // names the first trouble.
    if (::close(out) != 0 && ok) {
      reason = ShowableName(target) + ": " + std::strerror(errno);
      ok = false;
    }
    // `st` was read before the copy began, so a file that grew or shrank meanwhile is caught here.
    if (ok && copied != static_cast<std::int64_t>(st.st_size)) {
      reason = ShowableName(source) + " changed size while it was copied.";
      ok = false;
    }
    if (ok) {
      // Set after the last write, which would otherwise renew the modification time. Whole seconds
      // are kept, and a failure here does not fail the copy.
      struct timeval times[2] = {{st.st_atime, 0}, {st.st_mtime, 0}};
      ::utimes(target.c_str(), times);
    } else if (existed) {
      // A replaced file that could not be written whole is no copy either.
      made.push_back(target);
    }
    return ok;
  }

  const FileOperationRequest& request_;
  FileOperationProgressSink sink_;
  FileOperationProgress progress_;
  FileOperationResult result_;
};

}  // namespace

// Tries "Copy of a.txt", then "Copy (2) of a.txt", "Copy (3) of a.txt" and so on until a name is
// free. It only looks and reserves nothing, so the name should be used right away.
std::string CollisionName(const std::string& folder, const std::string& name) {
  std::string candidate = "Copy of " + name;
  for (int n = 2; Exists(JoinPath(folder, candidate)); ++n) {
    candidate = "Copy (" + std::to_string(n) + ") of " + name;
  }
  return candidate;
}

FileOperationResult RunFileOperation(const FileOperationRequest& request,
                                     const FileOperationProgressSink& progress) {
  return Operation(request, progress).Run();
}

}  // namespace quarno
