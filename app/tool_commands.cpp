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

bool UpperExtensionIs(const std::string& name, const char* extension) {
  std::string ext = fs::path(name).extension().string();
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == extension;
}

void MakeParentFolder(const std::string& file) {
  std::error_code error;
  const fs::path parent = fs::path(file).parent_path();
  if (!parent.empty()) fs::create_directories(parent, error);  // a failure shows when the file is written
}

// A member's name made a path below folder.
std::string BelowFolder(const std::string& folder, std::string member) {
  for (char& c : member) {
    if (c == '\\') c = '/';
  }
  return IncludeTrailingPathDelimiter(folder) + member;
}

// Every member of the engine's list as folder path + name.
std::vector<std::string> MemberNames(const TArkDir& engine) {
  std::vector<std::string> names;
  for (int i = 0; i < engine.ContentCount; ++i) names.push_back(engine.Contents[i].Path + engine.Contents[i].Name);
  return names;
}

// Adds the files extracted into folder to a new archive, keeping their
// folders; encrypted when a password is given.
void AddExtracted(TArkDir& engine, const std::string& target, const std::string& folder,
                  const std::vector<std::string>& members, const std::string& password) {
  engine.ClearArchiveList();
  engine.NewArchive(target);
  engine.AddFiles().Clear();
  for (const std::string& member : members) engine.AddFiles().Add(BelowFolder(folder, member));
  engine.SetAddMode({});
  engine.SetAddUsePath(true);
  engine.SetAddSubDir(false);
  engine.AddOptions.Convert = true;
  engine.SetAddPassword(password);
  engine.SetAddUseEncrypt(!password.empty());
  engine.Add();
  engine.SetAddUseEncrypt(false);
  engine.SetAddPassword("");
}

void ZipToExe(TMainForm& window) {
  TArkDir& engine = window.ArkDir1();
  const std::string archive = engine.ArchiveName();
  if (archive.empty()) return;
  TZipToSfxForm dialog(&window);
  if (ShowDialog(dialog) != mrOk) return;
  SfxOptionsType& options = engine.SfxOptions;
  dialog.FillOptions(options);
  // The self-extractor reads the button kind from a mark before the text.
  if (dialog.OkCancelRB->Checked()) {
    options.Message = std::string(1, '\x01') + options.Message;
  } else if (dialog.YesNoRB->Checked()) {
    options.Message = std::string(1, '\x02') + options.Message;
  }
  options.StubPath = TArkDir::GetProgramFolder() + "quarno.sfx";
  options.ArchiveIndex = 0;
  window.StartStatus("Starting...");
  engine.MakeSfx();
  window.DoneStatus();
  const std::string exe = ChangeFileExt(archive, ".exe");
  if (!fs::exists(exe)) return;
  window.MRUFileList1()->AddItem(exe);
  if (dialog.LaunchCB->Checked()) CommandLauncher().Start(exe, {}, ExtractFilePath(exe));
}

void ExeToZip(TMainForm& window) {
  TArkDir& engine = window.ArkDir1();
  const std::string archive = engine.ArchiveName();
  if (archive.empty()) return;
  const std::string zip = ChangeFileExt(archive, ".zip");
  TSfxToZipForm dialog(&window);
  dialog.ExeLabel->setText(QString::fromStdString(archive));
  dialog.ZipLabel->setText(QString::fromStdString(zip));
  if (ShowDialog(dialog) != mrOk) return;
  // The plain zip is written under the target name: another file of that
  // name is only replaced when the user agrees.
  if (fs::exists(zip) && MessageDlg(zip + " already exists. Replace it?", mtConfirmation,
                                    TMsgDlgButtons{mbYes, mbNo}) != mrYes) {
    return;
  }
  window.StartStatus("Start...");
  SfxToZip(engine, archive);
  if (fs::exists(zip)) window.OpenArchive(zip);
  window.DoneStatus();
}

void ConvertArchiveCommand(TMainForm& window) {
  TArkDir& engine = window.ArkDir1();
  const std::string archive = engine.ArchiveName();
  TConvertArchiveForm dialog(&window);
  SetTextOf(dialog.SourceEdit, archive);
  SetTextOf(dialog.TargetEdit, ChangeFileExt(archive, ".zip"));
  if (ShowDialog(dialog) != mrOk) return;
  const std::string target = TextOf(dialog.TargetEdit);
  window.StartStatus("Start converting...");
  MakeParentFolder(target);
  const std::string password = dialog.PasswordAquaCheckBox->Checked() ? dialog.Password() : std::string();
  ConvertArchive(engine, TextOf(dialog.SourceEdit), target, dialog.FolderStructureAquaCheckBox->Checked(),
                 password);
  window.OpenArchive(target);
  window.DoneStatus();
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
  const std::string folder = engine.NewTempFolder();
  const bool use_folders = dialog.FolderStructureAquaCheckBox->Checked();
  engine.SetExtractTo(folder);
  engine.SetExtractUsepath(use_folders);
  engine.SetExtractOverwrite(false);
  engine.ExtractOptions.ExtractNested = false;
  engine.ExtractOptions.NestedToFolders = false;
  std::vector<std::string> members;
  for (const std::string& source : sources) {
    engine.ClearArchiveList();
    engine.SetArchiveName(source);
    engine.List(0, 0);
    for (const std::string& member : MemberNames(engine)) {
      const size_t slash = member.find_last_of('\\');
      members.push_back(use_folders || slash == std::string::npos ? member : member.substr(slash + 1));
    }
    engine.SelectAll();
    window.StartStatus("Start extracting...");
    engine.Extract();
    window.DoneStatus();
  }
  window.StartStatus("Start merging...");
  engine.SetAddUsePath(use_folders);
  AddExtracted(engine, TextOf(dialog.TargetEdit), folder, members,
               dialog.PasswordAquaCheckBox->Checked() ? dialog.Password() : std::string());
  engine.ClearArchiveList();
  window.DoneStatus();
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
  window.StartStatus("Start adding...");
  BatchAdd(window.ArkDir1(), list, BatchAddExtension(dialog.TypeAquaComboList->ItemIndex()));
  window.ShellExplorerListView1()->RefreshItems();
  window.DoneStatus();
}

void BatchExtract(TMainForm& window) {
  const std::vector<std::string> archives = SelectedFilePaneFiles(window);
  if (archives.empty()) {
    ShowMessage("Please select some archives first");
    return;
  }
  TExtractForm dialog(&window);
  auto restore = dialog.OnShow;
  dialog.OnShow = [&dialog, restore](QObject* sender) {
    if (restore) restore(sender);
    // There is no member selection to offer here.
    dialog.SelectedAquaRadioButton->SetEnabled(false);
    dialog.SelFolderAquaRadioButton->SetEnabled(false);
    if (!dialog.MaskAquaRadioButton->Checked()) dialog.AllAquaRadioButton->SetChecked(true);
  };
  if (ShowDialog(dialog) != mrOk) return;
  TArkDir& engine = window.ArkDir1();
  const bool by_mask = dialog.MaskAquaRadioButton->Checked();
  engine.SetExtractUsepath(dialog.RestoreAquaCheckBox->Checked());
  engine.SetExtractOverwrite(!dialog.ConfirmAquaCheckBox->Checked());
  engine.ExtractOptions.ExtractNested = dialog.ArcInArcAquaCheckBox->Checked();
  engine.ExtractOptions.NestedToFolders = dialog.ArcInArc2FolderAquaCheckBox->Checked();
  for (const std::string& archive : archives) {
    std::string folder = dialog.Folder();
    if (dialog.Ex2ArcNameAquaCheckBox->Checked()) {
      folder = IncludeTrailingPathDelimiter(folder) + fs::path(archive).stem().string();
    }
    std::error_code error;
    fs::create_directories(folder, error);
    engine.SetExtractTo(folder);
    engine.ClearArchiveList();
    engine.SetArchiveName(archive);
    engine.List(0, 0);
    if (by_mask) {
      engine.SelectByMask(TextOf(dialog.MaskEdit), archive);
    } else {
      engine.SelectAll();
    }
    window.StartStatus("Start extracting...");
    engine.Extract();
    window.DoneStatus();
  }
  engine.ClearArchiveList();
  window.ShellExplorerListView1()->RefreshItems();
}

void TruncateFilenames(TMainForm& window) {
  TTruncateForm dialog(&window);
  if (window.ArchiveMode()) SetTextOf(dialog.ZipEdit, window.ArkDir1().ArchiveName());
  if (ShowDialog(dialog) != mrOk) return;
  window.StartStatus("Start truncating...");
  TruncateFileNames(window.ArkDir1(), TextOf(dialog.ZipEdit));
  window.DoneStatus();
}

void RepairZip(TMainForm& window) {
  TRepairZipForm dialog(&window);
  ShowDialog(dialog);
}

void CZipProtection(TMainForm& window) {
  TCryptoZipEncryptForm dialog(&window);
  if (window.ArchiveMode()) SetTextOf(dialog.ZipEdit, window.ArkDir1().ArchiveName());
  if (ShowDialog(dialog) != mrOk) return;
  const std::string zip = TextOf(dialog.ZipEdit);
  auto key = [](TVxSpinEdit* edit) { return static_cast<uint16_t>(std::lround(edit->Value())); };
  window.StartStatus("Start encrypting...");
  EncryptFile(zip, ChangeFileExt(zip, ".czip"), key(dialog.VxSpinEdit1), key(dialog.VxSpinEdit2),
              key(dialog.VxSpinEdit3));
  window.DoneStatus();
}

// Extracts every member with the known password into a temp folder and adds
// them to a new archive without one.
void RemoveKnownPassword(TMainForm& window) {
  TRemovePassForm dialog(&window);
  if (window.ArchiveMode()) SetTextOf(dialog.ZipEdit, window.ArkDir1().ArchiveName());
  if (ShowDialog(dialog) != mrOk) return;
  TArkDir engine;
  engine.OnCMessage = window.ArkDir1().OnCMessage;
  engine.SetArchiveName(TextOf(dialog.ZipEdit));
  engine.List(0, 0);
  if (engine.ArchiveCount == 0 || !engine.Archives[0].HasEncrypted) {
    ShowMessage("Archive is not password protected!");
    return;
  }
  const std::vector<std::string> members = MemberNames(engine);
  const std::string folder = engine.NewTempFolder();
  engine.SetExtractTo(folder);
  engine.SetExtractUsepath(true);
  engine.SelectAll();
  const std::string password = TextOf(dialog.PassEdit).substr(0, 255);
  engine.OnCPassword = [password](TObject*, const std::string&, const std::string&, std::string& answer) {
    answer = password;
  };
  window.StartStatus("Start extracting...");
  engine.Extract();
  window.DoneStatus();
  window.StartStatus("Start creating password free Zip...");
  AddExtracted(engine, TextOf(dialog.SaveAsEdit), folder, members, {});
  window.DoneStatus();
}

void WriteDiskSpanCommand(TMainForm& window) {
  TWriteSpanForm dialog(&window);
  if (window.ArchiveMode()) SetTextOf(dialog.SourceEdit, window.ArkDir1().ArchiveName());
  if (ShowDialog(dialog) != mrOk) return;
  window.StartStatus("Start spanning...");
  WriteDiskSpan(window.ArkDir1(), TextOf(dialog.SourceEdit), TextOf(dialog.TargetEdit),
                dialog.MakeBatchCheckBox->Checked(), DiskSpanSize(dialog.SizeAquaComboList->ItemIndex()));
  window.DoneStatus();
}

void ReadDiskSpanCommand(TMainForm& window) {
  TReadSpanForm dialog(&window);
  if (ShowDialog(dialog) != mrOk) return;
  window.StartStatus("Start unspanning...");
  ReadDiskSpan(window.ArkDir1(), TextOf(dialog.UnspanEdit));
  window.DoneStatus();
}

void WriteZipSpanCommand(TMainForm& window) {
  TWriteZipSpanForm dialog(&window);
  if (window.ArchiveMode()) SetTextOf(dialog.SourceEdit, window.ArkDir1().ArchiveName());
  if (ShowDialog(dialog) != mrOk) return;
  const std::string target = TextOf(dialog.TargetEdit);
  MakeParentFolder(target);
  window.StartStatus("Start spanning...");
  WriteZipSpan(window.ArkDir1(), TextOf(dialog.SourceEdit), target, dialog.VolumeSize(),
               NumberOr(TextOf(dialog.MinFreeVolEdit), 65536), NumberOr(TextOf(dialog.FreeDisk1Edit), 0));
  window.DoneStatus();
}

void ReadZipSpanCommand(TMainForm& window) {
  TReadZipSpanForm dialog(&window);
  if (ShowDialog(dialog) != mrOk) return;
  std::string target = TextOf(dialog.TargetEdit);
  window.StartStatus("Start unspanning...");
  ReadZipSpan(window.ArkDir1(), TextOf(dialog.SourceEdit), target);
  window.DoneStatus();
}

void ExportContents(TMainForm& window) {
  TArkDir& engine = window.ArkDir1();
  if (engine.ArchiveCount == 0) return;
  TExportListForm dialog(&window);
  dialog.ExportAquaComboList->SetItemIndex(0);
  if (ShowDialog(dialog) != mrOk) return;
  const int mode = dialog.ExportAquaComboList->ItemIndex();
  ExportContentList(engine, mode < 0 ? 0 : mode, TextOf(dialog.ExportEdit), 0, engine.ArchiveCount - 1);
  window.ReloadEngineViews();
}

void Options(TMainForm& window) {
  TConfigurationForm dialog(&window);
  ShowDialog(dialog);
}

}  // namespace

std::int64_t DiskSpanSize(int entry) {
  static constexpr std::int64_t kSizes[] = {102400, 512000, 730112, 1024000, 1457664, 2048000, 4096000, 8192000};
  return entry >= 0 && entry < 8 ? kSizes[entry] : 1024000;
}

std::string BatchAddExtension(int entry) {
  static const char* const kExtensions[] = {".zip", ".cab", ".lzh", ".rs",  ".yz1",
                                            ".gza", ".bza", ".tgz", ".tbz", ".tar"};
  return entry >= 0 && entry < 10 ? kExtensions[entry] : ".zip";
}

std::int64_t NumberOr(const std::string& text, std::int64_t fallback) {
  try {
    size_t used = 0;
    const long long value = std::stoll(text, &used);
    return used == text.size() ? value : fallback;
  } catch (const std::exception&) {
    return fallback;
  }
}

void WireToolCommands(TDialogCommands& commands) {
  commands.ZipToExe = ZipToExe;
  commands.ExeToZip = ExeToZip;
  commands.ConvertArchive = ConvertArchiveCommand;
  commands.MergeArchives = MergeArchives;
  commands.BatchAdd = BatchAddFiles;
  commands.BatchExtract = BatchExtract;
  commands.TruncateFilenames = TruncateFilenames;
  commands.RepairZip = RepairZip;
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
