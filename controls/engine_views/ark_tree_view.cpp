#include "controls/engine_views/ark_tree_view.hpp"

#include <QFileIconProvider>
#include <QStyle>

#include "engine/ark_dir.hpp"
#include "platform/gui/canvas.hpp"

namespace quarno {

QImage RootFolderBitmap() {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  TCanvas canvas(image);
  canvas.Pen.Color = RGB(128, 96, 0);
  canvas.Brush.Color = RGB(255, 220, 90);
  canvas.Rectangle(1, 2, 7, 5);    // the tab
  canvas.Rectangle(1, 4, 15, 14);  // the folder
  canvas.Pen.Color = clBlack;
  canvas.Brush.Color = clSilver;
  canvas.Rectangle(6, 6, 12, 13);  // an archive in it
  canvas.Pen.Color = clGray;
  for (int y = 7; y < 12; y += 2) {
    canvas.MoveTo(8, y);
    canvas.LineTo(10, y);
  }
  return image;
}

TARKTreeView::TARKTreeView(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  images_[kOpenFolder] = style()->standardIcon(QStyle::SP_DirOpenIcon);
  images_[kClosedFolder] = QFileIconProvider().icon(QFileIconProvider::Folder);
  images_[kRootFolder] = QIcon(QPixmap::fromImage(RootFolderBitmap()));
  setIconSize(QSize(16, 16));
}

void TARKTreeView::SetImages(QTreeWidgetItem* item, TreeImage image, TreeImage selected) {
  item->setData(0, kImageIndexRole, image);
  item->setData(0, kSelectedIndexRole, selected);
  // The selected picture shows while the node is selected.
  QIcon icon;
  for (const QSize& size : {QSize(16, 16), QSize(32, 32)}) {
    icon.addPixmap(images_[image].pixmap(size), QIcon::Normal);
    icon.addPixmap(images_[selected].pixmap(size), QIcon::Selected);
  }
  item->setIcon(0, icon);
}

void TARKTreeView::ReloadTree() {
  clear();
  top_node_ = new QTreeWidgetItem(this, QStringList{QStringLiteral("{Dir View}")});
  top_node_->setText(0, tree_top_node_);
  SetImages(top_node_, kRootFolder, kRootFolder);
  if (ark_dir_ && ark_dir_->FolderList.Count() > 0) {
    for (int i = 0; i < ark_dir_->FolderList.Count(); ++i) {
      AddPath(top_node_, ark_dir_->FolderList[i]);
    }
  }
  top_node_->setExpanded(true);
}

void TARKTreeView::AddPath(QTreeWidgetItem* node, const std::string& path) {
  // A loop rather than one call per level, so a name with thousands of parts
  // (archive names are untrusted) cannot exhaust the stack.
  std::string p = path;
  while (node) {
    for (char& c : p) {
      if (c == '/') c = '\\';
    }
    while (!p.empty() && p.front() == '\\') p.erase(0, 1);
    if (p.empty()) return;
    const size_t separator = p.find('\\');
    const std::string head = separator == std::string::npos ? p : p.substr(0, separator);
    std::string rest = separator == std::string::npos ? std::string() : p.substr(separator + 1);
    const QString head_text = QString::fromStdString(head);
    QTreeWidgetItem* child = nullptr;
    for (int i = 0; i < node->childCount(); ++i) {
      if (node->child(i)->text(0) == head_text) {  // letter case counts
        child = node->child(i);
        break;
      }
    }
    if (!child) {
      child = new QTreeWidgetItem(node, QStringList{head_text});
      SetImages(child, kClosedFolder, kOpenFolder);
    }
    // Whatever follows the separator is the next level; a last part of a
    // single character counts like any other.
    if (rest.empty()) return;
    node = child;
    p = std::move(rest);
  }
}

std::string TARKTreeView::SelectedFolder() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  QTreeWidgetItem* node = selected.isEmpty() ? currentItem() : selected.first();
  if (!node || !top_node_ || node == top_node_) return "";
  std::string path;
  for (QTreeWidgetItem* n = node; n; n = n->parent()) {
    if (n == top_node_) return path;
    path = n->text(0).toStdString() + "\\" + path;
  }
  return "";  // not below the top node
}

}  // namespace quarno
