/*
 * Places child widgets by an alignment kept as a property on each widget, not in the layout.
 * Adding or setting an alignment writes that property, and setGeometry reads it back each time it
 * places the children. Each placed edge widget takes a strip off the room left, so the result
 * depends on the order of the passes and of the items. The layout owns its items until takeAt
 * hands one out.
 */
#include "controls/furniture/align_layout.hpp"

#include <algorithm>

#include <QWidget>
#include <QWidgetItem>

namespace quarno {

namespace {
constexpr const char* kAlignProperty = "quarnoAlign";
}

TAlignLayout::TAlignLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

TAlignLayout::~TAlignLayout() {
  for (QLayoutItem* item : items_) delete item;
}

void TAlignLayout::AddWidget(QWidget* widget, TAlign align) {
  widget->setProperty(kAlignProperty, static_cast<int>(align));
  addWidget(widget);
}

TAlign TAlignLayout::AlignOf(const QWidget* widget) {
  const QVariant v = widget->property(kAlignProperty);
  return v.isValid() ? static_cast<TAlign>(v.toInt()) : alNone;
}

void TAlignLayout::SetAlign(QWidget* widget, TAlign align) {
  widget->setProperty(kAlignProperty, static_cast<int>(align));
  Realign();
}

void TAlignLayout::SetAlignOf(QWidget* widget, TAlign align) {
  widget->setProperty(kAlignProperty, static_cast<int>(align));
  // Without a parent the value is only stored; a layout that gets the widget later reads it from
  // the property.
  if (widget->parentWidget() == nullptr) return;
  if (auto* layout = qobject_cast<TAlignLayout*>(widget->parentWidget()->layout())) layout->Realign();
}

void TAlignLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* TAlignLayout::itemAt(int index) const {
  return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* TAlignLayout::takeAt(int index) {
  // Qt calls this until it returns null, so an index past the end must give null.
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = items_[static_cast<std::size_t>(index)];
  items_.erase(items_.begin() + index);
  return item;
}

int TAlignLayout::count() const { return static_cast<int>(items_.size()); }

QSize TAlignLayout::sizeHint() const { return QSize(200, 150); }
QSize TAlignLayout::minimumSize() const { return QSize(0, 0); }

void TAlignLayout::Realign() {
  if (parentWidget() != nullptr) setGeometry(parentWidget()->rect());
}

void TAlignLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  QRect room = rect;
  // The class library aligns in this order, whatever the order of the items.
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (QLayoutItem* item : items_) {
      QWidget* w = item->widget();
      // Hidden widgets take no room, and alNone ones match no pass, so they stay where they are.
      if (w == nullptr || w->isHidden() || AlignOf(w) != pass) continue;
      QRect r;
      switch (pass) {
        case alTop:
          r = QRect(room.left(), room.top(), room.width(), std::min(w->height(), room.height()));
          // QRect's bottom() is the last row inside: in a room 100 high from 0, a widget 20 high
          // ends at 19, and the room then starts at 20.
          room.setTop(r.bottom() + 1);
          break;
        case alBottom: {
          const int h = std::min(w->height(), room.height());
          r = QRect(room.left(), room.bottom() + 1 - h, room.width(), h);
          room.setBottom(r.top() - 1);
          break;
        }
        case alLeft:
          r = QRect(room.left(), room.top(), std::min(w->width(), room.width()), room.height());
          room.setLeft(r.right() + 1);
          break;
        case alRight: {
          const int wd = std::min(w->width(), room.width());
          r = QRect(room.right() + 1 - wd, room.top(), wd, room.height());
          room.setRight(r.left() - 1);
          break;
        }
        default:
          // The room is not reduced here, so several client widgets would share one rectangle.
          r = room;
      }
      w->setGeometry(r);
    }
  }
}

}  // namespace quarno
