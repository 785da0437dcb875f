// The status bar of the program's windows: panels it draws itself by type,
// lock-key indicators fed by the keyboard or by the keyboard-monitor library,
// hints per panel and its own size grip on a coloured bar.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "controls/furniture/keyboard_monitor.hpp"
#include "controls/furniture/status_panels.hpp"
#include "platform/gui/canvas.hpp"
#include "platform/gui/fonts.hpp"

namespace quarno {

// Lock-key texts, one blank on each side.
extern const char* const kCapsLockText;
extern const char* const kNumLockText;
extern const char* const kScrollLockText;

class TfxStatusBar : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool UseMonitorDLL READ UseMonitorDLL WRITE SetUseMonitorDLL)
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(QString Version READ Version STORED false)

 public:
  explicit TfxStatusBar(QWidget* parent = nullptr);
  ~TfxStatusBar() override;

  TfxStatusPanel::TfxDrawPanelEvent OnDrawPanel;
  std::function<void(QObject* sender)> OnClick;

  TfxStatusPanels& Panels() { return *panels_; }
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  bool BarEnabled() const { return isEnabled(); }
  void SetBarEnabled(bool enabled);
  QString Version() const { return "TfxStatusBar v1.23"; }

  // Setting it registers every lock-key panel again under the new mode; when
  // the library cannot be loaded it stays off.
  bool UseMonitorDLL() const { return use_monitor_; }
  void SetUseMonitorDLL(bool use);

  // The rectangle of a panel, and the panel at a point (nullptr: none).
  TRect PanelRect(int index) const;
  TfxStatusPanel* PanelAt(QPoint point) const;
  // The hint for a point and the area in which it stays valid.
  std::string HintAt(QPoint point, TRect& valid_area);
  // Draws one panel on a canvas of the bar's whole size, as painting does.
  void DrawPanel(TCanvas& canvas, int index);

  // What the panels call.
  void RegisterLockPanel(TfxStatusPanel& panel);
  void UnregisterLockPanel(TfxStatusPanel& panel);
  void RedrawPanel(const TfxStatusPanel& panel);
  void RedrawLockPanels();
  int TextWidth(const std::string& text) const;
  unsigned MonitorMessage() const { return monitor_message_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void customEvent(QEvent* event) override;

 private:
  void DrawSizeGrip(TCanvas& canvas);
  void MonitorJoin(TfxStatusPanel& panel);
  void MonitorLeave();

  std::unique_ptr<TfxStatusPanels> panels_;
  TFont font_;
  TColor color_ = clBtnFace;
  bool use_monitor_ = false;
  int monitor_count_ = 0;
  unsigned monitor_message_ = 0;
  QuarnoWindowHandle handle_{};
  std::vector<TfxStatusPanel*> hooked_;
  std::vector<TfxStatusPanel*> monitored_;
};

}  // namespace quarno
