// The window furniture: status bar, list views, splitter, tool bar, hint
// window and the drawn menu, each in a state a user sees.
#include <memory>

#include "controls/furniture/status_bar.hpp"
#include "tests/gallery/gallery.hpp"

namespace quarno {
namespace {

using Panel = TfxStatusPanel;

QUARNO_GALLERY_SHOT("TfxStatusBar", [] {
  auto bar = std::make_unique<TfxStatusBar>();
  bar->resize(520, 20);
  Panel& gauge = bar->Panels().Add();
  gauge.SetWidth(100);
  gauge.SetPanelType(Panel::sptGauge);
  gauge.GaugeAttrs()->SetPosition(42);
  Panel& text = bar->Panels().Add();
  text.SetWidth(120);
  text.SetText("Extracting...");
  Panel& path = bar->Panels().Add();
  path.SetWidth(110);
  path.SetPanelType(Panel::sptEllipsisPath);
  path.SetText("/home/user/archives/backup/2026/old.zip");
  Panel& caps = bar->Panels().Add();
  caps.SetPanelType(Panel::sptCapsLock);
  Panel& num = bar->Panels().Add();
  num.SetPanelType(Panel::sptNumLock);
  Panel& time = bar->Panels().Add();
  time.SetTimeFormat("hh:nn");
  time.SetPanelType(Panel::sptTime);
  return std::unique_ptr<QWidget>(std::move(bar));
});

QUARNO_GALLERY_SHOT("TfxStatusBar-busy", [] {
  auto bar = std::make_unique<TfxStatusBar>();
  bar->resize(300, 20);
  bar->SetColor(RGB(0xE0, 0xE8, 0xF0));
  Panel& gauge = bar->Panels().Add();
  gauge.SetWidth(100);
  gauge.GaugeAttrs()->SetStyle(TfxGaugeAttrs::gsIndeterminate2);
  gauge.GaugeAttrs()->SetSpeed(6);
  gauge.SetPanelType(Panel::sptGauge);
  gauge.SetEnabled(true);
  for (int i = 0; i < 8; ++i) bar->Panels().Tick();
  Panel& text = bar->Panels().Add();
  text.SetText("Testing archive");
  return std::unique_ptr<QWidget>(std::move(bar));
});

}  // namespace
}  // namespace quarno
