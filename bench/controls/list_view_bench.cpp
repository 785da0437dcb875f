// Fill, sort and paint a list of many rows: our list view against a
// QStandardItemModel in a QTreeView on the same texts.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include "controls/furniture/enh_list_view.hpp"

namespace {

// Times a single run in wall-clock milliseconds, so whatever a first call sets up or allocates
// counts in the figure.
double Ms(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Row {
  std::string name, size, date;
};

std::vector<Row> MakeRows(int count) {
  std::vector<Row> rows;
  rows.reserve(static_cast<std::size_t>(count));
  unsigned seed = 12345;
  // Unsigned arithmetic wraps modulo 2^32, and the seed is fixed, so each run of the bench gets
  // the same rows for a given count.
  const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < count; ++i) {
    // One number gives all three texts. The first is 3554416254, which makes "file405592.dat",
    // "36177 KB" and "7/23/2011 8:37 PM". Days stop at 28 so that each date exists in its month,
    // and minutes run from 10 to 59 so that they need no zero padding.
    const unsigned r = next();
    rows.push_back({"file" + std::to_string(r % 1000003) + ".dat", std::to_string(r % 99991) + " KB",
                    std::to_string(1 + r % 12) + "/" + std::to_string(1 + (r >> 8) % 28) + "/" +
                        std::to_string(1990 + (r >> 16) % 35) + " " + std::to_string((r >> 4) % 12 + 1) + ":" +
                        std::to_string(10 + (r >> 12) % 50) + " PM"});
  }
  return rows;
}

void Report(const char* step, double ours, double peer) {
  std::printf("%-22s %10.1f ms %10.1f ms   x%.2f\n", step, ours, peer, peer > 0 ? ours / peer : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  int rows_wanted = 100000;
  // Stops one short of the end so that a value always follows "--rows"; as the last word it is
  // ignored and the default stays.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rows") == 0) rows_wanted = std::atoi(argv[i + 1]);
  }
  QApplication app(argc, argv);
  const std::vector<Row> rows = MakeRows(rows_wanted);

  quarno::TfxEnhListView ours;
  ours.AddColumn("Name", 160);
  ours.AddColumn("Size", 90);
  ours.AddColumn("Modified", 160);
  ours.SetAutoColumnSort(quarno::TfxEnhListView::acsSort);
  ours.resize(600, 400);
  QTreeView peer;
  QStandardItemModel model(0, 3);
  peer.setModel(&model);
  peer.setRootIsDecorated(false);
  // Spares the tree from measuring every row, which would otherwise weigh on its layout.
  peer.setUniformRowHeights(true);
  peer.resize(600, 400);

  std::printf("%d rows                 ours          Qt model     ours/peer\n", rows_wanted);
  const double fill_ours = Ms([&] {
    ours.BeginItemUpdate();
    for (const Row& r : rows) ours.AddItem(quarno::TListItem{r.name, {r.size, r.date}});
    ours.EndItemUpdate();
  });
  const double fill_peer = Ms([&] {
    for (const Row& r : rows) {
      // The model takes ownership of the new items. Converting the texts to QString is part of the
      // peer's fill time.
      model.appendRow({new QStandardItem(QString::fromStdString(r.name)),
                       new QStandardItem(QString::fromStdString(r.size)),
                       new QStandardItem(QString::fromStdString(r.date))});
    }
  });
  Report("fill", fill_ours, fill_peer);
  // Qt sorts the texts as strings; ours reads sizes and dates as values.
  Report("sort by size", Ms([&] { ours.ColumnClicked(1); }), Ms([&] { peer.sortByColumn(1, Qt::AscendingOrder); }));
  // Sorts the rows as the size sort left them, not in the order they were filled. C++ leaves open
  // which of the two timings runs first, which is harmless as each works on its own widget.
  Report("sort by date", Ms([&] { ours.ColumnClicked(2); }), Ms([&] { peer.sortByColumn(2, Qt::AscendingOrder); }));
  ours.show();
  peer.show();
  // A grab paints the widget at once into a pixmap, so painting is timed without running an event
  // loop.
  Report("paint one page", Ms([&] { ours.grab(); }), Ms([&] { peer.grab(); }));
  Report("scroll to end, paint", Ms([&] {
           ours.scrollToBottom();
           ours.grab();
         }),
         Ms([&] {
           peer.scrollToBottom();
           peer.grab();
         }));
  std::printf("rows read by the view while painting: %lld of %d\n", ours.Items().rows_asked, rows_wanted);
  return 0;
}
