// Extracts one ARC archive into a folder with the program's own extractor, so
// its speed can be timed against another extractor on the same archive.
//   arc_extract_driver ARCHIVE FOLDER
#include <cstdio>
#include <exception>

#include "formats/arc/arc_extractor.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ARCHIVE FOLDER\n", argv[0]);
    return 2;
  }
  try {
    quarno::TArcExtractor extractor;
    extractor.SetArcFileName(argv[1]);
    extractor.SetOutputFolder(argv[2]);
    return extractor.ExtractArcArchive().AllGood() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
