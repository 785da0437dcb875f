/*
 * Covers the area with copies of the picture, row by row, and draws nothing for an empty picture,
 * whose zero step would never end the loops.
 */
#include "shell/background_tiles.hpp"

#include <algorithm>

namespace quarno {

void TileBackground(QPainter& painter, const QPixmap& picture, QSize area, QPoint first_item) {
  int w = picture.width(), h = picture.height();
  if (w <= 0 || h <= 0) return;
  int x0 = std::min(0, first_item.x());
  int y = std::min(0, first_item.y());
  for (bool first_row = true; y < area.height(); y += h, first_row = false) {
    for (int x = first_row ? x0 : 0; x < area.width(); x += w) painter.drawPixmap(x, y, picture);
  }
}

}  // namespace quarno
