#include "platform/base/tick_count.hpp"

#include <chrono>

namespace quarno {

std::uint64_t GetTickCount64() {
  const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

std::uint32_t GetTickCount() {
  // The low 32 bits: the same modular arithmetic as the original counter.
  return static_cast<std::uint32_t>(GetTickCount64());
}

}  // namespace quarno
