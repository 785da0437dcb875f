/*
 * Gives a QWidget, reached through Widget(), the behaviour of a class library form. Show, hide,
 * close and destroy handling is passed on to registered listeners and to the On... callbacks, with
 * listeners told before OnShow, OnClose and OnDestroy. Window state and placement are translated
 * to and from Qt's flags and geometry. Separate handlers can look at an event after it has been
 * processed, together with its result.
 */
#include "platform/gui/form.hpp"

#include <QCloseEvent>
#include <QShowEvent>

#include "platform/gui/gui_environment.hpp"

namespace quarno {

namespace {

TFormBase*& MainFormSlot() {
  static TFormBase* main_form = nullptr;
  return main_form;
}

}  // namespace

// A name set in class_name_ wins; otherwise Qt's class name is used without its namespace, so
// "quarno::TMyForm" gives "TMyForm".
std::string TFormBase::ClassName() {
  if (!class_name_.empty()) return class_name_;
  std::string name = Widget().metaObject()->className();
  const size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

int TFormBase::AddAfterMessage(TMessageHandler handler) {
  const int id = next_id_++;
  after_.push_back({id, std::move(handler)});
  return id;
}

void TFormBase::RemoveAfterMessage(int id) {
  for (auto it = after_.begin(); it != after_.end(); ++it) {
    if (it->id == id) {
      after_.erase(it);
      return;
    }
  }
}

// Listeners are kept as plain pointers and must be removed before they die. One added twice is
// called twice, while a single removal drops both entries.
void TFormBase::AddFormListener(TFormListener* listener) {
  if (listener) listeners_.push_back(listener);
}

void TFormBase::RemoveFormListener(TFormListener* listener) {
  std::erase(listeners_, listener);
}

void TFormBase::NotifyAfter(QEvent* event, bool result) {
  if (after_.empty()) return;
  TMessage message{event, static_cast<int>(event->type()), result ? 1 : 0};
  // A handler may add or remove handlers: walk a copy.
  const std::vector<AfterHandler> handlers = after_;
  // The newest handler runs first and can stop the older ones by setting handled. Because of the
  // copy, a handler removed during the walk still gets this message.
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
    bool handled = false;
    it->handler(message, handled);
    if (handled) break;
  }
}

void TFormBase::SetBorderIcons(TBorderIcons icons) {
  border_icons_ = icons;
  QWidget& widget = Widget();
  const bool visible = widget.isVisible();
  widget.setWindowFlag(Qt::WindowMaximizeButtonHint, (icons & biMaximize) != 0);
  widget.setWindowFlag(Qt::WindowMinimizeButtonHint, (icons & biMinimize) != 0);
  // Changing flags hides a window; show it again as it was.
  if (visible && !widget.isVisible()) widget.show();
}

TWindowState TFormBase::WindowState() {
  const Qt::WindowStates states = Widget().windowState();
  // Qt can set both flags on a maximized window that was then minimized; it counts as minimized.
  if (states & Qt::WindowMinimized) return wsMinimized;
  if (states & Qt::WindowMaximized) return wsMaximized;
  return wsNormal;
}

void TFormBase::SetWindowState(TWindowState state) {
  QWidget& widget = Widget();
  // Only these two bits are cleared, so other states such as full screen are kept.
  Qt::WindowStates states = widget.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == wsMinimized) states |= Qt::WindowMinimized;
  if (state == wsMaximized) states |= Qt::WindowMaximized;
  widget.setWindowState(states);
}

TWindowPlacement TFormBase::GetWindowPlacement() {
  QWidget& widget = Widget();
  TWindowPlacement placement;
  const TWindowState state = WindowState();
  placement.showCmd = state == wsMinimized   ? SW_SHOWMINIMIZED
                      : state == wsMaximized ? SW_SHOWMAXIMIZED
                                             : SW_SHOWNORMAL;
  // For a minimized or maximized window this is the rectangle it returns to, or its current
  // geometry when Qt has no valid normal one.
  const QRect normal = (state == wsNormal || !widget.normalGeometry().isValid())
                           ? widget.geometry()
                           : widget.normalGeometry();
  placement.rcNormalPosition = FromQRect(normal);
  return placement;
}

void TFormBase::SetWindowPlacement(const TWindowPlacement& placement) {
  QWidget& widget = Widget();
  // The rectangle goes in before the state, so it becomes the size the window is restored to. An
  // empty one leaves the geometry alone.
  if (!IsRectEmpty(placement.rcNormalPosition)) {
    widget.setGeometry(ToQRect(placement.rcNormalPosition));
  }
  switch (placement.showCmd) {
    case SW_SHOWMINIMIZED: SetWindowState(wsMinimized); break;
    case SW_SHOWMAXIMIZED: SetWindowState(wsMaximized); break;
    default: break;
  }
}

QWidget* TFormBase::ActiveControl() { return Widget().focusWidget(); }

void TFormBase::SetActiveControl(QWidget* control) {
  if (control) control->setFocus();
}

TFormBase* TFormBase::MainForm() { return MainFormSlot(); }

void TFormBase::SetMainForm(TFormBase* form) { MainFormSlot() = form; }

void TFormBase::HandleShowing() {
  for (TFormListener* listener : std::vector<TFormListener*>(listeners_)) listener->FormShowing();
  if (OnShow) OnShow(&Widget());
  if (!shown_once_) {
    shown_once_ = true;
    // Centred only on the first showing, so a later one keeps the place the user chose, and after
    // OnShow, so a size set there counts. A 400x300 window on a 1024x768 screen goes to (312,
    // 234).
    if (position_ == poScreenCenter || position_ == poDesktopCenter) {
      QWidget& widget = Widget();
      const ScreenMetrics& screen = Screen();
      widget.move((screen.Width() - widget.width()) / 2, (screen.Height() - widget.height()) / 2);
    }
  }
}

void TFormBase::HandleHide(QHideEvent* event) {
  // Spontaneous hides come from the window system, for example on minimizing, and are not
  // reported.
  if (event->spontaneous()) return;
  if (OnHide) OnHide(&Widget());
}

// A veto from OnCloseQuery ends the close before listeners hear of it. FormCloseAllowed does not
// yet mean that the window goes: OnClose runs later and can still keep it with caNone or
// caMinimize.
void TFormBase::HandleClose(QCloseEvent* event) {
  bool can_close = true;
  if (OnCloseQuery) OnCloseQuery(&Widget(), can_close);
  if (!can_close) {
    event->ignore();
    return;
  }
  for (TFormListener* listener : std::vector<TFormListener*>(listeners_)) {
    listener->FormCloseAllowed();
  }
  TCloseAction action = caHide;
  if (OnClose) OnClose(&Widget(), action);
  switch (action) {
    case caNone:
      event->ignore();
      return;
    case caMinimize:
      event->ignore();
      SetWindowState(wsMinimized);
      return;
    case caFree:
      // Deletion waits for the event loop, because the widget is still handling this event.
      Widget().deleteLater();
      break;
    case caHide:
      break;
  }
  event->accept();
  // Closing a dialog's window ends its modal loop with Cancel.
  if (auto* dialog = qobject_cast<QDialog*>(&Widget())) {
    if (dialog->isVisible()) dialog->done(mrCancel);
  }
}

void TFormBase::HandleDestroy() {
  if (destroyed_) return;
  // Set before the callbacks run, so a nested call returns at once and nobody is told twice.
  destroyed_ = true;
  for (TFormListener* listener : std::vector<TFormListener*>(listeners_)) {
    listener->FormDestroying();
  }
  if (OnDestroy) OnDestroy(&Widget());
}

// The search starts at the widget itself, so a form finds itself and a nested control finds its
// nearest form. Null gives null.
TFormBase* FormOf(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* form = dynamic_cast<TFormBase*>(w)) return form;
  }
  return nullptr;
}

}  // namespace quarno
