// What the engine's fuzz targets share: a private scratch folder for the run,
// a check that a folder holds nothing but the names expected, and writing the
// input as a file.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/base/file_find.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/streams.hpp"
#include "platform/base/temp_folder.hpp"

namespace quarno::fuzzing {

// A private folder made once per run (trailing '/'), removed when the run ends.
// Its name is random, so runs side by side never meet, unless
// QUARNO_FUZZ_SCRATCH names a folder of the run's own: the smoke sets it, since
// the readers compare these paths and a random name would steer the mutations
// differently on every run.
inline std::string MakeScratchFolder(const char* prefix) {
  const char* fixed = std::getenv("QUARNO_FUZZ_SCRATCH");
  if (fixed == nullptr || *fixed == '\0') return CreateUniqueTempFolder(prefix);
  const std::string path = JoinPath(fixed, prefix);
  RemoveFolderTree(IncludeTrailingPathDelimiter(path), fixed);
  ForceDirectories(path);
  return path;
}

inline const std::string& ScratchFolder(const char* prefix) {
  struct Folder {
    std::string path;
    explicit Folder(const char* prefix)
        : path(IncludeTrailingPathDelimiter(MakeScratchFolder(prefix))) {}
    ~Folder() { RemoveFolderTree(path, ExtractFilePath(ExcludeTrailingPathDelimiter(path))); }
  };
  static const Folder folder(prefix);
  return folder.path;
}

inline void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  TFileStream out(path, fmCreate);
  if (size > 0) out.WriteBuffer(data, static_cast<int64_t>(size));
}

// Aborts when the folder holds an entry not in `allowed`, or any symbolic link.
inline void OnlyTheseIn(const std::string& folder, const std::set<std::string>& allowed) {
  TSearchRec rec;
  if (FindFirst(JoinPath(folder, "*"), faAnyFile, rec) == 0) {
    do {
      if (rec.Name == "." || rec.Name == "..") continue;
      struct stat info;
      if (lstat(JoinPath(folder, rec.Name).c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        std::abort();
      if (allowed.count(rec.Name) == 0) std::abort();
    } while (FindNext(rec) == 0);
    FindClose(rec);
  }
}

// Aborts on a symbolic link anywhere below the folder: nothing extracted may
// point elsewhere.
inline void NoLinksBelow(const std::string& folder) {
  TSearchRec rec;
  if (FindFirst(JoinPath(folder, "*"), faAnyFile, rec) == 0) {
    do {
      if (rec.Name == "." || rec.Name == "..") continue;
      const std::string path = JoinPath(folder, rec.Name);
      struct stat info;
      if (lstat(path.c_str(), &info) != 0) continue;
      if (S_ISLNK(info.st_mode)) std::abort();
      if (S_ISDIR(info.st_mode)) NoLinksBelow(path);
    } while (FindNext(rec) == 0);
    FindClose(rec);
  }
}

}  // namespace quarno::fuzzing
