/*
 * Connects message numbers and window handles to procedures inside the process. The state sits in
 * one table under one mutex: names map to numbers, handles to procedures. A window is created
 * first and its handle passed on; a send then looks up the procedure, releases the mutex and calls
 * it on the sender's thread. The exported C functions lead to the same code.
 */
#include "formats/archiver-libs/window_messages.hpp"

#include <map>
#include <memory>
#include <mutex>

#include "platform/base/strings.hpp"

namespace quarno {

namespace {

struct MessageTables {
  std::mutex lock;
  std::map<std::string, std::uint32_t> registered;  // upper-cased name -> number
  std::map<ArcWindow, std::shared_ptr<WindowProcedure>> windows;
  ArcWindow next_window = 0x100;
};

MessageTables& Tables() {
  static MessageTables tables;
  return tables;
}

}  // namespace

std::uint32_t RegisterWindowMessage(const std::string& name) {
  MessageTables& tables = Tables();
  std::lock_guard<std::mutex> guard(tables.lock);
  const std::string key = AnsiUpperCase(name);
  auto it = tables.registered.find(key);
  if (it != tables.registered.end()) return it->second;
  // Names are never removed, so the table's size gives an unused number: the first name gets
  // 0xC000, the second 0xC001.
  const std::uint32_t number = 0xC000 + static_cast<std::uint32_t>(tables.registered.size());
  tables.registered.emplace(key, number);
  return number;
}

ArcWindow CreateMessageWindow(WindowProcedure procedure) {
  MessageTables& tables = Tables();
  std::lock_guard<std::mutex> guard(tables.lock);
  ArcWindow window = tables.next_window++;
  // Skips 0 if the counter comes round, because 0 stands for no window.
  if (tables.next_window == 0) tables.next_window = 0x100;
  tables.windows[window] = std::make_shared<WindowProcedure>(std::move(procedure));
  return window;
}

void DestroyMessageWindow(ArcWindow window) {
  MessageTables& tables = Tables();
  std::lock_guard<std::mutex> guard(tables.lock);
  tables.windows.erase(window);
}

bool IsMessageWindow(ArcWindow window) {
  MessageTables& tables = Tables();
  std::lock_guard<std::mutex> guard(tables.lock);
  return tables.windows.count(window) != 0;
}

std::intptr_t SendWindowMessage(ArcWindow window, std::uint32_t message, std::uintptr_t wparam,
                                std::intptr_t lparam) {
  // A shared copy keeps the procedure alive through the call even if the window is destroyed
  // meanwhile.
  std::shared_ptr<WindowProcedure> procedure;
  {
    MessageTables& tables = Tables();
    std::lock_guard<std::mutex> guard(tables.lock);
    auto it = tables.windows.find(window);
    if (it == tables.windows.end()) return 0;
    procedure = it->second;
  }
  // Called outside the lock: the procedure may create or destroy windows.
  return (*procedure)(message, wparam, lparam);
}

}  // namespace quarno

extern "C" {

__attribute__((visibility("default"))) std::uint32_t QuarnoRegisterWindowMessage(
    const char* name) {
  // A string cannot be built from null, so null counts as the empty name.
  return quarno::RegisterWindowMessage(name ? name : "");
}

__attribute__((visibility("default"))) std::intptr_t QuarnoSendWindowMessage(
    quarno::ArcWindow window, std::uint32_t message, std::uintptr_t wparam,
    std::intptr_t lparam) {
  try {
    return quarno::SendWindowMessage(window, message, wparam, lparam);
  } catch (...) {
    // An exception must not cross into the library that sent the message.
    return 0;
  }
}
}
