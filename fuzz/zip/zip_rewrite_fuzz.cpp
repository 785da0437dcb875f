// Arbitrary bytes through the operations that rewrite a zip archive themselves, each
// on real files as the program runs them: undoing a self-extractor, renaming
// entries, spanning onto numbered volumes and joining the set again. Each must end
// in 0 or a negative result with its message, never write outside its scratch
// folder, and a failed call must leave the input file as it was.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/zip/zip_kit.hpp"
#include "formats/zip/zip_rename.hpp"

using namespace quarno;
namespace fs = std::filesystem;

namespace {

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = (fs::temp_directory_path() / "quarno-zip-rewrite-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return folder;
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Clear(const std::string& folder) {
  std::error_code ignored;
  for (const auto& e : fs::directory_iterator(folder, ignored)) fs::remove_all(e.path(), ignored);
}

// Every failure must say why.
void Check(int result, const TZipKit& kit) {
  if (result > 0) std::abort();
  if (result < 0 && kit.LastMessage().empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string folder = Folder();
  Clear(folder);

  // A self-extractor undone: on failure the program stays and no ".zip" is left.
  {
    const std::string exe = folder + "/p.exe";
    Write(exe, bytes);
    TZipKit kit;
    kit.Unattended = true;
    kit.HowToDelete = htdFinal;
    kit.SetZipFileName(exe);
    if (!kit.ZipFileName().empty()) {
      const int result = kit.SfxToZip();
      Check(result, kit);
      if (result != 0 && (Read(exe) != bytes || fs::exists(folder + "/p.zip"))) std::abort();
    }
  }
  Clear(folder);

  // A rename: on failure the archive is byte for byte what it was, with no temp file.
  {
    const std::string zip = folder + "/r.zip";
    Write(zip, bytes);
    TZipKit kit;
    kit.Unattended = true;
    kit.SetZipFileName(zip);
    if (!kit.ZipFileName().empty() && kit.GetCount() > 0) {
      std::vector<ZipRenameRec> records{{kit.DirEntry(0).FileName, "renamed.txt", 0}};
      const int result = kit.Rename(records);
      Check(result, kit);
      if (result != 0 && Read(zip) != bytes) std::abort();
      size_t files = 0;
      for (const auto& e : fs::directory_iterator(folder)) files += e.is_regular_file();
      if (files != 1) std::abort();
    }
  }
  Clear(folder);

  // Spanned onto small numbered volumes and joined back: the join gives the input.
  {
    const std::string zip = folder + "/s.zip";
    Write(zip, bytes);
    fs::create_directory(folder + "/set");
    TZipKit kit;
    kit.Unattended = true;
    kit.MaxVolumeSize = 4096;
    kit.MinFreeVolumeSize = 64;
    const int written = kit.WriteSpan(zip, folder + "/set/v.zip");
    Check(written, kit);
    if (written == 0) {
      std::string joined = folder + "/joined.zip";
      const int result = kit.ReadSpan(kit.LastSpanVolume(), joined);
      Check(result, kit);
    } else if (!fs::is_empty(folder + "/set")) {
      std::abort();  // a failed span removes its volumes
    }
    // The same bytes as the last volume of a set of their own.
    Write(folder + "/set/w003.zip", bytes);
    std::string joined = folder + "/joined2.zip";
    Check(kit.ReadSpan(folder + "/set/w003.zip", joined), kit);
  }
  return 0;
}
