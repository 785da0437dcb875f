// A drag back end for tests: the drag ends at once with the action chosen,
// after reading the offered formats as a receiver would (the file list
// twice, as some receivers do).
#pragma once

#include <string>

#include <QDrag>
#include <QMimeData>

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

}  // namespace quarno::testing
