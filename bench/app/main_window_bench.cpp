// The member list of the main window with many members (as the engine leaves
// them after listing) against a QStandardItemModel in a QTreeView on the same
// texts, and the window's start to first paint.
//
// With --open ARCHIVE it only starts the window, opens the archive through the
// window's own open command (the long-list question answered Yes) and ends once
// its first rows are painted; with --folder PATH ("d050", "a\\b") it then
// selects that folder's node in the archive tree and ends once the folder's
// rows are painted. With --select-all it then presses Ctrl+A in the member
// list and ends once the selection is painted; with --extract FOLDER or
// --delete too, it then extracts the selected members into FOLDER (the
// dialog's "Selected" kept) or deletes them (Yes to All), through the menu.
// It prints the wall time of each step; bench/peers/peer_table.sh times the
// whole process (CPU and peak memory) too. --delete changes the archive: give
// it a copy.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QTreeView>

#include "app/dialog_commands.hpp"
#include "app/dialogs/dialog_runner.hpp"
#include "app/dialogs/extract_dialog.hpp"
#include "app/main_form.hpp"
#include "controls/engine_views/ark_list_view.hpp"
#include "controls/engine_views/ark_tree_view.hpp"
#include "app/main_menu.hpp"
#include "engine/ark_dir.hpp"
#include "platform/base/message_box.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Report(const char* step, double ours, double peer) {
  if (peer < 0.05) {  // too short to compare
    std::printf("%-26s %10.1f ms %10.1f ms   -\n", step, ours, peer);
  } else {
    std::printf("%-26s %10.1f ms %10.1f ms   x%.2f\n", step, ours, peer, ours / peer);
  }
}

// Sees the first paint of the window.
class FirstPaint : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

void FillEngine(quarno::TArkDir& engine, int count) {
  engine.Contents.clear();
  engine.Contents.reserve(static_cast<std::size_t>(count));
  unsigned seed = 12345;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < count; ++i) {
    const unsigned r = next();
    quarno::ContentType member;
    member.Name = "file" + std::to_string(r % 1000003) + ".dat";
    member.Size = r % 7 == 0 ? 0 : r % 999991;  // some unknown sizes ("?")
    member.PackedSize = member.Size / 2;
    member.Ratio = member.Size ? 50 : 0;
    member.DateTime = 30000 + (r >> 8) % 15000 + ((r >> 4) % 1440) / 1440.0;
    member.TypeName = "DAT file";
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", r);
    member.CRC = crc;
    member.Path = "folder" + std::to_string(r % 97) + "\\";
    member.Archive = "/data/big.zip";
    engine.Contents.push_back(std::move(member));
  }
  engine.ContentCount = count;
}

// Waits for the next paint of the view's rows after `step`; its wall time in ms.
double MsToPaint(QAbstractScrollArea& view, const std::function<void()>& step) {
  FirstPaint painted;
  view.viewport()->installEventFilter(&painted);
  const auto start = Clock::now();
  step();
  view.viewport()->update();
  while (!painted.painted) QApplication::processEvents();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  view.viewport()->removeEventFilter(&painted);
  return ms;
}

// The archive tree's node of a folder path ("a\\b"), or null.
QTreeWidgetItem* FolderNode(quarno::TARKTreeView& tree, const std::string& folder) {
  QTreeWidgetItem* node = tree.TopNode();
  std::size_t start = 0;
  while (node && start < folder.size()) {
    const std::size_t end = std::min(folder.find('\\', start), folder.size());
    const QString part = QString::fromStdString(folder.substr(start, end - start));
    QTreeWidgetItem* child = nullptr;
    for (int i = 0; i < node->childCount() && !child; ++i) {
      if (node->child(i)->text(0) == part) child = node->child(i);
    }
    node = child;
    start = end + 1;
  }
  return node;
}

// Opens `archive` in a new window and returns when its first rows are painted,
// printing the wall time of the open; with a folder, then clicks its node in
// the archive tree and prints the time until that folder's rows are painted.
// Every long-list question is answered Yes at once. 1 when a list stays empty.
// What to do with the rows once they are shown.
struct AfterOpen {
  std::string folder;       // click this folder of the archive tree first
  bool select_all = false;  // then Ctrl+A
  std::string extract_to;   // then extract the selection here
  bool remove = false;      // or delete it
};

// Ctrl+A, Extract and Delete on the rows shown, as the user gives them.
int SelectAndAct(quarno::TMainForm& window, const AfterOpen& after, quarno::ScriptedMessageBox& answers) {
  auto& list = *window.ArkListView1();
  list.setFocus();
  const double select = MsToPaint(list, [&] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    QApplication::sendEvent(&list, &press);
    QApplication::sendEvent(&list, &release);
  });
  std::printf("%s\nselect all to rows: %.1f ms\n", window.StatusText().c_str(), select);
  if (list.SelectedRows().size() != static_cast<size_t>(list.RowCount())) return 1;
  quarno::ScopedDialogRunner dialogs;
  if (!after.extract_to.empty()) {
    dialogs.Play([&](quarno::TDialogForm& dialog) {
      auto& form = static_cast<quarno::TExtractForm&>(dialog);
      form.SelectedAquaRadioButton->SetChecked(true);
      form.SetFolder(after.extract_to);
      form.Ex2ArcNameAquaCheckBox->SetChecked(false);
      form.done(quarno::mrOk);
    });
    const double extract = MsToPaint(list, [&] { window.MainMenu().Item("ExtractFilesMenuItem")->trigger(); });
    std::printf("%s\nextract selected: %.1f ms\n", window.StatusText().c_str(), extract);
    if (window.StatusText() != "Done") return 1;
  }
  if (after.remove) {
    answers.Answer(quarno::mrYesToAll);
    answers.Answer(quarno::mrYes);  // the long-list question of the list read again
    const double removed = MsToPaint(list, [&] { window.MainMenu().Item("DeleteFilesMenuItem")->trigger(); });
    std::printf("%d rows\n%s\ndelete selected: %.1f ms\n", list.RowCount(), window.StatusText().c_str(), removed);
    if (window.StatusText() != "Done") return 1;
  }
  return 0;
}

int OpenToFirstRows(const std::string& archive, const AfterOpen& after, quarno::ScriptedMessageBox& answers) {
  const std::string& folder = after.folder;
  quarno::DialogCommands().Associations = nullptr;
  quarno::TMainForm window;
  window.resize(900, 640);
  window.show();
  auto& list = *window.ArkListView1();
  answers.Answer(quarno::mrYes);
  const double open = MsToPaint(list, [&] { window.OpenArchive(archive); });
  std::printf("%d rows\nopen to first rows: %.1f ms\n", list.RowCount(), open);
  if (list.RowCount() == 0) return 1;
  if (folder.empty()) return after.select_all ? SelectAndAct(window, after, answers) : 0;
  quarno::TARKTreeView& tree = *window.ARKTreeView1();
  QTreeWidgetItem* node = FolderNode(tree, folder);
  if (!node) {
    std::fprintf(stderr, "no folder %s in the archive tree\n", folder.c_str());
    return 1;
  }
  tree.scrollToItem(node);
  QApplication::processEvents();
  answers.Answer(quarno::mrYes);
  // As a click on the node does: the node becomes the selected one.
  const double click = MsToPaint(list, [&] { tree.setCurrentItem(node); });
  std::printf("%d rows\nfolder click to rows: %.1f ms\n", list.RowCount(), click);
  if (list.RowCount() == 0) return 1;
  return after.select_all ? SelectAndAct(window, after, answers) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rows = 100000;
  std::string open;
  AfterOpen after;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--select-all") == 0) after.select_all = true;
    if (std::strcmp(argv[i], "--delete") == 0) after.select_all = after.remove = true;
    if (i + 1 == argc) break;
    if (std::strcmp(argv[i], "--rows") == 0) rows = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--open") == 0) open = argv[i + 1];
    if (std::strcmp(argv[i], "--folder") == 0) after.folder = argv[i + 1];
    if (std::strcmp(argv[i], "--extract") == 0) {
      after.extract_to = argv[i + 1];
      after.select_all = true;
    }
  }
  QApplication app(argc, argv);
  quarno::ScriptedMessageBox answers;  // the long-list question is answered Yes
  quarno::ScopedMessageBoxSeam seam(answers);
  if (!open.empty()) return OpenToFirstRows(open, after, answers);

  quarno::DialogCommands().Associations = nullptr;  // no offer in the way of the timing
  FirstPaint first_paint;
  const auto start = Clock::now();
  quarno::TMainForm window;
  window.installEventFilter(&first_paint);
  window.resize(900, 640);
  window.show();
  while (!first_paint.painted) QApplication::processEvents();
  const double startup = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::printf("window start to first paint: %.1f ms\n\n", startup);

  FillEngine(window.ArkDir1(), rows);
  quarno::TArkListView& ours = *window.ArkListView1();
  ours.show();
  QTreeView peer;
  QStandardItemModel model(0, 9);
  peer.setModel(&model);
  peer.setRootIsDecorated(false);
  peer.setUniformRowHeights(true);
  peer.resize(ours.size());
  peer.show();

  std::printf("%d members                  ours          Qt model     ours/peer\n", rows);
  answers.Answer(quarno::mrYes);
  const double fill_ours = Ms([&] { ours.ReloadContents(); });
  const double fill_peer = Ms([&] {
    QList<QList<QStandardItem*>> all;
    for (int row = 0; row < ours.RowCount(); ++row) {
      QList<QStandardItem*> cells;
      for (int column = 0; column < 9; ++column) {
        cells << new QStandardItem(QString::fromStdString(ours.CellText(row, column)));
      }
      model.appendRow(cells);
    }
  });
  Report("list fill", fill_ours, fill_peer);

  const char* names[] = {"Name", "Size", "Type", "Modified", "Comp", "Ratio", "CRC", "Path", "Archive File"};
  for (int column = 0; column < 9; ++column) {
    const double sort_ours = Ms([&] { window.SortMembersBy(column); });
    const double sort_peer = Ms([&] { peer.sortByColumn(column, Qt::AscendingOrder); });
    Report((std::string("sort by ") + names[column]).c_str(), sort_ours, sort_peer);
  }

  // Each view paints its rows once before the page is timed.
  ours.viewport()->repaint();
  peer.viewport()->repaint();
  const double scroll_ours = Ms([&] {
    QScrollBar* bar = ours.verticalScrollBar();
    bar->setValue(bar->value() + bar->pageStep());
    ours.viewport()->repaint();
  });
  const double scroll_peer = Ms([&] {
    QScrollBar* bar = peer.verticalScrollBar();
    bar->setValue(bar->value() + bar->pageStep());
    peer.viewport()->repaint();
  });
  Report("scroll one page", scroll_ours, scroll_peer);
  return 0;
}
