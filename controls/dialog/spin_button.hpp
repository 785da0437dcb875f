// A square split along its diagonal into an upper-left "up" half and a
// lower-right "down" half. Holding a half repeats its click: once at once,
// again after 400 ms, then every 100 ms.
#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "controls/dialog/control_events.hpp"

namespace quarno {

class TVxSpinButton : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QImage UpGlyph READ UpGlyph WRITE SetUpGlyph)
  Q_PROPERTY(QImage DownGlyph READ DownGlyph WRITE SetDownGlyph)
  Q_PROPERTY(QWidget* FocusControl READ FocusControl WRITE SetFocusControl)

 public:
  enum class Half { kNone, kTop, kBottom };
  static constexpr int kInitRepeatPause = 400;
  static constexpr int kRepeatPause = 100;

  explicit TVxSpinButton(QWidget* parent = nullptr);

  TNotifyEvent OnTopClick;
  TNotifyEvent OnBottomClick;

  QImage UpGlyph() const { return up_glyph_; }
  // An empty picture brings back the built-in arrow.
  void SetUpGlyph(const QImage& glyph);
  QImage DownGlyph() const { return down_glyph_; }
  void SetDownGlyph(const QImage& glyph);
  QWidget* FocusControl() const { return focus_control_; }
  void SetFocusControl(QWidget* control) { focus_control_ = control; }

  Half Pressed() const { return pressed_; }
  // Which half a point of the button lies in (above the diagonal: top).
  Half HalfAt(QPoint p) const;
  QTimer& RepeatTimer() { return repeat_timer_; }
  // One beat of the auto-repeat (tests call it instead of waiting).
  void TimerTick();
  QImage Paint() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Click(Half half);
  void SetPressed(Half half);

  QImage up_glyph_, down_glyph_;
  QPointer<QWidget> focus_control_;
  Half pressed_ = Half::kNone;
  Half first_pressed_ = Half::kNone;
  bool mouse_down_ = false;
  QTimer repeat_timer_;
};

}  // namespace quarno
