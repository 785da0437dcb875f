/*
 * Loads an optional keyboard hook library at run time and keeps the list of windows registered
 * with it. Load must succeed before Register has any effect, and Unload deregisters the listed
 * windows while the library's functions can still be called.
 */
#include "controls/furniture/keyboard_monitor.hpp"

#include <algorithm>

namespace quarno {

TKeyboardMonitor::~TKeyboardMonitor() { Unload(); }

bool TKeyboardMonitor::Load() {
  // Loading again starts afresh: earlier windows are deregistered and must be registered anew.
  if (library_.IsLoaded()) Unload();
  // A missing library is no error: the loader only reports that it is absent.
  library_ = DynamicLibrary::Load(kKeyboardMonitorLibrary);
  loaded_ = library_.IsLoaded();
  if (loaded_) {
    register_ = library_.Function<unsigned (*)(QuarnoWindowHandle*)>("RegisterKeyboardHook");
    deregister_ = library_.Function<void (*)(QuarnoWindowHandle*)>("DeregisterKeyboardHook");
  }
  return loaded_;
}

void TKeyboardMonitor::Unload() {
  while (!windows_.empty()) Deregister(windows_.back());
  if (!library_.IsLoaded()) return;
  // The function pointers are dropped only once the library has really gone.
  if (library_.Unload()) {
    loaded_ = false;
    register_ = nullptr;
    deregister_ = nullptr;
  }
}

// Returns 0 without recording the window when no hook function is available.
unsigned TKeyboardMonitor::Register(QuarnoWindowHandle* window) {
  if (register_ == nullptr) return 0;
  windows_.push_back(window);
  return register_(window);
}

// Removes one entry per call, so a window registered twice needs two calls.
void TKeyboardMonitor::Deregister(QuarnoWindowHandle* window) {
  auto it = std::find(windows_.begin(), windows_.end(), window);
  if (it != windows_.end()) windows_.erase(it);
  if (deregister_ != nullptr) deregister_(window);
}

TKeyboardMonitor& KeyboardMonitor() {
  static TKeyboardMonitor monitor;
  return monitor;
}

}  // namespace quarno
