// Opens arbitrary bytes as a block-sorting archive, lists it and extracts every
// member, with and without stored folders, into a scratch folder. Questions
// get their default answers. Errors must come out as the library's own
// exceptions, and nothing may be written outside the scratch folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "formats/blocksort/archive_manager.hpp"
#include "formats/blocksort/col_data_extr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/temp_folder.hpp"
#include "fuzz/support/input_length.hpp"

using namespace quarno;

// A member of two whole blocks with its records and directory.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  AllowInputsUpTo(argc, argv, 2 * (kBlockSize + kDataBlockHeaderSize) + 4096);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScriptedMessageBox boxes;
  static ScopedMessageBoxSeam seam(boxes);
  static const std::string scratch = CreateUniqueTempFolder("blocksort-fuzz");
  const std::string archive = scratch + "in.rs";
  const std::string out = scratch + "out/";
  std::ofstream(archive, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  boxes.Clear();
  try {
    TArchiveManager manager;
    manager.OpenArchive(archive, false);
    std::vector<TCentralFileHeader*> all;
    const TNameColDataExtr name;
    const TRatioColDataExtr ratio;
    const TTimeColDataExtr time;
    for (auto& h : manager.CentralDir()->Headers) {
      name.GetText(*h);
      ratio.GetText(*h);
      time.GetText(*h);
      all.push_back(h.get());
    }
    for (bool use_paths : {false, true}) {
      ForceDirectories(out);
      manager.DestFolder = out;
      manager.UsePaths = use_paths;
      int count = 0;
      int64_t total = 0;
      manager.ExtractFiles(all, count, total);
      RemoveFolderTree(out, scratch);
    }
  } catch (const Exception&) {
  }
  RemoveFolderTree(out, scratch);
  return 0;
}
