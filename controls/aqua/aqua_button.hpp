// The glossy push button: a rounded gel or an elliptic orb in shades of one
// base colour, with an optional glyph, a caption with a light shadow, a lighter
// look under the pointer and a shifted look while pressed.
#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/gui/repaint_on_change.hpp"
#include "controls/aqua/aqua_colors.hpp"
#include "controls/dialog/control_events.hpp"
#include "platform/gui/fonts.hpp"
#include "platform/gui/image_list.hpp"

namespace quarno {

// Used here only by reference, so a declaration is enough and the canvas header stays in the
// source file.
class TCanvas;

// Enabled is a flag of this class, apart from the enabled state of QWidget: Qt goes on delivering
// mouse events to a button switched off here, and the handlers test the flag themselves. Most
// setters go through StoreAndRepaint, so a new property that changes the face should do so too.
class TQyAqua : public QWidget {
  Q_OBJECT
  Q_PROPERTY(quarno::TImageList* Images READ Images WRITE SetImages)
  Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
  Q_PROPERTY(bool CaptionMouseOver READ CaptionMouseOver WRITE SetCaptionMouseOver)
  Q_PROPERTY(bool ButtonActive READ ButtonActive WRITE SetButtonActive)
  Q_PROPERTY(int BackgroundError READ BackgroundError WRITE SetBackgroundError)
  Q_PROPERTY(int ButtonColor READ ButtonColor WRITE SetButtonColor)
  Q_PROPERTY(TQyAquaType ButtonShape READ ButtonShape WRITE SetButtonShape)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(QFont Font READ Font WRITE SetFont)
  Q_PROPERTY(int FontColor READ FontColor WRITE SetFontColor)
  Q_PROPERTY(quarno::aqua::TQyCustomColor CustomColor READ CustomColor WRITE SetCustomColor)
  Q_PROPERTY(bool SmallCorners READ SmallCorners WRITE SetSmallCorners)
  Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)

 public:
  enum TQyAquaType { bsOrb, bsButton };
  Q_ENUM(TQyAquaType)
  // State: normal, pressed, hot (the pointer over the button).
  static constexpr int kNormal = 0, kPressed = 1, kHot = 3;

  explicit TQyAqua(QWidget* parent = nullptr);

  // Called with this button as its argument after a completed left click; it may be left empty. No
  // key triggers it, as the class handles no key events.
  TNotifyEvent OnClick;

  TImageList* Images() const { return images_; }
  // The button does not own the list. Passing the list already set does nothing; null removes the
  // glyph.
  void SetImages(TImageList* images);
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int index) { StoreAndRepaint(*this, image_index_, index); }
  bool CaptionMouseOver() const { return caption_mouse_over_; }
  // Stores the value without asking for a repaint, so it shows the next time the button is
  // painted.
  void SetCaptionMouseOver(bool value) { caption_mouse_over_ = value; }
  bool ButtonActive() const { return button_active_; }
  void SetButtonActive(bool value) { StoreAndRepaint(*this, button_active_, value); }
  TColor BackgroundError() const { return background_error_; }
  void SetBackgroundError(TColor color) { background_error_ = color; }
  TColor ButtonColor() const { return button_color_; }
  void SetButtonColor(TColor color) { StoreAndRepaint(*this, button_color_, color); }
  TQyAquaType ButtonShape() const { return shape_; }
  void SetButtonShape(TQyAquaType shape) { StoreAndRepaint(*this, shape_, shape); }
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption) { StoreAndRepaint(*this, caption_, caption); }
  bool Enabled() const { return enabled_; }
  // Changes the look and stops presses, hover and clicks, but not through Qt's own setEnabled.
  void SetEnabled(bool value) { StoreAndRepaint(*this, enabled_, value); }
  QFont Font() const { return ToQFont(font_); }
  // Takes size and style from the font; the colour of the caption is set apart, by SetFontColor.
  void SetFont(const QFont& font);
  TColor FontColor() const { return font_color_; }
  void SetFontColor(TColor color) { StoreAndRepaint(*this, font_color_, color); }
  TQyCustomColor CustomColor() const { return custom_color_; }
  void SetCustomColor(TQyCustomColor scheme) { StoreAndRepaint(*this, custom_color_, scheme); }
  bool SmallCorners() const { return small_corners_; }
  void SetSmallCorners(bool value) { StoreAndRepaint(*this, small_corners_, value); }
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool value) { show_hint_ = value; }

  int State() const { return state_; }
  // True from a left press inside the shape until the release or until the pointer leaves the
  // widget.
  bool Captured() const { return captured_; }
  // Whether a point of the control presses or lights the button.
  bool InRegion(QPoint p) const;
  // The whole face as painted.
  QImage Paint() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // Takes one of the three constants above; setting the present state again costs no repaint.
  void SetState(int state);
  // Both painting methods get the same two colours from Paint: `bg` is the surface around the
  // button, used for the shadows, and `b` the base of the gel, so body and caption always match.
  void PaintBody(TCanvas& canvas, TColor bg, TColor b) const;
  // Must run after PaintBody, which would cover the text and glyph.
  void PaintCaption(TCanvas& canvas, TColor bg, TColor b) const;

  // Turns null by itself when the list is destroyed, so the null tests in the painting code are
  // enough and no dangling pointer is left.
  QPointer<TImageList> images_;
  int image_index_ = 0;
  bool caption_mouse_over_ = false;
  bool button_active_ = false;
  TColor background_error_ = clBtnFace;
  TColor button_color_ = 0xFF0000;
  TQyAquaType shape_ = bsButton;
  QString caption_;
  bool enabled_ = true;
  // Its own colour never shows, because PaintCaption sets another before each text it draws.
  TFont font_;
  TColor font_color_ = clBlack;
  TQyCustomColor custom_color_ = aqua::ccNone;
  bool small_corners_ = false;
  bool show_hint_ = false;
  int state_ = kNormal;
  // Kept apart from state_, since a captured button dragged off its shape looks normal and still
  // clicks on release.
  bool captured_ = false;
};

}  // namespace quarno
