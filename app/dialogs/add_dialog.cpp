/*
 * Builds the add dialog and collects what is to be added as rows of one list. The folder tree
 * drives the file pane, and rows come from picked files, from a folder with the filter as its
 * mask, or from paths dropped on the list. All three go through AddRow, which keeps name and
 * folder apart; Entries joins them again for the caller. The chosen type sets the archive name's
 * extension and decides whether the password and span buttons work. Those two buttons write to the
 * engine as soon as their own dialog is accepted, without waiting for this one.
 */
#include "app/dialogs/add_dialog.hpp"

#include <algorithm>

#include "app/dialogs/add_password_span_dialogs.hpp"
#include "app/dialogs/archive_types.hpp"
#include "app/dialogs/dialog_runner.hpp"
#include "engine/ark_dir.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/special_folders.hpp"
#include "platform/shellns/shell_namespace.hpp"
#include "shell/drop_file_target.hpp"
#include "shell/shell_explorer_list_view.hpp"

namespace quarno {

TAddForm::TAddForm(TArkDir* engine, QWidget* parent)
    : TQuarnoDialog(parent, "TAddForm", QString(kLongCaption) + "Add files", 720, 500),
      engine_(engine) {
  AddLabel(this, "Archive:", 8, 8);
  ArchiveNameEdit = AddEdit(this, "ArchiveNameEdit", 8, 24, 600);
  BrowseAquaButton = AddBrowseButton(this, "BrowseAquaButton", ArchiveNameEdit, 616, 22, 96);
  AddLabel(this, "Type:", 8, 52);
  TypeAquaComboList = AddCombo(this, "TypeAquaComboList", AddTypeNames(), 8, 68, 230);
  AddLabel(this, "Action:", 246, 52);
  ActionAquaComboList1 =
      AddCombo(this, "ActionAquaComboList1",
               {"Add and Replace Files", "Freshen Existing Files", "Update and Add Files",
                "Move Files"},
               246, 68, 180);
  SubfoldersAquaCheckBox =
      AddCheck(this, "SubfoldersAquaCheckBox", "Add subfolders", 440, 52, 150, true);
  FolderStructureAquaCheckBox =
      AddCheck(this, "FolderStructureAquaCheckBox", "Save folder structure", 440, 72, 170, true);
  HiddenAquaCheckBox = AddCheck(this, "HiddenAquaCheckBox", "Add hidden files", 440, 92, 150);
  PasswordAquaButton = AddButton(this, "PasswordAquaButton", "Password", 616, 52, 96);
  SpanAquaButton = AddButton(this, "SpanAquaButton", "Span", 616, 82, 96);

  AddShellExplorerTreeView = new TShellExplorerTreeView(this);
  AddShellExplorerTreeView->setObjectName("AddShellExplorerTreeView");
  // Hidden folders and files can be added ("Add hidden files" is about what a
  // folder add takes), so both panes show them; the list holds the files to
  // pick, the tree the folders.
  AddShellExplorerTreeView->SetFolderTypes(SetOf({ftFolders, ftIncludeHidden, ftIncludeSystem}));
  AddShellExplorerTreeView->setGeometry(8, 120, 200, 280);
  AddShellExplorerListView = new TShellExplorerListView(this);
  AddShellExplorerListView->setObjectName("AddShellExplorerListView");
  AddShellExplorerListView->setGeometry(212, 120, 220, 280);
  AddShellExplorerListView->SetFolderTypes(SetOf({ftNonFolders, ftIncludeHidden, ftIncludeSystem}));
  AddLabel(this, "Filter:", 8, 408);
  AddFolderFilterEdit = AddEdit(this, "AddFolderFilterEdit", 44, 406, 100, "*");
  AddFolderAquaButton = AddButton(this, "AddFolderAquaButton", "Add", 150, 404, 58);
  AddFilesAquaButton = AddButton(this, "AddFilesAquaButton", "Add", 374, 404, 58);
  SelectAllAquaButton = AddButton(this, "SelectAllAquaButton", "Select All", 212, 436, 70);
  // Placed from the neighbour's real edge. QRect::right() is left + width - 1, so a button 70 wide
  // at 212 ends at 281 and this one starts at 286.
  DeselectAllAquaButton = AddButton(this, "DeselectAllAquaButton", "Deselect All",
                                    SelectAllAquaButton->geometry().right() + 5, 436, 70);
  InvertAquaButton = AddButton(this, "InvertAquaButton", "Invert",
                               DeselectAllAquaButton->geometry().right() + 5, 436, 66);

  AddFilesListView = new TfxEnhListView(this);
  AddFilesListView->setObjectName("AddFilesListView");
  AddFilesListView->AddColumn("Name", 100);
  AddFilesListView->AddColumn("Path", 200);
  AddFilesListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // A header click sorts (a new column descending first, the same one turns
  // round); rows stay where they were added until then. Widths and the sort
  // are kept for the next time.
  AddFilesListView->SetAutoColumnSort(TfxEnhListView::acsSortToggle);
  AddFilesListView->SetAutoResort(false);
  AddFilesListView->SetAutoSortAscending(false);
  AddFilesListView->SaveSettings()->AutoSave = true;
  AddFilesListView->SaveSettings()->RegistryKey = "\\Software\\Quarno\\Add";
  AddFilesListView->Loaded();
  AddFilesListView->setGeometry(440, 120, 272, 280);
  RemoveAquaButton = AddButton(this, "RemoveAquaButton", "Remove", 440, 404, 70);
  ClearAquaButton = AddButton(this, "ClearAquaButton", "Clear",
                              RemoveAquaButton->geometry().right() + 5, 404, 70);
  AddOkCancel("OK", 466);
  // Files come as a copy only: the shell must never delete what it offered.
  DropFileTarget1 = std::make_unique<TDropFileTarget>();
  DropFileTarget1->DragTypes = DragTypeBit(dtCopy);
  DropFileTarget1->GetDataOnEnter = false;
  DropFileTarget1->ShowImage = true;
  DropFileTarget1->OptimizedMove = true;
  DropFileTarget1->OnDrop = [this](std::uint32_t, QPoint, std::uint32_t&) {
    DropPaths(DropFileTarget1->Files());
  };
  DropFileTarget1->SetTarget(AddFilesListView);

  TypeAquaComboList->OnChange = [this](QObject*) { TypeChanged(); };
  AddShellExplorerTreeView->OnChange = [this](TShellTreeNode*) { TreeChanged(); };
  // The file pane's Add button follows the selection: it works only while at least one row is
  // selected.
  AddShellExplorerListView->OnSelectItem = [this](int, bool) {
    AddFilesAquaButton->SetEnabled(!AddShellExplorerListView->SelectedRows().empty());
  };
  AddFilesAquaButton->OnClick = [this](QObject*) { AddFiles(); };
  AddFolderAquaButton->OnClick = [this](QObject*) { AddFolder(); };
  SelectAllAquaButton->OnClick = [this](QObject*) { AddShellExplorerListView->SelectAll(); };
  DeselectAllAquaButton->OnClick = [this](QObject*) {
    AddShellExplorerListView->ClearSelection();
  };
  InvertAquaButton->OnClick = [this](QObject*) { AddShellExplorerListView->InvertSelection(); };
  RemoveAquaButton->OnClick = [this](QObject*) { RemoveRows(); };
  ClearAquaButton->OnClick = [this](QObject*) { AddFilesListView->Items().Clear(); };
  BrowseAquaButton->OnClick = [this](QObject*) { Browse(); };
  PasswordAquaButton->OnClick = [this](QObject*) { AskPassword(); };
  SpanAquaButton->OnClick = [this](QObject*) { AskSpan(); };

  // Nothing is picked yet, so both Add buttons start disabled; the selection handler and
  // TreeChanged enable them.
  AddFilesAquaButton->SetEnabled(false);
  AddFolderAquaButton->SetEnabled(false);
  TFormStorage* storage = Store("Add", {});
  // The value must be added before Find looks it up, because the result is dereferenced without a
  // check.
  storage->StoredValues().Add("AddShellExplorerListView.Directory");
  auto& directory = *storage->StoredValues().Find("AddShellExplorerListView.Directory");
  // The store is saved while the base form is destroyed, after this class is
  // gone but before its child views are: the handlers hold the views, not the form.
  directory.OnSave = [list = AddShellExplorerListView](TStoredValue&, QVariant& value) {
    value = QString::fromStdString(list->Directory());
  };
  directory.OnRestore = [tree = AddShellExplorerTreeView](TStoredValue&, QVariant& value) {
    const std::string folder = value.toString().toStdString();
    // A stored folder may have been removed since the last run; then the tree stays where it is.
    if (!folder.empty() && DirectoryExists(folder)) tree->SelectPath(folder);
  };
  // Done after OnChange is set, so a change the tree reports here reaches TreeChanged, which fills
  // the file pane and enables the folder's Add button.
  AddShellExplorerTreeView->SelectPath(HomeFolder());
}

// The target goes first: its registration is revoked while the list lives.
TAddForm::~TAddForm() { DropFileTarget1.reset(); }

// An empty filter edit counts as "*", so a folder row always carries a mask.
std::string TAddForm::Filter() const {
  const std::string filter = TextOf(AddFolderFilterEdit);
  return filter.empty() ? "*" : filter;
}

// Picking the Cabinet entry turns "docs.zip" into "docs.cab"; an empty name stays empty. Passwords
// and spanning are offered for zip alone. TypeExtension answers ".zip" for an index out of range,
// so having no entry selected also counts as zip.
void TAddForm::TypeChanged() {
  const std::string extension = TypeExtension(TypeAquaComboList->ItemIndex());
  SetTextOf(ArchiveNameEdit, WithExtension(TextOf(ArchiveNameEdit), extension));
  const bool zip = extension == ".zip";
  PasswordAquaButton->SetEnabled(zip);
  SpanAquaButton->SetEnabled(zip);
}

// A tree node without a path disables the folder's Add button and leaves the file pane on the
// directory it showed before.
void TAddForm::TreeChanged() {
  const std::string folder = AddShellExplorerTreeView->GetSelectedPath();
  AddFolderAquaButton->SetEnabled(!folder.empty());
  if (!folder.empty()) AddShellExplorerListView->SetDirectory(folder);
}

// The folder is stored with its trailing delimiter because Entries simply puts the caption behind
// it. Rows are not compared with those already there, so adding a file twice gives two rows.
void TAddForm::AddRow(const std::string& caption, const std::string& folder) {
  TListItem item;
  item.Caption = caption;
  item.SubItems.push_back(IncludeTrailingPathDelimiter(folder));
  AddFilesListView->AddItem(std::move(item));
}

// Shell items need not be files on disk: a row without an item, or whose item has no file-system
// path, is skipped and the others are still added.
void TAddForm::AddFiles() {
  for (int row : AddShellExplorerListView->SelectedRows()) {
    const TShellItemData* item = AddShellExplorerListView->ItemList.GetItem(row);
    if (item == nullptr) continue;
    const auto path = PathFromIDList(item->AbsolutePIDL.get());
    if (path) AddRow(ExtractFileName(*path), ExtractFilePath(*path));
  }
}

// Adds a single row and does not walk the folder: "/home/docs" with the filter "*.txt" becomes the
// caption "*.txt" and the folder "/home/docs/". The directory is checked again because it may have
// gone since the tree was read.
void TAddForm::AddFolder() {
  const std::string folder = AddShellExplorerTreeView->GetSelectedPath();
  if (!DirectoryExists(folder)) return;
  AddRow(Filter(), folder);
}

// A directory becomes a row with the current filter as its mask: "/a/b" with an empty filter gives
// "*" in "/a/b/". Any other path is taken as a file, so "/a/c.txt" gives "c.txt" in "/a/". The
// loop works on copies because a directory's path is rewritten.
void TAddForm::DropPaths(const std::vector<std::string>& paths) {
  for (std::string path : paths) {
    if (path.empty()) continue;
    if (DirectoryExists(path)) path = JoinPath(ExcludeTrailingPathDelimiter(path), Filter());
    AddRow(ExtractFileName(path), ExtractFilePath(path));
  }
}

// Replaces the current selection. The Rows flag selects all columns, which RemoveRows depends on:
// selectedRows() reports a row only when every one of its columns is selected.
void TAddForm::SelectRows(const std::vector<int>& rows) {
  AddFilesListView->clearSelection();
  for (int row : rows) {
    AddFilesListView->selectionModel()->select(
        AddFilesListView->model()->index(row, 0),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

// The row numbers are copied out first, since deleting changes the model the indexes refer to.
// With rows 1 and 3 selected, 3 goes first; deleting 1 first would move the old row 3 to 2 and the
// wrong row would go.
void TAddForm::RemoveRows() {
  std::vector<int> rows;
  for (const QModelIndex& index : AddFilesListView->selectionModel()->selectedRows()) {
    rows.push_back(index.row());
  }
  std::sort(rows.rbegin(), rows.rend());  // last first, so the others keep their places
  AddFilesListView->BeginItemUpdate();
  for (int row : rows) AddFilesListView->Items().Delete(row);
  AddFilesListView->EndItemUpdate();
}

std::vector<std::string> TAddForm::Entries() const {
  std::vector<std::string> entries;
  const TListItemsModel& items = AddFilesListView->Items();
  for (int i = 0; i < items.Count(); ++i) {
    const TListItem item = items.Item(i);
    entries.push_back((item.SubItems.empty() ? std::string() : item.SubItems[0]) + item.Caption);
  }
  return entries;
}

// The dialog is handed the name typed so far, and a cancel leaves the edit as it was.
void TAddForm::Browse() {
  std::string name = TextOf(ArchiveNameEdit);
  FileDialogRequest request{FileDialogKind::kSave, "New Archive",
                            "ZIP Archive (*.zip)|*.zip|All files (*.*)|*", ".zip"};
  if (ChooseFile(request, name)) SetTextOf(ArchiveNameEdit, name);
}

// Only OK with a non-empty password reaches the engine; a cancel or an empty password leaves the
// engine's setting as it is. Without an engine the dialog still opens, but its answer is dropped.
void TAddForm::AskPassword() {
  TAddPaddwordForm form(this);
  if (ShowDialog(form) == mrOk && !form.Password().empty() && engine_) {
    engine_->SetAddPassword(form.Password());
  }
}

// The three values are set together or not at all. OK on the untouched dialog gives a volume size
// of 1024000, a minimum free size of 65536 and 0 bytes kept free on the first disk.
void TAddForm::AskSpan() {
  TAddSpanForm form(this);
  if (ShowDialog(form) != mrOk || engine_ == nullptr) return;
  engine_->AddOptions.MaxVolumeSize = form.VolumeSize();
  engine_->AddOptions.MinFreeVolumeSize = form.MinFreeVolume();
  engine_->AddOptions.KeepFreeOnDisk1 = form.KeepFreeOnDisk1();
}

TBatchAddForm::TBatchAddForm(QWidget* parent)
    : TQuarnoDialog(parent, "TBatchAddForm", QString(kShortCaption) + "Batch Add", 300, 110) {
  AddLabel(this, "Archive Type:", 8, 8);
  // Same names in the same order as the add dialog, so the selected index fits TypeExtension.
  TypeAquaComboList = AddCombo(this, "TypeAquaComboList", AddTypeNames(), 8, 24, 284);
  AddOkCancel("OK", 72);
}

}  // namespace quarno
