// What the aqua check box and radio button share: their published colours,
// caption and font, the small gel square with the caption to its right, and
// the pressed / hot / focused state.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include "platform/gui/repaint_on_change.hpp"
#include "controls/aqua/aqua_colors.hpp"
#include "controls/dialog/control_events.hpp"
#include "platform/gui/fonts.hpp"

namespace quarno {

class TCanvas;

// Enabled is a flag of this class, separate from QWidget's own: SetEnabled never calls setEnabled,
// so Qt goes on delivering mouse and focus events to a control whose flag is false. Code that
// reacts to input has to ask Enabled() itself.
class TQyAquaCheckControl : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int BackgroundError READ BackgroundError WRITE SetBackgroundError)
  Q_PROPERTY(int ButtonColor READ ButtonColor WRITE SetButtonColor)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
  Q_PROPERTY(quarno::aqua::TQyCustomColor CustomColor READ CustomColor WRITE SetCustomColor)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(QFont Font READ Font WRITE SetFont)
  Q_PROPERTY(int FontColor READ FontColor WRITE SetFontColor)
  Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)

 public:
  // The numbers match those of TQyAquaDropDown. They are not contiguous: 2 is not assigned, so
  // compare with the names and don't use them as a range.
  static constexpr int kNormal = 0, kPressed = 1, kHot = 3;
  static constexpr int kHeight = 17;

  TNotifyEvent OnClick;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  TColor BackgroundError() const { return background_error_; }
  // Stores without asking for a repaint, unlike the other colour setters; a new value waits for
  // the next paint.
  void SetBackgroundError(TColor color) { background_error_ = color; }
  TColor ButtonColor() const { return button_color_; }
  void SetButtonColor(TColor color) { StoreAndRepaint(*this, button_color_, color); }
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption) { StoreAndRepaint(*this, caption_, caption); }
  bool Checked() const { return checked_; }
  // Virtual, unlike the other setters, so that a derived control can tie its own rule to a change
  // of the tick. A direct write to checked_ goes past that rule.
  virtual void SetChecked(bool value) { StoreAndRepaint(*this, checked_, value); }
  TQyCustomColor CustomColor() const { return custom_color_; }
  void SetCustomColor(TQyCustomColor scheme) { StoreAndRepaint(*this, custom_color_, scheme); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { StoreAndRepaint(*this, enabled_, value); }
  // A QFont carries no colour, which is why the caption colour travels separately as FontColor.
  QFont Font() const { return ToQFont(font_); }
  void SetFont(const QFont& font);
  TColor FontColor() const { return font_color_; }
  void SetFontColor(TColor color) { StoreAndRepaint(*this, font_color_, color); }
  bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
  // Nothing is stored: the focus policy itself is the property. StrongFocus covers clicks as well
  // as Tab, so switching TabStop off also ends Qt's own focus on click.
  void SetTabStop(bool value) { setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus); }

  int State() const { return state_; }
  bool Captured() const { return captured_; }
  bool Focused() const { return focused_; }
  bool InRegion(QPoint p) const;
  QImage Paint() const;

 protected:
  TQyAquaCheckControl(QWidget* parent, const char* caption);

  // The caption colour when enabled, and the mark over the square.
  virtual TColor CaptionColor() const { return font_color_; }
  // Const like Paint(), so an override draws from the state and leaves it unchanged.
  virtual void PaintMark(TCanvas& canvas, int text_width, int text_y, int text_height) const = 0;

  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

  void SetState(int state);
  // Takes the keyboard focus and marks the control focused.
  void TakeFocus();

  bool checked_ = false;
  bool captured_ = false;
  bool focused_ = false;
  int state_ = kNormal;

 private:
  TColor background_error_ = clBtnFace;
  // SchemeColor hands the button colour back for ccNone alone. With the default scheme below,
  // AquaBaseColor therefore ignores this value until CustomColor is set to ccNone.
  TColor button_color_ = 0xFF0000;
  QString caption_;
  TQyCustomColor custom_color_ = aqua::ccPaleBlue;
  bool enabled_ = true;
  TFont font_;
  TColor font_color_ = clBlack;
};

}  // namespace quarno
