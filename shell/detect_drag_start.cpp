/*
 * Decides whether a press becomes a drag by running a nested event loop while an event filter on
 * the window watches the moves and the release. The filter only sets flags; the loop polls them
 * and ends on either, or when the window is destroyed or no button is held any more. The mouse
 * grab taken for the wait is given back at the end.
 */
#include "shell/detect_drag_start.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QRect>
#include <QThread>
#include <QWidget>

namespace quarno {
namespace {

// Watches the window's mouse while the press lasts.
class PressWatch : public QObject {
 public:
  PressWatch(QRect rect) : rect_(rect) { timer_.start(); }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseMove: {
        QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // Both tests are made on a move event: a pointer that left the rectangle at 150 ms counts
        // only once it moves outside at 200 ms or later.
        if (!rect_.contains(at) && timer_.elapsed() >= kDragDelayMs) detected = true;
        return true;
      }
      case QEvent::MouseButtonRelease:
        released = true;
        return true;  // the release ends the press here, and goes no further
      default:
        return false;
    }
  }

  bool detected = false;
  bool released = false;

 private:
  QRect rect_;
  QElapsedTimer timer_;
};

}  // namespace

bool DetectDragStart(QWidget* window, QPoint point) {
  if (!window) return false;
  QPoint screen = window->mapToGlobal(point);
  int distance = QApplication::startDragDistance();
  // Both corners are inclusive: a press at x 100 with a distance of 10 gives 90 to 110.
  QRect rect(screen - QPoint(distance, distance), screen + QPoint(distance, distance));
  PressWatch watch(rect);
  // Events handled in the loop may destroy the window, which turns the guard null.
  QPointer<QWidget> guard(window);
  window->installEventFilter(&watch);
  QWidget* previous = QWidget::mouseGrabber();
  if (window->isVisible()) window->grabMouse();
  while (guard && !watch.detected && !watch.released) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (watch.detected || watch.released) break;
    // A release missed by the window (another program took the mouse).
    if (QGuiApplication::mouseButtons() == Qt::NoButton && QGuiApplication::platformName() != "offscreen") {
      break;
    }
    QThread::msleep(1);
  }
  if (guard) {
    guard->removeEventFilter(&watch);
    if (QWidget::mouseGrabber() == guard) guard->releaseMouse();
  }
  if (previous && previous != window && previous->isVisible()) previous->grabMouse();
  return watch.detected;
}

}  // namespace quarno
