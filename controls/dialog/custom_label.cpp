/*
 * Draws a caption through one set of text flags that measuring, painting and DrawnText share, so
 * all three agree on wrapping and accelerator marks. Setters that can alter the text's extent go
 * through Changed, which resizes the label before repainting; the others only repaint.
 * DrawTextFlags is virtual, so a subclass changes the layout by adding flags there.
 */
#include "controls/dialog/custom_label.hpp"

#include <QMouseEvent>
#include <QPainter>

#include "platform/gui/canvas.hpp"

namespace quarno {

TCustomLabel::TCustomLabel(QWidget* parent) : QWidget(parent) { resize(65, 13); }

void TCustomLabel::Changed() {
  AdjustBounds();
  update();
}

void TCustomLabel::SetCaption(const QString& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  Changed();
}

void TCustomLabel::SetAlignment(TAlignment alignment) {
  // Alignment moves the text within the label but not its size, so a repaint is enough.
  if (alignment_ == alignment) return;
  alignment_ = alignment;
  update();
}

void TCustomLabel::SetAutoSize(bool value) {
  if (auto_size_ == value) return;
  auto_size_ = value;
  Changed();
}

void TCustomLabel::SetWordWrap(bool value) {
  if (word_wrap_ == value) return;
  word_wrap_ = value;
  Changed();
}

void TCustomLabel::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  update();
}

void TCustomLabel::SetShowAccelChar(bool value) {
  if (show_accel_char_ == value) return;
  show_accel_char_ = value;
  Changed();
}

void TCustomLabel::SetColor(TColor color) {
  if (color_ == color) return;
  color_ = color;
  update();
}

TColor TCustomLabel::FontColor() const {
  return FromQColor(palette().color(QPalette::WindowText));
}

void TCustomLabel::SetFontColor(TColor color) {
  // The current colour is read back from the palette, so the new one goes through ColorToRGB
  // before the two are compared.
  if (FontColor() == ColorToRGB(color)) return;
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, ToQColor(color));
  setPalette(palette);
  update();
}

unsigned TCustomLabel::DrawTextFlags() const {
  // Left alignment needs no flag of its own, as DT_LEFT is zero.
  unsigned flags = DT_EXPANDTABS;
  if (word_wrap_) flags |= DT_WORDBREAK;
  if (alignment_ == taRightJustify) flags |= DT_RIGHT;
  if (alignment_ == taCenter) flags |= DT_CENTER;
  // Without DT_NOPREFIX an "&" is not drawn but underlines the character after it.
  if (!show_accel_char_) flags |= DT_NOPREFIX;
  return flags;
}

void TCustomLabel::AdjustBounds() {
  if (!auto_size_) return;
  QImage scratch(1, 1, QImage::Format_RGB32);
  TCanvas canvas(scratch);
  canvas.Font = FromQFont(font());
  std::string text = caption_.toStdString();
  // An empty caption (or a lone accelerator mark) still keeps one line.
  if (text.empty() || (show_accel_char_ && text == "&")) text += ' ';
  // With word wrap the present width is the limit and only the height follows the text; otherwise
  // both come from the measured text.
  TRect r = Rect(0, 0, word_wrap_ ? width() : 0, 0);
  // DT_CALCRECT only measures and writes the extent into `r`. The vertical bits, which an override
  // may add, are masked out since only the size is wanted.
  canvas.DrawText(text, r, (DrawTextFlags() & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
  resize(word_wrap_ ? width() : RectWidth(r), RectHeight(r));
}

void TCustomLabel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) Changed();
}

QImage TCustomLabel::Paint() const {
  QImage image(size(), QImage::Format_ARGB32_Premultiplied);
  // Pixels left untouched stay clear, so a transparent label shows what lies behind it.
  image.fill(Qt::transparent);
  {
    TCanvas canvas(image);
    if (!transparent_) {
      canvas.Brush.Color = color_;
      canvas.FillRect(Rect(0, 0, width(), height()));
    }
    canvas.Brush.Style = bsClear;
    canvas.Font = FromQFont(font(), FontColor());
    const std::string text = caption_.toStdString();
    TRect r = Rect(0, 0, width(), height());
    if (isEnabled()) {
      canvas.DrawText(text, r, DrawTextFlags());
    } else {
      // Embossed: a light copy one pixel down and right under the grey text.
      TRect shifted = r;
      OffsetRect(shifted, 1, 1);
      canvas.Font.Color = clBtnHighlight;
      canvas.DrawText(text, shifted, DrawTextFlags());
      canvas.Font.Color = clGrayText;
      // The grey text goes last so that it covers the light copy where they overlap.
      canvas.DrawText(text, r, DrawTextFlags());
    }
  }
  return image;
}

QString TCustomLabel::DrawnText() const {
  QImage scratch(1, 1, QImage::Format_RGB32);
  TCanvas canvas(scratch);
  canvas.Font = FromQFont(font());
  TRect r = Rect(0, 0, width(), height());
  std::vector<std::string> lines;
  // Nothing is drawn here; the call only lays the text out and fills `lines`.
  canvas.DrawText(caption_.toStdString(), r, DrawTextFlags() | DT_CALCRECT, &lines);
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i == 0 ? "" : "\n") + lines[i];
  return QString::fromStdString(joined);
}

void TCustomLabel::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, Paint()); }

void TCustomLabel::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // A press that is dragged off the label and released outside does not count as a click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      OnClick) {
    OnClick(this);
  }
}

}  // namespace quarno
