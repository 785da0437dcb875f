#include "app/dialogs/command_line_windows.hpp"

#include "app/dialogs/dialog_runner.hpp"
#include "app/dialogs/extract_dialog.hpp"
#include "engine/archive_kinds.hpp"
#include "engine/command_line.hpp"

namespace quarno {

void InstallCommandLineWindows() {
  TCommandLineDialogs& windows = CommandLineDialogs();
  windows.ChooseArchive = [](const std::string& filter, const std::string& default_ext,
                             std::string& file_name) {
    FileDialogRequest request{FileDialogKind::kSave, "New Archive", filter, default_ext};
    // The kind made is the one the name's extension says: a typed extension of
    // some archive kind stands ("x.zip" is a zip whatever type is chosen),
    // any other name ("backup", "backup.2024") takes the chosen type's, so no
    // name says one kind of a file that holds another.
    request.names_type = [](const std::string& extension) {
      for (const ArchiveKind& kind : ArchiveKinds()) {
        if (kind.Extensions && ExtensionListHolds(kind.Extensions, extension)) return true;
      }
      return false;
    };
    return ChooseFile(request, file_name);
  };
  windows.ExtractWindow = [](const TStrings& archives, ExtractWindowChoices& choices) {
    TExtractForm form;
    form.EntireArchiveOnly();
    if (archives.Count() > 0) form.SetArchiveName(archives[0]);
    if (ShowDialog(form) != mrOk) return false;
    choices.Folder = form.Folder();
    choices.RestoreFolders = form.RestoreAquaCheckBox->Checked();
    choices.ConfirmOverwrites = form.ConfirmAquaCheckBox->Checked();
    choices.UnpackAllLevels = form.ArcInArcAquaCheckBox->Checked();
    choices.KeepInSeparateFolder =
        choices.UnpackAllLevels && form.ArcInArc2FolderAquaCheckBox->Checked();
    choices.AppendArchiveName = form.Ex2ArcNameAquaCheckBox->Checked();
    return true;
  };
}

}  // namespace quarno
