// The hint beside the vertical scroll bar while its thumb is dragged: the line
// that will be at the top. One hint window serves every editor.
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>

#include "viewers/text/code_edit.hpp"

namespace quarno {
namespace {

QPointer<QLabel>& HintWindow() {
  static QPointer<QLabel> hint;
  return hint;
}

}  // namespace

QWidget* TCodeEdit::ScrollHint() { return HintWindow().data(); }

void TCodeEdit::ShowScrollHint() {
  if (!(model_.Options() & eoShowScrollHint)) return;
  QPointer<QLabel>& hint = HintWindow();
  if (!hint) {
    // Owned by the editor that first needs it, so it never outlives the
    // application; the next editor makes a new one when that editor goes.
    hint = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
    hint->setAttribute(Qt::WA_ShowWithoutActivating);
    hint->setMargin(2);
    hint->setMaximumWidth(200);
  }
  if (!hint->isVisible()) hint->setPalette(QToolTip::palette());  // the desktop's hint colours
  hint->setText(QString("Top Line: %1").arg(model_.TopRow()));
  hint->adjustSize();
  // Right edge 4 pixels left of the text's right edge, 10 pixels below its top.
  const QPoint top_right = viewport()->mapToGlobal(QPoint(viewport()->width() - 4, 10));
  hint->move(top_right.x() - hint->width(), top_right.y());
  hint->show();
  UpdateNow();
}

void TCodeEdit::HideScrollHint() {
  if (QLabel* hint = HintWindow().data()) hint->hide();
}

}  // namespace quarno
