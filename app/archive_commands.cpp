#include "app/archive_commands.hpp"

#include <cstdint>
#include <filesystem>

#include <QListWidget>

#include "app/command_launcher.hpp"
#include "app/dialog_commands.hpp"
#include "app/dialogs/add_dialog.hpp"
#include "app/dialogs/checkout_dialog.hpp"
#include "app/dialogs/dialog_runner.hpp"
#include "app/dialogs/extract_dialog.hpp"
#include "app/dialogs/run_dialogs.hpp"
#include "app/dialogs/scan_dialog.hpp"
#include "app/dialogs/test_dialog.hpp"
#include "app/kept_member_list.hpp"
#include "app/main_form.hpp"
#include "app/tool_commands.hpp"
#include "controls/aqua/aqua_check_control.hpp"
#include "controls/aqua/aqua_combo_list.hpp"
#include "controls/dialog/flat_progress_bar.hpp"
#include "controls/engine_views/ark_list_view.hpp"
#include "controls/engine_views/ark_tree_view.hpp"
#include "engine/ark_dir.hpp"
#include "engine/command_line.hpp"
#include "engine/engine_globals.hpp"
#include "engine/mail.hpp"
#include "platform/base/file_masks.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "shell/shell_item_data.hpp"

namespace quarno {

namespace fs = std::filesystem;

namespace {

constexpr const char* kArchiveNamePrompt = "ENTER ARCHIVE NAME HERE!";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The file name of a member without its folder path.
std::string LeafOf(const std::string& member) {
  const size_t slash = member.find_last_of('\\');
  return slash == std::string::npos ? member : member.substr(slash + 1);
}

// Starts the scanner program of the dialog on folder, when the program exists.
void StartScanner(const TScanForm& dialog, const std::string& folder) {
  const std::string program = TextOf(dialog.ScanNameEdit);
  if (program.empty() || !fs::is_regular_file(program)) return;
  std::vector<std::string> arguments{folder};
  for (std::string& argument : SplitCommandLine(TextOf(dialog.ScanParamEdit))) arguments.push_back(argument);
  CommandLauncher().Start(program, arguments, {});
}

// What the window shows once an add is over, done or not: a failed add may
// still have stored the files it could read (and, moving files, taken them
// from disk), so the archive is listed as it now is. Where no archive was
// made, the one on show before comes back; the add's engine work left the
// engine's lists as the add set them.
void ShowArchiveAfterAdd(TMainForm& window, const std::string& name, const std::string& shown_before) {
  // A stop the user asked of the add is none of the listing's.
  window.ArkDir1().SetStop(false);
  std::error_code error;
  if (fs::is_regular_file(name, error)) {
    window.OpenArchive(name);
  } else if (!shown_before.empty()) {
    window.OpenArchive(shown_before);
  } else {
    window.CloseArchive();
  }
}

// Copies the add dialog into the engine and adds: the shared end of New and Add.
void AddFromDialog(TMainForm& window, TAddForm& dialog, AddModeType mode) {
  TArkDir& engine = window.ArkDir1();
  const std::string name = TextOf(dialog.ArchiveNameEdit);
  // The name is where the archive is written: the prompt left in the edit, or
  // a name without its folder, would land wherever the program was started.
  if (name.empty() || name == kArchiveNamePrompt || !fs::path(name).is_absolute()) {
    ShowMessage("Please enter the full path of the archive.");
    return;
  }
  const std::string shown_before = window.ShownArchive();
  engine.ClearArchiveList();
  if (fs::exists(name)) {
    engine.SetArchiveName(name);
  } else {
    engine.NewArchive(name);
  }
  engine.SetAddSubDir(dialog.SubfoldersAquaCheckBox->Checked());
  engine.SetAddUsePath(dialog.FolderStructureAquaCheckBox->Checked());
  engine.AddOptions.Convert = dialog.HiddenAquaCheckBox->Checked();
  engine.AddOptions.ArchiveIndex = 0;
  engine.SetAddMode(mode);
  // Only zip members are encrypted here: a password for another kind would
  // be dropped, and its members stored for anyone to read.
  if (!engine.AddPassword().empty() && engine.ArchiveType() != _Zip) {
    engine.SetAddPassword("");
    TCommandOutcome refused(window.EngineLog());
    refused.Fail("Adding to " + name, "A password encrypts only zip archives; nothing was added to " +
                                          ExtractFileName(name) + ".");
    ShowArchiveAfterAdd(window, name, shown_before);
    window.DoneStatus(refused);
    return;
  }
  engine.SetAddUseEncrypt(!engine.AddPassword().empty());
  engine.AddFiles().Clear();
  for (const std::string& entry : dialog.Entries()) engine.AddFiles().Add(AddEntryFor(entry));
  TCommandOutcome outcome(window.EngineLog());
  window.StartStatus("Start adding...");
  outcome.Step(engine.Add(), "Adding to " + name);
  engine.SetAddUseEncrypt(false);
  engine.SetAddPassword("");
  ShowArchiveAfterAdd(window, name, shown_before);
  window.DoneStatus(outcome);
}

void NewArchive(TMainForm& window) {
  TArkDir& engine = window.ArkDir1();
  TAddForm dialog(&engine, &window);
  SetTextOf(dialog.ArchiveNameEdit, kArchiveNamePrompt);
  dialog.ActionAquaComboList1->SetEnabled(false);
  engine.AddOptions.KeepFreeOnDisk1 = 0;
  engine.AddOptions.MinFreeVolumeSize = 65536;
  engine.AddOptions.MaxVolumeSize = 0;
  engine.SetAddPassword("");
  if (ShowDialog(dialog) != mrOk) return;
  AddFromDialog(window, dialog, {});
}

void AddFiles(TMainForm& window) {
  TArkDir& engine = window.ArkDir1();
  TAddForm dialog(&engine, &window);
  const SupportType type = engine.ArchiveType();
  dialog.TypeAquaComboList->SetItemIndex(AddTypeIndexOf(engine.ArchiveName(), type));
  dialog.TypeAquaComboList->SetEnabled(false);
  SetTextOf(dialog.ArchiveNameEdit, engine.ArchiveName());
  dialog.BrowseAquaButton->SetEnabled(false);
  dialog.SpanAquaButton->SetEnabled(false);
  // As in the New dialog: a password is offered only where it is used.
  dialog.PasswordAquaButton->SetEnabled(type == _Zip);
  if (type != _Zip) dialog.ActionAquaComboList1->SetEnabled(false);
  engine.SetAddPassword("");
  if (ShowDialog(dialog) != mrOk) return;
  AddModeType mode;
  switch (dialog.ActionAquaComboList1->ItemIndex()) {
    case 1: mode = {_Refresh}; break;
    case 2: mode = {_Update}; break;
    case 3: mode = {_Move}; break;
    default: break;
  }
  AddFromDialog(window, dialog, mode);
}

// The extract dialog's folder, with the archive's own name appended when asked.
std::string ExtractFolder(const TExtractForm& dialog, const std::string& archive) {
  std::string folder = dialog.Folder();
  if (dialog.Ex2ArcNameAquaCheckBox->Checked()) {
    folder = IncludeTrailingPathDelimiter(folder) + fs::path(archive).stem().string();
  }
  return folder;
}

void ExtractFiles(TMainForm& window) {
  TArkDir& engine = window.ArkDir1();
  TExtractForm dialog(&window);
  const std::string archive = engine.ArchiveName();
  dialog.SetArchiveName(archive);
  const std::vector<int> selected = window.ArkListView1()->SelectedMemberIndexes();
  ProposeOnShow(dialog, [&dialog, any = !selected.empty()] {
    dialog.SelectedAquaRadioButton->SetEnabled(any);
    if (any) {
      dialog.SelectedAquaRadioButton->SetChecked(true);
    } else {
      dialog.AllAquaRadioButton->SetChecked(true);
    }
  });
  if (ShowDialog(dialog) != mrOk) return;

  TCommandOutcome outcome(window.EngineLog());
  // The job starts here: reading the list again may take long (a compressed
  // tarball is read to its end for it), with the gauge and Stop on show.
  window.StartStatus("Start extracting...");
  if (dialog.SelectedAquaRadioButton->Checked()) {
    window.SelectMembersInEngine(selected);
  } else {
    const TKeptMemberList shown(engine);
    if (!engine.List(0, 0) && engine.Stop()) {
      // Stopped while reading the list: nothing was extracted, and the members
      // read before the stop are no list of the archive: the rows keep showing
      // the whole one.
      shown.PutBack(engine);
      outcome.Step(false, "Listing " + archive);
      window.DoneStatus(outcome);
      return;
    }
    if (dialog.MaskAquaRadioButton->Checked()) {
      engine.SelectByMask(TextOf(dialog.MaskEdit), archive);
    } else if (dialog.SelFolderAquaRadioButton->Checked()) {
      engine.SelectByMask(window.ARKTreeView1()->SelectedFolder() + "*", archive);
    } else {
      engine.SelectAll();
    }
  }
  const std::string folder = ExtractFolder(dialog, archive);
  std::error_code error;
  if (!folder.empty()) fs::create_directories(folder, error);  // a failure is the engine's to report
  engine.SetExtractTo(folder);
  engine.SetExtractUsepath(dialog.RestoreAquaCheckBox->Checked());
  engine.SetExtractOverwrite(!dialog.ConfirmAquaCheckBox->Checked());
  engine.ExtractOptions.ExtractNested = dialog.ArcInArcAquaCheckBox->Checked();
  engine.ExtractOptions.NestedToFolders = dialog.ArcInArc2FolderAquaCheckBox->Checked();
  outcome.Step(engine.Extract(), "Extracting " + archive);
  // The rows of the member list name the engine's members by their place in
  // its list: the whole list read for this command is narrowed again to the
  // folder the rows show.
  if (!dialog.SelectedAquaRadioButton->Checked() && !window.ARKTreeView1()->selectedItems().isEmpty()) {
    engine.FilterByMask(window.ARKTreeView1()->SelectedFolder() + "*", true);
  }
  // Only a whole extraction is handed to the scanner: a scan of what came
  // out of a failed one would pass for a scan of the archive.
  if (window.DoneStatus(outcome) && dialog.RunAVAquaCheckBox->Checked()) RunScanner(window, folder);
}

void DeleteFiles(TMainForm& window) {
  TArkDir& engine = window.ArkDir1();
  window.SelectMembersInEngine();
  TCommandOutcome outcome(window.EngineLog());
  window.StartStatus("Start deleting...");
  const bool deleted = engine.Delete();
  // Members the user chose to keep are no failure: nothing was asked of them.
  if (!deleted && engine.DeleteDeclined()) {
    window.DoneStatus(outcome);
    window.SetStatusText("Nothing was deleted.");
    return;
  }
  outcome.Step(deleted, "Deleting from " + engine.ArchiveName());
  outcome.Step(engine.List(0, 0), "Listing " + engine.ArchiveName());
  window.ReloadEngineViews();
  window.DoneStatus(outcome);
}

void TestArchive(TMainForm& window) {
  TTestForm dialog(&window);
  if (window.ArchiveMode()) SetTextOf(dialog.TestEdit, window.ArkDir1().ArchiveName());
  // The dialog's own engine reports to its own gauge and Stop button.
  TArkDir& engine = dialog.TestArkDir();
  TJobProgress::Hooks hooks;
  hooks.show = [&dialog](const std::string&, int percent) {
    if (percent >= 0) dialog.TestProgressBar->SetPosition(percent);
  };
  hooks.stop = [&engine](bool stop) { engine.SetStop(stop); };
  TJobProgress progress(std::move(hooks), dialog.StopButton);
  engine.OnCProgress = [&progress](TObject*, const std::string& file, std::int64_t, std::int64_t) {
    progress.Report(file, Engine().byte_total, Engine().byte_goal);
  };
  dialog.OnTestBegins = [&progress] {
    progress.Restart();
    // Shown at once: the listing before the test may read for long.
    progress.Report("");
  };
  dialog.OnTestEnds = [&progress] {
    const bool stopped = progress.StopAsked();
    progress.Finish();
    return stopped;
  };
  ShowDialog(dialog);
}

void RunMember(TMainForm& window) {
  if (window.ArkListView1()->SelectedMemberIndexes().size() != 1) return;
  const std::vector<TMainForm::MemberRef> selected = window.SelectedMembers();
  const TMainForm::MemberRef& member = selected.front();
  TArkDir& engine = window.ArkDir1();
  TRunFileForm dialog(&window);
  // The edit shows the member as the list does; the engine names it with '\'.
  SetTextOf(dialog.FileToRunEdit, member.Shown());
  if (ShowDialog(dialog) != mrOk) return;
  const std::string shown = TextOf(dialog.FileToRunEdit);
  const std::string file = SlashesToBackslashes(shown);
  engine.SelectNone();
  if (dialog.AllRadioButton->Checked()) {
    engine.SelectAll();
  } else {
    engine.SelectByName(file, member.archive);
    if (dialog.HTMLCheckBox->Checked()) {
      const size_t dot = file.find_last_of('.');
      const std::string stem = dot == std::string::npos || (file.find_last_of('\\') != std::string::npos &&
                                                             dot < file.find_last_of('\\'))
                                   ? file
                                   : file.substr(0, dot);
      engine.SelectByMask(stem + "_files\\*.*", member.archive);
    }
  }
  const bool folders = dialog.RestoreFoldersCheckBox->Checked();
  TCommandOutcome outcome(window.EngineLog());
  const std::string folder = ExtractSelectionToTemp(window, folders, outcome);
  if (!folder.empty()) {
    const std::string extracted = MemberFile(folder, folders ? file : LeafOf(file));
    outcome.Step(engine.OpenFile(extracted, TextOf(dialog.CommandLineEdit)), "Running " + shown);
  }
  window.DoneStatus(outcome);
}

void Install(TMainForm& window) {
  TArkDir& engine = window.ArkDir1();
  TSetupInstallForm dialog(&window);
  for (const char* mask : {"setup.exe", "install.exe", "*.inf", "*.reg"}) {
    for (int i = 0; i < engine.ContentCount; ++i) {
      const ContentType& member = engine.Contents[i];
      if (MatchesMask(member.Name, mask)) {
        dialog.InstallListBox->addItem(QString::fromStdString(BackslashesToSlashes(member.Path + member.Name)));
      }
    }
  }
  if (ShowDialog(dialog) != mrOk) return;
  std::string chosen;
  for (int i = 0; i < dialog.InstallListBox->count(); ++i) {
    if (dialog.InstallListBox->item(i)->isSelected()) chosen = dialog.InstallListBox->item(i)->text().toStdString();
  }
  if (chosen.empty()) return;
  TCommandOutcome outcome(window.EngineLog());
  window.StartStatus("Start extracting...");
  outcome.Step(engine.Install(SlashesToBackslashes(chosen), 0), "Installing " + chosen + " from " + engine.ArchiveName());
  window.DoneStatus(outcome);
}

void Checkout(TMainForm& window) {
  TArkDir& engine = window.ArkDir1();
  TCheckOutForm dialog(&window);
  const std::string archive = engine.ArchiveName();
  const std::string without_ext = ChangeFileExt(archive, "");
  ProposeOnShow(dialog, [&dialog, without_ext] {
    dialog.LocationsAquaComboList->SetItemIndex(1);
    SetTextOf(dialog.FolderEdit, without_ext);
    SetTextOf(dialog.GroupEdit, ExtractFileName(without_ext));
    SetTextOf(dialog.MaxIconsEdit, "50");
  });
  if (ShowDialog(dialog) != mrOk) return;
  static constexpr int kLocationCodes[] = {3, 4, 0, 1, 5};
  const int entry = dialog.LocationsAquaComboList->ItemIndex();
  const int location = entry >= 0 && entry < 5 ? kLocationCodes[entry] : 5;
  // 0 means no limit, so text that is no number must not pass for one.
  const std::string max_text = TextOf(dialog.MaxIconsEdit);
  const std::int64_t max_icons = NumberOr(max_text, -1);
  if (max_icons < 0 || max_icons > INT32_MAX) {
    ShowMessage("'" + max_text + "' is not a valid integer value");
    return;
  }
  const std::string folder = TextOf(dialog.FolderEdit);
  TCommandOutcome outcome(window.EngineLog());
  window.StartStatus("Start extracting...");
  outcome.Step(engine.CheckOut(0, location, dialog.IconsForAquaComboList->ItemIndex() == 1,
                               static_cast<int>(max_icons), TextOf(dialog.GroupEdit), folder),
               "Checking out " + archive + " into " + folder);
  // As for Extract: the scanner is given only what was checked out whole.
  if (window.DoneStatus(outcome) && dialog.RunAntivirusCheckBox->Checked()) RunScanner(window, folder);
}

void Scan(TMainForm& window) {
  TScanForm dialog(&window);
  if (ShowDialog(dialog) != mrOk) return;
  window.ArkDir1().SelectAll();
  const std::string folder = ExtractSelectionToTemp(window, false);
  if (!folder.empty()) StartScanner(dialog, folder);
}

void HotEdit(TMainForm& window) {
  const std::vector<TMainForm::MemberRef> members = window.SelectedMembers();
  if (members.empty()) return;
  TCommandOutcome outcome(window.EngineLog());
  for (const TMainForm::MemberRef& member : members) {
    outcome.Step(window.ArkDir1().HotEdit(member.name, 0), "Hot editing " + member.Shown() + " in " + member.archive);
  }
  // An edit put back changes the member's size, CRC and date: the list shows
  // what the archive holds now, not what it held before the edit.
  TArkDir& engine = window.ArkDir1();
  outcome.Step(engine.List(0, 0), "Listing " + engine.ArchiveName());
  window.ReloadEngineViews();
  window.DoneStatus(outcome);
}

void MailArchive(TMainForm& window) {
  const std::string archive = window.ArkDir1().ArchiveName();
  if (archive.empty()) return;
  // The recipient is left to the user in the mail program's compose window.
  SendMail(ExtractFileName(archive), {}, true, ExtractFileName(archive), archive, "enter recipient email here", {},
           {}, {});
}

// Selects (or deselects) the rows of the visible list whose caption matches a
// mask the user gives.
void SelectGroup(TMainForm& window, bool select) {
  std::string mask = "*.*";
  if (!InputQuery(select ? "Expand Selection" : "Shrink Selection", "Specify file type", mask)) return;
  if (window.ArchiveMode()) {
    TArkListView* list = window.ArkListView1();
    std::vector<int> matching;
    for (int row = 0; row < list->RowCount(); ++row) {
      if (MatchesMask(list->CellText(row, TArkListView::kNameColumn), mask)) matching.push_back(row);
    }
    list->SetRowsSelected(matching, select);
    return;
  }
  TShellExplorerListView* list = window.ShellExplorerListView1();
  QItemSelectionModel* selection = list->selectionModel();
  for (int row = 0; row < list->ItemList.Count(); ++row) {
    const TShellItemData* item = list->ItemList.GetItem(row);
    if (!item || !MatchesMask(ExtractFileName(item->GetPath()), mask)) continue;
    selection->select(list->model()->index(row, 0),
                      (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                          QItemSelectionModel::Rows);
  }
}

}  // namespace

int AddTypeIndexOf(const std::string& archive_name, int support_type) {
  switch (static_cast<SupportType>(support_type)) {
    case _Zip: return 0;
    case _Cab: return 1;
    case _Lha: return 2;
    case _Rs: return 3;
    case _Yz1: return 4;
    case _Bza: return Lower(fs::path(archive_name).extension().string()) == ".gza" ? 5 : 6;
    case _Tgz: return 7;
    case _Bz2: return 8;
    case _Tar: return 9;
    default: return 0;
  }
}

void ProposeOnShow(TDialogForm& dialog, std::function<void()> propose) {
  auto restore = dialog.OnShow;
  dialog.OnShow = [restore, propose = std::move(propose)](QObject* sender) {
    if (restore) restore(sender);
    propose();
  };
}

std::string MemberFile(const std::string& folder, std::string member) {
  for (char& c : member) {
    if (c == '\\') c = '/';
  }
  return IncludeTrailingPathDelimiter(folder) + member;
}

std::string ExtractSelectionToTemp(TMainForm& window, bool use_folders) {
  TCommandOutcome outcome(window.EngineLog());
  const std::string folder = ExtractSelectionToTemp(window, use_folders, outcome);
  return window.DoneStatus(outcome) ? folder : std::string();
}

std::string ExtractSelectionToTemp(TMainForm& window, bool use_folders, TCommandOutcome& outcome) {
  const std::string folder = window.NewRunTempFolder();
  SetPlainExtraction(window.ArkDir1(), folder, use_folders);
  window.StartStatus("Start extracting...");
  const bool done = outcome.Step(window.ArkDir1().Extract(), "Extracting from " + window.ArkDir1().ArchiveName());
  return done ? folder : std::string();
}

void SetPlainExtraction(TArkDir& engine, const std::string& folder, bool use_folders) {
  engine.SetExtractTo(folder);
  engine.SetExtractUsepath(use_folders);
  engine.SetExtractOverwrite(false);
  engine.ExtractOptions.ExtractNested = false;
  engine.ExtractOptions.NestedToFolders = false;
}

void RunScanner(TMainForm& window, const std::string& folder) {
  TScanForm dialog(&window);
  if (ShowDialog(dialog) == mrOk) StartScanner(dialog, folder);
}

void WireArchiveCommands(TDialogCommands& commands) {
  commands.NewArchive = NewArchive;
  commands.AddFiles = AddFiles;
  commands.ExtractFiles = ExtractFiles;
  commands.DeleteFiles = DeleteFiles;
  commands.TestArchive = TestArchive;
  commands.RunMember = RunMember;
  commands.Install = Install;
  commands.Checkout = Checkout;
  commands.Scan = Scan;
  commands.HotEdit = HotEdit;
  commands.MailArchive = MailArchive;
  commands.SelectGroup = [](TMainForm& window) { SelectGroup(window, true); };
  commands.DeselectGroup = [](TMainForm& window) { SelectGroup(window, false); };
}

}  // namespace quarno
