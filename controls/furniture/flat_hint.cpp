/*
 * Turns the program's mouse and key events into hint timing. An application-wide event filter
 * looks for the control that owns the hint under the pointer and starts the pause timer; its
 * timeout calls ShowHintFor, which fills the window and starts the hide timer, whose timeout calls
 * HideHint. The instances share one list in order of creation, and the front one alone acts on
 * events.
 */
#include "controls/furniture/flat_hint.hpp"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

namespace quarno {

namespace {
std::vector<TFlatHint*>& Hints() {
  static std::vector<TFlatHint*> hints;
  return hints;
}

// The nearest widget, from the one under the pointer outwards, that has a hint.
QWidget* HintOwner(QWidget* widget) {
  // The walk ends at the enclosing window, so a dialog does not borrow the hint of its parent
  // window.
  for (; widget != nullptr; widget = widget->parentWidget()) {
    if (!widget->toolTip().isEmpty()) return widget;
    if (widget->isWindow()) break;
  }
  return nullptr;
}
}  // namespace

TFlatHint::TFlatHint(QObject* owner) : QObject(owner) {
  Hints().push_back(this);
  pause_.setSingleShot(true);
  hide_.setSingleShot(true);
  pause_.setInterval(kHintPause);
  hide_.setInterval(kHintHidePause);
  // waiting_for_ is a QPointer: a control destroyed during the pause reads as null, and nothing is
  // shown.
  connect(&pause_, &QTimer::timeout, this, [this] {
    if (waiting_for_) ShowHintFor(waiting_for_, QCursor::pos());
  });
  connect(&hide_, &QTimer::timeout, this, [this] { HideHint(); });
  if (qApp != nullptr) qApp->installEventFilter(this);
}

// Once this instance leaves the list, the next oldest one becomes Current() and takes over.
TFlatHint::~TFlatHint() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
  auto& hints = Hints();
  hints.erase(std::remove(hints.begin(), hints.end(), this), hints.end());
}

TFlatHint* TFlatHint::Current() { return Hints().empty() ? nullptr : Hints().front(); }

void TFlatHint::SetColor(int index, TColor color) {
  switch (index) {
    case 0: look_.ColorBackground = color; break;
    case 1: look_.ColorBorder = color; break;
    case 2: look_.ColorArrowBackground = color; break;
    case 3: look_.ColorArrow = color; break;
    default: return;
  }
  if (window_) window_->update();
}

void TFlatHint::ShowHintFor(QWidget* control, QPoint pointer) {
  if (control == nullptr) return;
  std::string text = control->toolTip().toStdString();
  bool can_show = true;
  // The handler edits a copy, so the control's own tooltip stays unchanged; emptying the text
  // suppresses the hint just as clearing can_show does.
  if (OnShowHint) OnShowHint(text, can_show, control);
  control_ = control;
  if (!can_show || text.empty()) return;
  if (!window_) window_ = std::make_unique<TFlatHintWindow>();
  window_->ActivateHint(text, pointer);
  recently_shown_ = true;
  hide_.start();
}

// Leaves recently_shown_ alone, so a hint requested soon after still gets the short pause.
void TFlatHint::HideHint() {
  pause_.stop();
  hide_.stop();
  if (window_ && window_->isVisible()) window_->hide();
}

bool TFlatHint::eventFilter(QObject* watched, QEvent* event) {
  // Only the first flat hint serves the program.
  if (Current() != this || !watched->isWidgetType()) return false;
  switch (event->type()) {
    case QEvent::ToolTip:
      return true;  // the platform's tooltip never shows
    case QEvent::MouseMove:
    case QEvent::Enter: {
      QWidget* owner = HintOwner(static_cast<QWidget*>(watched));
      // The first event over a place without a hint hides a visible window but keeps
      // recently_shown_; a further one clears it. Crossing a small gap between two buttons can
      // therefore still give the 25 ms pause.
      if (owner == nullptr) {
        waiting_for_ = nullptr;
        pause_.stop();
        if (window_ && window_->isVisible()) {
          HideHint();
        } else {
          recently_shown_ = false;
        }
        break;
      }
      const bool shown_for_it = window_ && window_->isVisible() && control_ == owner;
      if (shown_for_it) {
        // A control whose hint depends on the point (status bar panels).
        if (window_->Text() != owner->toolTip().toStdString()) ShowHintFor(owner, QCursor::pos());
        break;
      }
      // Further movement over the same control must not restart the pause, or the hint would wait
      // until the pointer stood still.
      if (waiting_for_ == owner && pause_.isActive()) break;
      const bool moving_on = recently_shown_ || (window_ && window_->isVisible());
      if (window_ && window_->isVisible()) window_->hide();
      waiting_for_ = owner;
      pause_.start(moving_on ? kHintShortPause : kHintPause);
      break;
    }
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
      if (event->type() == QEvent::Leave && watched != waiting_for_.data()) break;
      HideHint();
      break;
    default:
      break;
  }
  return false;
}

}  // namespace quarno
