// One side of a drag between two programs: the file pane's list showing the
// folder named on the command line, with dragging allowed. The user selects
// a row and drags it out with the mouse. The list prints where its first row
// is on the screen once shown, when a row is selected, and when its drag has
// begun and ended.
//   list_drag_sender FOLDER
#include <cstdio>

#include <QApplication>
#include <QTimer>

#include "shell/shell_explorer_list_view.hpp"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) return 2;
  quarno::TShellExplorerListView list;
  list.Options = quarno::SetOf({quarno::tvoDragDrop});
  list.SetAutoRefreshType(quarno::rtNone);
  list.setWindowTitle("quarno-list-drag-sender");
  list.setGeometry(0, 0, 260, 200);
  list.SetDirectory(argv[1]);
  list.OnSelectItem = [](int row, bool selected) {
    if (selected) std::printf("selected: %d\n", row);
    std::fflush(stdout);
  };
  list.OnStartOLEDrag = [] {
    std::printf("sender: drag begun\n");
    std::fflush(stdout);
  };
  list.OnEndOLEDrag = [] {
    std::printf("sender: drag ended\n");
    std::fflush(stdout);
  };
  list.show();
  QTimer::singleShot(300, &list, [&list] {
    const QPoint at = list.viewport()->mapToGlobal(list.visualRect(list.Model()->index(0, 0)).center());
    std::printf("row: %d %d\n", at.x(), at.y());
    std::fflush(stdout);
  });
  return app.exec();
}
