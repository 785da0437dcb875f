// Extracts arbitrary bytes as an ARC archive into a private folder. Whatever
// the input, the extractor must end without a crash, and every file it writes
// must stay inside that folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/arc/arc_extractor.hpp"
#include "platform/base/file_find.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/streams.hpp"
#include "platform/base/temp_folder.hpp"

namespace {

// Only plain files directly in the folder: members have no folders.
bool OnlyPlainFiles(const std::string& folder) {
  quarno::TSearchRec rec;
  bool ok = true;
  if (quarno::FindFirst(quarno::JoinPath(folder, "*"), quarno::faAnyFile, rec) == 0) {
    do {
      if (rec.Name != "." && rec.Name != ".." && (rec.Attr & quarno::faDirectory)) ok = false;
    } while (quarno::FindNext(rec) == 0);
    quarno::FindClose(rec);
  }
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static quarno::ScriptedMessageBox boxes;
  static quarno::ScopedMessageBoxSeam seam(boxes);
  static const std::string base = quarno::CreateUniqueTempFolder("arc-fuzz-");
  const std::string folder = quarno::JoinPath(base, "out");
  quarno::ForceDirectories(folder);

  quarno::TStringStream archive(std::string(reinterpret_cast<const char*>(data), size));
  quarno::TArcExtractor extractor;
  extractor.SetOutputFolder(folder);
  extractor.ExtractArcStream(archive);

  if (!OnlyPlainFiles(folder)) std::abort();
  quarno::RemoveFolderTree(folder, base);
  boxes.Clear();
  return 0;
}
