// The values every back-end of a running operation shares: the overwrite answer
// for the whole operation, the running byte total for progress and the bytes it
// is heading for, and the stop request. All operations run on one thread; the
// stop flag may be set from an event handler while a back-end runs, so it is
// atomic. It holds for every engine of the run (a conversion's own engines too)
// until it is withdrawn.
#pragma once

#include <atomic>
#include <cstdint>

namespace quarno {

enum OverwriteAnswer : int { kOverwriteAsk = 0, kOverwriteYesToAll = 1, kOverwriteNoToAll = 2 };

struct EngineGlobals {
  OverwriteAnswer overwrite_answer = kOverwriteAsk;
  std::int64_t byte_total = 0;
  // The bytes the operation will have done when byte_total reaches it; 0 while
  // its back-end has not said.
  std::int64_t byte_goal = 0;
  std::atomic<bool> stop{false};
};

EngineGlobals& Engine();

}  // namespace quarno
