#include "platform/base/tick_count.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace quarno {
namespace {

TEST(TickCount, NeverGoesBackAndCountsMilliseconds) {
  const std::uint64_t before = GetTickCount64();
  const std::uint32_t before32 = GetTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const std::uint32_t after32 = GetTickCount();
  const std::uint64_t after = GetTickCount64();

  EXPECT_GE(after - before, 30u);
  // The 32-bit count is the low part of the same clock; the unsigned
  // difference survives a wrap between the two readings.
  const std::uint32_t elapsed32 = after32 - before32;
  EXPECT_GE(elapsed32, 30u);
  EXPECT_LE(elapsed32, after - before);
  const std::uint32_t offset = before32 - static_cast<std::uint32_t>(before);
  EXPECT_LE(offset, after - before);
}

}  // namespace
}  // namespace quarno
