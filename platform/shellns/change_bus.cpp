/*
 * Hands each report to the listeners in the order they subscribed, since their numbers rise from 1
 * and are not reused. The path form turns its paths into item lists, which it holds until the
 * listeners return. The table has no lock.
 */
#include "platform/shellns/change_bus.hpp"

#include <map>

#include "platform/shellns/shell_namespace.hpp"

namespace quarno {
namespace {

struct Bus {
  std::map<int, ChangeListener> listeners;
  int next = 1;
};

Bus& TheBus() {
  static Bus bus;
  return bus;
}

}  // namespace

int SubscribeChanges(ChangeListener listener) {
  Bus& bus = TheBus();
  bus.listeners.emplace(bus.next, std::move(listener));
  return bus.next++;
}

void UnsubscribeChanges(int subscription) { TheBus().listeners.erase(subscription); }

void ShellChangeNotify(std::uint32_t event, PCItemIDList pidl1, PCItemIDList pidl2) {
  // A copy: a listener may subscribe or leave while it is told.
  std::map<int, ChangeListener> listeners = TheBus().listeners;
  for (auto& [id, listener] : listeners) {
    // The live table is checked again, so a listener removed earlier in this round is not called.
    if (TheBus().listeners.count(id)) listener(event, pidl1, pidl2);
  }
}

void ShellChangeNotifyPath(std::uint32_t event, const std::string& path1,
                           const std::string& path2) {
  PidlPtr first(path1.empty() ? nullptr : IDListFromPath(path1));
  PidlPtr second(path2.empty() ? nullptr : IDListFromPath(path2));
  ShellChangeNotify(event, first.get(), second.get());
}

}  // namespace quarno
