#include "app/dialogs/folder_dialog.hpp"

#include <QHeaderView>

#include "app/dialogs/folder_history.hpp"
#include "app/dialogs/folder_rules.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/registry.hpp"
#include "platform/base/special_folders.hpp"
#include "platform/base/strings.hpp"
#include "platform/base/trash.hpp"

namespace quarno {
namespace {

constexpr int kPlacesWidth = 136;
constexpr int kTreeWidth = 300;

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

}  // namespace

TFolderDialog::TFolderDialog(QWidget* parent, const char* class_name, const QString& caption,
                             const QString& edit_caption, const char* tree_name,
                             const QString& ok_caption, int width, int height)
    : TQuarnoDialog(parent, class_name, caption, width, height) {
  const int left = kPlacesWidth + 8;
  AddLabel(this, edit_caption, left, 8);
  directory_edit_ = AddEdit(this, "DirectoryEdit", left, 24, width - left - 10);
  tree_ = new TFolderTree(this);
  tree_->setObjectName(tree_name);
  // Below the tree: the folder buttons, the closing pair, the status line.
  tree_->setGeometry(left, 52, kTreeWidth, height - 52 - 104);
  folders_list_ = new QTreeWidget(this);
  folders_list_->setObjectName("FoldersListView");
  folders_list_->setHeaderLabels({"Folders"});
  folders_list_->setRootIsDecorated(false);
  folders_list_->setGeometry(tree_->geometry());
  folders_list_->hide();
  content_right_ = left + kTreeWidth + 8;

  const char* const names[kPlaceCount] = {"MyDocumentsAqua", "DesktopAqua", "HistoryAqua",
                                          "FavoritesAqua", "RootAqua"};
  const char* const captions[kPlaceCount] = {"My Documents", "Desktop", "History", "Favorites",
                                             "Root"};
  for (int i = 0; i < kPlaceCount; ++i) {
    places_[i] = AddButton(this, names[i], captions[i], 4, 8 + i * 48, kPlacesWidth - 4, 40);
    places_[i]->OnClick = [this, i](QObject*) { PressPlace(static_cast<Place>(i)); };
  }

  const int buttons_y = height - 96;
  int x = left;
  for (TQyAqua** button : {&new_folder_, &rename_, &delete_, &locate_}) {
    const char* name = button == &new_folder_ ? "NewFolderAquaButton"
                       : button == &rename_   ? "RenameAquaButton"
                       : button == &delete_   ? "DeleteAquaButton"
                                              : "LocateAqua";
    const char* caption = button == &new_folder_ ? "New Folder"
                          : button == &rename_   ? "Rename"
                          : button == &delete_   ? "Delete"
                                                 : "Locate";
    *button = AddButton(this, name, caption, x, buttons_y, 70);
    x += (*button)->width() + 4;
  }
  new_folder_->OnClick = [this](QObject*) { NewFolder(); };
  rename_->OnClick = [this](QObject*) { tree_->RenameSelected(); };
  delete_->OnClick = [this](QObject*) { DeleteFolder(); };
  locate_->OnClick = [this](QObject*) { Locate(); };

  status_ = AddLabel(this, "", 8, height - 20, "StatusLine");
  status_->setFixedWidth(width - 8);
  // The closing pair keeps its distance from the right edge as the form grows.
  AddOkCancelAt(ok_caption, width - 324, width - 164, height - 58, "OKAquaButton",
              "CancelAquaButton", "Cancel", 150);

  documents_ = IncludeTrailingPathDelimiter(DocumentsFolder());
  desktop_ = IncludeTrailingPathDelimiter(DesktopFolder());
  favorites_ = FavoritesFolder();
  history_ = LoadFolderHistory();

  tree_->OnChange = [this] { TreeChanged(); };
  connect(directory_edit_, &QLineEdit::textChanged, this, [this] { EditChanged(); });
  connect(folders_list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    ClickHistory(folders_list_->indexOfTopLevelItem(item));
  });
  connect(folders_list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    DoubleClickHistory(folders_list_->indexOfTopLevelItem(item));
  });
  OnShow = [this](QObject*) { Showing(); };
  tree_->SelectPath(HomeFolder());
}

TFolderDialog::~TFolderDialog() = default;

std::string TFolderDialog::PlaceFolder(Place place) const {
  switch (place) {
    case kDocuments: return documents_;
    case kDesktop: return desktop_;
    case kFavorites: return favorites_;
    case kRoot: return "/";
    default: return {};
  }
}

void TFolderDialog::SetFolder(const std::string& folder) {
  if (!tree_->SelectPath(folder)) SetTextOf(directory_edit_, folder);
}

void TFolderDialog::Showing() {
  SetTextOf(directory_edit_, tree_->SelectedPath());
  MarkPlace(tree_->SelectedPath());
  HideHistory();
}

void TFolderDialog::TreeChanged() {
  const std::string path = tree_->SelectedPath();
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
    places_[i]->SetButtonActive(!place.empty() && place == folder);
  }
}

void TFolderDialog::PressPlace(Place place) {
  if (place == kHistory) {
    ShowHistory();
    return;
  }
  HideHistory();
  tree_->SelectPath(PlaceFolder(place));
}

void TFolderDialog::ShowHistory() {
  folders_list_->clear();
  for (const std::string& folder : history_) {
    folders_list_->addTopLevelItem(new QTreeWidgetItem({QString::fromStdString(folder)}));
  }
  tree_->hide();
  folders_list_->show();
  for (int i = 0; i < kPlaceCount; ++i) places_[i]->SetButtonActive(i == kHistory);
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
  tree_->SelectPath(folder);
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
  tree_->SelectPath(folder);
  MarkPlace(folder);
}

void TFolderDialog::NewFolder() {
  std::string name;
  if (!InputQuery("Create Folder", "Enter new folder name:", name)) return;
  name = Trim(name);
  if (name.empty()) return;
  const std::string base = tree_->SelectedPath();
  const std::string folder = NormalizeFolder(name.front() == PathDelim ? name : base + name);
  if (DirectoryExists(folder)) {
    ShowMessage("Folder could not be created, it already exists");
    return;
  }
  if (!ForceDirectories(folder)) {
    ShowMessage("Unable to create requested directory.");
    return;
  }
  tree_->Refresh();
  tree_->SelectPath(folder);
}

void TFolderDialog::DeleteFolder() {
  const std::string folder = tree_->SelectedPath();
  if (folder.empty() || folder == "/") return;
  if (MessageDlg("Move the folder <" + folder + "> to the trash?", mtConfirmation,
                 {mbYes, mbNo}) != mrYes) {
    return;
  }
  std::string reason;
  if (!MoveToTrash(ExcludeTrailingPathDelimiter(folder), &reason)) {
    ShowMessage("The folder <" + folder + "> could not be deleted: " + reason);
    return;
  }
  tree_->SelectPath(ExtractFilePath(ExcludeTrailingPathDelimiter(folder)));
}

}  // namespace quarno
