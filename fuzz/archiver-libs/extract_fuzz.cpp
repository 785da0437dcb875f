// The extraction side of each stand-in library on arbitrary bytes: the first
// byte picks the reader (tar family, LHA, RAR, cabinet through libarchive; ARJ
// through the arj program and its header reader) and whether stored folders
// are used; the rest is the archive. Whatever the member names say, every file
// lands inside the target folder, a link is made only where it leads inside, and
// arj, which spins on some names, is ended by a short stall limit.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/libs/tar32/archiver_abi.hpp"
#include "platform/base/file_find.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/streams.hpp"
#include "platform/base/temp_folder.hpp"
#include "platform/libs/tar32/libarchive_backend.hpp"

extern "C" int Unarj(quarno::ArcWindow window, const char* command_line, char* output,
                     std::uint32_t size);

namespace {

std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  const std::string result = real ? real : "";
  std::free(real);
  return result;
}

// Aborts on a link that leads outside `inside` (any link when it is empty), or on
// anything but `allowed` directly in `folder` when given.
void Check(const std::string& folder, const char* allowed_a, const char* allowed_b,
           const std::string& inside = {}) {
  quarno::TSearchRec rec;
  if (quarno::FindFirst(quarno::JoinPath(folder, "*"), quarno::faAnyFile, rec) != 0) return;
  do {
    if (rec.Name == "." || rec.Name == "..") continue;
    const std::string path = quarno::JoinPath(folder, rec.Name);
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) continue;
    if (S_ISLNK(info.st_mode)) {
      if (inside.empty()) std::abort();
      const std::string real = RealPath(path);
      if (!real.empty() && real != inside && real.rfind(inside + "/", 0) != 0) std::abort();
      continue;  // not followed: what it leads to is checked where it lies
    }
    if (allowed_a && rec.Name != allowed_a && rec.Name != allowed_b) std::abort();
    if (S_ISDIR(info.st_mode) && !allowed_a) Check(path, nullptr, nullptr, inside);
  } while (quarno::FindNext(rec) == 0);
  quarno::FindClose(rec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarno;
  using namespace quarno::arclib;
  if (size < 1) return 0;
  static const std::string base =
      IncludeTrailingPathDelimiter(CreateUniqueTempFolder("archiver-extract-fuzz-"));
  const std::string run = base + "run/";
  RemoveFolderTree(run, base);
  ForceDirectories(run + "out");
  const std::string archive = run + "in";
  {
    TFileStream file(archive, fmCreate);
    if (size > 1) file.WriteBuffer(data + 1, static_cast<std::int64_t>(size - 1));
  }
  const int pick = data[0] % 5;
  const bool use_paths = (data[0] & 8) != 0;
  if (pick == 4) {
    const std::string command =
        std::string(use_paths ? "x" : "e") + " \"" + archive + "\" \"" + run + "out/\"";
    char output[256];
    Unarj(0, command.c_str(), output, sizeof output);
  } else {
    const ArchiveKind kinds[] = {ArchiveKind::kTar, ArchiveKind::kLha, ArchiveKind::kRar,
                                 ArchiveKind::kCab};
    ExtractArchive(kinds[pick], archive, run + "out", use_paths, {});
  }
  Check(base, "run", "run");
  Check(run, "out", "in");
  Check(run + "out", nullptr, nullptr, RealPath(run + "out"));
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("QUARNO_STALL_SECONDS", "2", 1);
  return 0;
}
