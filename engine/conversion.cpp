#include "engine/conversion.hpp"

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/archive_kinds.hpp"
#include "engine/ark_dir.hpp"
#include "engine/engine_services.hpp"
#include "engine/script_interpreter.hpp"
#include "engine/shortcuts.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

// A name for the archive being built, beside target and with its extension (the
// back-end is chosen by it).
std::string BuildName(const std::string& target) {
  const std::string ext = ExtractFileExt(target);
  const std::string stem = ChangeFileExt(target, "");
  for (int n = 0; n < 1000; ++n) {
    const std::string name = stem + ".converting" + IntToStr(n) + ext;
    if (!FileExists(name) && !DirectoryExists(name)) return name;
  }
  return {};
}

}  // namespace

std::string FreeArchiveName(const std::string& name) {
  if (!FileExists(name) && !DirectoryExists(name)) return name;
  const std::string ext = ExtractFileExt(name);
  const std::string stem = ChangeFileExt(name, "");
  for (int n = 0; n <= 100; ++n) {
    const std::string candidate = stem + IntToStr(n) + ext;
    if (!FileExists(candidate) && !DirectoryExists(candidate)) return candidate;
  }
  return {};
}

void CopyTypeLists(const TArkDir& from, TArkDir& to) {
  for (const ArchiveKind& kind : ArchiveKinds()) {
    if (kind.TreatAs) to.*kind.TreatAs = from.*kind.TreatAs;
  }
}

void CopyTypeSettings(const TArkDir& from, TArkDir& to) {
  CopyTypeLists(from, to);
  to.ExtFormats = from.ExtFormats;
}

bool ConvertArchive(TArkDir& engine, const std::string& source, const std::string& target,
                    bool use_paths, const std::string& password) {
  if (!FileExists(source)) {
    engine.Message("Cannot convert " + source + ": the file does not exist.");
    return false;
  }
  if (FileExists(target)) {
    // No is the default: a run nobody answers (a job without a terminal) keeps
    // the archive that is there.
    if (MessageBox("Confirm", "The archive " + target + " exists already. Replace it?",
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
      engine.Message("Conversion cancelled: " + target + " was left as it was.");
      return false;
    }
  } else if (DirectoryExists(target)) {
    engine.Message("Cannot convert into " + target + ": it is a folder.");
    return false;
  }
  const std::string build = BuildName(target);
  if (build.empty()) {
    engine.Message("Cannot convert into " + target + ": no free name beside it.");
    return false;
  }

  auto worker = std::make_unique<TArkDir>();
  CopyTypeSettings(engine, *worker);
  worker->OnCMessage = engine.OnCMessage;
  worker->OnCProgress = engine.OnCProgress;
  worker->OnCPassword = engine.OnCPassword;
  // Enciphered archives (".czip") on either side take their keys from the caller.
  worker->OnCCrytoEvent = engine.OnCCrytoEvent;
  worker->NestingDepth = engine.NestingDepth;

  worker->SetArchiveName(source);
  if (!worker->List(0, 0)) {
    engine.Message("Cannot convert " + source + ": it could not be listed.");
    return false;
  }
  std::vector<std::string> names;
  for (int i = 0; i < worker->ContentCount; ++i) {
    const ContentType& member = worker->Contents[i];
    if (!member.Name.empty()) names.push_back(member.FullName());
  }
  if (names.empty()) {
    engine.Message("Cannot convert " + source + ": it holds no files.");
    return false;
  }
  worker->SelectAll();

  // Always extracted with folders: two members of one name in different folders
  // stay apart, and every file is where the add looks for it.
  const std::string folder = worker->NewTempFolder();
  worker->SetExtractTo(folder);
  worker->SetExtractUsepath(true);
  worker->SetExtractOverwrite(false);
  worker->ExtractOptions.ExtractNested = false;
  worker->ExtractOptions.NestedToFolders = false;
  worker->Extract();
  // A stopped conversion writes nothing; the members it did not reach are not
  // each a loss to report.
  if (worker->Stop()) {
    engine.Message("Stopped: " + target + " was not written.");
    return false;
  }

  TStringList files;
  files.SetCaseSensitive(true);  // paths on disk
  // A member left behind makes the new archive no conversion of the old one.
  bool whole = true;
  for (const std::string& name : names) {
    std::string file;
    try {
      file = SafeExtractPath(folder, name);
    } catch (const Exception& e) {
      engine.Message(e.Message());
      whole = false;
      continue;
    }
    if (FileExists(file)) {
      // Members of one name (in a format without folders, or stored twice) land
      // on one file: it is added once (a cabinet refuses a name twice), and the
      // member that could not be kept apart is named, not lost in silence.
      if (files.IndexOf(file) < 0) {
        files.Add(file);
      } else {
        engine.Message("Not converted (another member of the same name took its place): " +
                       ShownMemberName(name));
        whole = false;
      }
    } else {
      engine.Message("Not converted (it could not be extracted): " + ShownMemberName(name));
      whole = false;
    }
  }
  if (files.Count() == 0) {
    engine.Message("Cannot convert " + source + ": no member could be extracted.");
    return false;
  }
  if (!whole) {
    engine.Message("Cannot convert " + source + ": not every member could be kept; " + target +
                   " was not written.");
    return false;
  }

  worker->NewArchive(build);
  worker->AddOptions.ArchiveIndex = 0;
  worker->SetAddFiles(files);
  worker->SetAddMode(AddModeType{});
  worker->SetAddUsePath(use_paths);
  worker->SetAddSubDir(false);
  worker->SetAddBaseDir(folder);
  worker->AddOptions.Convert = true;
  worker->SetAddUseEncrypt(!password.empty());
  worker->SetAddPassword(password);
  const bool added = worker->Add();
  worker.reset();  // removes the temp folder

  if (!added || !FileExists(build)) {
    DeleteFile(build);
    engine.Message("Cannot convert " + source + " into " + target + ".");
    return false;
  }
  // The old archive goes only while no other run rewrites it.
  std::vector<TArchiveLock> locks;
  if (!engine.LockForWriting({target}, locks)) {
    DeleteFile(build);
    return false;
  }
  if (FileExists(target) && !DeleteFile(target)) {
    DeleteFile(build);
    engine.Message("Cannot replace " + target + ".");
    return false;
  }
  if (std::rename(build.c_str(), target.c_str()) != 0) {
    engine.Message("Cannot rename " + build + " to " + target + ".");
    return false;
  }
  return true;
}

std::string ConvertToType(TArkDir& engine, int archive_index, SupportType type) {
  if (archive_index < 0 || archive_index >= engine.ArchiveCount) return {};
  const std::string source = engine.Archives[archive_index].Name;
  const std::string extension = LowerCase(engine.DefaultExtension(type));
  if (extension.empty()) {
    engine.Message("Cannot convert " + source + ": the type has no extension.");
    return {};
  }
  const std::string target = FreeArchiveName(ChangeFileExt(source, "") + "." + extension);
  if (target.empty()) {
    engine.Message("Cannot convert " + source + ": no free name for the new archive.");
    return {};
  }
  return ConvertArchive(engine, source, target, true, "") ? target : std::string();
}

void InstallArchiveToolServices() {
  TEngineServices& services = EngineServices();
  if (!services.Convert) {
    services.Convert = [](TArkDir& engine, int archive_index, SupportType type) {
      return ConvertToType(engine, archive_index, type);
    };
  }
  if (!services.CreateShortcut) {
    services.CreateShortcut = [](TArkDir& engine, const std::string& target, int location,
                                 const std::string& group) {
      return CreateShortcut(engine, target, location, group);
    };
  }
  RegisterScriptInterpreter();
}

}  // namespace quarno
