// The shell browser's list view on a small sample folder, and the path combo
// box closed, open, and in address style.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QThread>
#include <QListView>
#include <QVBoxLayout>

#include "platform/base/temp_folder.hpp"
#include "platform/shellns/shell_namespace.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "shell/shell_explorer_tree_view.hpp"
#include "shell/shell_path_combo_box.hpp"
#include "tests/gallery/gallery.hpp"

namespace quarno {
namespace {

// A folder with a few sub-folders and files of different kinds and sizes.
const std::string& SampleFolder() {
  static const std::string folder = [] {
    std::string root = CreateUniqueTempFolder("shell-shots-") + "Projects";
    ::mkdir(root.c_str(), 0755);
    for (const char* sub : {"/Archives", "/Pictures", "/Reports"}) ::mkdir((root + sub).c_str(), 0755);
    struct Sample {
      const char* name;
      size_t bytes;
    };
    for (const Sample& s : {Sample{"backup.zip", 734003}, Sample{"notes.txt", 1536},
                            Sample{"photo.png", 48211}, Sample{"README", 0},
                            Sample{"budget.csv", 12345}, Sample{".hidden", 10}}) {
      std::ofstream(root + "/" + s.name, std::ios::binary) << std::string(s.bytes, 'x');
    }
    return root;
  }();
  return folder;
}

QUARNO_GALLERY_SHOT("TShellExplorerListView-report", [] {
  auto list = std::make_unique<TShellExplorerListView>();
  list->SetAutoRefreshType(rtNone);
  list->resize(640, 240);
  list->SetDirectory(SampleFolder());
  list->selectionModel()->select(list->Model()->index(4, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  return std::unique_ptr<QWidget>(std::move(list));
});

QUARNO_GALLERY_SHOT("TShellExplorerListView-computer", [] {
  auto list = std::make_unique<TShellExplorerListView>();
  list->SetAutoRefreshType(rtNone);
  list->resize(560, 160);
  PidlPtr computer(SpecialFolderLocation(kCsidlDrives));
  list->SetFolderandPIDL(ShellFolder::Bind(computer.get()), computer.get());
  return std::unique_ptr<QWidget>(std::move(list));
});

QUARNO_GALLERY_SHOT("TShellPathComboBox-closed", [] {
  auto combo = std::make_unique<TShellPathComboBox>();
  combo->resize(300, combo->sizeHint().height());
  combo->SetPIDL(PidlPtr(IDListFromPath(SampleFolder() + "/Reports")).get());
  return std::unique_ptr<QWidget>(std::move(combo));
});

// The drop-down list as it opens: shown beside the box as a plain view, since
// a popup is a window of its own and is not part of the box's picture.
QUARNO_GALLERY_SHOT("TShellPathComboBox-list", [] {
  auto frame = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(frame.get());
  auto* combo = new TShellPathComboBox(frame.get());
  combo->SetPIDL(PidlPtr(IDListFromPath(SampleFolder() + "/Reports")).get());
  auto* view = new QListView(frame.get());
  view->setModel(combo->model());
  view->setItemDelegate(combo->itemDelegate());
  view->setCurrentIndex(combo->model()->index(combo->CurrentEntry(), 0));
  layout->addWidget(combo);
  layout->addWidget(view);
  frame->resize(360, 330);
  return frame;
});

QUARNO_GALLERY_SHOT("TShellPathComboBox-address", [] {
  auto combo = std::make_unique<TShellPathComboBox>();
  combo->SetStyle(psAddress);
  combo->resize(300, combo->sizeHint().height());
  combo->SetPIDL(PidlPtr(IDListFromPath(SampleFolder())).get());
  return std::unique_ptr<QWidget>(std::move(combo));
});

QUARNO_GALLERY_SHOT("TShellExplorerTreeView-custom-root", [] {
  auto tree = std::make_unique<TShellExplorerTreeView>();
  tree->SetAutoRefresh(false);
  tree->SetFolderTypes(SetOf({ftFolders, ftNonFolders, ftIncludeSystem}));
  tree->SetCustomRootDirectory(SampleFolder());
  tree->SelectPath(SampleFolder() + "/Reports");
  tree->resize(260, 240);
  return std::unique_ptr<QWidget>(std::move(tree));
});

// The tree beside a list, as the main window places them: the list shows
// the folder selected in the tree.
QUARNO_GALLERY_SHOT("TShellExplorerTreeView-with-list", [] {
  auto frame = std::make_unique<QWidget>();
  auto* layout = new QHBoxLayout(frame.get());
  auto* tree = new TShellExplorerTreeView(frame.get());
  auto* list = new TShellExplorerListView(frame.get());
  tree->SetAutoRefresh(false);
  list->SetAutoRefreshType(rtNone);
  // Rooted at the samples' own temp folder, so the picture does not depend
  // on what else the machine holds.
  tree->SetCustomRootDirectory(SampleFolder().substr(0, SampleFolder().rfind('/')));
  tree->SetRootAlias("Samples");
  tree->SelectPath(SampleFolder());
  tree->Expand(tree->Selected());
  tree->SetListView(list);
  layout->addWidget(tree, 1);
  layout->addWidget(list, 2);
  frame->resize(820, 300);
  return frame;
});

// Thumbnail view of a folder with two real pictures, a text file and a
// sub-folder, once the worker has made every thumbnail.
QUARNO_GALLERY_SHOT("TShellExplorerListView-thumbnails", [] {
  std::string folder = CreateUniqueTempFolder("shell-thumbs-") + "Holiday";
  ::mkdir(folder.c_str(), 0755);
  ::mkdir((folder + "/Rejects").c_str(), 0755);
  QImage sunset(640, 400, QImage::Format_RGB32);
  QPainter painter(&sunset);
  painter.fillRect(sunset.rect(), QColor(255, 170, 60));
  painter.setBrush(QColor(250, 240, 120));
  painter.drawEllipse(QPoint(320, 300), 90, 90);
  painter.fillRect(QRect(0, 300, 640, 100), QColor(40, 80, 160));
  painter.end();
  sunset.save(QString::fromStdString(folder + "/sunset.png"), "PNG");
  QImage leaf(24, 24, QImage::Format_RGB32);
  leaf.fill(QColor(60, 160, 70));
  leaf.save(QString::fromStdString(folder + "/leaf.png"), "PNG");
  std::ofstream(folder + "/notes.txt") << "packing list";
  auto list = std::make_unique<TShellExplorerListView>();
  list->SetAutoRefreshType(rtNone);
  list->SetViewStyleEx(gvsThumb);
  list->resize(300, 380);
  list->SetDirectory(folder);
  list->show();
  list->grab();
  for (int i = 0; i < 200 && list->ThumbThread() && !list->ThumbThread()->Idle(); ++i) QThread::msleep(10);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  return std::unique_ptr<QWidget>(std::move(list));
});

}  // namespace
}  // namespace quarno
