#include "viewers/image/pixel_order.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quarno {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Rows of every length around the five-pixel steps: each pixel swapped,
// nothing past the row written, and the same result in place.
TEST(PixelOrder, SwapsRedAndBlueOfEveryPixelAndNoMore) {
  for (std::size_t count : {0, 1, 4, 5, 6, 7, 10, 11, 16, 33, 1000}) {
    SCOPED_TRACE(count);
    Bytes source(3 * count + 16), expected(3 * count);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 37 + 1);
    for (std::size_t i = 0; i < count; ++i)
      expected[3 * i] = source[3 * i + 2], expected[3 * i + 1] = source[3 * i + 1], expected[3 * i + 2] = source[3 * i];

    Bytes target(3 * count + 16, 0xEE);
    SwapRedBlue24(source.data(), target.data(), count);
    EXPECT_EQ(Bytes(target.begin(), target.begin() + 3 * count), expected);
    EXPECT_EQ(Bytes(target.begin() + 3 * count, target.end()), Bytes(16, 0xEE)) << "past the row";

    Bytes in_place(source.begin(), source.begin() + 3 * count);
    SwapRedBlue24(in_place.data(), in_place.data(), count);
    EXPECT_EQ(in_place, expected);
  }
}

}  // namespace
}  // namespace quarno
