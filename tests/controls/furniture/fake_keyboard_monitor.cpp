// A keyboard-monitor library for the tests: it keeps the windows registered
// with it, and the test makes it report a lock-key change to all of them.
#include <algorithm>
#include <vector>

#include "controls/furniture/keyboard_monitor.hpp"

namespace {
std::vector<QuarnoWindowHandle*>& Windows() {
  static std::vector<QuarnoWindowHandle*> windows;
  return windows;
}
constexpr unsigned kMessage = 0xC0DE;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) unsigned RegisterKeyboardHook(QuarnoWindowHandle* window) {
  Windows().push_back(window);
  return kMessage;
}

__attribute__((visibility("default"))) void DeregisterKeyboardHook(QuarnoWindowHandle* window) {
  auto& w = Windows();
  w.erase(std::remove(w.begin(), w.end(), window), w.end());
}

__attribute__((visibility("default"))) int FakeMonitorWindowCount() {
  return static_cast<int>(Windows().size());
}

__attribute__((visibility("default"))) void FakeMonitorReport(unsigned virtual_key, int on) {
  for (QuarnoWindowHandle* window : Windows()) {
    window->post_message(window->window, kMessage, virtual_key, on);
  }
}
}
