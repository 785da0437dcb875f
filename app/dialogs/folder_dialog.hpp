// What the extract dialog and the folder browser share: the folder edit, the
// folder tree and the history list that can take its place, the places bar,
// the folder buttons and the free-space line, with the checks OK makes.
#pragma once

#include <string>
#include <vector>

#include <QLabel>
#include <QTreeWidget>

#include "app/dialogs/dialog_base.hpp"
#include "controls/furniture/splitter.hpp"
#include "shell/shell_explorer_tree_view.hpp"

namespace quarno {

class TOutlookBtn;

class TFolderDialog : public TQuarnoDialog {
 public:
  enum Place { kDocuments, kDesktop, kHistory, kFavorites, kRoot, kPlaceCount };

  ~TFolderDialog() override;

  TFlatEdEditLabel* DirectoryEdit() const { return directory_edit_; }
  TShellExplorerTreeView* Tree() const { return tree_; }
  QTreeWidget* FoldersListView() const { return folders_list_; }
  TOutlookBtn* PlaceButton(Place place) const { return places_[place]; }
  TQyAqua* NewFolderAquaButton() const { return new_folder_; }
  TQyAqua* RenameAquaButton() const { return rename_; }
  TQyAqua* DeleteAquaButton() const { return delete_; }
  TQyAqua* LocateAqua() const { return locate_; }
  QLabel* StatusLine() const { return status_; }
  // The splitter that collapses the places bar; its state is kept.
  TfxSplitter* Splitter() const { return splitter_; }
  const std::vector<std::string>& History() const { return history_; }

  // The folder the places button stands for ("" for the history).
  std::string PlaceFolder(Place place) const;
  // Selects the folder in the tree (the edit follows).
  void SetFolder(const std::string& folder);
  // The chosen folder with its trailing separator, as the edit holds it.
  std::string Folder() const { return TextOf(directory_edit_); }

  // A history entry clicked once (into the edit) or twice (closes with OK).
  void ClickHistory(int row);
  void DoubleClickHistory(int row);

 protected:
  TFolderDialog(QWidget* parent, const char* class_name, const QString& caption,
                const QString& edit_caption, const char* tree_name, const QString& ok_caption,
                int width, int height, int side_width = 0);

  void OkClicked() override;
  // Extra checks of the extract dialog once the folder exists.
  virtual bool FolderUsable(const std::string&) { return true; }
  // The right-hand area beside the folder controls, for the dialog's own
  // controls (side_width wide; none when 0).
  QWidget* SidePanel() const { return side_panel_; }
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool CheckFolder();
  // The tree's selected folder with its trailing separator; "" when none.
  std::string TreeFolder() const;
  // Selects the folder's node; false when the tree has no node for it.
  bool SelectInTree(const std::string& folder);
  void Showing();
  void TreeChanged();
  void EditChanged();
  void PressPlace(Place place);
  void ShowHistory();
  void HideHistory();
  void NewFolder();
  void RenameFolder();
  void DeleteFolder();
  void Locate();
  void MarkPlace(const std::string& folder);
  void ShowPlacePressed(int place, bool pressed);
  void EnableFolderButtons(bool enabled);
  // Fits the edit, the tree and the folder buttons to the folder panel.
  void PlaceFolderControls();

  TFlatEdEditLabel* directory_edit_;
  TShellExplorerTreeView* tree_;
  QTreeWidget* folders_list_;
  TOutlookBtn* places_[kPlaceCount];
  TQyAqua* new_folder_;
  TQyAqua* rename_;
  TQyAqua* delete_;
  TQyAqua* locate_;
  QLabel* status_;
  std::vector<std::string> history_;
  std::string documents_, desktop_, favorites_;
  TfxSplitter* splitter_;
  QWidget* side_panel_;
  QWidget* folder_panel_;
};

}  // namespace quarno
