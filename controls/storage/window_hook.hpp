// Lets a component see the messages (Qt events) of another window without the
// window's cooperation: BeforeMessage through an event filter, AfterMessage
// through the form base's "after the message" point. Several hooks on one
// window share one control hook; they are asked from the last attached to the
// first, and the first that sets handled ends the walk (a handled
// BeforeMessage keeps the window from seeing the message, except the request
// to delete it, which is always passed on).
#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/gui/form.hpp"

namespace quarno {

class TControlHook;

class TVxWindowHook : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool Active READ Active WRITE SetActive)
  Q_PROPERTY(QWidget* WinControl READ WinControl WRITE SetWinControl)

 public:
  explicit TVxWindowHook(QObject* owner = nullptr);
  ~TVxWindowHook() override;

  using THookMessageEvent = std::function<void(QObject* sender, TMessage& message, bool& handled)>;
  THookMessageEvent BeforeMessage;
  // Seen only on windows that offer the after point (the program's forms).
  THookMessageEvent AfterMessage;

  bool Active() const { return active_; }
  void SetActive(bool active);
  QWidget* WinControl() const { return control_; }
  void SetWinControl(QWidget* control);

  void HookControl() { SetActive(true); }
  void UnhookControl() { SetActive(false); }

 private:
  friend class TControlHook;
  void Attach();
  void Detach();

  bool active_ = true;
  bool attached_ = false;
  QPointer<QWidget> control_;
  QMetaObject::Connection destroyed_connection_;
};

// One per hooked window: the event filter and the hooks attached to it.
class TControlHook : public QObject {
  Q_OBJECT

 public:
  // The control hook of a window, made on first use.
  static TControlHook* For(QWidget& control);
  // The control hook of a window when it has one.
  static TControlHook* Find(const QWidget* control);

  void Add(TVxWindowHook* hook);
  void Remove(TVxWindowHook* hook);
  int HookCount() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit TControlHook(QWidget& control);
  ~TControlHook() override;
  void AfterMessage(TMessage& message);
  // Frees this control hook once no window hook is attached (asked for after
  // the current message, like the posted request it stands for).
  void ReleaseWhenUnused();

  QWidget* control_;
  bool control_destroyed_ = false;
  std::vector<QPointer<TVxWindowHook>> hooks_;
  TFormBase* form_ = nullptr;
  std::weak_ptr<void> form_alive_;
  int after_id_ = 0;
};

}  // namespace quarno
