// What the three aqua drop-downs share: the closed field with its gel drop
// button and arrow, the published colours and fonts, the mouse states, and
// the pop-up window that a click opens below the field.
#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>

#include "platform/gui/repaint_on_change.hpp"
#include "controls/aqua/aqua_colors.hpp"
#include "controls/aqua/aqua_popup.hpp"
#include "controls/dialog/control_events.hpp"
#include "platform/gui/fonts.hpp"

namespace quarno {

class TCanvas;

class TQyAquaDropDown : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
  Q_PROPERTY(QFont Font READ Font WRITE SetFont)
  Q_PROPERTY(QFont ListFont READ ListFont WRITE SetListFont)
  Q_PROPERTY(int BackgroundError READ BackgroundError WRITE SetBackgroundError)
  Q_PROPERTY(int ButtonColor READ ButtonColor WRITE SetButtonColor)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(int FontColor READ FontColor WRITE SetFontColor)
  Q_PROPERTY(quarno::aqua::TQyCustomColor CustomColor READ CustomColor WRITE SetCustomColor)

 public:
  static constexpr int kNormal = 0, kPressed = 1, kHot = 3;

  TNotifyEvent OnChange;
  TNotifyEvent OnExit;

  QStringList Items() const { return items_; }
  void SetItems(const QStringList& items);
  QFont Font() const { return ToQFont(font_); }
  void SetFont(const QFont& font);
  QFont ListFont() const { return ToQFont(list_font_); }
  virtual void SetListFont(const QFont& font);
  TColor BackgroundError() const { return background_error_; }
  void SetBackgroundError(TColor color) { background_error_ = color; }
  TColor ButtonColor() const { return button_color_; }
  void SetButtonColor(TColor color) { StoreAndRepaint(*this, button_color_, color); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { StoreAndRepaint(*this, enabled_, value); }
  TColor FontColor() const { return font_color_; }
  void SetFontColor(TColor color) { StoreAndRepaint(*this, font_color_, color); }
  TQyCustomColor CustomColor() const { return custom_color_; }
  void SetCustomColor(TQyCustomColor scheme) { StoreAndRepaint(*this, custom_color_, scheme); }

  int State() const { return state_; }
  bool Captured() const { return captured_; }
  TQyAquaPopup* Popup() const { return popup_; }
  bool InRegion(QPoint p) const;
  QImage Paint() const;

  // Opens the pop-up as a release on the field does.
  void DropDown();

 protected:
  TQyAquaDropDown(QWidget* parent, bool font_list);

  // The text shown in the field.
  virtual QString FieldText() const = 0;
  // Fills and places the pop-up; false when it is not to be shown.
  virtual bool PreparePopup() = 0;
  // The pop-up has gone.
  virtual void CloseUp() = 0;
  // Items changed: the pop-up's list follows (not for the font combo).
  virtual void ItemsChanged() {}

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

  void SetState(int state) { StoreAndRepaint(*this, state_, state); }
  // The pop-up's top-left corner: below the field, `dy` pixels moved.
  QPoint PopupOrigin(int dy) const;

  QStringList items_;
  TFont list_font_;
  TQyAquaPopup* popup_;

 private:
  void PaintArrow(TCanvas& canvas, TColor bg, TColor b) const;

  TFont font_;
  TColor background_error_ = clBtnFace;
  TColor button_color_ = 0xFF0000;
  bool enabled_ = true;
  TColor font_color_ = clBlack;
  TQyCustomColor custom_color_ = aqua::ccNone;
  int state_ = kNormal;
  bool captured_ = false;
  bool dropped_ = false;
};

}  // namespace quarno
