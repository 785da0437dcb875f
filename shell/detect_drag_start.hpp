// Whether a mouse press turns into a drag: waits while the button is held
// and answers true once the pointer leaves the drag rectangle around the
// press after the drag delay, false when the button is released first.
#pragma once

#include <QPoint>

class QWidget;

namespace quarno {

// How long a press must last before a move can start a drag.
inline constexpr int kDragDelayMs = 200;

// `point` in the window's own coordinates. The window holds the mouse while
// this waits; events keep being handled meanwhile.
bool DetectDragStart(QWidget* window, QPoint point);

}  // namespace quarno
