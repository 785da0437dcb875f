#pragma once
// The picture gallery: every window, dialog, control and viewer registers one
// or more shots; `quarno-gallery FOLDER` renders each one headless to
// FOLDER/<name>.png, named after the class it shows ("TQyAqua-pressed").
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

namespace quarno::gallery {

// Builds the widget to photograph. The gallery shows it, lets pending events
// and timers of the first paint run, grabs it and deletes it.
using ShotFactory = std::function<std::unique_ptr<QWidget>()>;

struct Shot {
  std::string name;  // file name without ".png"
  ShotFactory make;
};

std::vector<Shot>& Shots();

struct ShotRegistrar {
  ShotRegistrar(std::string name, ShotFactory make);
};

}  // namespace quarno::gallery

#define QUARNO_GALLERY_CONCAT2(a, b) a##b
#define QUARNO_GALLERY_CONCAT(a, b) QUARNO_GALLERY_CONCAT2(a, b)
// QUARNO_GALLERY_SHOT("TQyAqua-pressed", [] { ...; return widget; });
#define QUARNO_GALLERY_SHOT(name, ...)                                       \
  static const ::quarno::gallery::ShotRegistrar QUARNO_GALLERY_CONCAT(      \
      gallery_shot_, __LINE__){name, __VA_ARGS__}
