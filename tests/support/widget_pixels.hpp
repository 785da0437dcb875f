// Reading back what a control painted: the widget rendered off-screen, and its
// pixels as 0x00BBGGRR colours, so tests compare them with the figures.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/gui/colors.hpp"

namespace quarno::testing {

inline QImage Rendered(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_RGB32);
  image.fill(Qt::magenta);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  return image;
}

inline TColor PixelOf(const QImage& image, int x, int y) {
  return FromQColor(image.pixelColor(x, y));
}

}  // namespace quarno::testing
