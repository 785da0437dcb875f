#include "viewers/image/whole_deflate_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <zlib.h>

#include "tests/viewers/image/zlib_stream.hpp"

namespace quarno {
namespace {

using test::Bytes;
using test::Deflate;

struct Result {
  Bytes room;            // the whole room after the call
  std::size_t used = 0;  // input bytes the source span moved past
  std::size_t made = 0;  // output bytes the target span moved past
};

Result InflateInto(TDecoder& decoder, const Bytes& input, std::size_t room) {
  Result r{Bytes(room, 0), 0, 0};
  decoder.DecodeInit();
  std::span<const std::uint8_t> source(input);
  std::span<std::uint8_t> target(r.room);
  decoder.Decode(source, target, static_cast<std::int32_t>(input.size()), static_cast<std::int32_t>(room));
  decoder.DecodeEnd();
  r.used = input.size() - source.size();
  r.made = room - target.size();
  return r;
}

// Whole streams, streams that do not fit and broken ones: every case must
// leave the room as the streaming decoder fed the same strip into a zeroed
// room would, the broken ones included, so damaged pictures look the same.
TEST(WholeDeflateDecoder, LeavesWhatTheStreamingDecoderLeaves) {
  Bytes raw(3000);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 5));
  const Bytes whole = Deflate(raw);
  auto changed = [&](std::size_t at) {
    Bytes b = whole;
    b[at] ^= 0x55;
    return b;
  };
  const struct {
    const char* name;
    Bytes input;
    std::size_t room;
  } cases[] = {
      {"whole stream, exact room", whole, raw.size()},
      {"whole stream, room to spare", whole, raw.size() + 100},
      {"stream longer than the room", whole, raw.size() / 2},
      {"bytes after the stream", [&] { Bytes b = whole; b.insert(b.end(), 10, 0xAB); return b; }(), raw.size()},
      {"cut-off stream", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)),
       raw.size()},
      {"wrong checksum", changed(whole.size() - 1), raw.size()},
      {"damaged data", changed(whole.size() / 2), raw.size()},
      {"damaged header", changed(0), raw.size()},
      {"no input", Bytes{}, raw.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TWholeDeflateDecoder whole_strips;
    TLZ77Decoder streaming(Z_PARTIAL_FLUSH, true);
    const Result got = InflateInto(whole_strips, c.input, c.room), want = InflateInto(streaming, c.input, c.room);
    EXPECT_EQ(got.room, want.room);
    EXPECT_EQ(got.made, want.made);
  }
  // The plain case really inflates.
  TWholeDeflateDecoder decoder;
  const Result r = InflateInto(decoder, whole, raw.size());
  EXPECT_EQ(r.room, raw);
  EXPECT_EQ(r.used, whole.size());
}

}  // namespace
}  // namespace quarno
