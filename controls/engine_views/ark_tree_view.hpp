// The folders inside the listed archives as a tree under one top node. Bound to
// an engine, which it only reads.
#pragma once

#include <string>

#include <QIcon>
#include <QTreeWidget>

namespace quarno {

class TArkDir;

class TARKTreeView : public QTreeWidget {
  Q_OBJECT
  Q_PROPERTY(QString TreeTopNode READ TreeTopNode WRITE SetTreeTopNode)

 public:
  // Item data roles holding the image numbers of the tree's image list.
  static constexpr int kImageIndexRole = Qt::UserRole + 1;
  static constexpr int kSelectedIndexRole = Qt::UserRole + 2;
  // The image list: 0 an open folder, 1 a closed folder, 2 the root folder.
  enum TreeImage { kOpenFolder = 0, kClosedFolder = 1, kRootFolder = 2 };

  explicit TARKTreeView(QWidget* parent = nullptr);

  TArkDir* ArkitDir() const { return ark_dir_; }
  void SetArkitDir(TArkDir* engine) { ark_dir_ = engine; }
  QString TreeTopNode() const { return tree_top_node_; }
  void SetTreeTopNode(const QString& text) { tree_top_node_ = text; }

  // Rebuilds the tree from the engine's folder list.
  void ReloadTree();
  // The selected node's path below the top node, each part followed by "\"
  // ("a\b\c\"); empty for the top node, no selection or a node outside it.
  std::string SelectedFolder() const;
  // Adds the parts of a folder path ('\' or '/' between them) below a node,
  // reusing children whose text is the same (letter case counts).
  void AddPath(QTreeWidgetItem* node, const std::string& path);

  QTreeWidgetItem* TopNode() const { return top_node_; }
  const QIcon& TreeImageIcon(TreeImage image) const { return images_[image]; }

 private:
  void SetImages(QTreeWidgetItem* item, TreeImage image, TreeImage selected);

  TArkDir* ark_dir_ = nullptr;
  QString tree_top_node_;
  QTreeWidgetItem* top_node_ = nullptr;
  QIcon images_[3];
};

using TArkTreeView = TARKTreeView;

// The program's "ROOT_FOLDER" picture: a folder holding an archive, 16 x 16.
QImage RootFolderBitmap();

}  // namespace quarno
