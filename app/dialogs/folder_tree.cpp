/*
 * Shows the file system's folders as a tree and turns the current row into a path and back.
 * Selecting a path moves the current index, and any change of that index, by code or by the user,
 * reaches OnChange.
 */
#include "app/dialogs/folder_tree.hpp"

#include <QFileSystemModel>
#include <QHeaderView>

#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

TFolderTree::TFolderTree(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this)) {
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  // A read-only model would refuse the rename that RenameSelected starts.
  model_->setReadOnly(false);
  model_->setRootPath("/");
  setModel(model_);
  for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
  header()->hide();
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Must come after setModel, which gives the view a new selection model; an earlier connection
  // would watch the old one.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex&, const QModelIndex&) {
            if (OnChange) OnChange();
          });
}

std::string TFolderTree::SelectedPath() const {
  const QModelIndex index = currentIndex();
  if (!index.isValid()) return {};
  return IncludeTrailingPathDelimiter(model_->filePath(index).toStdString());
}

bool TFolderTree::SelectPath(const std::string& folder) {
  if (!DirectoryExists(folder)) return false;
  const QModelIndex index =
      model_->index(QString::fromStdString(ExcludeTrailingPathDelimiter(folder)));
  if (!index.isValid()) return false;
  setCurrentIndex(index);
  scrollTo(index);
  return true;
}

void TFolderTree::Refresh() {
  const std::string path = SelectedPath();
  if (!path.empty()) SelectPath(path);
}

void TFolderTree::RenameSelected() {
  const QModelIndex index = currentIndex();
  if (index.isValid()) edit(index);
}

}  // namespace quarno
