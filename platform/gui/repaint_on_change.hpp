// A control's look follows its fields: a setter stores the new value and asks
// for a repaint only when the value really changed, so setting a property to
// what it already is costs no painting.
#pragma once

#include <QWidget>

namespace quarno {

template <typename T>
void StoreAndRepaint(QWidget& widget, T& field, T value) {
  if (field == value) return;
  field = value;
  widget.update();
}

}  // namespace quarno
