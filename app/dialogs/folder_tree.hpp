// The folder tree of the folder dialogs: the file system's folders from the
// root, one selected. The shell browser has no tree view of its own yet, so
// this small one stands in, on the toolkit's file-system model.
#pragma once

#include <functional>
#include <string>

#include <QTreeView>

class QFileSystemModel;

namespace quarno {

class TFolderTree : public QTreeView {
  Q_OBJECT

 public:
  explicit TFolderTree(QWidget* parent = nullptr);

  std::function<void()> OnChange;

  // The selected folder with its trailing separator; "" when none.
  std::string SelectedPath() const;
  // Selects and shows the folder; false when it does not exist.
  bool SelectPath(const std::string& folder);
  // Reads the selected folder again (after a folder was made inside it).
  void Refresh();
  // Starts editing the selected folder's name.
  void RenameSelected();

 private:
  QFileSystemModel* model_;
};

}  // namespace quarno
