// One application object for every window test of this program.
#pragma once

#include <QApplication>

namespace quarno::testing {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A member placed before a fixture's widgets, so the application exists first.
struct AppGuard {
  AppGuard() { App(); }
};

}  // namespace quarno::testing
