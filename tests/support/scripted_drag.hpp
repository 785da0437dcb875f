// Drag back ends for tests. ScriptedDrag ends the drag at once with the
// action chosen, after reading the offered formats as a receiver would (the
// file list twice, as some receivers do). DeliveredDrag carries the drag over
// the program's own widgets as the window system does.
#pragma once

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "platform/ole/drag_drop.hpp"

namespace quarno::testing {

class ScriptedDrag : public ole::DragBackend {
 public:
  ScriptedDrag() : previous_(ole::SetDragBackend(this)) {}
  ~ScriptedDrag() override { ole::SetDragBackend(previous_); }
  ScriptedDrag(const ScriptedDrag&) = delete;
  ScriptedDrag& operator=(const ScriptedDrag&) = delete;

  Qt::DropAction Exec(QDrag& drag, Qt::DropActions offered) override {
    allowed = offered;
    formats = drag.mimeData()->formats();
    picture_size = drag.pixmap().size();
    list = drag.mimeData()->data("text/uri-list").toStdString();
    drag.mimeData()->data("text/uri-list");
    ++drags;
    return answer;
  }

  Qt::DropAction answer = Qt::CopyAction;
  Qt::DropActions allowed;
  QStringList formats;
  QSize picture_size;  // of the picture shown under the cursor
  std::string list;
  int drags = 0;

 private:
  ole::DragBackend* previous_;
};

// The pointer passes `path` (points on `surface`) with the left button held and
// is let go at its last point. Each step reaches the surface's window as the
// window system hands it over: the entry and a move at the first point, a move
// at each point after it, the drop at the last; the toolkit takes them from
// there to the widget under the pointer. The drop's action is the drag's.
class DeliveredDrag : public ole::DragBackend {
 public:
  DeliveredDrag(QWidget& surface, std::vector<QPoint> path)
      : surface_(&surface), path_(std::move(path)), previous_(ole::SetDragBackend(this)) {}
  ~DeliveredDrag() override { ole::SetDragBackend(previous_); }
  DeliveredDrag(const DeliveredDrag&) = delete;
  DeliveredDrag& operator=(const DeliveredDrag&) = delete;

  Qt::DropAction Exec(QDrag& drag, Qt::DropActions offered) override {
    ++drags;
    QWidget* top = surface_ ? surface_->window() : nullptr;
    QWindow* window = top ? top->windowHandle() : nullptr;
    if (!window || path_.empty()) return Qt::IgnoreAction;
    const QMimeData* data = drag.mimeData();
    auto at = [&](QPoint point) { return QPointF(surface_->mapTo(top, point)); };
    QDragEnterEvent enter(at(path_.front()).toPoint(), offered, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    for (const QPoint& point : path_) {
      QDragMoveEvent move(at(point).toPoint(), offered, data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(window, &move);
      last_move_taken = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    }
    QDropEvent drop(at(path_.back()), offered, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
  }

  int drags = 0;
  // What the receiver said to the last move before the button was let go.
  Qt::DropAction last_move_taken = Qt::IgnoreAction;

 private:
  QPointer<QWidget> surface_;
  std::vector<QPoint> path_;
  ole::DragBackend* previous_;
};

}  // namespace quarno::testing
