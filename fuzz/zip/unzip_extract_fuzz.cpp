// Feeds arbitrary bytes to the unzip library as a whole archive: extracted with
// folders into a scratch folder (overwriting, a password offered once), then tested.
// Nothing may crash, read out of bounds, hang, or be written outside the folder.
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

std::string g_scratch;  // holds in.zip and the folder out/

int32_t Answer(quarno::ZipCallbackRecord* record) {
  using namespace quarno;
  switch (record->actionCode) {
    case zcaPassword:
      std::snprintf(record->text, sizeof(record->text), "%s", "password");
      record->number = 1;
      record->secondNumber = 1;
      break;
    case zcaOverwrite:
      record->secondNumber = 1;
      break;
    case zcaCrcError:
      record->number = 0;
      break;
    default:
      break;
  }
  return 0;
}

int RemoveOne(const char* path, const struct stat*, int, struct FTW* ftw) {
  if (ftw->level > 0) remove(path);
  return 0;
}

int RemoveAll(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

void Run(const std::string& archive, bool test) {
  quarno::UnzCommandRecord command{};
  command.version = quarno::kZipRecordVersion;
  command.callback = &Answer;
  command.password = "";
  command.testOnly = test ? quarno::kZipTrue : quarno::kZipFalse;
  command.quiet = quarno::kZipTrue;
  command.directories = quarno::kZipTrue;
  command.overwrite = quarno::kZipTrue;
  command.zipFileName = archive.c_str();
  command.passwordReqCount = 1;
  command.checkValue = quarno::kZipRecordCheck;
  UnzDllExec(&command);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_scratch.empty()) {
    char pattern[] = "/tmp/quarno-unz-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) abort();
    g_scratch = pattern;
    if (mkdir((g_scratch + "/out").c_str(), 0700) != 0) abort();
    if (chdir((g_scratch + "/out").c_str()) != 0) abort();
    std::atexit([] { nftw(g_scratch.c_str(), &RemoveAll, 16, FTW_DEPTH | FTW_PHYS); });
  }
  const std::string archive = g_scratch + "/in.zip";
  FILE* file = std::fopen(archive.c_str(), "wb");
  if (file == nullptr) abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) abort();
  std::fclose(file);

  Run(archive, false);
  Run(archive, true);
  // Everything written must be inside out/: the scratch folder holds nothing else.
  DIR* dir = opendir(g_scratch.c_str());
  if (dir == nullptr) abort();
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && name != "in.zip" && name != "out") {
      std::fprintf(stderr, "written outside the target folder: %s\n", name.c_str());
      abort();
    }
  }
  closedir(dir);
  nftw((g_scratch + "/out").c_str(), &RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
  return 0;
}
