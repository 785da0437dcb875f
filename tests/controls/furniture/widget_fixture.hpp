// One application object for every widget test of this program: the shared one,
// made before the first test and destroyed after the last, so that what the
// toolkit and its font library keep is freed before the leak check runs.
#pragma once

#include <QApplication>

#include "tests/support/qt_test_app.hpp"

namespace quarno::testing {

inline QApplication& App() {
  return *static_cast<QApplication*>(QApplication::instance());
}

// A member placed before a fixture's widgets, so the application exists first.
struct AppGuard {
  AppGuard() { App(); }
};

}  // namespace quarno::testing
