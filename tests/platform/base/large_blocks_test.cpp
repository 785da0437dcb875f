/*
 * Checks how an address range is cut down to the whole large pages inside it, and that advice on a
 * real block leaves its bytes alone. The first test passes plain numbers to LargePagesWithin, so
 * no memory is touched. The second gives a vector's storage to AdviseLargeBlock and reads it back.
 */
#include "platform/base/large_blocks.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quarno {
namespace {

constexpr std::uintptr_t kMB = std::uintptr_t{1} << 20;

TEST(LargeBlocks, AdvisesOnlyWholeLargePagesInsideTheBlock) {
  struct Case {
    const char* what;
    std::uintptr_t start;
    std::size_t bytes;
    std::uintptr_t first;
    std::size_t length;
  };
  // The rows count on 2 MB pages: 3 MB + 16 rounds up to 4 MB, its end at 9 MB + 16 rounds down to
  // 8 MB, so 4 MB remain.
  const Case cases[] = {
      {"aligned, one page", 2 * kMB, 2 * kMB, 2 * kMB, 2 * kMB},
      {"aligned, a part page behind", 4 * kMB, 5 * kMB, 4 * kMB, 4 * kMB},
      {"unaligned, cut at both ends", 3 * kMB + 16, 6 * kMB, 4 * kMB, 4 * kMB},
      {"smaller than a page", 2 * kMB, kMB, 0, 0},
      {"a page long but across a boundary", 3 * kMB, 2 * kMB, 0, 0},
      {"empty", 2 * kMB, 0, 0, 0},
      {"no block", 0, 8 * kMB, 0, 0},
      {"would wrap the address space", UINTPTR_MAX - kMB, 4 * kMB, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LargePageSpan span = LargePagesWithin(c.start, c.bytes);
    EXPECT_EQ(span.first, c.first);
    EXPECT_EQ(span.length, c.length);
  }
}

TEST(LargeBlocks, AdvisedBlockKeepsItsContent) {
  std::vector<char> block(9 * kMB, 'a');
  block[0] = 'b';
  block.back() = 'c';
  AdviseLargeBlock(block.data(), block.size());
  AdviseLargeBlock(block.data() + 1, 16);
  AdviseLargeBlock(nullptr, 0);
  EXPECT_EQ(block[0], 'b');
  EXPECT_EQ(block[4 * kMB], 'a');
  EXPECT_EQ(block.back(), 'c');
  // Written after the advice like a fresh listing.
  std::memset(block.data(), 'd', block.size());
  EXPECT_EQ(block[5 * kMB + 3], 'd');
}

}  // namespace
}  // namespace quarno
