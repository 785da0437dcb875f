/*
 * Keeps one control hook per watched widget in a process-wide map and passes that widget's events
 * on to the window hooks attached to it. Setting a window hook's widget or its active flag
 * attaches or detaches it, and the first attachment creates the control hook while the last
 * removal retires it. Events enter through eventFilter before the widget handles them; forms also
 * report back through AfterMessage. Both classes listen for the widget's destroyed signal and let
 * go of it there. The map has no lock, so calls belong on the GUI thread, like the widgets
 * themselves.
 */
#include "controls/storage/window_hook.hpp"

#include <algorithm>
#include <map>

#include <QEvent>
#include <QTimer>

namespace quarno {

namespace {

// The one list of control hooks, by hooked window.
std::map<const QWidget*, TControlHook*>& HookList() {
  static std::map<const QWidget*, TControlHook*> list;
  return list;
}

}  // namespace

// --- TVxWindowHook -------------------------------------------------------------------

TVxWindowHook::TVxWindowHook(QObject* owner) : QObject(owner) {}

TVxWindowHook::~TVxWindowHook() {
  Detach();
  if (destroyed_connection_) disconnect(destroyed_connection_);
}

void TVxWindowHook::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  if (active_) Attach();
  else Detach();
}

void TVxWindowHook::SetWinControl(QWidget* control) {
  if (control_ == control) return;
  // Must run while control_ still names the old window, because Detach finds the control hook
  // through it.
  Detach();
  // Otherwise the old window's later destruction would clear control_ after it already points to
  // the new window.
  if (destroyed_connection_) disconnect(destroyed_connection_);
  control_ = control;
  if (control) {
    // A window that goes away takes its hooks off with it.
    destroyed_connection_ = connect(control, &QObject::destroyed, this, [this] {
      // With the flag down, a window set later can be attached; Attach does nothing while it is
      // up.
      attached_ = false;
      control_ = nullptr;
    });
  }
  if (active_) Attach();
}

void TVxWindowHook::Attach() {
  // Both setters call this without checking, so window and active flag may be set in either order.
  if (attached_ || !active_ || !control_) return;
  TControlHook::For(*control_)->Add(this);
  attached_ = true;
}

void TVxWindowHook::Detach() {
  if (!attached_) return;
  attached_ = false;
  if (!control_) return;
  if (TControlHook* hook = TControlHook::Find(control_)) hook->Remove(this);
}

// --- TControlHook ----------------------------------------------------------------------

TControlHook* TControlHook::For(QWidget& control) {
  if (TControlHook* existing = Find(&control)) return existing;
  auto* hook = new TControlHook(control);
  HookList()[&control] = hook;
  return hook;
}

TControlHook* TControlHook::Find(const QWidget* control) {
  auto it = HookList().find(control);
  return it == HookList().end() ? nullptr : it->second;
}

TControlHook::TControlHook(QWidget& control) : control_(&control) {
  control.installEventFilter(this);
  connect(&control, &QObject::destroyed, this, [this] {
    control_destroyed_ = true;
    HookList().erase(control_);
    deleteLater();
  });
  form_ = dynamic_cast<TFormBase*>(&control);
  if (form_) {
    // The weak token tells later whether the form still exists before its callback is removed.
    form_alive_ = form_->LifeToken();
    after_id_ = form_->AddAfterMessage([this](TMessage& message, bool&) { AfterMessage(message); });
  }
}

TControlHook::~TControlHook() {
  if (form_ && !form_alive_.expired()) form_->RemoveAfterMessage(after_id_);
  if (!control_destroyed_) {
    control_->removeEventFilter(this);
    auto it = HookList().find(control_);
    if (it != HookList().end() && it->second == this) HookList().erase(it);
  }
}

void TControlHook::Add(TVxWindowHook* hook) {
  // A hook added again moves to the end and so becomes the first one asked.
  hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), hook), hooks_.end());
  hooks_.emplace_back(hook);
}

void TControlHook::Remove(TVxWindowHook* hook) {
  // Entries whose hook was deleted go too, so they cannot keep the list from becoming empty.
  hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(),
                              [hook](const QPointer<TVxWindowHook>& h) { return !h || h == hook; }),
               hooks_.end());
  if (hooks_.empty()) ReleaseWhenUnused();
}

int TControlHook::HookCount() const {
  return static_cast<int>(std::count_if(hooks_.begin(), hooks_.end(),
                                        [](const QPointer<TVxWindowHook>& h) { return !h.isNull(); }));
}

void TControlHook::ReleaseWhenUnused() {
  // The window no longer needs watching; its filter goes at once, the object
  // after the message being handled (it may be on the call stack).
  HookList().erase(control_);
  if (!control_destroyed_) control_->removeEventFilter(this);
  if (form_ && !form_alive_.expired()) form_->RemoveAfterMessage(after_id_);
  form_ = nullptr;
  // Here the flag means "let go": the destructor skips the filter removal and eventFilter ignores
  // late events.
  control_destroyed_ = true;
  deleteLater();
}

bool TControlHook::eventFilter(QObject* watched, QEvent* event) {
  if (watched != control_ || control_destroyed_) return false;
  TMessage message{event, static_cast<int>(event->type()), 0};
  // Walks a copy, since a handler may attach or detach hooks; a hook deleted meanwhile reads as
  // null and is skipped.
  const std::vector<QPointer<TVxWindowHook>> hooks = hooks_;
  bool handled = false;
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
    TVxWindowHook* hook = *it;
    if (!hook || !hook->BeforeMessage) continue;
    hook->BeforeMessage(hook, message, handled);
    if (handled) break;
  }
  // A request to delete the window always reaches it.
  if (event->type() == QEvent::DeferredDelete) return false;
  return handled;
}

void TControlHook::AfterMessage(TMessage& message) {
  const std::vector<QPointer<TVxWindowHook>> hooks = hooks_;
  bool handled = false;
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
    TVxWindowHook* hook = *it;
    if (!hook || !hook->AfterMessage) continue;
    hook->AfterMessage(hook, message, handled);
    if (handled) break;
  }
}

}  // namespace quarno
