/*
 * Draws a report list whose header paints its own sort arrow and whose viewport can carry tiles
 * behind the rows. Sort column and direction live in the view; the setters change them and repaint
 * the header, which reads them back while painting. Setting the sort moves no rows here: a derived
 * class overrides the virtual setters to do that. A header click goes through the same virtual
 * SetSortColumn.
 */
#include "shell/shell_custom_list_view.hpp"

#include "shell/background_tiles.hpp"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

namespace quarno {
namespace {

// The header that draws the list's own arrow on the sorted column.
class SortArrowHeader : public QHeaderView {
 public:
  explicit SortArrowHeader(TShellCustomListView* list)
      : QHeaderView(Qt::Horizontal, list), list_(list) {}

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical) const override {
    // The base painting may leave the painter's state changed, so the state is saved around it
    // before the arrow is drawn.
    painter->save();
    QHeaderView::paintSection(painter, rect, logical);
    painter->restore();
    if (logical != list_->SortColumn()) return;
    const QImage& arrow = list_->SortArrow(list_->SortDirection());
    int x = rect.right() - arrow.width() - 6;
    // The arrow needs a section at least 22 pixels wide: with a 10 pixel arrow, x is left + width
    // - 17, and that must exceed left + 4.
    if (x > rect.left() + 4) painter->drawImage(x, rect.center().y() - arrow.height() / 2, arrow);
  }

 private:
  TShellCustomListView* list_;
};

}  // namespace

TShellCustomListView::TShellCustomListView(QWidget* parent) : QTreeView(parent) {
  setHeader(new SortArrowHeader(this));
  // Taking a header turns its sections unclickable (the view's own sorting is
  // off); the list sorts itself on a click.
  header()->setSectionsClickable(true);
  header()->setSectionsMovable(true);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // Called from the constructor, this runs the version of this class even when a derived class
  // overrides it.
  CreateSortArrows();
  connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { SetSortColumn(column); });
}

void TShellCustomListView::CreateSortArrows() {
  const QColor face = palette().color(QPalette::Button);
  const QColor top = palette().color(QPalette::Dark);
  const QColor light = palette().color(QPalette::Light);
  const QColor shadow = palette().color(QPalette::Shadow);
  arrow_down_ = QImage(10, 10, QImage::Format_ARGB32);
  arrow_down_.fill(face);
  {
    QPainter p(&arrow_down_);
    p.setPen(top);
    p.drawLine(0, 0, 9, 0);
    p.setPen(light);
    p.drawLine(9, 0, 5, 9);
    p.setPen(shadow);
    p.drawLine(5, 9, 0, 0);
  }
  arrow_up_ = QImage(10, 10, QImage::Format_ARGB32);
  arrow_up_.fill(face);
  {
    QPainter p(&arrow_up_);
    p.setPen(light);
    p.drawLine(0, 9, 9, 9);
    p.drawLine(9, 9, 5, 0);
    p.setPen(shadow);
    p.drawLine(5, 0, 0, 9);
  }
}

void TShellCustomListView::SetBackground(const QPixmap& picture) {
  background_ = picture;
  viewport()->update();
}

void TShellCustomListView::SetScrollBarStyle(TShellScrollBarStyle style) {
  scroll_bar_style_ = style;
  Qt::ScrollBarPolicy policy = style == ssNone ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  setHorizontalScrollBarPolicy(policy);
  setVerticalScrollBarPolicy(policy);
  // Flat bars: no bevels, only the groove and the thumb.
  const char* flat = "QScrollBar { border: none; background: palette(button); }"
                     "QScrollBar::handle { background: palette(mid); border: none; }";
  horizontalScrollBar()->setStyleSheet(style == ssFlat ? flat : "");
  verticalScrollBar()->setStyleSheet(style == ssFlat ? flat : "");
}

void TShellCustomListView::SetSortColumn(int column) {
  if (column == sort_column_) {
    // While loading, setting the same column again must not flip the direction, or restoring a
    // stored sort would reverse it.
    if (!Loading) SetSortDirection(sort_direction_ == sdAsc ? sdDesc : sdAsc);
    return;
  }
  sort_column_ = column;
  UpdateSortArrows();
}

void TShellCustomListView::SetSortDirection(TShellSortDirection direction) {
  if (direction == sort_direction_) return;
  sort_direction_ = direction;
  UpdateSortArrows();
}

void TShellCustomListView::UpdateSortArrows() { header()->viewport()->update(); }

void TShellCustomListView::DrawBackgroundItems(QPainter& painter) {
  QSize size = viewport()->size();
  painter.fillRect(QRect(QPoint(0, 0), size), palette().color(QPalette::Button));
  // The first row's corner is handed on as the origin of the tiles, so they move with the rows as
  // the list scrolls; an empty list uses the viewport's own corner.
  QRect first = visualRect(model() && model()->rowCount() ? model()->index(0, 0) : QModelIndex());
  TileBackground(painter, background_, size, first.isValid() ? first.topLeft() : QPoint());
}

void TShellCustomListView::paintEvent(QPaintEvent* event) {
  bool tiled = !background_.isNull() && !hot_track_;
  viewport()->setAutoFillBackground(!tiled);
  if (tiled) {
    // This painter ends with the block, since the base class opens its own on the viewport and a
    // device takes one at a time.
    QPainter painter(viewport());
    DrawBackgroundItems(painter);
  }
  QTreeView::paintEvent(event);
}

}  // namespace quarno
