// quarno-gallery FOLDER [NAME-PREFIX...]: writes one PNG per registered shot.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <cstdio>
#include <exception>

#include "tests/gallery/gallery.hpp"

namespace quarno::gallery {

// Turns registered widget shots into PNG files. Each ShotRegistrar adds a name and a factory to
// one shared list, a function-local static, so it exists at the first registration whatever the
// order in which static objects are built. main then walks the list, keeps the wanted names, and
// builds, shows, settles and grabs one widget at a time; a shot that throws a std::exception is
// reported and counted while the rest still run.
std::vector<Shot>& Shots() {
  static std::vector<Shot> shots;
  return shots;
}

ShotRegistrar::ShotRegistrar(std::string name, ShotFactory make) {
  Shots().push_back({std::move(name), std::move(make)});
}

}  // namespace quarno::gallery

namespace {

bool Wanted(const std::string& name, int argc, char** argv) {
  if (argc <= 2) return true;
  for (int i = 2; i < argc; ++i) {
    // Only position 0 is tried, so TIcon matches TIcon-alpha but alpha does not.
    if (name.rfind(argv[i], 0) == 0) return true;
  }
  return false;
}

// Keeps running for the full 50 ms even with no event pending.
void Settle() {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 50) QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: quarno-gallery FOLDER [NAME-PREFIX...]\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "quarno-gallery: cannot make %s\n", argv[1]);
    return 1;
  }
  int written = 0;
  int failed = 0;
  for (const auto& shot : quarno::gallery::Shots()) {
    if (!Wanted(shot.name, argc, argv)) continue;
    try {
      std::unique_ptr<QWidget> widget = shot.make();
      if (!widget) throw std::runtime_error("no widget");
      widget->show();
      Settle();
      const QString path = folder + "/" + QString::fromStdString(shot.name) + ".png";
      if (!widget->grab().save(path)) throw std::runtime_error("cannot write the PNG");
      ++written;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "quarno-gallery: %s: %s\n", shot.name.c_str(), e.what());
      ++failed;
    }
  }
  std::printf("quarno-gallery: %d pictures written to %s\n", written, argv[1]);
  return failed == 0 ? 0 : 1;
}
