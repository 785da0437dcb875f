/*
 * Paints the numbered ribbons into one transparent strip of 11 by 14 cells and copies single cells
 * from it on request. The first use builds the strip; later uses share it. Building draws text, so
 * a QGuiApplication must exist by then.
 */
#include "viewers/text/bookmark_glyphs.hpp"

#include <QPainter>

namespace quarno {
namespace {

constexpr int kWidth = 11;
constexpr int kHeight = 14;

QImage MakeStrip() {
  QImage strip(kWidth * kBookmarkGlyphCount, kHeight, QImage::Format_ARGB32);
  // A new QImage starts with uninitialised pixels.
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  QFont font("DejaVu Sans Mono");
  font.setPixelSize(9);
  font.setBold(true);
  font.setStyleStrategy(QFont::NoAntialias);
  p.setFont(font);
  for (int i = 0; i < kBookmarkGlyphCount; ++i) {
    // The pen also paints the polygon's end points, hence kWidth - 1: glyph 3 covers x 33 to 43,
    // clear of glyph 4 at 44.
    const int x = i * kWidth;
    // A ribbon with a notch at the bottom and the number on it.
    const QPoint ribbon[] = {{x, 0}, {x + kWidth - 1, 0}, {x + kWidth - 1, kHeight - 1},
                             {x + kWidth / 2, kHeight - 4}, {x, kHeight - 1}};
    p.setPen(QColor(0, 0, 128));
    p.setBrush(QColor(64, 128, 255));
    p.drawPolygon(ribbon, 5);
    p.setPen(Qt::white);
    p.drawText(QRect(x, 0, kWidth, kHeight - 3), Qt::AlignCenter, QString::number(i));
  }
  return strip;
}

}  // namespace

const QImage& TCodeInternalImage::Strip() {
  static const QImage strip = MakeStrip();
  return strip;
}

int TCodeInternalImage::ImageWidth() const { return kWidth; }
int TCodeInternalImage::ImageHeight() const { return kHeight; }

void TCodeInternalImage::Draw(QPainter& painter, int number, int x, int y, int line_height) const {
  if (number < 0 || number >= kBookmarkGlyphCount) return;
  if (line_height >= kHeight) {
    painter.drawImage(QPoint(x, y + (line_height - kHeight) / 2), Strip(),
                      QRect(number * kWidth, 0, kWidth, kHeight));
  } else {
    // A 10-pixel row shows strip rows 2 to 11, losing two at each end.
    painter.drawImage(QPoint(x, y), Strip(),
                      QRect(number * kWidth, (kHeight - line_height) / 2, kWidth, line_height));
  }
}

}  // namespace quarno
