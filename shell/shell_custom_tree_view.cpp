/*
 * Paints tiles under a tree by turning off the viewport's own fill and drawing them before the
 * base class paints the nodes; the first node's corner is passed as their origin, so they follow
 * scrolling.
 */
#include "shell/shell_custom_tree_view.hpp"

#include "shell/background_tiles.hpp"

#include <QPainter>

namespace quarno {

TShellCustomTreeView::TShellCustomTreeView(QWidget* parent) : QTreeView(parent) {
  // Expanding a node repaints the whole tree, so the tiles stay in step.
  connect(this, &QTreeView::expanded, this, [this] { viewport()->update(); });
}

void TShellCustomTreeView::SetBackground(const QPixmap& picture) {
  background_ = picture;
  viewport()->update();
}

void TShellCustomTreeView::SetScrollBars(bool on) {
  scroll_bars_ = on;
  Qt::ScrollBarPolicy policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  setHorizontalScrollBarPolicy(policy);
  setVerticalScrollBarPolicy(policy);
}

void TShellCustomTreeView::paintEvent(QPaintEvent* event) {
  bool tiled = !background_.isNull();
  viewport()->setAutoFillBackground(!tiled);
  if (tiled) {
    // Ends with the block, before QTreeView opens its own painter on the viewport.
    QPainter painter(viewport());
    QRect first = visualRect(model() && model()->rowCount() ? model()->index(0, 0) : QModelIndex());
    TileBackground(painter, background_, viewport()->size(),
                   first.isValid() ? first.topLeft() : QPoint());
  }
  QTreeView::paintEvent(event);
}

}  // namespace quarno
