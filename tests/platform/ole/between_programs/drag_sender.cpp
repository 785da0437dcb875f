// One side of a drag between two programs: a window that, when the left
// button goes down in it, drags the file named on its command line as a file
// list; it prints when the drag begins and the effect it ended with.
//   drag_sender FILE
#include <cstdio>

#include <QApplication>
#include <QWidget>

#include "platform/ole/drag_drop.hpp"
#include "platform/shellns/file_list_data_object.hpp"

namespace {

class LeftButton : public quarno::ole::IDropSource {
 public:
  quarno::ole::HRESULT QueryContinueDrag(bool escape, std::uint32_t keys) override {
    if (escape) return quarno::ole::DRAGDROP_S_CANCEL;
    return (keys & quarno::ole::MK_LBUTTON) ? quarno::ole::S_OK : quarno::ole::DRAGDROP_S_DROP;
  }
  quarno::ole::HRESULT GiveFeedback(std::uint32_t) override {
    return quarno::ole::DRAGDROP_S_USEDEFAULTCURSORS;
  }
};

class Sender : public QWidget {
 public:
  explicit Sender(std::string file) : file_(std::move(file)) {}

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto data = std::make_shared<quarno::FileListDataObject>(std::vector<std::string>{file_},
                                                             quarno::ole::DROPEFFECT_COPY);
    std::uint32_t effect = 0;
    std::printf("sender: dragging\n");
    std::fflush(stdout);
    quarno::ole::HRESULT hr = quarno::ole::DoDragDrop(data, std::make_shared<LeftButton>(),
                                                      quarno::ole::DROPEFFECT_COPY, effect, this);
    std::printf("sender: result=%x effect=%u\n", static_cast<unsigned>(hr), effect);
    std::fflush(stdout);
  }

 private:
  std::string file_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) return 2;
  Sender window(argv[1]);
  window.setWindowTitle("quarno-drag-sender");
  window.setGeometry(0, 0, 200, 200);
  window.show();
  return app.exec();
}
