// Arbitrary bytes as an existing archive that the zip library updates: a file is
// added, then entries are deleted. Neither may crash or read out of bounds, and a
// refused update must leave the bytes exactly as they were.
#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/libs/zipdll/zip_lib_records.hpp"

namespace {

// Empty until the first input, which is how the entry point knows to build the folder; later
// inputs reuse it.
std::string g_scratch;  // holds in.zip and add/new.txt

int32_t Ignore(quarno::ZipCallbackRecord*) { return 0; }

// Works only on a depth-first walk: remove deletes a folder only once it is empty. Returning 0
// keeps the walk going.
int RemoveAll(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

// A file that cannot be opened reads as empty, so an archive that vanished differs from any
// non-empty input.
std::string ReadAll(const std::string& path) {
  std::string bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

int32_t Run(const std::string& archive, const char* pattern, bool remove_entries) {
  quarno::ZipFilePattern file{};
  file.filePattern = pattern;
  // Held in a named local because rootDir keeps only the pointer, which must stay valid until
  // ZipDllExec returns.
  const std::string root = g_scratch + "/add";
  file.rootDir = root.c_str();
  quarno::ZipCommandRecord command{};
  command.version = quarno::kZipRecordVersion;
  command.callback = &Ignore;
  command.quiet = quarno::kZipTrue;
  command.level = 1;
  // One flag picks the operation: grow and deleteEntries are always set opposite to each other.
  command.grow = remove_entries ? quarno::kZipFalse : quarno::kZipTrue;
  command.deleteEntries = remove_entries ? quarno::kZipTrue : quarno::kZipFalse;
  command.argc = 1;
  command.zipFileName = archive.c_str();
  command.filePatterns = &file;
  command.checkValue = quarno::kZipRecordCheck;
  return ZipDllExec(&command);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_scratch.empty()) {
    char pattern[] = "/tmp/quarno-zip-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) abort();
    g_scratch = pattern;
    if (mkdir((g_scratch + "/add").c_str(), 0700) != 0) abort();
    FILE* file = std::fopen((g_scratch + "/add/new.txt").c_str(), "wb");
    if (file == nullptr) abort();
    std::fputs("a file added to the archive\n", file);
    std::fclose(file);
    // Registered once, with the folder setup. FTW_PHYS keeps the walk from following symbolic
    // links out of the folder.
    std::atexit([] { nftw(g_scratch.c_str(), &RemoveAll, 16, FTW_DEPTH | FTW_PHYS); });
  }
  const std::string archive = g_scratch + "/in.zip";
  const std::string input(reinterpret_cast<const char*>(data), size);
  FILE* file = std::fopen(archive.c_str(), "wb");
  if (file == nullptr) abort();
  // An empty input skips the write but still leaves a zero-length archive to update.
  if (size > 0 && std::fwrite(data, 1, size, file) != size) abort();
  std::fclose(file);

  // A result of 0 counts as refused, so the archive must still equal the input; other results are
  // not compared.
  if (Run(archive, "new.txt", false) == 0 && ReadAll(archive) != input) {
    std::fprintf(stderr, "a refused add changed the archive\n");
    abort();
  }
  // The add may have rewritten the archive, so the delete is measured against the bytes as they
  // are now.
  const std::string before = ReadAll(archive);
  if (Run(archive, "*.txt", true) == 0 && ReadAll(archive) != before) {
    std::fprintf(stderr, "a refused delete changed the archive\n");
    abort();
  }
  // Temporary files never stay behind.
  DIR* dir = opendir(g_scratch.c_str());
  if (dir == nullptr) abort();
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && name != "in.zip" && name != "add") {
      std::fprintf(stderr, "left behind: %s\n", name.c_str());
      abort();
    }
  }
  closedir(dir);
  // The add folder and its new.txt stay for the next input.
  remove(archive.c_str());
  return 0;
}
