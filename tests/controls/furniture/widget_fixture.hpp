// One application object for every widget test of this program, and the fixed
// desktop services that make sizes and colours the same on every machine.
#pragma once

#include <QApplication>
#include <QImage>
#include <QWidget>

#include "platform/gui/colors.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno::testing {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "controls_furniture_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A member placed before a fixture's widgets, so the application exists first.
struct AppGuard {
  AppGuard() { App(); }
};

// The widget as it paints itself.
inline QImage Grab(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The 0x00BBGGRR colour of a pixel, to compare with the controls' colours.
inline TColor PixelColor(const QImage& image, int x, int y) {
  return FromQColor(QColor(image.pixel(x, y)));
}

}  // namespace quarno::testing
