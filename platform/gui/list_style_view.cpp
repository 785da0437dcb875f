#include "platform/gui/list_style_view.hpp"

#include <algorithm>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace quarno {

namespace {

// Every row fills its cell, so a name is cut only where the cell ends (and
// no row's size is measured, however many there are).
class CellDelegate : public QStyledItemDelegate {
 public:
  explicit CellDelegate(QListView& view) : QStyledItemDelegate(&view), view_(view) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize cell = view_.gridSize();
    if (!cell.isValid()) return QStyledItemDelegate::sizeHint(option, index);
    return cell - QSize(2, 2);
  }

 private:
  QListView& view_;
};

}  // namespace

TListStyleView::TListStyleView(QAbstractItemView* report) : QListView(report), report_(report) {
  setObjectName("StyleView");
  setItemDelegate(new CellDelegate(*this));
  hide();
  // Renaming goes through the report's owner, which opens the editor here.
  setEditTriggers(NoEditTriggers);
  // Drops go to the report, which knows what they are for.
  setAcceptDrops(false);
  viewport()->setAcceptDrops(false);
  report->installEventFilter(this);
  // What the report's owner listens to comes from here too.
  connect(this, &QAbstractItemView::clicked, report, &QAbstractItemView::clicked);
  connect(this, &QAbstractItemView::pressed, report, &QAbstractItemView::pressed);
  connect(this, &QAbstractItemView::doubleClicked, report, &QAbstractItemView::doubleClicked);
  connect(this, &QAbstractItemView::activated, report, &QAbstractItemView::activated);
  connect(this, &QAbstractItemView::entered, report, &QAbstractItemView::entered);
}

void TListStyleView::Attach() {
  if (model() != report_->model()) setModel(report_->model());
  if (selectionModel() != report_->selectionModel()) {
    QItemSelectionModel* own = selectionModel();
    setSelectionModel(report_->selectionModel());
    if (own && own->parent() == this) own->deleteLater();
  }
  setRootIndex(report_->rootIndex());
  setSelectionMode(report_->selectionMode());
  setSelectionBehavior(report_->selectionBehavior());
  setDragEnabled(report_->dragEnabled());
  setMouseTracking(report_->hasMouseTracking());
}

void TListStyleView::SetStyle(TListStyle style, QSize icon_size, QSize cell_size) {
  const bool had_focus = report_->hasFocus() || hasFocus();
  style_ = style;
  icon_size_ = icon_size;
  cell_size_ = cell_size;
  if (style == TListStyle::Report) {
    report_->setFocusProxy(nullptr);
    if (bars_taken_) {
      report_->setHorizontalScrollBarPolicy(report_bars_.first);
      report_->setVerticalScrollBarPolicy(report_bars_.second);
      bars_taken_ = false;
    }
    hide();
    if (had_focus) report_->setFocus();
    return;
  }
  // Changing the layout mode resets whether the rows take drops.
  const bool drops = viewport()->acceptDrops();
  const QFontMetrics metrics(font());
  const int name_width = metrics.averageCharWidth() * 22;
  if (style == TListStyle::Icon) {
    setViewMode(IconMode);
    if (!icon_size.isValid()) icon_size = QSize(32, 32);
    if (!cell_size.isValid()) {
      cell_size = QSize(std::max(icon_size.width() + 16, metrics.averageCharWidth() * 13),
                        icon_size.height() + 2 * metrics.height() + 10);
    }
    setFlow(LeftToRight);
    setWordWrap(true);
  } else {
    setViewMode(ListMode);
    if (!icon_size.isValid()) icon_size = QSize(16, 16);
    if (!cell_size.isValid()) {
      cell_size = QSize(icon_size.width() + 8 + name_width, std::max(icon_size.height(), metrics.height()) + 4);
    }
    // Small icons run in rows across the list, the list style in columns down it.
    setFlow(style == TListStyle::SmallIcon ? LeftToRight : TopToBottom);
    setWordWrap(false);
  }
  setWrapping(true);
  setMovement(Static);
  setResizeMode(Adjust);
  setUniformItemSizes(true);
  setIconSize(icon_size);
  setGridSize(cell_size);
  Attach();
  viewport()->setAcceptDrops(drops);
  setGeometry(report_->rect());
  report_->setFocusProxy(this);
  // The report's scroll bars would stand over this view.
  if (!bars_taken_) {
    report_bars_ = {report_->horizontalScrollBarPolicy(), report_->verticalScrollBarPolicy()};
    bars_taken_ = true;
  }
  report_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  report_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  show();
  raise();
  doItemsLayout();
  if (currentIndex().isValid()) scrollTo(currentIndex());
  if (had_focus) setFocus();
}

bool TListStyleView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == report_ && event->type() == QEvent::Resize) setGeometry(report_->rect());
  return QListView::eventFilter(watched, event);
}

void TListStyleView::changeEvent(QEvent* event) {
  QListView::changeEvent(event);
  // The cells are measured in the list's font.
  if (event->type() == QEvent::FontChange && Active()) SetStyle(style_, icon_size_, cell_size_);
}

std::pair<int, int> TListStyleView::VisibleRows() const {
  const QAbstractItemModel* rows = model();
  const int count = rows ? rows->rowCount(rootIndex()) : 0;
  if (count == 0) return {-1, -1};
  // Rows are laid out in order, across (row by row) or down (column by
  // column), so the ones in view are found by halving.
  const bool across = flow() == LeftToRight;
  const QRect view = viewport()->rect();
  auto rect_of = [&](int row) { return visualRect(rows->index(row, modelColumn(), rootIndex())); };
  int low = 0, high = count;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    const QRect r = rect_of(mid);
    if ((across ? r.bottom() : r.right()) < 0) low = mid + 1; else high = mid;
  }
  const int first = low;
  high = count;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    const QRect r = rect_of(mid);
    if ((across ? r.top() : r.left()) <= (across ? view.bottom() : view.right())) low = mid + 1; else high = mid;
  }
  const int last = low - 1;
  if (first >= count || last < first) return {-1, -1};
  return {first, last};
}

bool TListStyleView::KeepsKey(const QKeyEvent& event) const {
  if (state() == EditingState) return true;
  switch (event.key()) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
      return true;
    default:
      return false;
  }
}

void TListStyleView::keyPressEvent(QKeyEvent* event) {
  if (KeepsKey(*event)) {
    QListView::keyPressEvent(event);
    return;
  }
  // The report's own keys (Return, rename, type-ahead, select all...) act on
  // the shared rows and selection. It passes on what it ignores itself.
  QApplication::sendEvent(report_, event);
  event->accept();
}

void TListStyleView::keyReleaseEvent(QKeyEvent* event) {
  if (KeepsKey(*event)) {
    QListView::keyReleaseEvent(event);
    return;
  }
  QApplication::sendEvent(report_, event);
  event->accept();
}

void TListStyleView::contextMenuEvent(QContextMenuEvent* event) {
  QWidget* target = report_->viewport();
  QContextMenuEvent passed(event->reason(), target->mapFromGlobal(event->globalPos()), event->globalPos(),
                           event->modifiers());
  QApplication::sendEvent(target, &passed);
  event->accept();
}

void TListStyleView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid() && OnDoubleClick && OnDoubleClick(index, event->modifiers())) {
    event->accept();
    return;
  }
  QListView::mouseDoubleClickEvent(event);
}

void TListStyleView::startDrag(Qt::DropActions) {
  if (OnStartDrag) OnStartDrag();
}

void TListStyleView::paintEvent(QPaintEvent* event) {
  if (OnBeforePaint) OnBeforePaint();
  QListView::paintEvent(event);
}

}  // namespace quarno
