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

// The system's reason as the middle of a sentence ("too many levels of ...").
std::string ReasonText(int error) {
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
  return text;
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
                            const std::function<void(const std::string&)>& take,
                            const std::function<void(const std::string&)>& take_empty_folder) const {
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
  FindFilesInto(mask, recurse, skipped, take, take_empty_folder);
}

void TArkDir::FindFilesInto(const std::string& mask, bool recurse, const Skipped& skipped,
                            const std::function<void(const std::string&)>& take,
                            const std::function<void(const std::string&)>& take_empty_folder) const {
  const std::string pattern = ExtractFileName(mask);
  // A name is exact: it takes only the file of that very name, never one that
  // differs in case, and a name that is a file (one literally called "q?.txt")
  // is that file, not a mask. "*" and "*.*", a picked folder's every file, stay
  // masks (they take a file of that name too).
  bool is_mask = pattern.find_first_of("*?") != std::string::npos;
  struct stat named;
  const bool exists = StatLongPath(mask, named, AT_SYMLINK_NOFOLLOW) == 0;
  if (is_mask && pattern != "*" && pattern != "*.*" && exists && !S_ISDIR(named.st_mode))
    is_mask = false;
  if (!is_mask && exists && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode) &&
      !S_ISLNK(named.st_mode)) {
    // A fifo, device or socket named by itself is passed over by the search
    // without a word; it was asked for, so its refusal is told.
    Message("Cannot read " + mask + " (not a plain file); it is not added.");
    ++files_left_out_;
    return;
  }
  // Subfolders are walked for a mask with '*' alone, as they always were.
  const bool walk = is_mask && recurse && pattern.find('*') != std::string::npos;
  const FolderSearch search{pattern, is_mask, walk, skipped, take, take_empty_folder};
  // The folders still to search, the next one last: a tree of any depth is
  // walked in the order a recursive walk would take, without the stack of one.
  std::vector<std::string> folders = {ExtractFilePath(mask)};
  std::vector<std::string> subfolders;
  for (bool first = true; !folders.empty(); first = false) {
    const std::string folder = std::move(folders.back());
    folders.pop_back();
    subfolders.clear();
    SearchFolder(folder, first, search, subfolders);
    for (auto sub = subfolders.rbegin(); sub != subfolders.rend(); ++sub)
      folders.push_back(*sub + "/");
  }
}

void TArkDir::SearchFolder(const std::string& folder, bool first, const FolderSearch& search,
                           std::vector<std::string>& subfolders) const {
  const std::string& pattern = search.pattern;
  // With a mask that takes every name ("*", and "*.*", which also takes names
  // without a dot) the folders to walk into come from the same reading.
  const bool folders_here = search.recurse && (pattern == "*" || pattern == "*.*");

  // Fifos, devices and sockets are asked for too: each one met is told as left out.
  TSearchRec rec;
  int status = FindFirst(folder + pattern,
                         faHidden | faArchive | faReadOnly | faSysFile |
                             (folders_here ? faDirectory : 0),
                         rec);
  if (status != 0 && status != ENOENT) {
    // Whatever it holds is left out: the add is not whole.
    Message("Cannot read folder " + (folder.empty() ? std::string(".") : folder) + " (" +
            std::strerror(status) + "); its files are not added.");
    ++files_left_out_;
  }
  // Whether the folder holds anything at all, read where every name is asked
  // for; one that cannot be read is not taken for empty.
  bool holds = status != 0 && status != ENOENT;
  for (; status == 0; status = FindNext(rec)) {
    if (rec.Name == "." || rec.Name == "..") continue;
    holds = true;
    // The search matches without regard to case and reads '?' and '*': a name
    // takes its own file alone.
    if (!search.is_mask && rec.Name != pattern) continue;
    const std::string path = folder + rec.Name;
    if ((rec.Attr & faDirectory) != 0) {
      // A linked folder may lead back up the tree: it is not entered.
      if (folders_here && !IsSymlink(path)) subfolders.push_back(path);
    } else if (std::any_of(search.skipped.files.begin(), search.skipped.files.end(),
                           [&](const FileId& file) {
                             return rec.Device == file.device && rec.Inode == file.inode;
                           })) {
    } else if (S_ISLNK(rec.Mode)) {
      TellBrokenLink(path, search.skipped);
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
        search.take(path);
      }
    }
  }
  FindClose(rec);
  // Not a word about the first folder: it is where the stored names start.
  if (folders_here && !holds && !first && search.take_empty_folder)
    search.take_empty_folder(ExcludeTrailingPathDelimiter(folder));

  if (search.recurse && !folders_here) {
    TSearchRec sub;
    for (status = FindFirst(folder + "*", faDirectory | faHidden, sub); status == 0;
         status = FindNext(sub)) {
      const std::string path = folder + sub.Name;
      if ((sub.Attr & faDirectory) != 0 && sub.Name != "." && sub.Name != ".." &&
          !IsSymlink(path))
        subfolders.push_back(path);
    }
    FindClose(sub);
  }
}

void TArkDir::TellBrokenLink(const std::string& path, const Skipped& skipped) const {
  // A link whose file cannot be reached holds no file to add: it is told, unless
  // it leads to the archive (or its lock) not made yet.
  const std::string target = LinkTargetPlace(path);
  if (!target.empty() &&
      std::find(skipped.places.begin(), skipped.places.end(), target) != skipped.places.end())
    return;
  struct stat info;
  const std::string why = StatLongPath(path, info) == 0 || errno == ENOENT
                              ? std::string("a link that leads nowhere")
                              : ReasonText(errno);
  Message("Cannot read " + path + " (" + why + "); it is not added.");
  ++files_left_out_;
}

}  // namespace quarno
