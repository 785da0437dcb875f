/*
 * Turns cursor numbers into Qt cursors. Cursors a program has set sit in one process-wide map,
 * which is looked up before the fixed table of standard shapes, so setting a standard number such
 * as crArrow overrides its shape. A number found in neither place yields the arrow, and
 * HasScreenCursor tells that fallback from a real match.
 */
#include "platform/gui/screen_cursors.hpp"

#include <map>

namespace quarno {

namespace {

// Built at the first call, so it is ready even for callers that run during static initialisation.
std::map<TCursor, QCursor>& Registered() {
  static std::map<TCursor, QCursor> cursors;
  return cursors;
}

// On false, shape is left untouched; ScreenCursor relies on this to keep its preset arrow.
bool StandardShape(TCursor id, Qt::CursorShape& shape) {
  switch (id) {
    case crDefault:
    case crArrow: shape = Qt::ArrowCursor; return true;
    case crNone: shape = Qt::BlankCursor; return true;
    case crCross: shape = Qt::CrossCursor; return true;
    case crIBeam: shape = Qt::IBeamCursor; return true;
    case crSizeNESW: shape = Qt::SizeBDiagCursor; return true;
    case crSizeNS: shape = Qt::SizeVerCursor; return true;
    case crSizeNWSE: shape = Qt::SizeFDiagCursor; return true;
    case crSizeWE: shape = Qt::SizeHorCursor; return true;
    case crUpArrow: shape = Qt::UpArrowCursor; return true;
    case crHourGlass:
    case crSQLWait: shape = Qt::WaitCursor; return true;
    case crDrag:
    case crMultiDrag: shape = Qt::DragCopyCursor; return true;
    case crNoDrop:
    case crNo: shape = Qt::ForbiddenCursor; return true;
    case crHSplit: shape = Qt::SplitHCursor; return true;
    case crVSplit: shape = Qt::SplitVCursor; return true;
    case crAppStart: shape = Qt::BusyCursor; return true;
    case crHelp: shape = Qt::WhatsThisCursor; return true;
    case crHandPoint: shape = Qt::PointingHandCursor; return true;
    case crSizeAll: shape = Qt::SizeAllCursor; return true;
    default: return false;
  }
}

}  // namespace

QCursor ScreenCursor(TCursor id) {
  auto it = Registered().find(id);
  if (it != Registered().end()) return it->second;
  Qt::CursorShape shape = Qt::ArrowCursor;
  StandardShape(id, shape);
  return QCursor(shape);
}

void SetScreenCursor(TCursor id, const QCursor& cursor) { Registered()[id] = cursor; }

bool HasScreenCursor(TCursor id) {
  Qt::CursorShape shape;
  return Registered().count(id) != 0 || StandardShape(id, shape);
}

}  // namespace quarno
