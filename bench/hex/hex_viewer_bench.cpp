// hex_viewer_bench [FILE] [PAGES]: opens FILE (default: a new 1 GB file of
// mixed bytes in the temp folder) in the hex viewer, pages down PAGES times
// (default 2000) painting each page, and times xxd dumping the same byte
// range of the same file. Prints the open time, the peak memory after the
// open (the file is never held whole), the paging times and their ratio.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>

#include "platform/base/temp_folder.hpp"
#include "viewers/hex/hex_editor.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

long PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

std::string MakeSample(std::int64_t size) {
  const std::string name = quarno::PrivateTempBase() + "hex-bench.bin";
  std::ofstream out(name, std::ios::binary);
  std::vector<char> block(1 << 20);
  std::uint32_t x = 12345;
  for (auto& c : block) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  for (std::int64_t done = 0; done < size; done += static_cast<std::int64_t>(block.size())) {
    block[0] = static_cast<char>(done >> 20);  // no two blocks alike
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const bool own_file = argc < 2;
  const std::string file = own_file ? MakeSample(std::int64_t{1} << 30) : argv[1];
  const int pages = argc > 2 ? std::atoi(argv[2]) : 2000;

  quarno::THexEditor editor;
  editor.resize(720, 600);
  editor.SetReadOnlyView(true);
  editor.show();  // the viewport takes its real size
  QApplication::processEvents();
  auto start = Clock::now();
  if (!editor.LoadFromFile(file)) {
    std::fprintf(stderr, "%s\n", editor.LastError().c_str());
    return 1;
  }
  const double open_time = Seconds(start);
  std::printf("file: %s, %lld bytes\n", file.c_str(), static_cast<long long>(editor.DataSize()));
  std::printf("open (working copy included): %.3f s, peak memory %ld MB\n", open_time, PeakRssMb());

  start = Clock::now();
  for (int i = 0; i < pages; ++i) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(&editor, &key);
    (void)editor.RenderImage(false);
  }
  const double ours = Seconds(start);
  const std::int64_t bytes = (editor.TopRow() + editor.VisibleRowCount()) * editor.BytesPerLine();
  std::printf("page down %d pages (%lld bytes shown): %.3f s\n", pages, static_cast<long long>(bytes), ours);

  const std::string command = "xxd -l " + std::to_string(bytes) + " '" + file + "' >/dev/null";
  start = Clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "xxd failed (is it installed?)\n");
    return 1;
  }
  const double peer = Seconds(start);
  std::printf("xxd over the same range: %.3f s\n", peer);
  std::printf("ratio ours / xxd: %.2f\n", peer > 0 ? ours / peer : 0.0);
  if (own_file) std::remove(file.c_str());
  return 0;
}
