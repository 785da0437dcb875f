/*
 * Shows a flat button with picture and caption whose frame, fill and text colour follow the
 * pointer and the mouse button. Mouse handlers update the hover and pressed flags and request
 * repaints; Paint reads the flags together with the style settings and builds the whole button in
 * an image. A format style other than fsNone overwrites border style, colours, font and size, so
 * values set beforehand are lost. A left release inside opens the menu if there is one and
 * otherwise calls OnClick.
 */
#include "controls/dialog/outlook_button.hpp"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/storage/draw_routines.hpp"

namespace quarno {

TOutlookBtn::TOutlookBtn(QWidget* parent) : QWidget(parent) {
  QFont tahoma = ToQFont(TFont{"Tahoma", 8});
  setFont(tahoma);
  // Without tracking, moves arrive only while a button is held, and mouseMoveEvent could not
  // follow the hover.
  setMouseTracking(true);
  resize(30, 30);
}

TColor TOutlookBtn::FontColor() const {
  return FromQColor(palette().color(QPalette::WindowText));
}

void TOutlookBtn::SetFontColor(TColor color) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, ToQColor(color));
  setPalette(palette);
  update();
}

void TOutlookBtn::SetBitmap(const QImage& bitmap) {
  bitmap_ = bitmap;
  update();
}

void TOutlookBtn::SetDropdownMenu(QMenu* menu) {
  if (dropdown_menu_ == menu) return;
  // QPointer forgets a menu that is deleted.
  dropdown_menu_ = menu;
  if (down_arrow_) update();
}

void TOutlookBtn::SetDownButton(bool value) {
  if (down_button_ == value) return;
  down_button_ = value;
  // Kept in step with the latch, since painting treats either flag as pressed.
  pressed_ = value;
  update();
}

void TOutlookBtn::SetFormatStyle(FStyle style) {
  if (format_style_ == style) return;
  format_style_ = style;
  // Undoes the hand cursor of fsItemGroup when another style follows.
  setCursor(Qt::ArrowCursor);
  auto preset = [&](BStyle border, TColor color, TColor active, int size, bool bold,
                    TColor font_color) {
    style_ = border;
    color_ = color_checked_ = color;
    font_active_color_ = active;
    TFont font{"Tahoma", size};
    font.Style = bold ? fsBold : 0;
    setFont(ToQFont(font));
    SetFontColor(font_color);
    style_border_2000_ = true;
    checked_ = false;
  };
  switch (style) {
    case fsDialog:
      preset(btnsOutlook, clGray, clWhite, 8, false, clWhite);
      resize(86, 67);
      down_arrow_ = false;
      // While down_ is set, mouse presses and releases leave pressed_ alone.
      down_ = true;
      break;
    case fsItem:
      preset(btnsOutlook, clGray, clWhite, 8, false, clWhite);
      resize(78, 64);
      down_arrow_ = false;
      down_ = false;
      break;
    case fsTitle:
      preset(btnsOutlook, clGray, clWhite, 12, true, clWhite);
      resize(width(), 21);
      down_arrow_ = true;
      down_ = false;
      break;
    case fsItemGroup:
      preset(btnsCorel, clBtnFace, clBlack, 8, false, clBlack);
      resize(width(), 22);
      down_arrow_ = false;
      down_ = false;
      setCursor(Qt::PointingHandCursor);
      break;
    // Keeps the border, colours, font and size that were in force before.
    case fsNone:
      break;
  }
  update();
}

int TOutlookBtn::TextHeight() const {
  // The canvas needs a surface to measure on; one pixel is enough as nothing is drawn.
  QImage scratch(1, 1, QImage::Format_RGB32);
  TCanvas canvas(scratch);
  canvas.Font = FromQFont(font());
  return canvas.TextHeight("W");
}

TRect TOutlookBtn::GlyphRect() const {
  if (bitmap_.isNull()) return Rect(0, 0, 0, 0);
  const int pw = bitmap_.width(), ph = bitmap_.height();
  const int x = (width() - pw) / 2;
  // Picture and caption are centred as one stack: a 32 x 32 picture with 13 pixels of text in a 78
  // x 64 button lands at x 23, y 9.
  const int y = caption_.isEmpty() ? (height() - ph) / 2 : (height() - ph - TextHeight()) / 2;
  return Rect(x, y, x + pw, y + ph);
}

void TOutlookBtn::DrawTransparentBitmap(TCanvas& canvas, const QImage& bitmap,
                                        TColor transparent, QPoint at) {
  quarno::DrawTransparentBitmap(canvas, at.x(), at.y(), bitmap, transparent);
}

void TOutlookBtn::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  hovering_ = true;
  // Depends on the declaration order of the styles: those before btnsMSOffice are not repainted
  // here.
  if (style_ >= btnsMSOffice) update();
}

void TOutlookBtn::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hovering_ = false;
  if (style_ >= btnsMSOffice) update();
}

void TOutlookBtn::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  bool hover = true;
  if (style_ == btnsNone || style_ == btnsCorel) {
    // Only the picture's own pixels count, not its transparent ground.
    const TRect g = GlyphRect();
    // The rectangle test comes first because pixelColor needs a position inside the picture.
    hover = !bitmap_.isNull() && PtInRect(g, TPoint{p.x(), p.y()}) &&
            FromQColor(bitmap_.pixelColor(p.x() - g.Left, p.y() - g.Top)) !=
                TransparentColorOf(bitmap_);
  }
  StoreAndRepaint(*this, hovering_, hover);
}

void TOutlookBtn::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (!down_) StoreAndRepaint(*this, pressed_, true);
}

void TOutlookBtn::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const bool inside = rect().contains(event->position().toPoint());
  hovering_ = inside;
  // A latched button returns to pressed, any other to released.
  if (!down_) StoreAndRepaint(*this, pressed_, down_button_);
  update();
  if (!inside) return;
  if (dropdown_menu_) {
    // bottomLeft is in the last row of the button, so one more pixel puts the menu right below it.
    dropdown_menu_->popup(mapToGlobal(rect().bottomLeft() + QPoint(0, 1)));
  } else if (OnClick) {
    OnClick(this);
  }
}

void TOutlookBtn::Raised(TCanvas& canvas, TRect r, bool sunken) const {
  if (style_border_2000_) {
    canvas.DrawEdge(r, sunken ? BDR_SUNKENINNER : BDR_RAISEDOUTER, BF_RECT);
  } else {
    Frame3D(canvas, r, sunken ? clBtnShadow : clBtnHighlight,
            sunken ? clBtnHighlight : clBtnShadow, 1);
  }
}

void TOutlookBtn::PaintBorder(TCanvas& canvas, TRect r, bool pressed) const {
  switch (style_) {
    case btnsNone:
      return;
    case btnsNormal:
      Raised(canvas, r, pressed);
      return;
    case btnsMSOffice:
    case btnsOutlook:
      // These styles stay frameless until the pointer arrives or the button is pressed.
      if (pressed || hovering_) Raised(canvas, r, pressed);
      return;
    case btnsCorel:
      // Pressed goes before hover, as both can be true at once.
      if (pressed) {
        Frame3D(canvas, r, cl3DDkShadow, clBtnHighlight, 1);
        Frame3D(canvas, r, clBtnShadow, cl3DLight, 1);
      } else if (hovering_) {
        Frame3D(canvas, r, clBtnHighlight, clBlack, 1);
        Frame3D(canvas, r, cl3DLight, clBtnShadow, 1);
      } else {
        canvas.DrawEdge(r, BDR_RAISEDINNER, BF_RECT);
      }
      return;
  }
}

QImage TOutlookBtn::Paint() const {
  const int w = width(), h = height();
  const bool pressed = pressed_ || down_button_;
  QImage image(size(), QImage::Format_ARGB32_Premultiplied);
  // Whatever is not painted stays clear, so the parent shows through.
  image.fill(Qt::transparent);
  {
    TCanvas canvas(image);
    const int th = TextHeight();
    TColor caption_color = FontColor();
    if ((style_ == btnsOutlook && hovering_) || style_ == btnsCorel) {
      canvas.Brush.Color = color_;
      canvas.FillRect(Rect(0, 0, w, h));
      if (style_ == btnsOutlook) caption_color = font_active_color_;
    }
    const TRect g = GlyphRect();
    if (!bitmap_.isNull()) {
      const int shift = pressed && format_style_ != fsItem && format_style_ != fsTitle ? 1 : 0;
      DrawTransparentBitmap(canvas, bitmap_, TransparentColorOf(bitmap_),
                            QPoint(g.Left + shift, g.Top + shift));
    }
    const std::string caption = caption_.toStdString();
    if (!caption.empty()) {
      const int top = bitmap_.isNull() ? h / 2 - th / 2 : g.Bottom + 3;
      TRect r = Rect(0, top, w, top + th);
      if (pressed && (format_style_ == fsNone || format_style_ == fsDialog)) {
        OffsetRect(r, 0, 1);
        // Centred text moves by half the change of its left edge, so 2 here shifts it right by 1,
        // like the picture.
        r.Left += 2;
      }
      canvas.Font = FromQFont(font(), checked_ ? clBtnText : caption_color);
      if (checked_) {
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = color_;
        canvas.FillRect(r);
      }
      canvas.Brush.Style = bsClear;
      unsigned flags = DT_EXPANDTABS | DT_SINGLELINE;
      if (down_arrow_) {
        r.Left += 4;
      } else {
        flags |= DT_CENTER;
      }
      canvas.DrawText(caption, r, flags);
      if (down_arrow_) {
        const int c = top + th / 2 + th / 4;
        // The caption was drawn with a clear brush, which would leave the arrow unfilled.
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = canvas.Font.Color;
        canvas.Pen.Color = canvas.Font.Color;
        canvas.Polygon({{w - 11, c}, {w - 7, c}, {w - 9, c + 2}});
      }
    }
    TRect border = Rect(0, 0, w, h);
    if (format_style_ == fsItem) {
      const int top = caption.empty() ? (h - 36) / 2 : (h - 36 - th) / 2;
      // The frame surrounds the picture, not the button: at 78 x 64 with 13 pixels of text it runs
      // from 21, 7 to 57, 43.
      border = Rect((w - 36) / 2, top, (w - 36) / 2 + 36, top + 36);
    }
    // Comes last so that the fill and the picture can't cover the frame.
    PaintBorder(canvas, border, pressed);
  }
  return image;
}

void TOutlookBtn::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, Paint()); }

}  // namespace quarno
