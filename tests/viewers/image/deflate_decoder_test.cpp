/*
 * Tests how the deflate decoder treats stream boundaries, damaged data and size arguments that are
 * too large. Inflate runs the full cycle of DecodeInit, one Decode per buffer and DecodeEnd on a
 * single decoder, so stream state can carry over between buffers. The damage test calls Decode
 * directly to look at the status it leaves.
 */
#include "viewers/image/deflate_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/viewers/image/zlib_stream.hpp"

namespace quarno {
namespace {

using test::Bytes;
using test::DeflateText;

// Feeds each buffer in one Decode; answers what came out.
std::string Inflate(TLZ77Decoder& decoder, const std::vector<Bytes>& buffers, std::size_t room) {
  // room applies to each buffer, not to the whole result, and must hold all that one buffer
  // yields.
  std::string result;
  decoder.DecodeInit();
  for (const Bytes& b : buffers) {
    Bytes out(room);
    std::span<const std::uint8_t> source(b);
    std::span<std::uint8_t> target(out);
    decoder.Decode(source, target, static_cast<std::int32_t>(b.size()), static_cast<std::int32_t>(out.size()));
    // Decode shrinks target from the front as it writes, so the size left over tells how many
    // bytes at the end of out are unused.
    result.append(out.begin(), out.end() - static_cast<std::ptrdiff_t>(target.size()));
  }
  decoder.DecodeEnd();
  return result;
}

TEST(LZ77Decoder, OneStreamAcrossBuffersOrOneStreamEach) {
  const Bytes a = DeflateText("first stream "), b = DeflateText("second");
  const Bytes whole = DeflateText("one stream in two halves");
  // The cut falls inside the stream, so the second Decode can succeed only with the state kept
  // from the first.
  const Bytes head(whole.begin(), whole.begin() + 7), tail(whole.begin() + 7, whole.end());
  const struct {
    const char* name;
    bool auto_reset;
    std::vector<Bytes> buffers;
    std::string expected;
  } cases[] = {
      {"auto reset: each buffer its own stream", true, {a, b}, "first stream second"},
      {"one stream split", false, {head, tail}, "one stream in two halves"},
      // After the end, later buffers are left alone.
      {"after the end nothing more", false, {a, b}, "first stream "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLZ77Decoder decoder(Z_PARTIAL_FLUSH, c.auto_reset);
    EXPECT_EQ(Inflate(decoder, c.buffers, 64), c.expected);
  }
}

TEST(LZ77Decoder, DamagedDataLeaveANegativeStatusAndSizesStayInTheBuffers) {
  Bytes data = DeflateText("some text to squeeze");
  data[2] ^= 0xFF;
  TLZ77Decoder decoder(Z_PARTIAL_FLUSH, false);
  decoder.DecodeInit();
  Bytes out(8);
  std::span<const std::uint8_t> source(data);
  std::span<std::uint8_t> target(out);
  // Sizes larger than the buffers are cut to them.
  decoder.Decode(source, target, 1 << 30, 1 << 30);
  // Damage is reported through the status, not by an exception; zlib's error codes are negative.
  EXPECT_LT(decoder.Status(), 0);
  // The subtraction is unsigned: a target grown beyond out would wrap to a huge number and fail
  // the check.
  EXPECT_LE(out.size() - target.size(), out.size());
}

}  // namespace
}  // namespace quarno
