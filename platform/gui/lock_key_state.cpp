/*
 * Answers whether caps, num and scroll lock are on from one process-wide source that callers reach
 * through LockKeys. The desktop's source opens its own X connection in its constructor and keeps
 * it until it is destroyed, and a query reads the indicator lights afresh. InstallLockKeySource
 * swaps the source; when none is set, the next LockKeys call creates the desktop's one.
 */
#include "platform/gui/lock_key_state.hpp"

#include <cstdlib>

#include <dlfcn.h>

namespace quarno {

// The two X calls are looked up at run time, so the program neither links nor
// needs the X library where there is no X server.
struct X11LockKeys::Connection {
  void* library = nullptr;
  void* display = nullptr;
  int (*get_state)(void* display, unsigned device, unsigned* state) = nullptr;
  int (*close)(void* display) = nullptr;
};

X11LockKeys::X11LockKeys() : x_(std::make_unique<Connection>()) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return;
  x_->library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (x_->library == nullptr) return;
  auto open = reinterpret_cast<void* (*)(const char*)>(::dlsym(x_->library, "XOpenDisplay"));
  x_->get_state = reinterpret_cast<int (*)(void*, unsigned, unsigned*)>(
      ::dlsym(x_->library, "XkbGetIndicatorState"));
  x_->close = reinterpret_cast<int (*)(void*)>(::dlsym(x_->library, "XCloseDisplay"));
  // The display is opened only when the state call was found, so a non-null display also tells
  // IsOn that get_state can be called.
  if (open != nullptr && x_->get_state != nullptr) x_->display = open(name);
}

X11LockKeys::~X11LockKeys() {
  // The connection goes first, because the code that closes it lives in the library released next.
  if (x_->display != nullptr && x_->close != nullptr) x_->close(x_->display);
  if (x_->library != nullptr) ::dlclose(x_->library);
}

bool X11LockKeys::IsOn(int virtual_key) const {
  if (x_->display == nullptr) return false;
  unsigned state = 0;
  constexpr unsigned kUseCoreKeyboard = 0x100;
  // Zero is X's Success. A state of 5 (binary 101) then means caps and scroll on, num off.
  if (x_->get_state(x_->display, kUseCoreKeyboard, &state) != 0) return false;
  // The X server's usual indicator order: caps, num, scroll.
  switch (virtual_key) {
    case VK_CAPITAL: return (state & 1) != 0;
    case VK_NUMLOCK: return (state & 2) != 0;
    case VK_SCROLL: return (state & 4) != 0;
    default: return false;
  }
}

bool FixedLockKeys::IsOn(int virtual_key) const {
  switch (virtual_key) {
    case VK_CAPITAL: return caps_;
    case VK_NUMLOCK: return num_;
    case VK_SCROLL: return scroll_;
    default: return false;
  }
}

void FixedLockKeys::Set(int virtual_key, bool on) {
  if (virtual_key == VK_CAPITAL) caps_ = on;
  if (virtual_key == VK_NUMLOCK) num_ = on;
  if (virtual_key == VK_SCROLL) scroll_ = on;
}

namespace {
std::shared_ptr<const LockKeySource>& Current() {
  static std::shared_ptr<const LockKeySource> source;
  return source;
}
}  // namespace

const LockKeySource& LockKeys() {
  if (!Current()) Current() = std::make_shared<X11LockKeys>();
  return *Current();
}

std::shared_ptr<const LockKeySource> InstallLockKeySource(std::shared_ptr<const LockKeySource> source) {
  auto previous = Current();
  Current() = std::move(source);
  return previous;
}

}  // namespace quarno
