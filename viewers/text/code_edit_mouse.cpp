// The mouse: presses place the caret and start or extend a selection, a held
// button selects (scrolling by timer while the pointer is outside the text),
// a press inside the selection may start a drag of its text, double-clicks
// select words, gutter clicks are reported, and the wheel scrolls.
#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include "platform/gui/screen_cursors.hpp"
#include "viewers/text/code_edit.hpp"

namespace quarno {

void TCodeEdit::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // A right click keeps the selection (and the caret) for a context menu.
  if (event->button() == Qt::RightButton && model_.HasSelection()) return;
  const bool left = event->button() == Qt::LeftButton;
  const bool had_selection = model_.HasSelection();
  // Every left press is remembered, so that the release judges a gutter click
  // by this press and not by an older one.
  if (left) press_point_ = p;
  Guarded([&] {
    model_.LockPaint();
    model_.SetCaretPos(model_.PixelsToPos(p.x(), p.y()));
    model_.SetCaretCol(model_.CaretPos().Column);  // DesiredCol follows
    if (left) {
      awaiting_drag_ = false;
      if (had_selection && (model_.Options() & eoDragDropEditing) && p.x() >= model_.GutterPixels() + 2 &&
          model_.SelectionMode() == smNormal && model_.IsInSelection(model_.CaretPos())) {
        awaiting_drag_ = true;
      } else if (!double_clicked_) {
        if (event->modifiers() & Qt::ShiftModifier) {
          model_.SetSelEnd(model_.CaretPos());
        } else {
          model_.SetSelAnchor(model_.CaretPos());
          if ((model_.Options() & eoAltSetsColumnMode) && model_.SelectionMode() != smLine) {
            model_.SetSelectionMode(event->modifiers() & Qt::AltModifier ? smColumn : smNormal);
          }
        }
      }
    }
    model_.UnlockPaint();
  });
  if (left && !awaiting_drag_) {
    selecting_ = true;
    if (press_point_.x() < model_.GutterPixels()) maybe_gutter_click_ = true;
    setFocus(Qt::MouseFocusReason);
  }
}

void TCodeEdit::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  last_pointer_ = p;
  last_modifiers_ = event->modifiers();
  UpdateCursor(p);
  const bool held = event->buttons() & Qt::LeftButton;
  if (held && awaiting_drag_) {
    if (std::abs(p.x() - press_point_.x()) >= QApplication::startDragDistance() ||
        std::abs(p.y() - press_point_.y()) >= QApplication::startDragDistance()) {
      awaiting_drag_ = false;
      StartTextDrag();
    }
    return;
  }
  if (!held || !selecting_) return;
  Guarded([&] {
    if (p.x() >= model_.GutterPixels() && p.x() < ClientWidth() && p.y() >= 0 && p.y() < ClientHeight()) {
      model_.LockPaint();
      model_.SetCaretPos(model_.PixelsToPos(p.x(), p.y()));
      model_.SetSelEnd(model_.CaretPos());
      model_.UnlockPaint();
    }
    autoscroll_delta_ = model_.AutoScrollDeltas(p.x(), p.y());
  });
  if (autoscroll_delta_.X != 0 || autoscroll_delta_.Y != 0) {
    if (!autoscroll_timer_.isActive()) autoscroll_timer_.start();
  } else {
    autoscroll_timer_.stop();
  }
}

void TCodeEdit::AutoScrollTick() {
  if (autoscroll_delta_.X == 0 && autoscroll_delta_.Y == 0) return;
  Guarded([&] {
    const TTextPos pointer = model_.PixelsToPos(last_pointer_.x(), last_pointer_.y());
    model_.AutoScrollStep(autoscroll_delta_, pointer, last_modifiers_ & Qt::ShiftModifier);
  });
}

void TCodeEdit::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  autoscroll_timer_.stop();
  autoscroll_delta_ = {};
  if (event->button() == Qt::LeftButton) selecting_ = false;
  if (event->button() == Qt::RightButton && event->buttons() == Qt::NoButton &&
      (contextMenuPolicy() == Qt::CustomContextMenu || contextMenuPolicy() == Qt::ActionsContextMenu)) {
    return;  // the context menu has the click
  }
  if (maybe_gutter_click_ && p.x() < model_.GutterPixels()) {
    FireGutterClick(p);
  } else if (awaiting_drag_ && !double_clicked_) {
    // Pressed inside the selection but never dragged: an ordinary click.
    Guarded([&] {
      model_.LockPaint();
      model_.SetCaretPos(model_.PixelsToPos(p.x(), p.y()));
      model_.SetSelAnchor(model_.CaretPos());
      model_.UnlockPaint();
    });
    awaiting_drag_ = false;
  }
  double_clicked_ = false;
  maybe_gutter_click_ = false;
}

void TCodeEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() != Qt::LeftButton || p.x() < model_.GutterPixels() + 2) return;
  Guarded([&] {
    if (!(model_.Options() & eoNoSelection)) model_.SelectWordAt(model_.PixelsToPos(p.x(), p.y()));
  });
  double_clicked_ = true;
  awaiting_drag_ = false;
  selecting_ = false;
}

void TCodeEdit::FireGutterClick(QPoint p) {
  if (!OnGutterClick) return;
  const TTextPos pos = model_.PixelsToPos(p.x(), p.y());
  if (pos.Line < 1 || pos.Line > model_.Lines().Count()) return;
  Guarded([&] { OnGutterClick(p.x(), p.y(), pos.Line, model_.MarkAtGutterX(pos.Line, p.x())); });
}

void TCodeEdit::UpdateCursor(QPoint p) {
  QCursor cursor(Qt::IBeamCursor);
  if (p.x() < model_.GutterPixels()) {
    cursor = ScreenCursor(model_.Gutter().Cursor);
  } else if ((model_.Options() & eoDragDropEditing) && model_.IsInSelection(model_.PixelsToPos(p.x(), p.y()))) {
    cursor = QCursor(Qt::ArrowCursor);  // the selection can be dragged from here
  }
  if (cursor.shape() == Qt::BitmapCursor || viewport()->cursor().shape() != cursor.shape()) {
    viewport()->setCursor(cursor);
  }
}

void TCodeEdit::wheelEvent(QWheelEvent* event) {
  int lines = QApplication::wheelScrollLines();
  if (event->modifiers() & Qt::ControlModifier) {
    lines = model_.VisibleRows();
    if (model_.Options() & eoHalfPageScroll) lines /= 2;
  }
  if (lines < 0 || lines > model_.VisibleRows()) lines = model_.VisibleRows();
  // Fine-grained wheels send parts of a notch: they add up to whole ones.
  wheel_accumulator_ += event->angleDelta().y();
  const int notches = wheel_accumulator_ / 120;
  wheel_accumulator_ %= 120;
  if (notches != 0) {
    Guarded([&] {
      model_.SetTopRow(model_.TopRow() - notches * lines);
      UpdateNow();
    });
  }
  event->accept();
}

}  // namespace quarno
