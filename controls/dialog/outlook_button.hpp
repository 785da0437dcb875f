// A windowless button with a picture above its caption, for places bars and
// item lists; its border depends on a style and on the mouse.
#pragma once

#include <QFont>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "platform/gui/repaint_on_change.hpp"
#include "controls/dialog/control_events.hpp"
#include "platform/gui/canvas.hpp"

namespace quarno {

// Holds the look and the mouse state of a picture-and-caption button as plain fields, and offers
// them to Qt's property system by name. The setters written inline hand their field and the new
// value to StoreAndRepaint, so a new property that affects the look should take the same path
// rather than assign its field. Paint and GlyphRect are const and work from the stored state. The
// colour properties are declared as int while their accessors use TColor, so TColor must stay
// convertible to and from int.
class TOutlookBtn : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QImage Bitmap READ Bitmap WRITE SetBitmap)
  Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
  Q_PROPERTY(BStyle Style READ Style WRITE SetStyle)
  Q_PROPERTY(FStyle FormatStyle READ FormatStyle WRITE SetFormatStyle)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool StyleBorder2000 READ StyleBorder2000 WRITE SetStyleBorder2000)
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(int ColorChecked READ ColorChecked WRITE SetColorChecked)
  Q_PROPERTY(int FontActiveColor READ FontActiveColor WRITE SetFontActiveColor)
  Q_PROPERTY(bool DownArrow READ DownArrow WRITE SetDownArrow)
  Q_PROPERTY(QMenu* DropdownMenu READ DropdownMenu WRITE SetDropdownMenu)
  Q_PROPERTY(bool DownButton READ DownButton WRITE SetDownButton)
  Q_PROPERTY(bool Down READ Down WRITE SetDown)
  Q_PROPERTY(QFont Font READ font WRITE setFont)
  Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)

 public:
  enum BStyle { btnsNone, btnsNormal, btnsMSOffice, btnsOutlook, btnsCorel };
  // Registers the enumerator names with the meta-object, so a style can be set and read by name;
  // renaming one changes the text that such users see.
  Q_ENUM(BStyle)
  enum FStyle { fsNone, fsDialog, fsItem, fsTitle, fsItemGroup };
  Q_ENUM(FStyle)

  explicit TOutlookBtn(QWidget* parent = nullptr);

  // A callback and not a Qt signal: it holds one handler, and a second assignment replaces the
  // first.
  TNotifyEvent OnClick;

  QImage Bitmap() const { return bitmap_; }
  void SetBitmap(const QImage& bitmap);
  bool Checked() const { return checked_; }
  void SetChecked(bool value) { StoreAndRepaint(*this, checked_, value); }
  BStyle Style() const { return style_; }
  void SetStyle(BStyle style) { StoreAndRepaint(*this, style_, style); }
  FStyle FormatStyle() const { return format_style_; }
  // Applies the style's preset size, colours and font.
  void SetFormatStyle(FStyle style);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption) { StoreAndRepaint(*this, caption_, caption); }
  bool StyleBorder2000() const { return style_border_2000_; }
  void SetStyleBorder2000(bool value) { StoreAndRepaint(*this, style_border_2000_, value); }
  TColor Color() const { return color_; }
  void SetColor(TColor color) { StoreAndRepaint(*this, color_, color); }
  TColor ColorChecked() const { return color_checked_; }
  void SetColorChecked(TColor color) { StoreAndRepaint(*this, color_checked_, color); }
  TColor FontActiveColor() const { return font_active_color_; }
  void SetFontActiveColor(TColor color) { StoreAndRepaint(*this, font_active_color_, color); }
  bool DownArrow() const { return down_arrow_; }
  void SetDownArrow(bool value) { StoreAndRepaint(*this, down_arrow_, value); }
  // Null when no menu was set, and also once the menu has been destroyed elsewhere.
  QMenu* DropdownMenu() const { return dropdown_menu_; }
  void SetDropdownMenu(QMenu* menu);
  bool DownButton() const { return down_button_; }
  void SetDownButton(bool value);
  bool Down() const { return down_; }
  void SetDown(bool value) { StoreAndRepaint(*this, down_, value); }
  // Unlike the active colour, this one has no field of its own in the class and no Q_PROPERTY, so
  // it is reached by these two methods and not by property name.
  TColor FontColor() const;
  void SetFontColor(TColor color);

  // Hover and press state can be read from outside but have no public setter.
  bool Hovering() const { return hovering_; }
  bool Pressed() const { return pressed_; }
  // Where the picture stands (empty without one).
  TRect GlyphRect() const;
  // Returns the picture as an image, so the look can be had without a paint event.
  QImage Paint() const;

  // Draws `bitmap` at (x, y) leaving out `transparent`.
  static void DrawTransparentBitmap(TCanvas& canvas, const QImage& bitmap, TColor transparent,
                                    QPoint at);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int TextHeight() const;
  // The rectangle comes by value here and in Raised, so shrinking it inside leaves the caller's
  // copy as it was.
  void PaintBorder(TCanvas& canvas, TRect r, bool pressed) const;
  void Raised(TCanvas& canvas, TRect r, bool sunken) const;

  QImage bitmap_;
  bool checked_ = false;
  BStyle style_ = btnsNormal;
  FStyle format_style_ = fsNone;
  QString caption_;
  bool style_border_2000_ = true;
  TColor color_ = clBtnFace;
  // Starts equal to color_, so the two colours differ only after one of them is set.
  TColor color_checked_ = clBtnFace;
  TColor font_active_color_ = clBtnText;
  bool down_arrow_ = false;
  // A QPointer does not own the menu; it turns null when the menu is deleted, so test it before
  // use.
  QPointer<QMenu> dropdown_menu_;
  bool down_button_ = false;
  // Set from outside through SetDown, and separate from pressed_ below, which callers can only
  // read.
  bool down_ = false;
  bool hovering_ = false;
  bool pressed_ = false;
};

}  // namespace quarno
