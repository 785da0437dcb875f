/*
 * Cuts single cells out of picture sheets and paints bitmaps with one colour left out: plain,
 * stretched or greyed. The three drawing routines pass the bitmap through Masked, which turns the
 * colour key into alpha in a copy, so the caller's image stays as it was.
 */
#include "controls/storage/draw_routines.hpp"

#include <algorithm>

#include <QPainter>

namespace quarno {

void InstallVxCursors() {
  SetScreenCursor(crVxHand, QCursor(Qt::PointingHandCursor));
  SetScreenCursor(crVxDrag, QCursor(Qt::DragMoveCursor));
}

TColor TransparentColorOf(const QImage& bitmap) {
  // A null image has no pixel to read; the clNone given back makes Masked keep every pixel.
  if (bitmap.isNull()) return clNone;
  return FromQColor(bitmap.pixelColor(0, bitmap.height() - 1));
}

QImage CopyCell(const QImage& bitmap, int columns, int rows, int index) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  index = std::max(index, 0);
  // Cells count row by row and leftover pixels are dropped: a sheet 50 wide in 3 columns has cells
  // 16 wide, and index 4 starts at x 16 in the second row.
  const int width = bitmap.width() / columns, height = bitmap.height() / rows;
  // QImage::copy fills what lies outside the source, so a cell number past the
  // end gives an empty cell rather than foreign memory.
  return bitmap.copy((index % columns) * width, (index / columns) * height, width, height);
}

QImage CopyCell(const QPicture& picture, int width, int height, int columns, int rows,
                int index) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  index = std::max(index, 0);
  // A zero-sized QImage is null and cannot be painted on, hence the minimum of 1.
  const int cell_width = std::max(width / columns, 1), cell_height = std::max(height / rows, 1);
  QImage cell(cell_width, cell_height, QImage::Format_RGB32);
  cell.fill(ToQColor(clSilver));
  QPainter painter(&cell);
  painter.drawPicture(-(index % columns) * cell_width, -(index / columns) * cell_height, picture);
  return cell;
}

namespace {

// The bitmap with its transparent colour as real transparency.
QImage Masked(const QImage& bitmap, TColor transparent) {
  QImage masked = bitmap.convertToFormat(QImage::Format_ARGB32);
  // No transparent colour: every pixel is drawn (clNone is not black).
  if (transparent == clNone) return masked;
  // Alpha is cut from both sides of the comparison, so only red, green and blue decide.
  const QRgb key = ToQColor(transparent).rgb() & 0xFFFFFF;
  for (int y = 0; y < masked.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
    for (int x = 0; x < masked.width(); ++x) {
      if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
  }
  return masked;
}

}  // namespace

void StretchTransparent(TCanvas& canvas, const TRect& dest, const QImage& bitmap,
                        const TRect& source, TColor transparent) {
  QPainter& painter = canvas.Painter();
  painter.save();
  // Smoothing would mix edge pixels with their transparent neighbours and blur the outline.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(ToQRect(dest), Masked(bitmap, transparent), ToQRect(source));
  painter.restore();
}

void DrawTransparentBitmap(TCanvas& canvas, int x, int y, const QImage& bitmap,
                           TColor transparent) {
  canvas.Painter().drawImage(QPoint(x, y), Masked(bitmap, transparent));
}

void DrawDisabledImage(TCanvas& canvas, int x, int y, const QImage& image, TColor transparent) {
  const QImage masked = Masked(image, transparent);
  auto shape_in = [&](TColor color) {
    QImage shape(masked.size(), QImage::Format_ARGB32);
    const QRgb rgb = ToQColor(color).rgb();
    for (int row = 0; row < masked.height(); ++row) {
      const auto* from = reinterpret_cast<const QRgb*>(masked.constScanLine(row));
      auto* to = reinterpret_cast<QRgb*>(shape.scanLine(row));
      // Any pixel with some alpha becomes fully opaque, which leaves a one-colour silhouette.
      for (int col = 0; col < masked.width(); ++col) to[col] = qAlpha(from[col]) ? rgb : 0;
    }
    return shape;
  };
  // The highlight goes first so that the shadow covers it except along the lower right edge.
  canvas.Painter().drawImage(QPoint(x + 1, y + 1), shape_in(clBtnHighlight));
  canvas.Painter().drawImage(QPoint(x, y), shape_in(clBtnShadow));
}

TColor PaletteColorOf(TColor color) { return PaletteColor(ColorToRGB(color)); }

}  // namespace quarno
