// archiver_bench_driver extract ARCHIVE FOLDER  -- extracts every member through
// TArchiveFile and the library of the archive's kind (as the program does), and
// prints the library's return code when it is not 0.
#include <cstdio>
#include <string>

#include "formats/archiver-libs/archive_file.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/paths.hpp"

int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[1]) != "extract") {
    std::fprintf(stderr, "usage: %s extract ARCHIVE FOLDER\n", argv[0]);
    return 2;
  }
  try {
    quarno::TArchiveFile file;
    file.SetFileName(quarno::ExpandFileName(argv[2]));
    file.Options().X = 1;
    const int code = file.UnpackFiles(0, nullptr, quarno::ExpandFileName(argv[3]), {});
    if (code != 0) {
      std::fprintf(stderr, "library code 0x%X\n", code);
      return 1;
    }
  } catch (const quarno::Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
