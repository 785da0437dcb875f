#include "app/dialogs/folder_dialog.hpp"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QStyle>

#include "app/dialogs/folder_history.hpp"
#include "app/dialogs/folder_rules.hpp"
#include "controls/dialog/outlook_button.hpp"
#include "platform/gui/colors.hpp"
#include "platform/gui/fonts.hpp"
#include "controls/furniture/align_layout.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/registry.hpp"
#include "platform/base/special_folders.hpp"
#include "platform/base/strings.hpp"
#include "platform/gui/screen_cursors.hpp"
#include "platform/shellns/file_info.hpp"
#include "shell/shell_utils.hpp"

namespace quarno {
namespace {

constexpr int kPlacesWidth = 98;
// The splitter gives the places bar any width below 99.
constexpr int kPlacesMaxWidth = 98;
constexpr int kSplitterWidth = 8;
// The closing pair and the status line below the panels.
constexpr int kBottomHeight = 64;

// The options dialog's favourites folder when it names one that exists, else
// the program's folder + "Favorites", made when missing.
std::string FavoritesFolder() {
  try {
    TRegistry registry;
    if (registry.OpenKeyReadOnly("Software\\Quarno\\Config") &&
        registry.ValueExists("FavoritesFolderEdit_Text")) {
      const std::string stored = registry.ReadString("FavoritesFolderEdit_Text");
      if (!stored.empty() && DirectoryExists(stored)) return IncludeTrailingPathDelimiter(stored);
    }
  } catch (const Exception&) {
    // A damaged store falls back to the folder beside the program.
  }
  const std::string folder = IncludeTrailingPathDelimiter(JoinPath(ProgramFolder(), "Favorites"));
  ForceDirectories(folder);
  return folder;
}

// A places button: a picture above its caption, a border only under the
// pointer, and the place the folder is in drawn pressed.
TOutlookBtn* AddPlace(QWidget* bar, const char* name, const QString& caption,
                      const QString& hint, QStyle::StandardPixmap picture, int top) {
  auto* button = new TOutlookBtn(bar);
  button->setObjectName(name);
  button->SetCaption(caption);
  button->SetFormatStyle(TOutlookBtn::fsDialog);
  button->SetStyle(TOutlookBtn::btnsOutlook);
  button->SetColor(0xFFCFCF);
  button->SetFontActiveColor(clHighlightText);
  button->SetColorChecked(clBtnShadow);
  button->SetDown(true);
  button->SetStyleBorder2000(true);
  button->setFont(ToQFont(TFont{"Tahoma", 8}));
  button->SetFontColor(clHighlightText);
  button->setToolTip(hint);
  button->SetBitmap(bar->style()->standardIcon(picture).pixmap(32, 32).toImage());
  button->move((kPlacesWidth - button->width()) / 2, top);
  return button;
}

}  // namespace

TFolderDialog::TFolderDialog(QWidget* parent, const char* class_name, const QString& caption,
                             const QString& edit_caption, const char* tree_name,
                             const QString& ok_caption, int width, int height, int side_width)
    : TQuarnoDialog(parent, class_name, caption, width, height) {
  // Above the closing pair: the places bar, its splitter, the folder controls
  // and the dialog's own controls on the right. The folder controls take
  // whatever room the places bar leaves.
  QWidget* main = AddPanel(this, "MainPanel", 0, 0, width, height - kBottomHeight);
  auto* layout = new TAlignLayout(main);
  QWidget* places = AddPanel(main, "PlacesPanel", 0, 0, kPlacesWidth, 10);
  places->setMaximumWidth(kPlacesMaxWidth);
  layout->AddWidget(places, alLeft);
  splitter_ = new TfxSplitter(main);
  splitter_->setObjectName("fxSplitter1");
  splitter_->resize(kSplitterWidth, 10);
  splitter_->SetMinSize(1);  // collapsed, the places bar goes entirely
  layout->AddWidget(splitter_, alLeft);
  side_panel_ = AddPanel(main, "SidePanel", 0, 0, side_width, 10);
  if (side_width > 0) layout->AddWidget(side_panel_, alRight);
  else side_panel_->hide();
  folder_panel_ = AddPanel(main, "FolderPanel", 0, 0, 10, 10);
  layout->AddWidget(folder_panel_, alClient);

  AddLabel(folder_panel_, edit_caption, 4, 8);
  directory_edit_ = AddPathEdit(folder_panel_, "DirectoryEdit", 4, 24, 10, "/");
  tree_ = new TShellExplorerTreeView(folder_panel_);
  tree_->setObjectName(tree_name);
  // Folders only, hidden ones too: a hidden folder is as good a target as any.
  // The node menu, renaming and deleting serve the folder buttons.
  tree_->SetFolderTypes(SetOf({ftFolders, ftIncludeHidden, ftIncludeSystem}));
  tree_->SetOptions(SetOf({tvoContextMenu, tvoAllowRename, tvoAllowDelete}));
  folders_list_ = new QTreeWidget(folder_panel_);
  folders_list_->setObjectName("FoldersListView");
  folders_list_->setHeaderLabels({"Folders"});
  folders_list_->setRootIsDecorated(false);
  folders_list_->hide();

  struct PlaceDef {
    const char* name;
    const char* caption;
    const char* hint;
    QStyle::StandardPixmap picture;
  };
  const PlaceDef defs[kPlaceCount] = {
      {"MyDocumentsOutlookBtn", "My Documents", "Your documents folder", QStyle::SP_DirHomeIcon},
      {"DesktopOutlookBtn", "Desktop", "The desktop", QStyle::SP_DesktopIcon},
      {"HistoryOutlookBtn", "History", "The folders chosen lately",
       QStyle::SP_FileDialogDetailedView},
      {"FavoritesOutlookBtn", "Favorites", "Your favourite folders", QStyle::SP_DirLinkIcon},
      {"RootOutlookBtn", "Root", "The root of the current folder's drive",
       QStyle::SP_DriveHDIcon}};
  for (int i = 0; i < kPlaceCount; ++i) {
    places_[i] = AddPlace(places, defs[i].name, defs[i].caption, defs[i].hint, defs[i].picture,
                          4 + i * 68);
    places_[i]->OnClick = [this, i](QObject*) { PressPlace(static_cast<Place>(i)); };
  }

  int x = 4;
  for (TQyAqua** button : {&new_folder_, &rename_, &delete_, &locate_}) {
    const char* name = button == &new_folder_ ? "NewFolderAquaButton"
                       : button == &rename_   ? "RenameAquaButton"
                       : button == &delete_   ? "DeleteAquaButton"
                                              : "LocateAqua";
    const char* caption = button == &new_folder_ ? "New Folder"
                          : button == &rename_   ? "Rename"
                          : button == &delete_   ? "Delete"
                                                 : "Locate";
    *button = AddButton(folder_panel_, name, caption, x, 0, 70);
    x += (*button)->width() + 4;
  }
  status_ = AddLabel(this, "", 8, height - 20, "StatusLine");
  status_->setFixedWidth(width - 8);
  // The closing pair keeps its distance from the right edge as the form grows.
  AddOkCancelAt(ok_caption, width - 324, width - 164, height - 58, "OKAquaButton",
                "CancelAquaButton", "Cancel", 150);
  // Only now that its controls exist may the folder panel's size place them.
  folder_panel_->installEventFilter(this);
  layout->Realign();
  PlaceFolderControls();

  new_folder_->OnClick = [this](QObject*) { NewFolder(); };
  rename_->OnClick = [this](QObject*) { RenameFolder(); };
  delete_->OnClick = [this](QObject*) { DeleteFolder(); };
  locate_->OnClick = [this](QObject*) { Locate(); };


  documents_ = IncludeTrailingPathDelimiter(DocumentsFolder());
  // The desktop place is the tree's own first node, wherever that lives.
  const TShellTreeNode* first = tree_->FirstNode();
  const std::string first_path = first ? PIDLToString(first->AbsolutePIDL.get()) : std::string();
  desktop_ = IncludeTrailingPathDelimiter(first_path.empty() ? DesktopFolder() : first_path);
  favorites_ = FavoritesFolder();
  history_ = LoadFolderHistory();

  tree_->OnChange = [this](TShellTreeNode*) { TreeChanged(); };
  connect(directory_edit_, &QLineEdit::textChanged, this, [this] { EditChanged(); });
  connect(folders_list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    ClickHistory(folders_list_->indexOfTopLevelItem(item));
  });
  connect(folders_list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    DoubleClickHistory(folders_list_->indexOfTopLevelItem(item));
  });
  OnShow = [this](QObject*) { Showing(); };
  SelectInTree(HomeFolder());
}

TFolderDialog::~TFolderDialog() = default;

bool TFolderDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == folder_panel_ && event->type() == QEvent::Resize) PlaceFolderControls();
  return TQuarnoDialog::eventFilter(watched, event);
}

void TFolderDialog::PlaceFolderControls() {
  // The edit is 10 pixels narrower than its panel; the tree and the history
  // list fill the rest above the folder buttons.
  const int w = folder_panel_->width();
  const int h = folder_panel_->height();
  directory_edit_->setFixedWidth(std::max(0, w - 10));
  const int buttons_y = h - 32;
  tree_->setGeometry(4, 52, std::max(0, w - 10), std::max(0, buttons_y - 52 - 6));
  folders_list_->setGeometry(tree_->geometry());
  for (TQyAqua* button : {new_folder_, rename_, delete_, locate_}) button->move(button->x(), buttons_y);
}

std::string TFolderDialog::PlaceFolder(Place place) const {
  switch (place) {
    case kDocuments: return documents_;
    case kDesktop: return desktop_;
    case kFavorites: return favorites_;
    case kRoot: return "/";
    default: return {};
  }
}

std::string TFolderDialog::TreeFolder() const {
  const std::string path = tree_->GetSelectedPath();
  return path.empty() ? path : IncludeTrailingPathDelimiter(path);
}

bool TFolderDialog::SelectInTree(const std::string& folder) {
  if (folder.empty() || !DirectoryExists(folder)) return false;
  tree_->SelectPath(folder.size() > 1 ? ExcludeTrailingPathDelimiter(folder) : folder);
  return TreeFolder() == IncludeTrailingPathDelimiter(folder);
}

void TFolderDialog::SetFolder(const std::string& folder) {
  if (!SelectInTree(folder)) SetTextOf(directory_edit_, folder);
}

void TFolderDialog::Showing() {
  SetTextOf(directory_edit_, TreeFolder());
  MarkPlace(TreeFolder());
  HideHistory();
}

void TFolderDialog::TreeChanged() {
  const std::string path = TreeFolder();
  SetTextOf(directory_edit_, path);
  if (!path.empty()) status_->setText(QString::fromStdString(FreeSpaceLineOf(path)));
  MarkPlace(path);
  ok_->SetEnabled(!path.empty());
  EnableFolderButtons(!path.empty());
}

void TFolderDialog::EditChanged() {
  const bool filled = !directory_edit_->text().isEmpty();
  ok_->SetEnabled(filled);
  EnableFolderButtons(filled && !folders_list_->isVisible());
}

void TFolderDialog::EnableFolderButtons(bool enabled) {
  for (TQyAqua* button : {new_folder_, rename_, delete_, locate_}) button->SetEnabled(enabled);
}

void TFolderDialog::MarkPlace(const std::string& folder) {
  for (int i = 0; i < kPlaceCount; ++i) {
    const std::string place = PlaceFolder(static_cast<Place>(i));
    ShowPlacePressed(i, !place.empty() && place == folder);
  }
}

void TFolderDialog::ShowPlacePressed(int place, bool pressed) {
  places_[place]->SetDownButton(pressed);
}

void TFolderDialog::PressPlace(Place place) {
  if (place == kHistory) {
    ShowHistory();
    return;
  }
  HideHistory();
  // The desktop is the tree's first node, chosen even where no folder backs it.
  if (place == kDesktop && tree_->FirstNode()) tree_->SetSelected(tree_->FirstNode());
  else SelectInTree(PlaceFolder(place));
}

void TFolderDialog::ShowHistory() {
  folders_list_->clear();
  for (const std::string& folder : history_) {
    auto* item = new QTreeWidgetItem({QString::fromStdString(folder)});
    // Each entry with the shell's small icon for that folder, as the tree shows it.
    PidlPtr pidl(IDListFromPath(folder));
    if (pidl) item->setIcon(0, IconAt(GetPIDLIconIndex(pidl.get(), false)));
    folders_list_->addTopLevelItem(item);
  }
  tree_->hide();
  folders_list_->show();
  for (int i = 0; i < kPlaceCount; ++i) ShowPlacePressed(i, i == kHistory);
  EnableFolderButtons(false);
}

void TFolderDialog::HideHistory() {
  folders_list_->hide();
  tree_->show();
}

void TFolderDialog::ClickHistory(int row) {
  if (row < 0 || row >= static_cast<int>(history_.size())) return;
  SetTextOf(directory_edit_, history_[static_cast<size_t>(row)]);
}

void TFolderDialog::DoubleClickHistory(int row) {
  if (row < 0 || row >= static_cast<int>(history_.size())) return;
  ClickHistory(row);
  CloseWith(mrOk);
}

bool TFolderDialog::CheckFolder() {
  if (directory_edit_->text().isEmpty()) {
    ShowMessage("Please fill the directory field");
    directory_edit_->setFocus();
    return false;
  }
  const std::string folder = NormalizeFolder(TextOf(directory_edit_));
  SetTextOf(directory_edit_, folder);
  if (!DirectoryExists(folder)) {
    if (FileExists(ExcludeTrailingPathDelimiter(folder)) ||
        MessageDlg("Folder <" + folder + "> does not exist. Create now?", mtConfirmation,
                   {mbYes, mbNo}) != mrYes) {
      if (FileExists(ExcludeTrailingPathDelimiter(folder))) {
        ShowMessage("Unable to create requested directory.");
      }
      directory_edit_->setFocus();
      return false;
    }
    if (!ForceDirectories(folder)) {
      ShowMessage("Unable to create requested directory.");
      return false;
    }
  }
  return FolderUsable(folder);
}

void TFolderDialog::OkClicked() {
  if (!CheckFolder()) return;
  const std::string folder = TextOf(directory_edit_);
  SelectInTree(folder);
  SetTextOf(directory_edit_, folder);  // the tree's own form must not replace what was typed
  PushFolder(history_, folder);
  // The history changes only here, so it is kept at once rather than when the
  // dialog goes: a dialog that is only looked at never writes the store.
  SaveFolderHistory(history_);
  CloseWith(mrOk);
}

void TFolderDialog::Locate() {
  if (!CheckFolder()) return;
  const std::string folder = TextOf(directory_edit_);
  HideHistory();
  SelectInTree(folder);
  MarkPlace(folder);
}

void TFolderDialog::NewFolder() {
  std::string name;
  if (!InputQuery("Create Folder", "Enter new folder name:", name)) return;
  name = Trim(name);
  if (name.empty()) return;
  const std::string base = TreeFolder();
  const std::string folder = NormalizeFolder(name.front() == PathDelim ? name : base + name);
  if (DirectoryExists(folder)) {
    ShowMessage("Folder could not be created, it already exists");
    return;
  }
  if (!ForceDirectories(folder)) {
    ShowMessage("Unable to create requested directory.");
    return;
  }
  // The parent node is read again so the new folder has its node to select.
  if (TShellTreeNode* parent = tree_->Selected()) tree_->RefreshNode(parent);
  SelectInTree(folder);
}

void TFolderDialog::RenameFolder() {
  const QModelIndex index = tree_->currentIndex();
  // The tree refuses nodes that cannot be renamed (the desktop, volumes).
  if (index.isValid()) static_cast<QAbstractItemView*>(tree_)->edit(index);
}

void TFolderDialog::DeleteFolder() {
  TShellTreeNode* node = tree_->Selected();
  if (!node) return;
  const std::string folder = TreeFolder();
  // The shell asks first and reports its own failures.
  QApplication::setOverrideCursor(ScreenCursor(crHourGlass));
  const bool deleted = tree_->DeleteNode(node);
  QApplication::restoreOverrideCursor();
  if (deleted && !folder.empty() && folder != "/") {
    SelectInTree(ExtractFilePath(ExcludeTrailingPathDelimiter(folder)));
  }
}

}  // namespace quarno
