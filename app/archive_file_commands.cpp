#include "app/archive_file_commands.hpp"

#include <filesystem>

#include "app/dialog_commands.hpp"
#include "app/main_form.hpp"
#include "controls/menus/mru_file_list.hpp"
#include "engine/ark_dir.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/trash.hpp"
#include "shell/shell_utils.hpp"

namespace quarno {

namespace fs = std::filesystem;

namespace {

enum class FileAction { kMove, kCopy };

// Where the archive goes: a folder named as destination takes it under its
// own name. Empty when the user cancels or names the archive itself.
std::string AskDestination(const std::string& caption, const std::string& archive) {
  std::string destination = archive;
  if (!InputQuery(caption, "Please enter destination", destination) || destination.empty()) return {};
  std::error_code error;
  if (fs::is_directory(destination, error)) {
    destination = IncludeTrailingPathDelimiter(destination) + ExtractFileName(archive);
  }
  if (fs::weakly_canonical(destination, error) == fs::weakly_canonical(archive, error)) return {};
  return destination;
}

// Moves or copies the archive file; another file of the destination's name
// is never replaced. False (with a message) when the file was not moved.
bool TransferArchive(const std::string& archive, const std::string& destination, FileAction action) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(destination, error))) {
    MessageDlg("Cannot " + std::string(action == FileAction::kCopy ? "copy" : "move") + " " + archive + " to " +
                   destination + " - a file of that name exists",
               mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  if (action == FileAction::kMove) {
    fs::rename(archive, destination, error);
    if (error == std::errc::cross_device_link) {
      // Another file system: copy, and remove the original only once the copy is whole.
      error.clear();
      if (fs::copy_file(archive, destination, error)) fs::remove(archive, error);
    }
  } else {
    fs::copy_file(archive, destination, fs::copy_options::none, error);
  }
  if (error) {
    MessageDlg("Cannot " + std::string(action == FileAction::kCopy ? "copy" : "move") + " " + archive + " to " +
                   destination + ": " + error.message(),
               mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  return true;
}

// Move and Rename: the recent list follows the archive to its new name.
void MoveArchive(TMainForm& window, const std::string& caption) {
  if (!window.ArchiveMode()) return;
  const std::string archive = window.ArkDir1().ArchiveName();
  const std::string destination = AskDestination(caption, archive);
  if (destination.empty() || !TransferArchive(archive, destination, FileAction::kMove)) return;
  window.MRUFileList1()->ReplaceItem(archive, destination);
  window.OpenArchive(destination);
}

void CopyArchive(TMainForm& window) {
  if (!window.ArchiveMode()) return;
  const std::string archive = window.ArkDir1().ArchiveName();
  const std::string destination = AskDestination("Copy Archive", archive);
  if (destination.empty() || !TransferArchive(archive, destination, FileAction::kCopy)) return;
  window.OpenArchive(destination);
}

void DeleteArchive(TMainForm& window) {
  if (!window.ArchiveMode()) return;
  const std::string archive = window.ArkDir1().ArchiveName();
  if (MessageDlg("Are you sure you want to send " + ExtractFileName(archive) + " to the trash?", mtConfirmation,
                 TMsgDlgButtons{mbYes, mbNo}) != mrYes) {
    return;
  }
  std::string reason;
  if (!MoveToTrash(archive, &reason)) {
    MessageDlg("Cannot delete " + archive + ": " + reason, mtError, TMsgDlgButtons{mbOK});
    return;
  }
  window.CloseArchive();
}

void WipeArchive(TMainForm& window) {
  if (!window.ArchiveMode()) return;
  if (MessageDlg("This archive will be deleted beyond repair. Are you sure?", mtWarning,
                 TMsgDlgButtons{mbYes, mbNo}) != mrYes) {
    return;
  }
  WipeFile(window.ArkDir1().ArchiveName());
  window.CloseArchive();
}

}  // namespace

void WireArchiveFileCommands(TDialogCommands& commands) {
  commands.MoveArchive = [](TMainForm& window) { MoveArchive(window, "Move Archive"); };
  commands.RenameArchive = [](TMainForm& window) { MoveArchive(window, "Rename Archive"); };
  commands.CopyArchive = CopyArchive;
  commands.DeleteArchive = DeleteArchive;
  commands.WipeArchive = WipeArchive;
}

}  // namespace quarno
