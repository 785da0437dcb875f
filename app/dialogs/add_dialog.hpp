// The add dialog: the archive name and type, the add options and the list of
// files, folders and masks to add. The New and Add commands read it after OK;
// its password and span buttons set the engine's add password and span values.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/dialog_base.hpp"
#include "controls/furniture/enh_list_view.hpp"
#include "shell/shell_explorer_tree_view.hpp"

namespace quarno {

class TArkDir;
class TDropFileTarget;
class TShellExplorerListView;

class TAddForm : public TQuarnoDialog {
 public:
  // engine: the main window's engine that the password and span buttons set.
  explicit TAddForm(TArkDir* engine, QWidget* parent = nullptr);
  ~TAddForm() override;

  QLineEdit* ArchiveNameEdit;
  TQyAqua* BrowseAquaButton;
  TQyAquaComboList* TypeAquaComboList;
  TQyAquaComboList* ActionAquaComboList1;
  TQyAquaCheckBox* SubfoldersAquaCheckBox;
  TQyAquaCheckBox* FolderStructureAquaCheckBox;
  TQyAquaCheckBox* HiddenAquaCheckBox;
  TQyAqua* PasswordAquaButton;
  TQyAqua* SpanAquaButton;
  TShellExplorerTreeView* AddShellExplorerTreeView;
  TShellExplorerListView* AddShellExplorerListView;
  QLineEdit* AddFolderFilterEdit;
  TQyAqua* AddFolderAquaButton;
  TQyAqua* AddFilesAquaButton;
  TQyAqua* SelectAllAquaButton;
  TQyAqua* DeselectAllAquaButton;
  TQyAqua* InvertAquaButton;
  TfxEnhListView* AddFilesListView;
  TQyAqua* RemoveAquaButton;
  TQyAqua* ClearAquaButton;
  // Takes files dropped from the shell or another program onto the file list.
  std::unique_ptr<TDropFileTarget> DropFileTarget1;

  // The rows as the engine takes them: folder (sub-item) + caption.
  std::vector<std::string> Entries() const;
  // What a drop of paths from the shell adds.
  void DropPaths(const std::vector<std::string>& paths);
  // Selects rows of the file list (for Remove).
  void SelectRows(const std::vector<int>& rows);

 private:
  void TypeChanged();
  void TreeChanged();
  void AddFiles();
  void AddFolder();
  void AddRow(const std::string& caption, const std::string& folder);
  void RemoveRows();
  void Browse();
  void AskPassword();
  void AskSpan();
  std::string Filter() const;

  TArkDir* engine_;
};

// Picks the archive type for Batch Add.
class TBatchAddForm : public TQuarnoDialog {
 public:
  explicit TBatchAddForm(QWidget* parent = nullptr);

  TQyAquaComboList* TypeAquaComboList;
};

}  // namespace quarno
