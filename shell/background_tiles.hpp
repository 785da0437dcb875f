// Tiles a picture over a view's area: the first row starts at the first
// item's corner (never right of or below 0), so the picture moves with the
// items as they scroll; later rows start at the left edge.
#pragma once

#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QSize>

namespace quarno {

void TileBackground(QPainter& painter, const QPixmap& picture, QSize area, QPoint first_item);

}  // namespace quarno
