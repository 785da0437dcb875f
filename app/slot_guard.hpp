// Errors raised while the window handles an event are shown to the user and
// never travel through the toolkit's event loop: every slot is wrapped, and
// the application's notify catches whatever a wrapper missed.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include <QApplication>

namespace quarno {

// Shows the message of the exception being handled through the message-box seam.
void ShowCurrentException() noexcept;

// A slot that takes fewer arguments than the signal gives is called without them.
// (A template of its own, so the call left out is never compiled: inside the
// generic lambda below the call without arguments would not depend on the
// signal's arguments, and some compilers check it for every slot.)
template <typename F, typename... Args>
void CallSlot(const F& slot, Args&&... args) {
  if constexpr (std::is_invocable_v<const F&, Args...>) {
    slot(std::forward<Args>(args)...);
  } else {
    slot();
  }
}

template <typename F>
auto Guarded(F slot) {
  return [slot = std::move(slot)](auto&&... args) noexcept {
    try {
      CallSlot(slot, std::forward<decltype(args)>(args)...);
    } catch (...) {
      ShowCurrentException();
    }
  };
}

class TGuardedApplication : public QApplication {
 public:
  TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace quarno
