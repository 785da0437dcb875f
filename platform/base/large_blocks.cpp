#include "platform/base/large_blocks.hpp"

#include <sys/mman.h>

namespace quarno {

namespace {
// The large page of x86-64 and of arm64 with 4 KB pages.
constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
}  // namespace

LargePageSpan LargePagesWithin(std::uintptr_t start, std::size_t bytes) {
  if (start == 0 || bytes < kLargePage || start > UINTPTR_MAX - bytes) return {};
  const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kLargePage - 1);
  if (end <= first) return {};
  return {first, static_cast<std::size_t>(end - first)};
}

void AdviseLargeBlock(void* start, std::size_t bytes) {
  const LargePageSpan span = LargePagesWithin(reinterpret_cast<std::uintptr_t>(start), bytes);
  if (span.length == 0) return;
#ifdef MADV_HUGEPAGE
  // Advice the system may refuse: the block works the same without it.
  (void)madvise(reinterpret_cast<void*>(span.first), span.length, MADV_HUGEPAGE);
#endif
}

}  // namespace quarno
