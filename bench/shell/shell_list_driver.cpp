// Opens a folder in the explorer list view, headless, and paints its first
// page, as a user opening the folder would see it. Prints the number of
// entries and the milliseconds from asking for the folder to the painted page.
//   shell_list_driver FOLDER
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QElapsedTimer>

#include "shell/shell_explorer_list_view.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  quarno::TShellExplorerListView list;
  list.resize(800, 600);
  list.SetAutoRefreshType(quarno::rtNone);
  QElapsedTimer timer;
  timer.start();
  list.SetDirectory(argv[1]);
  list.show();
  list.grab();
  double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  std::printf("entries=%d first_page_ms=%.1f\n", list.ItemCount(), ms);
  return 0;
}
