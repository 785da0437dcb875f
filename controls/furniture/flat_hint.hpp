// The component that puts the flat hint window in place of the program's
// tooltips: once one exists, every hint of the program shows in that window,
// after a pause of 500 ms (25 ms when moving on from a hint just shown), for
// five seconds.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "controls/furniture/flat_hint_window.hpp"

namespace quarno {

class TFlatHint : public QObject {
  Q_OBJECT
  Q_PROPERTY(int ColorBackground READ ColorBackground WRITE SetColorBackground)
  Q_PROPERTY(int ColorBorder READ ColorBorder WRITE SetColorBorder)
  Q_PROPERTY(int ColorArrowBackground READ ColorArrowBackground WRITE SetColorArrowBackground)
  Q_PROPERTY(int ColorArrow READ ColorArrow WRITE SetColorArrow)
  Q_PROPERTY(int MaxHintWidth READ MaxHintWidth WRITE SetMaxHintWidth)

 public:
  static constexpr int kHintPause = 500;
  static constexpr int kHintShortPause = 25;
  static constexpr int kHintHidePause = 5000;

  explicit TFlatHint(QObject* owner = nullptr);
  ~TFlatHint() override;

  // The program's flat hint: the first made that still exists.
  static TFlatHint* Current();

  // May change the text or refuse to show the hint.
  std::function<void(std::string& hint, bool& can_show, QWidget* control)> OnShowHint;

  TColor ColorBackground() const { return look_.ColorBackground; }
  void SetColorBackground(TColor c) { SetColor(0, c); }
  TColor ColorBorder() const { return look_.ColorBorder; }
  void SetColorBorder(TColor c) { SetColor(1, c); }
  TColor ColorArrowBackground() const { return look_.ColorArrowBackground; }
  void SetColorArrowBackground(TColor c) { SetColor(2, c); }
  TColor ColorArrow() const { return look_.ColorArrow; }
  void SetColorArrow(TColor c) { SetColor(3, c); }
  // The four colours in the order above.
  void SetColor(int index, TColor color);
  int MaxHintWidth() const { return look_.MaxHintWidth; }
  void SetMaxHintWidth(int width) { look_.MaxHintWidth = width; }
  const TFont& Font() const { return look_.Font; }
  void SetFont(const TFont& font) { look_.Font = font; }
  const FlatHintLook& Look() const { return look_; }

  // The control the hint last shown was for, and the window showing it.
  QWidget* HintControl() const { return control_; }
  TFlatHintWindow* Window() const { return window_.get(); }
  // The pause before the next hint shows, as things stand.
  int PendingPause() const { return pause_.interval(); }
  bool HintPending() const { return pause_.isActive(); }
  // Shows the hint for a control at once (what the pause ends in).
  void ShowHintFor(QWidget* control, QPoint pointer);
  void HideHint();

  // Watches every widget of the program for hints.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FlatHintLook look_;
  std::unique_ptr<TFlatHintWindow> window_;
  QPointer<QWidget> control_;
  QPointer<QWidget> waiting_for_;
  QTimer pause_;
  QTimer hide_;
  bool recently_shown_ = false;
};

}  // namespace quarno
