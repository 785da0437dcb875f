/*
 * Runs the mouse states of the closed field, paints it and opens the pop-up. A left press inside
 * the region captures the button, and its release calls DropDown, which lets the derived class
 * fill and place the pop-up through PreparePopup before showing it. When the pop-up closes, its
 * OnCloseUp leads back to the derived CloseUp. Paint builds the picture from state_, the colours
 * and FieldText(), and paintEvent copies it to the widget.
 */
#include "controls/aqua/aqua_drop_down.hpp"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "controls/aqua/aqua_gel.hpp"
#include "platform/gui/canvas.hpp"

namespace quarno {

namespace {

constexpr TColor kFieldColor = clSilver;
// The drop arrow stands where a 12-point symbol cell would: 16 pixels high.
constexpr int kArrowCell = 16;

}  // namespace

TQyAquaDropDown::TQyAquaDropDown(QWidget* parent, bool) : QWidget(parent) {
  font_.Size = 10;
  font_.Style = fsBold;
  list_font_.Size = 8;
  list_font_.Color = clBlack;
  // The hot state needs moves with no button held.
  setMouseTracking(true);
  setMinimumSize(32, 21);
  resize(144, 25);
  popup_ = new TQyAquaPopup(this);
  popup_->OnCloseUp = [this] {
    // Lets CloseUp run once for each opening, however often the pop-up reports its closing. The
    // flag is cleared first, so a CloseUp that opens the list again does not have its new flag
    // wiped.
    if (!dropped_) return;
    dropped_ = false;
    CloseUp();
  };
}

void TQyAquaDropDown::SetItems(const QStringList& items) {
  items_ = items;
  ItemsChanged();
  update();
}

void TQyAquaDropDown::SetFont(const QFont& font) {
  // QFont has no colour, so the old one is handed over and kept.
  TFont copy = FromQFont(font, font_.Color);
  StoreAndRepaint(*this, font_, copy);
}

void TQyAquaDropDown::SetListFont(const QFont& font) {
  list_font_ = FromQFont(font, list_font_.Color);
}

bool TQyAquaDropDown::InRegion(QPoint p) const {
  // The outer rim does not react: in a field of 144 by 25, x runs from 2 to 142 and y from 2 to
  // 22, less the rounded corners.
  return InRoundRectRegion(p, 2, 2, width() - 1, height() - 2, 8);
}

QPoint TQyAquaDropDown::PopupOrigin(int dy) const {
  return mapToGlobal(QPoint(0, height() + dy));
}

void TQyAquaDropDown::DropDown() {
  // A refusal leaves dropped_ false, so no CloseUp follows for a list that never opened.
  if (!PreparePopup()) return;
  dropped_ = true;
  popup_->show();
}

void TQyAquaDropDown::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (enabled_ && InRegion(event->position().toPoint())) {
    SetState(kPressed);
    captured_ = true;
  }
}

void TQyAquaDropDown::mouseMoveEvent(QMouseEvent* event) {
  if (!enabled_) return;
  const bool inside = InRegion(event->position().toPoint());
  // Moving off the region keeps captured_, so coming back with the button still down shows the
  // pressed look again; leaveEvent is what drops it.
  SetState(inside ? (captured_ ? kPressed : kHot) : kNormal);
}

void TQyAquaDropDown::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !enabled_ || !captured_) return;
  SetState(kNormal);
  captured_ = false;
  // Paints at once, where update() would wait for the event loop, so the field is seen released
  // before the pop-up opens.
  repaint();
  DropDown();
}

void TQyAquaDropDown::leaveEvent(QEvent*) {
  captured_ = false;
  SetState(kNormal);
}

void TQyAquaDropDown::PaintArrow(TCanvas& canvas, TColor bg, TColor b) const {
  const int p = state_ == kPressed ? 1 : 0;
  const int x = width() - 19 + p;
  // A height of 25 gives (24 - 16) / 2 = 4; a field too low for the cell starts at 0.
  const int y = std::max((height() - 1 - kArrowCell) / 2, 0) + p;
  // A downward triangle 7 pixels wide in the middle of the cell.
  auto triangle = [&](int top, TColor color) {
    canvas.Brush.Color = color;
    // Each row loses a pixel at both ends, so the widths are 7, 5, 3 and 1.
    for (int row = 0; row < 4; ++row) {
      canvas.FillRect(Rect(x + 4 + row, top + row, x + 11 - row, top + row + 1));
    }
  };
  canvas.Brush.Style = bsSolid;
  if (enabled_) {
    // The lighter copy sits two pixels lower and shows as a glint under the arrow. When pressed
    // both have the same top, and the arrow covers it.
    triangle(y + (p ? 6 : 8), Shade(b, kLighter30));
    triangle(y + 6, state_ == kHot ? Shade(font_color_, kLighter30) : font_color_);
  } else {
    triangle(y + 6, Shade(bg, kDarker15));
  }
}

QImage TQyAquaDropDown::Paint() const {
  const int w = width(), h = height();
  const bool pressed = state_ == kPressed;
  QImage a(size(), QImage::Format_RGB32), b_image(size(), QImage::Format_RGB32);
  const TColor bg = AquaBackground(*this, background_error_);
  const TColor b = enabled_ ? AquaBaseColor(button_color_, custom_color_, state_ == kHot) : bg;
  {
    TCanvas field(b_image);
    field.Brush.Color = bg;
    field.FillRect(Rect(0, 0, w, h));
    // Each figure ends one pixel short of the one before, which leaves thin lines of the lighter
    // shades at the right and bottom as a soft shadow. The order matters, since later figures
    // cover earlier ones.
    AquaFigure(field, 0, 0, w, h, 8, Shade(bg, kDarker6));
    AquaFigure(field, 0, 0, w - 1, h - 1, 8, Shade(bg, kDarker45));
    AquaFigure(field, 0, 0, w - 2, h - 2, 8, Shade(bg, kDarker60));
    const TColor silver = !enabled_ ? Shade(bg, kLighter30)
                          : state_ == kHot ? Shade(kFieldColor, kLighter60)
                                           : kFieldColor;
    PaintGel(field, 0, 0, w - 2, h - 3, silver, pressed);
  }
  // Taken before the button is painted: a keeps the plain field for the text, while b_image goes
  // on to serve as the source of the button.
  a = b_image.copy();
  {
    TCanvas canvas(a);
    const std::string text = FieldText().toStdString();
    if (!text.empty()) {
      canvas.Font = font_;
      canvas.Brush.Style = bsClear;
      const int th = canvas.TextHeight(text);
      const int x = pressed ? 6 : 5;
      const int y = std::max((h - 1 - th) / 2, 0) + (pressed ? 1 : 0);
      if (enabled_) {
        canvas.Font.Color = Shade(kFieldColor, kLighter30);
        // The light copy lies two pixels below the caption; when pressed both are drawn at y - 1
        // and the caption hides it.
        canvas.TextOut(x, pressed ? y - 1 : y + 1, text);
        canvas.Font.Color = font_color_;
      } else {
        canvas.Font.Color = Shade(bg, kDarker15);
      }
      canvas.TextOut(x, y - 1, text);
    }
    {
      TCanvas button(b_image);
      PaintGel(button, w - 25, 0, w - 2, h - 3, b, pressed);
    }
    // Only the button's right part shows; its left five pixels stay under the field.
    canvas.CopyRect(Rect(w - 20, 0, w, h), b_image, Rect(w - 20, 0, w, h));
    PaintArrow(canvas, bg, b);
  }
  return a;
}

void TQyAquaDropDown::paintEvent(QPaintEvent*) {
  if (!parentWidget()) return;
  QPainter(this).drawImage(0, 0, Paint());
}

}  // namespace quarno
