// The dialog controls in their states: normal, hot, pressed, disabled and
// focused, each on a small panel of the classic button-face colour.
#include <memory>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "controls/dialog/flat_progress_bar.hpp"
#include "platform/gui/colors.hpp"
#include "tests/gallery/gallery.hpp"

namespace quarno {
namespace {

// A panel in the button-face colour with room round the control.
std::unique_ptr<QWidget> Panel(int width, int height) {
  auto panel = std::make_unique<QWidget>();
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, ToQColor(clBtnFace));
  panel->setPalette(palette);
  panel->setAutoFillBackground(true);
  panel->resize(width, height);
  return panel;
}

QUARNO_GALLERY_SHOT("TFlatProgressBar", [] {
  auto panel = Panel(340, 70);
  auto* blocks = new TFlatProgressBar(panel.get());
  blocks->move(8, 8);
  blocks->SetPosition(50);
  auto* smooth = new TFlatProgressBar(panel.get());
  smooth->move(8, 32);
  smooth->SetSmooth(true);
  smooth->SetPosition(75);
  auto* vertical = new TFlatProgressBar(panel.get());
  vertical->move(180, 8);
  vertical->SetOrientation(TFlatProgressBar::pbVertical);
  vertical->resize(16, 57);
  vertical->SetPosition(100);
  auto* advanced = new TFlatProgressBar(panel.get());
  advanced->move(200, 8);
  advanced->SetUseAdvColors(true);
  advanced->SetPosition(30);
  return panel;
});

}  // namespace
}  // namespace quarno
