#include "engine/batch_add.hpp"

#include "engine/ark_dir.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

int BatchAdd(TArkDir& engine, const TStrings& files, const std::string& extension) {
  int made = 0;
  for (int i = 0; i < files.Count(); ++i) {
    const std::string file = files[i];
    if (SameText(ExtractFileExt(file), extension)) {
      engine.Message("Skipped " + ExtractFileName(file) + ": it is an archive of that type already.");
      continue;
    }
    if (!FileExists(file)) {
      engine.Message("Skipped " + file + ": the file does not exist.");
      continue;
    }
    const std::string archive = ChangeFileExt(file, extension);
    engine.ClearArchiveList();
    engine.NewArchive(archive);
    engine.AddOptions.ArchiveIndex = 0;
    engine.AddFiles().Clear();
    engine.AddFiles().Add(file);
    if (engine.Add() && FileExists(archive)) ++made;
  }
  return made;
}

}  // namespace quarno
