// TArkDir: the program's folders, the engine's temp folders and file finding.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/ark_dir.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/file_find.hpp"
#include "platform/base/files.hpp"
#include "platform/base/long_paths.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/special_folders.hpp"
#include "platform/base/strings.hpp"
#include "platform/base/temp_folder.hpp"
#include "platform/base/tick_count.hpp"

namespace quarno {

namespace {

bool IsSymlink(const std::string& path) {
  struct stat info;
  return StatLongPath(path, info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// Where a name that need not exist would be: its folder as the system resolves
// it, its own name kept.
std::string PlaceOf(const std::string& name) {
  const std::string full = ExpandFileName(name);
  const std::string folder = ExtractFilePath(full);
  char resolved[PATH_MAX];
  if (folder.empty() || realpath(folder.c_str(), resolved) == nullptr) return full;
  return IncludeTrailingPathDelimiter(resolved) + ExtractFileName(full);
}

// Where the link `path` leads, as PlaceOf gives it; "" when it cannot be read.
std::string LinkTargetPlace(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t size = readlink(path.c_str(), target, sizeof target - 1);
  if (size <= 0) return {};
  const std::string to(target, size_t(size));
  return PlaceOf(to.front() == '/' ? to : ExtractFilePath(path) + to);
}

// Whether two names lead to one file (the second may not exist yet).
bool SameFile(const std::string& a, const std::string& b) {
  if (ExpandFileName(a) == ExpandFileName(b)) return true;
  struct stat first;
  struct stat second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// "" when the file can be read for an add, else why not.
std::string UnreadableBecause(const std::string& path) {
  struct stat info;
  if (StatLongPath(path, info) != 0) return std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return "not a plain file";
  if (AccessLongPath(path, R_OK) != 0) return std::strerror(errno);
  return {};
}

}  // namespace

std::string TArkDir::GetTempFolder() {
  // Inside the per-user private base (mode 0700, made with mkdtemp), never under
  // a name others can predict in the shared temp folder.
  return PrivateTempBase() + "QuarnoTemp/";
}

std::string TArkDir::NewTempFolder() {
  const std::string base = GetTempFolder();
  if (!ForceDirectories(base)) throw EInOutError("Cannot create the temp folder " + base);
  // CreateDir fails on a name that exists, so two calls in one tick differ.
  std::uint32_t t = GetTickCount();
  std::string folder;
  for (int attempt = 0; attempt < 1000; ++attempt, ++t) {
    folder = base + IntToStr(t);
    if (CreateDir(folder)) {
      folder = IncludeTrailingPathDelimiter(folder);
      TempFolders.Add(folder);
      return folder;
    }
  }
  folder = CreateUniqueTempFolder("t", base);
  TempFolders.Add(folder);
  return folder;
}

bool TArkDir::IsAddTarget(const std::string& path) const {
  int target = AddOptions.ArchiveIndex;
  if (target < 0 || target >= ArchiveCount) target = RangeStart;
  if (target < 0 || target >= ArchiveCount) return false;
  return SameFile(path, Archives[target].Name);
}

std::string GetSpecialFolderPath(int folder_id) { return SpecialFolderPath(folder_id); }

std::string TArkDir::GetProgramFolder() { return ProgramFolder(); }
std::string TArkDir::GetWindowsFolder() { return WindowsFolder(); }
std::string TArkDir::GetDesktopFolder() { return DesktopFolder(); }

bool TArkDir::DeleteFolder(const std::string& path) {
  // Only what the engine made itself: anything outside its temp base is refused.
  if (path.size() <= 3) return false;
  return RemoveFolderTree(path, GetTempFolder());
}

std::string AddEntryFor(const std::string& path) {
  if (!path.empty() && DirectoryExists(path)) return IncludeTrailingPathDelimiter(path) + "*.*";
  return path;
}

std::unique_ptr<TStringList> TArkDir::FindFiles(const std::string& mask, bool recurse) const {
  auto result = std::make_unique<TStringList>();
  FindFilesEach(mask, recurse, [&result](const std::string& file) { result->Add(file); });
  return result;
}

void TArkDir::FindFilesEach(const std::string& mask, bool recurse,
                            const std::function<void(const std::string&)>& take) const {
  // The archive is looked at once for the whole search, not once a file.
  int target_index = AddOptions.ArchiveIndex;
  if (target_index < 0 || target_index >= ArchiveCount) target_index = RangeStart;
  // The archive never goes into itself, nor does the lock file beside it that
  // this run holds while it adds.
  Skipped skipped;
  if (target_index >= 0 && target_index < ArchiveCount) {
    for (const std::string& name :
         {Archives[target_index].Name, ArchiveLockName(Archives[target_index].Name)}) {
      struct stat info;
      if (stat(name.c_str(), &info) == 0)
        skipped.files.push_back({uint64_t(info.st_dev), uint64_t(info.st_ino)});
      skipped.places.push_back(PlaceOf(name));
    }
  }
  FindFilesInto(mask, recurse, skipped, take);
}

void TArkDir::FindFilesInto(const std::string& mask, bool recurse, const Skipped& skipped,
                            const std::function<void(const std::string&)>& take) const {
  const std::string folder = ExtractFilePath(mask);
  const std::string pattern = ExtractFileName(mask);
  // A fifo, device or socket named by itself is passed over by the search
  // without a word; it was asked for, so its refusal is told.
  struct stat named;
  if (pattern.find_first_of("*?") == std::string::npos && stat(mask.c_str(), &named) == 0 &&
      !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode)) {
    Message("Cannot read " + mask + " (not a plain file); it is not added.");
    ++files_left_out_;
    return;
  }
  // With a mask that takes every name ("*", and "*.*", which also takes names
  // without a dot) the folders to walk into come from the same reading.
  const bool folders_here = recurse && (pattern == "*" || pattern == "*.*");
  std::vector<std::string> subfolders;

  // Fifos, devices and sockets are asked for too: each one met is told as left out.
  TSearchRec rec;
  int status = FindFirst(mask,
                         faHidden | faArchive | faReadOnly | faSysFile |
                             (folders_here ? faDirectory : 0),
                         rec);
  if (status != 0 && status != ENOENT) {
    // Whatever it holds is left out: the add is not whole.
    Message("Cannot read folder " + (folder.empty() ? std::string(".") : folder) + " (" +
            std::strerror(status) + "); its files are not added.");
    ++files_left_out_;
  }
  while (status == 0) {
    if (rec.Name != "." && rec.Name != "..") {
      const std::string path = folder + rec.Name;
      if ((rec.Attr & faDirectory) != 0) {
        // A linked folder may lead back up the tree: it is not entered.
        if (folders_here && !IsSymlink(path)) subfolders.push_back(path);
      } else if (std::any_of(skipped.files.begin(), skipped.files.end(), [&](const FileId& file) {
                   return rec.Device == file.device && rec.Inode == file.inode;
                 })) {
      } else if (S_ISLNK(rec.Mode)) {
        // A link that leads nowhere holds no file to add: it is told, unless it
        // leads to the archive (or its lock) not made yet.
        const std::string target = LinkTargetPlace(path);
        if (target.empty() || std::find(skipped.places.begin(), skipped.places.end(), target) ==
                                  skipped.places.end()) {
          Message("Cannot read " + path + " (a link that leads nowhere); it is not added.");
          ++files_left_out_;
        }
      } else {
        // The search's own look at the file tells a plain one; only others (and
        // the permission check) need the system again.
        std::string problem;
        if ((rec.Attr & faArchive) == 0)
          problem = UnreadableBecause(path);
        else if (!MayRead(path, rec.Mode, rec.Owner))
          problem = std::strerror(errno);
        if (!problem.empty()) {
          Message("Cannot read " + path + " (" + problem + "); it is not added.");
          ++files_left_out_;
        } else {
          take(path);
        }
      }
    }
    status = FindNext(rec);
  }
  FindClose(rec);

  if (recurse && !folders_here && pattern.find('*') != std::string::npos) {
    TSearchRec sub;
    status = FindFirst(folder + "*", faDirectory | faHidden, sub);
    while (status == 0) {
      const std::string path = folder + sub.Name;
      if ((sub.Attr & faDirectory) != 0 && sub.Name != "." && sub.Name != ".." &&
          !IsSymlink(path))
        subfolders.push_back(path);
      status = FindNext(sub);
    }
    FindClose(sub);
  }
  for (const std::string& sub : subfolders) FindFilesInto(sub + "/" + pattern, true, skipped, take);
}

}  // namespace quarno
