// Large blocks that are filled at once (a listing of 100,000 members, the
// directory of such an archive). Each fresh page costs a fault when it is first
// written, and on a virtual machine a fault costs tens of microseconds: a block
// of 16 MB is 4,000 of them. Asking the system for large pages in such a block
// makes it a handful of faults instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarno {

// The part of [start, start + bytes) that whole large pages cover: `first` is
// where it starts and `length` its size, a multiple of the large page (0 when
// the block holds no whole large page).
struct LargePageSpan {
  std::uintptr_t first = 0;
  std::size_t length = 0;
};
LargePageSpan LargePagesWithin(std::uintptr_t start, std::size_t bytes);

// Asks for large pages in the whole large pages inside the block. Only advice:
// the block's content and size stay as they are, and where the system has no
// large pages nothing changes.
void AdviseLargeBlock(void* start, std::size_t bytes);

}  // namespace quarno
