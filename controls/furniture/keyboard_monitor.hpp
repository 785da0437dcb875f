// The optional keyboard-monitor library, loaded by its file name. It reports
// lock-key changes to registered windows by posting them a message whose number
// it hands out at registration.
//
// Its entry points, as this program calls them (C linkage):
//   unsigned RegisterKeyboardHook(QuarnoWindowHandle* window);
//   void DeregisterKeyboardHook(QuarnoWindowHandle* window);
// and the message posted through the handle carries the virtual key in the low
// byte of `wparam` and the new state in bit 0 of `lparam`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/dynamic_library.hpp"

extern "C" {
// A window as a library sees it: something it can post a message to, from any
// thread.
struct QuarnoWindowHandle {
  void* window;
  void (*post_message)(void* window, unsigned message, std::uintptr_t wparam,
                       std::intptr_t lparam);
};
}

namespace quarno {

inline constexpr const char* kKeyboardMonitorLibrary = "FXKbMon.dll";

class TKeyboardMonitor {
 public:
  ~TKeyboardMonitor();

  // Loads the library afresh (freeing one already loaded); true when it loaded.
  bool Load();
  // Deregisters every window, last first, and frees the library.
  void Unload();
  bool Loaded() const { return loaded_; }

  // The message number the library posts to the window; 0 when the library has
  // no registering entry point.
  unsigned Register(QuarnoWindowHandle* window);
  void Deregister(QuarnoWindowHandle* window);
  std::size_t RegisteredCount() const { return windows_.size(); }

 private:
  DynamicLibrary library_;
  bool loaded_ = false;
  unsigned (*register_)(QuarnoWindowHandle*) = nullptr;
  void (*deregister_)(QuarnoWindowHandle*) = nullptr;
  std::vector<QuarnoWindowHandle*> windows_;
};

// The program's one monitor, unloaded when the program ends.
TKeyboardMonitor& KeyboardMonitor();

}  // namespace quarno
