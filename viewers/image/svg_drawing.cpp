#include "viewers/image/svg_drawing.hpp"

#include <algorithm>
#include <cmath>

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>

namespace quarno {

TMetafileSize DrawingSize(int width, int height, std::size_t file_bytes) {
  const double budget = static_cast<double>(file_bytes) * kPixelsPerByte;
  const double area = static_cast<double>(width) * height;
  if (area <= budget) return {width, height};
  const double scale = std::sqrt(budget / area);
  return {std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale))};
}

QImage DrawSvgDocument(std::string_view svg, int width, int height, std::optional<QRectF> where) {
  QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
  if (!renderer.isValid()) return {};
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return {};
  image.fill(Qt::white);
  QPainter painter(&image);
  // The document's own view box is stretched onto the frame the metafile
  // asked for, or the part of it the caller names.
  renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
  renderer.render(&painter, where.value_or(QRectF(0, 0, width, height)));
  painter.end();
  return image;
}

}  // namespace quarno
