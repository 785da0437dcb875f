#include "app/main_block.hpp"

#include "app/main_form.hpp"
#include "app/slot_guard.hpp"
#include "app/splash_form.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/temp_folder.hpp"
#include "platform/gui/qt_message_box.hpp"

namespace quarno {

int RunMainWindow(int argc, char** argv, const std::string& archive) {
  TGuardedApplication app(argc, argv);
  QtMessageBox message_box;
  ScopedMessageBoxSeam seam(message_box);
  int status = 0;
  {
    auto splash = std::make_unique<TSplashForm>();
    splash->SetProgress(0);
    splash->show();
    splash->repaint();
    QApplication::processEvents();
    QApplication::setApplicationName("Quarno");
    splash->SetProgress(50);
    TMainForm window;
    window.SetCommandLineArchive(archive);
    splash->SetProgress(100);
    splash->hide();
    splash.reset();
    window.show();
    status = app.exec();
  }  // the window removes its temp folders as it goes
  RemovePrivateTempBase();
  return status;
}

}  // namespace quarno
