/*
 * Stores pictures at the list's size and draws them by index, working out the disabled look at
 * each draw.
 */
#include "platform/gui/image_list.hpp"

#include "platform/gui/canvas.hpp"

namespace quarno {

int TImageList::Add(const QImage& image) {
  // Scaling happens only here, so pictures already added keep their size when Width or Height
  // changes later.
  images_.push_back(image.size() == QSize(width_, height_)
                        ? image
                        : image.scaled(width_, height_, Qt::IgnoreAspectRatio,
                                       Qt::FastTransformation));
  return Count() - 1;
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) const {
  if (index < 0 || index >= Count()) return;
  QImage image = images_[index].convertToFormat(QImage::Format_ARGB32);
  if (!enabled) {
    // Grey, lightened halfway to white, keeping transparency.
    for (int row = 0; row < image.height(); ++row) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
      for (int col = 0; col < image.width(); ++col) {
        // Averaging with 255 maps black to 127 and leaves white at 255; only the converted copy is
        // changed.
        const int grey = (qGray(line[col]) + 255) / 2;
        line[col] = qRgba(grey, grey, grey, qAlpha(line[col]));
      }
    }
  }
  canvas.Draw(x, y, image);
}

}  // namespace quarno
