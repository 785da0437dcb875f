// One QApplication for a test program, made before the first test runs. The
// suites run with QT_QPA_PLATFORM=offscreen; a program started by hand gets the
// same platform unless it asks for another.
#pragma once

#include <cstdlib>
#include <memory>

#include <QApplication>
#include <gtest/gtest.h>

namespace quarno::testing {

class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QApplication::instance()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "quarno_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

inline ::testing::Environment* const kQtAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace quarno::testing
