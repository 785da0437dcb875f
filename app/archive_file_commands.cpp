#include "app/archive_file_commands.hpp"

#include <filesystem>
#include <functional>

#include "app/dialog_commands.hpp"
#include "app/main_form.hpp"
#include "controls/menus/mru_file_list.hpp"
#include "engine/ark_dir.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "shell/shell_file_operation.hpp"
#include "shell/shell_utils.hpp"

namespace quarno {

namespace fs = std::filesystem;

namespace {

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

// Runs the window's file operation on the archive file, so the user gets its
// questions (replace a file, send to the trash) and its progress. True when
// it was done whole; a failure is shown with its reasons, and a question the
// user declined leaves everything as it was without a word. What the window
// shows next (`then`: the archive at its new place, or nothing) comes before
// the outcome, so the status bar ends on the outcome.
bool RunOnArchive(TMainForm& window, TShellOperation operation, const std::string& caption,
                  const std::string& archive, const std::string& destination, const std::string& what,
                  const std::function<void()>& then) {
  TShellFileOperation& files = *window.ShellFileOperation1();
  files.FileOperation = operation;
  files.ProgressTitle = caption;
  files.SourceFiles.Clear();
  files.SourceFiles.Add(archive);
  files.Destination.Clear();
  if (!destination.empty()) files.Destination.Add(destination);
  const bool done = files.Execute();
  const FileOperationResult& result = files.LastResult();
  TCommandOutcome outcome(window.EngineLog());
  for (const auto& failure : result.failed) outcome.Fail(what, failure.second);
  if (done) then();
  if (done || !result.failed.empty()) window.DoneStatus(outcome);
  return done;
}

// Move and Rename: the recent list follows the archive to its new name.
void MoveArchive(TMainForm& window, const std::string& caption) {
  if (!window.ArchiveMode()) return;
  const std::string archive = window.ArkDir1().ArchiveName();
  const std::string destination = AskDestination(caption, archive);
  if (destination.empty()) return;
  RunOnArchive(window, foMove, caption, archive, destination, "Moving " + archive + " to " + destination, [&] {
    window.MRUFileList1()->ReplaceItem(archive, destination);
    window.OpenArchive(destination);
  });
}

void CopyArchive(TMainForm& window) {
  if (!window.ArchiveMode()) return;
  const std::string archive = window.ArkDir1().ArchiveName();
  const std::string destination = AskDestination("Copy Archive", archive);
  if (destination.empty()) return;
  RunOnArchive(window, foCopy, "Copy Archive", archive, destination, "Copying " + archive + " to " + destination,
               [&] { window.OpenArchive(destination); });
}

// The operation asks before the archive goes to the trash.
void DeleteArchive(TMainForm& window) {
  if (!window.ArchiveMode()) return;
  const std::string archive = window.ArkDir1().ArchiveName();
  RunOnArchive(window, foDelete, "Delete Archive", archive, {}, "Deleting " + archive,
               [&] { window.CloseArchive(); });
}

void WipeArchive(TMainForm& window) {
  if (!window.ArchiveMode()) return;
  if (MessageDlg("This archive will be deleted beyond repair. Are you sure?", mtWarning,
                 TMsgDlgButtons{mbYes, mbNo}.WithDefault(mbNo)) != mrYes) {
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
