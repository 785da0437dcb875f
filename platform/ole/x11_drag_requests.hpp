// On X11, a drop target asks the dragging program for the data through the
// drag's selection. Qt answers only requests it can tie to its drag: by the
// time stamp of the drag or drop, or by a requesting window inside the window
// the drag is over. GTK 4 programs (the desktop's file manager among them)
// ask with no time stamp from a hidden window of their own, so Qt answers
// them with nothing, and they take the drop as an empty file list. These
// requests are answered here, from the data the drag offers.
#pragma once

class QMimeData;

namespace quarno::ole {

// Answers the requests for the drag's data from `offered` from now on, until
// another drag is offered or `offered` is deleted (null: none). Does nothing
// where the program does not run on X11.
void AnswerDragDataRequests(const QMimeData* offered);

}  // namespace quarno::ole
