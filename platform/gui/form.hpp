// The form base of the program's windows: the class library's form events
// (OnShow, OnCloseQuery, OnClose, OnDestroy), its border and position
// settings, the window placement, and the "after the message" point: every
// event the window has handled is offered to the handlers registered here,
// which is how window hooks see the result of a message (event filters serve
// the "before" side).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QWidget>

#include "platform/base/message_box.hpp"
#include "platform/gui/geometry.hpp"

namespace quarno {

// Border styles of forms and controls (controls use bsNone and bsSingle).
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;

enum TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
  poMainFormCenter, poOwnerFormCenter
};

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = int;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// The platform's show commands as the window placement stores them.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;

// One message as hooks see it: the Qt event, its type as the number, and the
// result the window gave (true when it handled the event).
struct TMessage {
  QEvent* Event = nullptr;
  int Msg = 0;
  std::intptr_t Result = 0;
};

using TMessageHandler = std::function<void(TMessage& message, bool& handled)>;

struct TWindowPlacement {
  unsigned flags = 0;
  int showCmd = SW_SHOWNORMAL;
  TPoint ptMinPosition{-1, -1};
  TPoint ptMaxPosition{-1, -1};
  TRect rcNormalPosition;
};

// Components that keep state with a form (its placement and settings) are told
// when it is shown (before OnShow), when closing was allowed (after
// OnCloseQuery) and when it is destroyed (before OnDestroy), whatever handlers
// the form itself sets.
class TFormListener {
 public:
  virtual ~TFormListener() = default;
  virtual void FormShowing() {}
  virtual void FormCloseAllowed() {}
  virtual void FormDestroying() {}
};

// What both kinds of form share; found from a QWidget with dynamic_cast.
class TFormBase {
 public:
  virtual ~TFormBase() = default;

  std::function<void(QObject* sender)> OnShow;
  std::function<void(QObject* sender)> OnHide;
  std::function<void(QObject* sender, bool& can_close)> OnCloseQuery;
  std::function<void(QObject* sender, TCloseAction& action)> OnClose;
  std::function<void(QObject* sender)> OnDestroy;

  virtual QWidget& Widget() = 0;

  // The window class name the settings use ("TMainForm"): the Qt class name without its
  // namespace, unless one was set.
  std::string ClassName();
  void SetClassName(std::string name) { class_name_ = std::move(name); }

  // Handlers that see every event after the window handled it, called from the
  // last added to the first until one sets handled. Returns an id for removal.
  int AddAfterMessage(TMessageHandler handler);
  void RemoveAfterMessage(int id);

  void AddFormListener(TFormListener* listener);
  void RemoveFormListener(TFormListener* listener);

  // Expires when the form part of the window is gone (its children outlive it
  // for a moment while Qt deletes them), so they know not to call back.
  std::weak_ptr<void> LifeToken() const { return alive_; }

  TFormBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TFormBorderStyle style) { border_style_ = style; }
  bool Sizeable() const { return border_style_ == bsSizeable || border_style_ == bsSizeToolWin; }
  TBorderIcons BorderIcons() const { return border_icons_; }
  void SetBorderIcons(TBorderIcons icons);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }

  TWindowState WindowState();
  void SetWindowState(TWindowState state);

  TWindowPlacement GetWindowPlacement();
  void SetWindowPlacement(const TWindowPlacement& placement);

  QWidget* ActiveControl();
  void SetActiveControl(QWidget* control);

  // The program's main window (the one whose minimising hides the program).
  static TFormBase* MainForm();
  static void SetMainForm(TFormBase* form);
  bool IsMainForm() { return MainForm() == this; }

 protected:
  // Called by the form classes from their Qt overrides.
  void NotifyAfter(QEvent* event, bool result);
  void HandleShowing();
  void HandleHide(QHideEvent* event);
  void HandleClose(QCloseEvent* event);
  void HandleDestroy();

 private:
  struct AfterHandler {
    int id;
    TMessageHandler handler;
  };
  std::vector<AfterHandler> after_;
  std::vector<TFormListener*> listeners_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  int next_id_ = 1;
  std::string class_name_;
  TFormBorderStyle border_style_ = bsSizeable;
  TBorderIcons border_icons_ = biSystemMenu | biMinimize | biMaximize;
  TPosition position_ = poDesigned;
  bool shown_once_ = false;
  bool destroyed_ = false;
};

template <class QtWindow>
class TFormTemplate : public QtWindow, public TFormBase {
 public:
  explicit TFormTemplate(QWidget* parent = nullptr) : QtWindow(parent) {}
  ~TFormTemplate() override {
    HandleDestroy();
    if (MainForm() == this) SetMainForm(nullptr);
  }
  QWidget& Widget() override { return *this; }

 protected:
  bool event(QEvent* event) override {
    // Handling a deferred delete frees the window: nothing may follow it.
    if (event->type() == QEvent::DeferredDelete) return QtWindow::event(event);
    const bool result = QtWindow::event(event);
    NotifyAfter(event, result);
    return result;
  }
  // The form is told before it appears, so a restored placement shows at once
  // where it belongs.
  void setVisible(bool visible) override {
    if (visible && !this->isVisible()) HandleShowing();
    QtWindow::setVisible(visible);
  }
  void hideEvent(QHideEvent* event) override {
    QtWindow::hideEvent(event);
    HandleHide(event);
  }
  void closeEvent(QCloseEvent* event) override { HandleClose(event); }
};

// A main or tool window.
using TForm = TFormTemplate<QMainWindow>;

// A dialog; ShowModal returns the modal results the windows use (1 OK, 2 Cancel).
class TDialogForm : public TFormTemplate<QDialog> {
 public:
  using TFormTemplate<QDialog>::TFormTemplate;
  TModalResult ShowModal() { return this->exec(); }
  // Ends the modal loop with this result (mrNone does nothing).
  void SetModalResult(TModalResult result) {
    if (result != mrNone) this->done(result);
  }
};

// The form a widget lies on (itself when it is one), or nullptr.
TFormBase* FormOf(QWidget* widget);

}  // namespace quarno
