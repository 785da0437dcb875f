#include "engine/batch_add.hpp"

#include "engine/ark_dir.hpp"
#include "engine/conversion.hpp"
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
    // An archive of that name already there (the user's own, or one this batch
    // made for another file of the same name) is never added to: the new one
    // takes the first free numbered name.
    const std::string wanted = ChangeFileExt(file, extension);
    const std::string archive = FreeArchiveName(wanted);
    if (archive.empty()) {
      engine.Message("Skipped " + file + ": " + ExtractFileName(wanted) +
                     " and its numbered names are all taken.");
      continue;
    }
    if (archive != wanted) {
      engine.Message(ExtractFileName(wanted) + " exists already; " + ExtractFileName(file) +
                     " goes into " + ExtractFileName(archive) + ".");
    }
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
