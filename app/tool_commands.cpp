/*
 * Carries out the archive tools of the window: self-extractors, conversion, merging, batch work,
 * repair, encryption, spanning and export. WireToolCommands stores them as callbacks in
 * TDialogCommands. A typical command shows its dialog, stops unless it was accepted, runs the
 * engine and gathers the results in a TCommandOutcome that it passes to DoneStatus. Many of them
 * share the window's engine, whose list and options outlast a command, so each sets what it
 * depends on before it starts; RemoveKnownPassword works on an engine of its own.
 */
#include "app/tool_commands.hpp"

#include <cmath>
#include <filesystem>

#include "app/archive_commands.hpp"
#include "app/command_launcher.hpp"
#include "app/dialog_commands.hpp"
#include "app/dialogs/add_dialog.hpp"
#include "app/dialogs/convert_merge_dialogs.hpp"
#include "app/dialogs/czip_key_dialogs.hpp"
#include "app/dialogs/dialog_runner.hpp"
#include "app/dialogs/disk_span_dialogs.hpp"
#include "app/dialogs/export_list_dialog.hpp"
#include "app/dialogs/extract_dialog.hpp"
#include "app/dialogs/options_dialog.hpp"
#include "app/dialogs/remove_password_dialog.hpp"
#include "app/dialogs/repair_truncate_dialogs.hpp"
#include "app/dialogs/sfx_dialogs.hpp"
#include "app/dialogs/zip_span_dialogs.hpp"
#include "app/file_pane_commands.hpp"
#include "app/main_form.hpp"
#include "controls/aqua/aqua_check_control.hpp"
#include "controls/aqua/aqua_combo_list.hpp"
#include "controls/dialog/spin_edit.hpp"
#include "controls/menus/mru_file_list.hpp"
#include "engine/ark_dir.hpp"
#include "engine/batch_add.hpp"
#include "engine/conversion.hpp"
#include "engine/listing_export.hpp"
#include "engine/name_truncation.hpp"
#include "engine/spanning.hpp"
#include "formats/cipher/whole_file_cipher.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "shell/shell_explorer_list_view.hpp"

namespace quarno {

namespace fs = std::filesystem;

namespace {

// The error_code overload reports a failure without throwing. A bare name such as "a.zip" has an
// empty parent, and then there is nothing to create.
void MakeParentFolder(const std::string& file) {
  std::error_code error;
  const fs::path parent = fs::path(file).parent_path();
  if (!parent.empty()) fs::create_directories(parent, error);  // a failure shows when the file is written
}

// Every member of the engine's list as folder path + name.
std::vector<std::string> MemberNames(const TArkDir& engine) {
  // Reads what the last listing left in the engine, so it must run before the list is cleared.
  // Path and Name are joined as they stand, with no separator put between them.
  std::vector<std::string> names;
  for (int i = 0; i < engine.ContentCount; ++i) names.push_back(engine.Contents[i].Path + engine.Contents[i].Name);
  return names;
}

// Adds the files extracted into folder to a new archive, keeping their
// folders; encrypted when a password is given. False when the add failed.
bool AddExtracted(TArkDir& engine, const std::string& target, const std::string& folder,
                  const std::vector<std::string>& members, const std::string& password) {
  // The engine may still list the archive the files came from, and its add list may hold names
  // from earlier work. Both are emptied so that only the given members go into the target.
  engine.ClearArchiveList();
  engine.NewArchive(target);
  engine.AddFiles().Clear();
  for (const std::string& member : members) engine.AddFiles().Add(MemberFile(folder, member));
  engine.SetAddMode({});
  engine.SetAddUsePath(true);
  engine.SetAddSubDir(false);
  engine.AddOptions.Convert = true;
  engine.SetAddPassword(password);
  engine.SetAddUseEncrypt(!password.empty());
  const bool added = engine.Add();
  // Encryption and password are cleared after a failed add as well as a good one; otherwise they
  // would stay set for the next add on the same engine.
  engine.SetAddUseEncrypt(false);
  engine.SetAddPassword("");
  return added;
}

void ZipToExe(TMainForm& window) {
  TArkDir& engine = window.ArkDir1();
  const std::string archive = engine.ArchiveName();
  if (archive.empty()) return;
  TZipToSfxForm dialog(&window);
  if (ShowDialog(dialog) != mrOk) return;
  // MakeSfx takes no arguments, so the dialog's choices reach it through the engine's own options,
  // changed here by reference.
  SfxOptionsType& options = engine.SfxOptions;
  dialog.FillOptions(options);
  // The self-extractor reads the button kind from a mark before the text.
  if (dialog.OkCancelRB->Checked()) {
    options.Message = std::string(1, '\x01') + options.Message;
  } else if (dialog.YesNoRB->Checked()) {
    // With Yes/No chosen, "Install now?" becomes the byte 2 followed by the text. With neither
    // button checked the text goes in without a mark.
    options.Message = std::string(1, '\x02') + options.Message;
  }
  options.StubPath = TArkDir::GetProgramFolder() + "quarno.sfx";
  options.ArchiveIndex = 0;
  TCommandOutcome outcome(window.EngineLog());
  window.StartStatus("Starting...");
  const std::string what = "Making a self-extractor of " + archive;
  outcome.Try(what, [&] { return engine.MakeSfx(); });
  // Another kind of archive is made a zip first: the program is named after it.
  const std::string exe = ChangeFileExt(engine.ArchiveName(), ".exe");
  // A good result alone is not enough: the program must also be on the disk before it enters the
  // recent files or is started.
  if (outcome.Done() && !fs::exists(exe)) outcome.Fail(what, exe + " was not made.");
  if (!window.DoneStatus(outcome)) return;
  window.MRUFileList1()->AddItem(exe);
  if (dialog.LaunchCB->Checked()) CommandLauncher().Start(exe, {}, ExtractFilePath(exe));
}

void ExeToZip(TMainForm& window) {
  TArkDir& engine = window.ArkDir1();
  const std::string archive = engine.ArchiveName();
  if (archive.empty()) return;
  // The user does not choose the target: "setup.exe" gives "setup.zip" in the same folder.
  const std::string zip = ChangeFileExt(archive, ".zip");
  TSfxToZipForm dialog(&window);
  dialog.ExeLabel->SetCaption(QString::fromStdString(archive));
  dialog.ZipLabel->SetCaption(QString::fromStdString(zip));
  if (ShowDialog(dialog) != mrOk) return;
  // The plain zip is written under the target name: another file of that
  // name is only replaced when the user agrees.
  if (fs::exists(zip) && MessageDlg(zip + " already exists. Replace it?", mtConfirmation,
                                    TMsgDlgButtons{mbYes, mbNo}.WithDefault(mbNo)) != mrYes) {
    return;
  }
  TCommandOutcome outcome(window.EngineLog());
  window.StartStatus("Start...");
  const std::string what = "Making the plain zip " + zip + " of " + archive;
  outcome.Try(what, [&] { return SfxToZip(engine, archive); });
  if (outcome.Done() && !fs::exists(zip)) outcome.Fail(what, zip + " was not made.");
  // Reached with a good outcome only after the zip was found on the disk, so the window does not
  // try to open a file that was not made.
  if (outcome.Done()) window.OpenArchive(zip);
  window.DoneStatus(outcome);
}

void ConvertArchiveCommand(TMainForm& window) {
  TArkDir& engine = window.ArkDir1();
  const std::string archive = engine.ArchiveName();
  TConvertArchiveForm dialog(&window);
  // The open archive is only a proposal. Source and target are read back from the edits after the
  // dialog, so another archive can be converted than the one shown.
  SetTextOf(dialog.SourceEdit, archive);
  SetTextOf(dialog.TargetEdit, ChangeFileExt(archive, ".zip"));
  if (ShowDialog(dialog) != mrOk) return;
  const std::string target = TextOf(dialog.TargetEdit);
  const std::string source = TextOf(dialog.SourceEdit);
  TCommandOutcome outcome(window.EngineLog());
  window.StartStatus("Start converting...");
  MakeParentFolder(target);
  // A password counts only while its box is checked; text left in the field of an unchecked box is
  // ignored.
  const std::string password = dialog.PasswordAquaCheckBox->Checked() ? dialog.Password() : std::string();
  outcome.Try("Converting " + source + " into " + target, [&] {
    return ConvertArchive(engine, source, target, dialog.FolderStructureAquaCheckBox->Checked(), password);
  });
  if (outcome.Done()) window.OpenArchive(target);
  window.DoneStatus(outcome);
}

void MergeArchives(TMainForm& window) {
  const std::vector<std::string> sources = SelectedFilePaneFiles(window);
  if (sources.empty()) {
    ShowMessage("Please select some archives first");
    return;
  }
  TMergeArchivesForm dialog(&window);
  if (ShowDialog(dialog) != mrOk) return;
  TArkDir& engine = window.ArkDir1();
  // One temp folder takes the members of all the sources, and the new archive is later filled from
  // it.
  const std::string folder = engine.NewTempFolder();
  const bool use_folders = dialog.FolderStructureAquaCheckBox->Checked();
  SetPlainExtraction(engine, folder, use_folders);
  std::vector<std::string> members;
  // The target is made only from every source whole: a merge that lost a
  // member would pass for a complete one.
  TCommandOutcome outcome(window.EngineLog());
  for (const std::string& source : sources) {
    engine.ClearArchiveList();
    engine.SetArchiveName(source);
    window.StartStatus("Start extracting...");
    // A source that cannot be listed is skipped, but the failure stays in the outcome. The loop
    // goes on, so the remaining sources are tried and reported too, while the merge below no
    // longer runs.
    if (!outcome.Step(engine.List(0, 0), "Listing " + source)) continue;
    for (const std::string& member : MemberNames(engine)) {
      // Folders in member names are parted by a backslash. Without folders "docs\a.txt" is
      // recorded as "a.txt", the name under which it is looked up in the temp folder when it is
      // added.
      const size_t slash = member.find_last_of('\\');
      members.push_back(use_folders || slash == std::string::npos ? member : member.substr(slash + 1));
    }
    // The selection applies to the listed members, so it has to follow List and come before
    // Extract.
    engine.SelectAll();
    outcome.Step(engine.Extract(), "Extracting " + source);
  }
  if (outcome.Done()) {
    const std::string target = TextOf(dialog.TargetEdit);
    window.StartStatus("Start merging...");
    engine.SetAddUsePath(use_folders);
    outcome.Step(AddExtracted(engine, target, folder, members,
                              dialog.PasswordAquaCheckBox->Checked() ? dialog.Password() : std::string()),
                 "Adding to " + target);
  }
  // Cleared whether or not the merge ran, so the shared engine does not go on listing the archives
  // worked on here.
  engine.ClearArchiveList();
  window.DoneStatus(outcome);
}

void BatchAddFiles(TMainForm& window) {
  const std::vector<std::string> files = SelectedFilePaneFiles(window);
  if (files.empty()) {
    ShowMessage("Please select some files first");
    return;
  }
  TBatchAddForm dialog(&window);
  if (ShowDialog(dialog) != mrOk) return;
  TStringList list;
  for (const std::string& file : files) list.Add(file);
  TCommandOutcome outcome(window.EngineLog());
  window.StartStatus("Start adding...");
  // The index of the type list picks the extension, and the extension is all that tells BatchAdd
  // which kind of archive to make.
  const std::string extension = BatchAddExtension(dialog.TypeAquaComboList->ItemIndex());
  int made = 0;
  const std::string what = "Packing each file into a " + extension + " archive of its own";
  // BatchAdd answers with a count, not with success, so the lambda returns true and the count is
  // judged in the next step. With 3 archives made from 5 files that step fails and its text ends
  // in "(3 of 5 made)".
  if (outcome.Try(what, [&] {
        made = BatchAdd(window.ArkDir1(), list, extension);
        return true;
      })) {
    outcome.Step(made == list.Count(), what + " (" + std::to_string(made) + " of " +
                                           std::to_string(list.Count()) + " made)");
  }
  // Refreshed after a failure too, because some of the archives may have been made by then.
  window.ShellExplorerListView1()->RefreshItems();
  window.DoneStatus(outcome);
}

void BatchExtract(TMainForm& window) {
  const std::vector<std::string> archives = SelectedFilePaneFiles(window);
  if (archives.empty()) {
    ShowMessage("Please select some archives first");
    return;
  }
  TExtractForm dialog(&window);
  ProposeOnShow(dialog, [&dialog] {
    // There is no member selection to offer here.
    dialog.SelectedAquaRadioButton->SetEnabled(false);
    dialog.SelFolderAquaRadioButton->SetEnabled(false);
    // Unless the mask is chosen the choice moves to all members, since it could otherwise stand on
    // one of the two buttons just disabled.
    if (!dialog.MaskAquaRadioButton->Checked()) dialog.AllAquaRadioButton->SetChecked(true);
  });
  if (ShowDialog(dialog) != mrOk) return;
  TArkDir& engine = window.ArkDir1();
  const bool by_mask = dialog.MaskAquaRadioButton->Checked();
  // These options hold for the whole batch and are set once; the target folder, the list and the
  // selection are set anew for each archive.
  engine.SetExtractUsepath(dialog.RestoreAquaCheckBox->Checked());
  // The box asks for confirmation, the option means overwriting, so the value is turned round.
  engine.SetExtractOverwrite(!dialog.ConfirmAquaCheckBox->Checked());
  engine.ExtractOptions.ExtractNested = dialog.ArcInArcAquaCheckBox->Checked();
  engine.ExtractOptions.NestedToFolders = dialog.ArcInArc2FolderAquaCheckBox->Checked();
  TCommandOutcome outcome(window.EngineLog());
  for (const std::string& archive : archives) {
    // Starts from the dialog's folder again for each archive, so the names do not pile up: "a.zip"
    // and "b.zip" extracted to "/out" go to "/out/a" and "/out/b". Only the last extension is
    // dropped, so "a.tar.gz" gets the folder "a.tar".
    std::string folder = dialog.Folder();
    if (dialog.Ex2ArcNameAquaCheckBox->Checked()) {
      folder = IncludeTrailingPathDelimiter(folder) + fs::path(archive).stem().string();
    }
    std::error_code error;
    // The error_code overload keeps a folder that cannot be made from throwing and ending the
    // batch for the other archives.
    fs::create_directories(folder, error);
    engine.SetExtractTo(folder);
    engine.ClearArchiveList();
    engine.SetArchiveName(archive);
    window.StartStatus("Start extracting...");
    // Both ways of selecting below work on the listed members, so an archive that cannot be listed
    // is passed over and the next one is tried.
    if (!outcome.Step(engine.List(0, 0), "Listing " + archive)) continue;
    if (by_mask) {
      engine.SelectByMask(TextOf(dialog.MaskEdit), archive);
    } else {
      engine.SelectAll();
    }
    outcome.Step(engine.Extract(), "Extracting " + archive);
  }
  engine.ClearArchiveList();
  window.ShellExplorerListView1()->RefreshItems();
  window.DoneStatus(outcome);
}

void TruncateFilenames(TMainForm& window) {
  TTruncateForm dialog(&window);
  // The dialog may come back with another archive than the one proposed here. That is why the name
  // is compared with the shown archive before the window's list is reloaded.
  if (window.ArchiveMode()) SetTextOf(dialog.ZipEdit, window.ArkDir1().ArchiveName());
  if (ShowDialog(dialog) != mrOk) return;
  const std::string archive = TextOf(dialog.ZipEdit);
  TCommandOutcome outcome(window.EngineLog());
  window.StartStatus("Start truncating...");
  outcome.Try("Truncating the names in " + archive, [&] { return TruncateFileNames(window.ArkDir1(), archive); });
  // Names cut short, or some of them before a failure: the list shows the
  // archive as it is now.
  if (archive == window.ShownArchive()) window.ReloadShownArchive();
  window.DoneStatus(outcome);
}

// A repair that left entries behind is no whole repair: they are named.
void RepairOutcome(TMainForm& window, const TRepairZipForm& dialog) {
  // The repair has already run inside the dialog by now; this only turns the list of lost entries
  // into a result for the status line. With nothing lost the outcome is passed on without a
  // failure.
  const std::string source = TextOf(dialog.ZipEdit);
  TCommandOutcome outcome(window.EngineLog());
  const std::vector<std::string>& lost = dialog.Unrecovered();
  if (!lost.empty()) {
    std::string names;
    std::size_t unnamed = 0;
    for (const std::string& name : lost) {
      // An entry without a name cannot be listed, so it is counted and added at the end: "a.txt",
      // "", "b.txt", "" gives "a.txt, b.txt, 2 entries whose name could not be read".
      if (name.empty()) {
        ++unnamed;
        continue;
      }
      names += (names.empty() ? "" : ", ") + name;
    }
    if (unnamed > 0) {
      names += (names.empty() ? "" : ", ") + std::to_string(unnamed) + (unnamed == 1 ? " entry" : " entries") +
               " whose name could not be read";
    }
    outcome.Fail("Repairing " + source, "Could not be recovered: " + names + ".");
  }
  window.DoneStatus(outcome);
}

void RepairZip(TMainForm& window) {
  TRepairZipForm dialog(&window);
  if (ShowDialog(dialog) == mrOk) RepairOutcome(window, dialog);
}

// The repair proposed for a zip the window could not list: the dialog comes
// filled in, the repaired copy beside the zip.
void RepairZipFile(TMainForm& window, const std::string& zip) {
  TRepairZipForm dialog(&window);
  SetTextOf(dialog.ZipEdit, zip);
  SetTextOf(dialog.SaveAsEdit, WithSuffix(zip, "_fixed.zip"));
  if (ShowDialog(dialog) != mrOk) return;
  // The save name is read back because the user may have changed the proposed one. The copy is
  // opened even when entries were lost, and the losses are reported after that.
  const std::string repaired = TextOf(dialog.SaveAsEdit);
  if (fs::exists(repaired)) window.OpenArchive(repaired);
  RepairOutcome(window, dialog);
}

void CZipProtection(TMainForm& window) {
  TCryptoZipEncryptForm dialog(&window);
  if (window.ArchiveMode()) SetTextOf(dialog.ZipEdit, window.ArkDir1().ArchiveName());
  if (ShowDialog(dialog) != mrOk) return;
  const std::string zip = TextOf(dialog.ZipEdit);
  // Rounds to the nearest whole number instead of cutting: 41.9999 gives 42. The result must fit
  // 16 bits, 0 to 65535, as a larger one would wrap.
  auto key = [](TVxSpinEdit* edit) { return static_cast<uint16_t>(std::lround(edit->Value())); };
  const std::string target = ChangeFileExt(zip, ".czip");
  TCommandOutcome outcome(window.EngineLog());
  window.StartStatus("Start encrypting...");
  // The lambda returns true by itself, so a failure of EncryptFile can reach the outcome only as
  // an exception.
  outcome.Try("Encrypting " + zip + " into " + target, [&] {
    EncryptFile(zip, target, key(dialog.VxSpinEdit1), key(dialog.VxSpinEdit2), key(dialog.VxSpinEdit3));
    return true;
  });
  window.DoneStatus(outcome);
}

// Extracts every member with the known password into a temp folder and adds
// them to a new archive without one.
void RemoveKnownPassword(TMainForm& window) {
  TRemovePassForm dialog(&window);
  if (window.ArchiveMode()) SetTextOf(dialog.ZipEdit, window.ArkDir1().ArchiveName());
  if (ShowDialog(dialog) != mrOk) return;
  // An engine of its own leaves the window's archive list, options and password handler untouched.
  // Only the message handler is taken over, so messages still go where the window's engine sends
  // them.
  TArkDir engine;
  engine.OnCMessage = window.ArkDir1().OnCMessage;
  const std::string zip = TextOf(dialog.ZipEdit);
  const std::string plain = TextOf(dialog.SaveAsEdit);
  engine.SetArchiveName(zip);
  TCommandOutcome outcome(window.EngineLog());
  if (!outcome.Step(engine.List(0, 0), "Listing " + zip)) {
    window.DoneStatus(outcome);
    return;
  }
  // Tested after the listing, which fills Archives; the count is tested first so that Archives[0]
  // is not read from an empty list. No status has been started yet, so none has to be ended here.
  if (engine.ArchiveCount == 0 || !engine.Archives[0].HasEncrypted) {
    ShowMessage("Archive is not password protected!");
    return;
  }
  // The names are copied now because AddExtracted clears this engine's list before it adds the
  // files.
  const std::vector<std::string> members = MemberNames(engine);
  const std::string folder = engine.NewTempFolder();
  SetPlainExtraction(engine, folder, true);
  engine.SelectAll();
  const std::string password = TextOf(dialog.PassEdit).substr(0, 255);
  // The handler keeps its own copy of the password and gives the same answer whenever it is asked,
  // so the user is not prompted during the extraction.
  engine.OnCPassword = [password](TObject*, const std::string&, const std::string&, std::string& answer) {
    answer = password;
  };
  window.StartStatus("Start extracting...");
  // A wrong password extracts nothing whole: no copy is made of that.
  if (outcome.Step(engine.Extract(), "Extracting " + zip)) {
    window.StartStatus("Start creating password free Zip...");
    // The empty password makes AddExtracted switch encryption off for the new archive.
    outcome.Step(AddExtracted(engine, plain, folder, members, {}), "Adding to " + plain);
  }
  window.DoneStatus(outcome);
}

void WriteDiskSpanCommand(TMainForm& window) {
  TWriteSpanForm dialog(&window);
  if (window.ArchiveMode()) SetTextOf(dialog.SourceEdit, window.ArkDir1().ArchiveName());
  if (ShowDialog(dialog) != mrOk) return;
  const std::string source = TextOf(dialog.SourceEdit);
  TCommandOutcome outcome(window.EngineLog());
  window.StartStatus("Start spanning...");
  // The size is chosen by position in the list, which DiskSpanSize turns into a number of bytes;
  // the target and the batch file option are read from the dialog while the command runs.
  outcome.Try("Cutting " + source + " into pieces", [&] {
    return WriteDiskSpan(window.ArkDir1(), source, TextOf(dialog.TargetEdit), dialog.MakeBatchCheckBox->Checked(),
                         DiskSpanSize(dialog.SizeAquaComboList->ItemIndex()));
  });
  window.DoneStatus(outcome);
}

void ReadDiskSpanCommand(TMainForm& window) {
  TReadSpanForm dialog(&window);
  if (ShowDialog(dialog) != mrOk) return;
  const std::string list = TextOf(dialog.UnspanEdit);
  TCommandOutcome outcome(window.EngineLog());
  window.StartStatus("Start unspanning...");
  outcome.Try("Joining the pieces of " + list, [&] { return ReadDiskSpan(window.ArkDir1(), list); });
  window.DoneStatus(outcome);
}

void WriteZipSpanCommand(TMainForm& window) {
  TWriteZipSpanForm dialog(&window);
  if (window.ArchiveMode()) SetTextOf(dialog.SourceEdit, window.ArkDir1().ArchiveName());
  if (ShowDialog(dialog) != mrOk) return;
  const std::string target = TextOf(dialog.TargetEdit);
  // The target may lie in a folder that does not exist yet, so it is made before the spanning
  // starts.
  MakeParentFolder(target);
  const std::string source = TextOf(dialog.SourceEdit);
  TCommandOutcome outcome(window.EngineLog());
  window.StartStatus("Start spanning...");
  outcome.Try("Spanning " + source + " as " + target, [&] {
    // An edit that is empty or holds no whole number does not stop the command: the first limit
    // then falls back to 65536 and the second to 0.
    return WriteZipSpan(window.ArkDir1(), source, target, dialog.VolumeSize(),
                        NumberOr(TextOf(dialog.MinFreeVolEdit), 65536), NumberOr(TextOf(dialog.FreeDisk1Edit), 0));
  });
  window.DoneStatus(outcome);
}

void ReadZipSpanCommand(TMainForm& window) {
  TReadZipSpanForm dialog(&window);
  if (ShowDialog(dialog) != mrOk) return;
  std::string target = TextOf(dialog.TargetEdit);
  const std::string source = TextOf(dialog.SourceEdit);
  TCommandOutcome outcome(window.EngineLog());
  window.StartStatus("Start unspanning...");
  outcome.Try("Joining the span set of " + source, [&] { return ReadZipSpan(window.ArkDir1(), source, target); });
  window.DoneStatus(outcome);
}

void ExportContents(TMainForm& window) {
  TArkDir& engine = window.ArkDir1();
  // The export below covers archives 0 to ArchiveCount - 1, a range that would end at -1 with
  // nothing listed.
  if (engine.ArchiveCount == 0) return;
  TExportListForm dialog(&window);
  dialog.ExportAquaComboList->SetItemIndex(0);
  if (ShowDialog(dialog) != mrOk) return;
  const int mode = dialog.ExportAquaComboList->ItemIndex();
  // An index of -1 means that no entry is selected in the combo, and it is treated as the first
  // format.
  ExportContentList(engine, mode < 0 ? 0 : mode, TextOf(dialog.ExportEdit), 0, engine.ArchiveCount - 1);
  window.ReloadEngineViews();
}

void Options(TMainForm& window) {
  TConfigurationForm dialog(&window);
  // The result is not used, so accepting and cancelling look the same from here.
  ShowDialog(dialog);
}

}  // namespace

// The entry is a position in the dialog's size list, so this table must keep the same order. Entry
// 4 gives 1457664; -1 for no selection, or 8 and above, gives 1024000, the same as entry 3.
std::int64_t DiskSpanSize(int entry) {
  static constexpr std::int64_t kSizes[] = {102400, 512000, 730112, 1024000, 1457664, 2048000, 4096000, 8192000};
  return entry >= 0 && entry < 8 ? kSizes[entry] : 1024000;
}

// Here too the table follows the order of the dialog's list: 0 gives ".zip" and 7 gives ".tgz". An
// entry outside 0 to 9 falls back to ".zip".
std::string BatchAddExtension(int entry) {
  static const char* const kExtensions[] = {".zip", ".cab", ".lzh", ".rs",  ".yz1",
                                            ".gza", ".bza", ".tgz", ".tbz", ".tar"};
  return entry >= 0 && entry < 10 ? kExtensions[entry] : ".zip";
}

// stoll stops at the first character that is no digit, so the count of characters used must equal
// the length: "64k" uses 2 of 3 and gives the fallback. Empty text and numbers too large for the
// type throw and end there as well. A leading sign is accepted, so "-5" gives -5.
std::int64_t NumberOr(const std::string& text, std::int64_t fallback) {
  try {
    size_t used = 0;
    const long long value = std::stoll(text, &used);
    return used == text.size() ? value : fallback;
  } catch (const std::exception&) {
    return fallback;
  }
}

// The commands above are local to this source file and can be reached from outside only through
// these fields, so a new one has to be added here. They hold no window; each receives it as an
// argument when it is called.
void WireToolCommands(TDialogCommands& commands) {
  commands.ZipToExe = ZipToExe;
  commands.ExeToZip = ExeToZip;
  commands.ConvertArchive = ConvertArchiveCommand;
  commands.MergeArchives = MergeArchives;
  commands.BatchAdd = BatchAddFiles;
  commands.BatchExtract = BatchExtract;
  commands.TruncateFilenames = TruncateFilenames;
  commands.RepairZip = RepairZip;
  commands.RepairZipFile = RepairZipFile;
  commands.CZipProtection = CZipProtection;
  commands.RemoveKnownPassword = RemoveKnownPassword;
  commands.WriteDiskSpan = WriteDiskSpanCommand;
  commands.ReadDiskSpan = ReadDiskSpanCommand;
  commands.WriteZipSpan = WriteZipSpanCommand;
  commands.ReadZipSpan = ReadZipSpanCommand;
  commands.ExportContents = ExportContents;
  commands.Options = Options;
}

}  // namespace quarno
