#include "viewers/image/thunder_decoder.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace quarno {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ThunderDecoder, RunsDeltasAndRawPixels) {
  const struct {
    const char* name;
    std::uint32_t width;
    Bytes input;
    Bytes expected;
  } cases[] = {
      {"raw pixels", 4, {0xC5, 0xCA, 0xC1, 0xCF}, {0x5A, 0x1F}},
      // Deltas 0, 2 (skipped), 0: two pixels equal to the last.
      {"2-bit deltas skip the value 2", 4, {0xC7, 0x48}, {0x77, 0x70}},
      // One pixel written, then a run of 3: fills the low nibble, then a
      // whole byte.
      {"run after an odd pixel", 4, {0xC3, 0x03}, {0x33, 0x33}},
      {"3-bit deltas", 4, {0xC8, 0x8D}, {0x89, 0x60}},  // 0x8D: deltas 001 and 101, +1 and -3
      // A run past the row's end is dropped there; the next row starts with
      // the next byte.
      {"rows of two", 2, {0xC1, 0x05, 0xC3}, {0x11, 0x30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TThunderDecoder decoder(c.width);
    Bytes input = c.input, out(c.expected.size(), 0xEE);
    std::span<const std::uint8_t> source(input);
    std::span<std::uint8_t> target(out);
    decoder.Decode(source, target, static_cast<std::int32_t>(input.size()), static_cast<std::int32_t>(out.size()));
    EXPECT_EQ(out, c.expected);
  }
}

}  // namespace
}  // namespace quarno
