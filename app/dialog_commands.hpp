// The commands of the main window that open a dialog of their own. The window
// calls one function per command; the dialogs are wired in here, and a
// command whose dialog is not wired says so in the status bar instead of
// doing anything.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarno {

class TMainForm;

struct TDialogCommands {
  using Command = std::function<void(TMainForm& window)>;
  // Archive commands.
  Command NewArchive, AddFiles, ExtractFiles, DeleteFiles, TestArchive, RunMember, Install,
      Checkout, Scan, HotEdit, SelectGroup, DeselectGroup;
  // Tool commands.
  Command ZipToExe, ExeToZip, ConvertArchive, MergeArchives, BatchAdd, BatchExtract,
      TruncateFilenames, RepairZip, CZipProtection, RemoveKnownPassword, WriteDiskSpan,
      ReadDiskSpan, WriteZipSpan, ReadZipSpan, RunScript, ExportContents, PrintContents,
      PrintPreview, MoveArchive, CopyArchive, RenameArchive, DeleteArchive, WipeArchive,
      MailArchive;
  // File-system pane.
  Command CreateShortcut, WipeFiles, FileProperties;
  // Configuration and help.
  Command Associations, Options, About;

  // The archive extensions (without dot) the association dialog manages; the
  // window offers that dialog at start-up when one of them is not ours.
  std::function<std::vector<std::string>()> AssociationExtensions;

  // The repair dialog proposed for a zip that could not be listed.
  std::function<void(TMainForm& window, const std::string& zip)> RepairZipFile;

  // The open dialog: the chosen file, or nothing when cancelled.
  std::function<std::optional<std::string>(TMainForm& window)> ChooseArchive;
  // The password dialog for a member: the password, or nothing for Cancel.
  std::function<std::optional<std::string>(TMainForm& window, const std::string& member)>
      AskPassword;
  // The key dialog of encrypted zip wrappers: true with the keys set on OK.
  std::function<bool(TMainForm& window, int& key1, int& key2, int& key3)> AskKeys;
};

// The commands every main window uses; the window's own questions come wired
// to the program's dialogs (dialog_wiring.hpp).
TDialogCommands& DialogCommands();

}  // namespace quarno
