// Drag and drop: the selection's text dragged out of an editor and dropped
// into one (moved or copied), and files dropped from the desktop.
#include <map>

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "viewers/text/code_edit.hpp"

namespace quarno {
namespace {

// The data of a text drag names its editor by a number, checked against the
// editors that still exist, so a stale or foreign drag is no editor.
constexpr const char* kCodeEditDragFormat = "application/x-quarno-code-edit-drag";

// Every editor gets a number of its own that is never given again, so data
// from an editor that is gone never names one created later at its address.
std::map<quint64, TCodeEdit*>& LiveEditors() {
  static std::map<quint64, TCodeEdit*> editors;
  return editors;
}

quint64 NumberOf(const TCodeEdit* edit) {
  for (const auto& [number, e] : LiveEditors()) {
    if (e == edit) return number;
  }
  return 0;
}

bool CopiesWithin(Qt::KeyboardModifiers m) { return m & Qt::ControlModifier; }
bool MovesFromOther(Qt::KeyboardModifiers m) { return m & Qt::ShiftModifier; }

}  // namespace

void TCodeEdit::RegisterDragSource(TCodeEdit* edit) {
  static quint64 last = 0;
  LiveEditors()[++last] = edit;
}

void TCodeEdit::UnregisterDragSource(TCodeEdit* edit) { LiveEditors().erase(NumberOf(edit)); }

TCodeEdit* TCodeEdit::DragSource(const QMimeData* data) {
  if (!data || !data->hasFormat(kCodeEditDragFormat)) return nullptr;
  bool ok = false;
  const quint64 number = data->data(kCodeEditDragFormat).toULongLong(&ok);
  if (!ok) return nullptr;
  const auto it = LiveEditors().find(number);
  return it == LiveEditors().end() ? nullptr : it->second;
}

void TCodeEdit::StartTextDrag() {
  selecting_ = false;
  auto data = std::make_unique<QMimeData>();
  data->setData(kCodeEditDragFormat, QByteArray::number(NumberOf(this)));
  data->setText(model_.SelectedText());  // other programs take the text
  if (RunDrag) {
    RunDrag(std::move(data));
    return;
  }
  auto* drag = new QDrag(this);
  drag->setMimeData(data.release());
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void TCodeEdit::dragEnterEvent(QDragEnterEvent* event) {
  TCodeEdit* source = DragSource(event->mimeData());
  if (source && !model_.ReadOnly()) {
    caret_before_drag_ = model_.CaretPos();
    drag_over_ = true;
    dragMoveEvent(event);
    return;
  }
  if ((model_.Options() & eoDropFiles) && event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
    return;
  }
  event->ignore();
}

void TCodeEdit::dragMoveEvent(QDragMoveEvent* event) {
  TCodeEdit* source = DragSource(event->mimeData());
  if (!source || model_.ReadOnly()) {
    if ((model_.Options() & eoDropFiles) && event->mimeData()->hasUrls()) {
      event->acceptProposedAction();
    } else {
      event->ignore();
    }
    return;
  }
  // The caret shows where the text would go.
  const QPoint p = event->position().toPoint();
  Guarded([&] { model_.SetCaretPos(model_.PixelsToPos(p.x(), p.y())); });
  const bool copy = source == this ? CopiesWithin(event->modifiers()) : !MovesFromOther(event->modifiers());
  event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
  event->accept();
}

void TCodeEdit::dragLeaveEvent(QDragLeaveEvent* event) {
  if (drag_over_) Guarded([&] { model_.SetCaretPos(caret_before_drag_); });
  drag_over_ = false;
  event->accept();
}

void TCodeEdit::dropEvent(QDropEvent* event) {
  drag_over_ = false;
  const QPoint p = event->position().toPoint();
  TCodeEdit* source = DragSource(event->mimeData());
  if (source) {
    if (model_.ReadOnly()) {
      event->ignore();
      return;
    }
    const bool move = source == this ? !CopiesWithin(event->modifiers()) : MovesFromOther(event->modifiers());
    bool dropped = false;
    Guarded([&] { dropped = model_.DropText(source->Model(), model_.PixelsToPos(p.x(), p.y()), move); });
    // The text is already where it belongs: the drag must not delete it again.
    event->setDropAction(Qt::CopyAction);
    if (dropped) {
      event->accept();
    } else {
      event->ignore();
    }
    return;
  }
  if ((model_.Options() & eoDropFiles) && event->mimeData()->hasUrls()) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls()) {
      if (url.isLocalFile()) files.append(url.toLocalFile());
    }
    if (OnDropFiles && !files.isEmpty()) Guarded([&] { OnDropFiles(p.x(), p.y(), files); });
    event->acceptProposedAction();
    return;
  }
  event->ignore();
}

}  // namespace quarno
