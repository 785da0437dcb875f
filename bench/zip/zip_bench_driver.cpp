// zip_bench_driver list ARCHIVE
// zip_bench_driver extract ARCHIVE TARGET_FOLDER
// zip_bench_driver test ARCHIVE
// zip_bench_driver add ARCHIVE SOURCE_FOLDER [LEVEL]
//
// The zip paths the program takes, from the command line, so the script beside it
// can time them against Info-ZIP on the same data: the directory reader for a
// listing, and the zip and unzip libraries, loaded by file name from the program
// folder, for extract and add.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/zip/zip_directory_reader.hpp"
#include "platform/libs/zipdll/zip_lib_records.hpp"
#include "platform/base/dynamic_library.hpp"
#include "platform/base/streams.hpp"

namespace {

using namespace quarno;

int32_t ReportErrors(ZipCallbackRecord* record) {
  if (record->actionCode == zcaMessage && record->number != 0)
    std::fprintf(stderr, "%d: %.*s\n", record->number, int(sizeof(record->text)), record->text);
  return 0;
}

int List(const std::string& archive) {
  TFileStream in(archive, fmOpenRead | fmShareDenyWrite);
  ZipDirectory directory;
  ReadZipDirectory(in, ZipDirectoryOptions{}, directory, {});
  int64_t total = 0;
  for (const auto& entry : directory.Entries) total += int64_t(entry.UncompressedSize);
  std::printf("%zu entries, %lld bytes\n", directory.Entries.size(), (long long)total);
  return 0;
}

// Extracts into `target`, or with `test_only` reads and checks every member without
// writing anything (`target` is then unused).
int Extract(const std::string& archive, const std::string& target, bool test_only = false) {
  DynamicLibrary library = DynamicLibrary::Load(kUnzDllFileName);
  auto exec = library.Function<UnzDllExecFn>(kUnzDllExecName);
  if (exec == nullptr) {
    std::fprintf(stderr, "%s\n", library.Error().c_str());
    return 1;
  }
  if (!test_only && chdir(target.c_str()) != 0) return 1;
  UnzCommandRecord command{};
  command.testOnly = test_only ? kZipTrue : 0;
  command.version = kZipRecordVersion;
  command.callback = &ReportErrors;
  command.password = "";
  command.quiet = kZipTrue;
  command.directories = kZipTrue;
  command.overwrite = kZipTrue;
  command.zipFileName = archive.c_str();
  command.checkValue = kZipRecordCheck;
  std::printf("%d %s\n", exec(&command), test_only ? "tested" : "extracted");
  return 0;
}

int Add(const std::string& archive, const std::string& source, int level) {
  DynamicLibrary library = DynamicLibrary::Load(kZipDllFileName);
  auto exec = library.Function<ZipDllExecFn>(kZipDllExecName);
  if (exec == nullptr) {
    std::fprintf(stderr, "%s\n", library.Error().c_str());
    return 1;
  }
  ZipFilePattern pattern{};
  pattern.filePattern = "*";
  pattern.recurse = kZipTrue16;
  pattern.rootDir = source.c_str();
  ZipCommandRecord command{};
  command.version = kZipRecordVersion;
  command.callback = &ReportErrors;
  command.systemFiles = kZipTrue;
  command.quiet = kZipTrue;
  command.level = level;
  command.recurse = kZipTrue16;
  command.grow = kZipTrue;
  command.argc = 1;
  command.zipFileName = archive.c_str();
  command.filePatterns = &pattern;
  command.checkValue = kZipRecordCheck;
  std::printf("%d added\n", exec(&command));
  return 0;
}

std::string Absolute(const std::string& path) {
  if (path.starts_with("/")) return path;
  char buffer[4096];
  return std::string(getcwd(buffer, sizeof(buffer)) ? buffer : ".") + "/" + path;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  try {
    if (verb == "list" && argc == 3) return List(argv[2]);
    if (verb == "extract" && argc == 4) return Extract(Absolute(argv[2]), argv[3]);
    if (verb == "test" && argc == 3) return Extract(Absolute(argv[2]), "", true);
    if (verb == "add" && (argc == 4 || argc == 5))
      return Add(Absolute(argv[2]), Absolute(argv[3]), argc == 5 ? std::atoi(argv[4]) : 6);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: %s list ARCHIVE | extract ARCHIVE FOLDER | test ARCHIVE | add ARCHIVE FOLDER "
               "[LEVEL]\n",
               argv[0]);
  return 2;
}
