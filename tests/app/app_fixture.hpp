// One application object for every window test of this program: the
// program's own, so errors in event handlers are caught as they are there.
#pragma once

#include <QApplication>

#include "app/slot_guard.hpp"

namespace quarno::testing {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new TGuardedApplication(argc, argv);
  return *app;
}

// A member placed before a fixture's widgets, so the application exists first.
struct AppGuard {
  AppGuard() { App(); }
};

}  // namespace quarno::testing
