// Mouse and key events delivered straight to a widget, as the window system
// would send them, so tests drive real controls without an event loop.
#pragma once

#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace quarno::testing {

inline void SendMouse(QWidget& widget, QEvent::Type type, QPoint at,
                      Qt::MouseButton button = Qt::LeftButton) {
  const Qt::MouseButtons held =
      type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons();
  QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)),
                    type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}
inline void Press(QWidget& w, QPoint at) { SendMouse(w, QEvent::MouseButtonPress, at); }
inline void Release(QWidget& w, QPoint at) { SendMouse(w, QEvent::MouseButtonRelease, at); }
inline void Move(QWidget& w, QPoint at) { SendMouse(w, QEvent::MouseMove, at); }
// A move with the left button held (delivered also without mouse tracking).
inline void Drag(QWidget& w, QPoint at) {
  QMouseEvent event(QEvent::MouseMove, QPointF(at), w.mapToGlobal(QPointF(at)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &event);
}
inline void Click(QWidget& w, QPoint at) {
  Press(w, at);
  Release(w, at);
}
// A right click as the window system sends it here: the press, the context
// menu it asks for, the release.
inline void RightClick(QWidget& w, QPoint at) {
  SendMouse(w, QEvent::MouseButtonPress, at, Qt::RightButton);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, w.mapToGlobal(at));
  QApplication::sendEvent(&w, &menu);
  SendMouse(w, QEvent::MouseButtonRelease, at, Qt::RightButton);
}
// A double-click as the window system sends it: press, release, the second
// press as a double-click, release.
inline void DoubleClick(QWidget& w, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), Qt::LeftButton,
                      down ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(), modifiers);
    QApplication::sendEvent(&w, &event);
  }
}
inline void Enter(QWidget& w, QPoint at = QPoint(1, 1)) {
  const QPointF local(at);
  QEnterEvent event(local, local, w.mapToGlobal(local));
  QApplication::sendEvent(&w, &event);
}
inline void Leave(QWidget& w) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(&w, &event);
}
inline void Key(QWidget& w, QEvent::Type type, int key, const QString& text = QString(),
                Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent event(type, key, modifiers, text);
  QApplication::sendEvent(&w, &event);
}
inline void TypeKey(QWidget& w, int key, const QString& text = QString(),
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  Key(w, QEvent::KeyPress, key, text, modifiers);
  Key(w, QEvent::KeyRelease, key, text, modifiers);
}

}  // namespace quarno::testing
