// The platform's tick count: milliseconds on a monotonic clock, unaffected by
// changes of the wall-clock time. Only differences between two readings mean
// anything; the starting point is unspecified.
#pragma once

#include <cstdint>

namespace quarno {

// Milliseconds as a 32-bit count that wraps to 0 after about 49.7 days, like
// the original; compute elapsed time as `GetTickCount() - start` in uint32_t
// so the wrap cancels out.
std::uint32_t GetTickCount();

// The same clock without the wrap.
std::uint64_t GetTickCount64();

}  // namespace quarno
