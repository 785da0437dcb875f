#include "app/main_block.hpp"

#include <QPointer>

#include "app/main_form.hpp"
#include "app/slot_guard.hpp"
#include "app/splash_form.hpp"
#include "engine/script_interpreter.hpp"
#include "engine/system_services.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/temp_folder.hpp"
#include "platform/gui/qt_message_box.hpp"

namespace quarno {

std::unique_ptr<TMainForm> StartMainWindow(const std::string& archive) {
  // Opening files and folders, shortcuts, conversion and the install monitor
  // serve the window's commands as they serve the jobs.
  InstallSystemServices();
  auto splash = std::make_unique<TSplashForm>();
  splash->SetProgress(0);
  splash->show();
  splash->repaint();
  QApplication::processEvents();
  QApplication::setApplicationName("Quarno");
  splash->SetProgress(50);
  auto window = std::make_unique<TMainForm>();
  window->SetCommandLineArchive(archive);
  // A script's CLOSEARC ends the program as closing the window does.
  ScriptCloseApplication() = [target = QPointer<TMainForm>(window.get())] {
    if (target) target->close();
  };
  splash->SetProgress(100);
  splash->hide();
  splash.reset();
  window->show();
  return window;
}

int RunMainWindow(int argc, char** argv, const std::string& archive) {
  TGuardedApplication app(argc, argv);
  QtMessageBox message_box;
  ScopedMessageBoxSeam seam(message_box);
  int status = 0;
  {
    const std::unique_ptr<TMainForm> window = StartMainWindow(archive);
    status = app.exec();
  }  // the window removes its temp folders as it goes
  ScriptCloseApplication() = nullptr;
  RemovePrivateTempBase();
  return status;
}

}  // namespace quarno
