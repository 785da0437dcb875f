// The other side: a window registered as a drop target that prints where on
// the screen a drag passes over it ("over: X Y") and each path dropped on it,
// and quits after the first drop.
#include <cstdio>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "platform/ole/drag_drop.hpp"
#include "platform/shellns/folder_drop_target.hpp"

namespace {

class Printer : public quarno::ole::IDropTarget {
 public:
  explicit Printer(QWidget& window) : window_(window) {}
  quarno::ole::HRESULT DragEnter(const std::shared_ptr<quarno::ole::IDataObject>&, std::uint32_t,
                                 quarno::ole::POINTL at, std::uint32_t& effect) override {
    PrintOver(at);
    effect = quarno::ole::DROPEFFECT_COPY;
    return quarno::ole::S_OK;
  }
  quarno::ole::HRESULT DragOver(std::uint32_t, quarno::ole::POINTL at, std::uint32_t& effect) override {
    PrintOver(at);
    effect = quarno::ole::DROPEFFECT_COPY;
    return quarno::ole::S_OK;
  }
  quarno::ole::HRESULT DragLeave() override { return quarno::ole::S_OK; }
  quarno::ole::HRESULT Drop(const std::shared_ptr<quarno::ole::IDataObject>& data, std::uint32_t,
                            quarno::ole::POINTL, std::uint32_t& effect) override {
    for (const std::string& path : quarno::DroppedPaths(data)) std::printf("dropped: %s\n", path.c_str());
    std::fflush(stdout);
    effect = quarno::ole::DROPEFFECT_COPY;
    QTimer::singleShot(0, qApp, &QApplication::quit);
    return quarno::ole::S_OK;
  }

 private:
  void PrintOver(quarno::ole::POINTL at) {
    const QPoint screen = window_.mapToGlobal(QPoint(at.x, at.y));
    std::printf("over: %d %d\n", screen.x(), screen.y());
    std::fflush(stdout);
  }

  QWidget& window_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("quarno-drop-receiver");
  window.setGeometry(300, 0, 200, 200);
  quarno::ole::RegisterDragDrop(&window, std::make_shared<Printer>(window));
  window.show();
  return app.exec();
}
