// Adds files to a block-sorting archive or extracts all of it, through the
// archive manager as the program does, so that a benchmark can time the whole
// process against a peer's.
//   blocksort_archive_driver add ARCHIVE FOLDER NAME...
//   blocksort_archive_driver extract ARCHIVE DEST
// Exits 0 only when every file was added, or every member extracted with its
// CRC matching.
#include <cstdio>
#include <string>
#include <vector>

#include "formats/blocksort/archive_manager.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/string_list.hpp"

int main(int argc, char** argv) {
  using namespace quarno;
  const std::string job = argc > 1 ? argv[1] : "";
  if (argc < 4 || (job != "add" && job != "extract") || (job == "add" && argc < 5)) {
    std::fprintf(stderr, "usage: %s add ARCHIVE FOLDER NAME... | extract ARCHIVE DEST\n", argv[0]);
    return 2;
  }
  try {
    TArchiveManager manager;
    manager.OpenArchive(argv[2], false);
    if (job == "add") {
      TStringList names;
      for (int i = 4; i < argc; ++i) names.Add(argv[i]);
      return manager.AddFiles(names, argv[3]) == names.Count() ? 0 : 1;
    }
    manager.DestFolder = argv[3];
    std::vector<TCentralFileHeader*> all;
    for (auto& h : manager.CentralDir()->Headers) all.push_back(h.get());
    int count = 0;
    int64_t bytes = 0;
    const bool sound = manager.ExtractFiles(all, count, bytes);
    return sound && count == static_cast<int>(all.size()) ? 0 : 1;
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
}
