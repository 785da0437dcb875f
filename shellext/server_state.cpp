/*
 * Keeps four separate atomic counts, raised and lowered from different threads without a lock; the
 * library is in use while one of them is above zero.
 */
#include "shellext/server_state.hpp"

#include <atomic>

namespace quarno::shellext {
namespace {

std::atomic<long> live_objects{0};
std::atomic<long> factory_references{0};
std::atomic<long> server_locks{0};
std::atomic<long> running_children{0};

// A count never goes below zero, whatever a host does with unbalanced calls.
void Decrement(std::atomic<long>& count) {
  long value = count.load();
  // A failed exchange reloads `value`, so zero is tested again: of two threads lowering 1, one
  // stores 0 and the other stops.
  while (value > 0 && !count.compare_exchange_weak(value, value - 1)) {
  }
}

}  // namespace

void ObjectCreated() { ++live_objects; }
void ObjectDestroyed() { Decrement(live_objects); }
void FactoryReferenced() { ++factory_references; }
void FactoryReleased() { Decrement(factory_references); }
void ServerLocked(bool lock) {
  if (lock) {
    ++server_locks;
  } else {
    Decrement(server_locks);
  }
}
void ChildStarted() { ++running_children; }
void ChildEnded() { Decrement(running_children); }

bool ServerInUse() {
  return live_objects.load() > 0 || factory_references.load() > 0 ||
         server_locks.load() > 0 || running_children.load() > 0;
}

}  // namespace quarno::shellext
