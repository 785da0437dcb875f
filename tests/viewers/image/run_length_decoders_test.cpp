/*
 * Tests the run-length decoders byte for byte, and the Targa encoder both against known packets
 * and by decoding its output. Decoders take Source and Target as spans passed by reference: some
 * move Source past what they used, others leave it alone, and Target must stay where it is. A
 * decoder can also hold an unfinished run between calls, so DecodeInit comes once before a
 * picture's rows. Buffers are filled with 0xEE in advance, so that bytes a decoder did not write
 * can be told apart.
 */
#include "viewers/image/run_length_decoders.hpp"

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace quarno {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct DecodeResult {
  Bytes output;
  std::size_t source_left;  // what the decoder left of Source
};

// Runs the full sequence of DecodeInit, Decode and DecodeEnd on one input. The spans are local
// copies, so a decoder that moves them changes neither the input nor the output buffer, and what
// remains of the source can be measured afterwards.
DecodeResult DecodeOnce(TDecoder& decoder, const Bytes& input, std::size_t output_size, std::int32_t packed,
                 std::int32_t unpacked) {
  DecodeResult r{Bytes(output_size, 0xEE), 0};
  std::span<const std::uint8_t> source(input);
  std::span<std::uint8_t> target(r.output);
  decoder.DecodeInit();
  decoder.Decode(source, target, packed, unpacked);
  decoder.DecodeEnd();
  EXPECT_EQ(target.data(), r.output.data()) << "no decoder moves Target";
  r.source_left = source.size();
  return r;
}

struct Case {
  const char* name;
  // A factory and not a decoder, so that each case starts with a fresh object and the list can be
  // copied.
  std::function<std::unique_ptr<TDecoder>()> make;
  Bytes input;
  std::size_t output_size;
  // What limits decoding differs by format. Targa counts unpacked pixels, not bytes: 3 pixels of
  // 24 bits fill 9 bytes. The SGI and CUT cases pass 0 for both and end at a zero byte, and the
  // PSP and RLA cases give only the packed size.
  std::int32_t packed, unpacked;
  Bytes expected;
  std::size_t source_left;  // input.size() for decoders that leave Source alone
};

template <class T, class... A>
std::function<std::unique_ptr<TDecoder>()> Make(A... args) {
  // The arguments are captured by value, because the returned function runs long after this call
  // has ended.
  return [=] { return std::make_unique<T>(args...); };
}

// The same count byte means different things by format. 0x82 is a run of 3 in Targa but two
// literal bytes in SGI, and 0xFE is a run of 3 in PackBits but two literal bytes in RLA.
TEST(RunLengthDecoders, DecodeKnownPackets) {
  const Bytes pixels6 = {1, 2, 3, 4, 5, 6};
  const std::vector<Case> cases = {
      {"targa 24 run", Make<TTargaRLEDecoder>(24), {0x82, 1, 2, 3, 9}, 9, 0, 3, {1, 2, 3, 1, 2, 3, 1, 2, 3}, 1},
      {"targa 24 raw", Make<TTargaRLEDecoder>(24), {0x01, 1, 2, 3, 4, 5, 6}, 6, 0, 2, pixels6, 0},
      {"targa 16 run then raw", Make<TTargaRLEDecoder>(16), {0x81, 7, 8, 0x00, 9, 10}, 6, 0, 3,
       {7, 8, 7, 8, 9, 10}, 0},
      {"targa odd depth decodes nothing", Make<TTargaRLEDecoder>(12), {0x81, 7, 8}, 2, 0, 1, {0xEE, 0xEE}, 3},
      {"packbits literal, run, no-op", Make<TPackbitsRLEDecoder>(), {0x01, 5, 6, 0x80, 0xFE, 0xAA}, 5, 6, 5,
       {5, 6, 0xAA, 0xAA, 0xAA}, 6},
      {"pcx run and plain byte", Make<TPCXRLEDecoder>(), {0xC3, 0x55, 0x3F}, 4, 0, 4, {0x55, 0x55, 0x55, 0x3F}, 3},
      {"pcx zero count consumes both", Make<TPCXRLEDecoder>(), {0xC0, 0x55, 0x01}, 1, 0, 1, {0x01}, 3},
      {"sgi 8 stops at zero", Make<TSGIRLEDecoder>(8), {0x82, 1, 2, 0x03, 7, 0x00, 0x81, 9}, 6, 0, 0,
       {1, 2, 7, 7, 7, 0xEE}, 8},
      {"sgi 16 words", Make<TSGIRLEDecoder>(16), {0, 0x81, 1, 2, 0, 0x02, 3, 4, 0, 0}, 7, 0, 0,
       {1, 2, 3, 4, 3, 4, 0xEE}, 10},
      {"cut skips two, stops at zero", Make<TCUTRLEDecoder>(), {9, 9, 0x83, 5, 0x02, 1, 2, 0x00, 0x81, 4}, 6, 0,
       0, {5, 5, 5, 1, 2, 0xEE}, 2},
      {"psp literal and run", Make<TPSPRLEDecoder>(), {0x02, 1, 2, 0x83, 7}, 6, 5, 0, {1, 2, 7, 7, 7, 0xEE}, 5},
      {"psp run of 128 writes nothing", Make<TPSPRLEDecoder>(), {0x80, 7, 0x01, 3}, 2, 4, 0, {3, 0xEE}, 4},
      {"rla run and literal", Make<TRLADecoder>(), {0x01, 7, 0xFE, 1, 2}, 5, 5, 0, {7, 7, 1, 2, 0xEE}, 5},
  };
  for (const auto& c : cases) {
    auto decoder = c.make();
    const DecodeResult r = DecodeOnce(*decoder, c.input, c.output_size, c.packed, c.unpacked);
    EXPECT_EQ(r.output, c.expected) << c.name;
    EXPECT_EQ(r.source_left, c.source_left) << c.name;
  }
}

// Damaged counts: every decoder stays inside both buffers (the sanitizer
// build catches a stray byte) and writes nothing past the output it was given.
TEST(RunLengthDecoders, PacketsNeverCrossTheBufferEnds) {
  const Bytes huge_run = {0xFF, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF};
  const Bytes huge_literal = {0x7F, 1, 2};
  std::vector<std::function<std::unique_ptr<TDecoder>()>> makers = {
      Make<TTargaRLEDecoder>(8), Make<TTargaRLEDecoder>(32), Make<TPackbitsRLEDecoder>(), Make<TPCXRLEDecoder>(),
      Make<TSGIRLEDecoder>(8), Make<TSGIRLEDecoder>(16), Make<TCUTRLEDecoder>(), Make<TPSPRLEDecoder>(),
      Make<TRLADecoder>()};
  // The first byte asks for far more than the 3 bytes of output, or the input ends before its
  // packet does; the empty input has no packet at all.
  for (const Bytes& input : {huge_run, huge_literal, Bytes{}, Bytes{0xFF}}) {
    for (auto& make : makers) {
      Bytes storage(8, 0xEE);
      auto decoder = make();
      // The decoder sees only the first 3 bytes of storage, and claims of
      // far larger sizes.
      std::span<const std::uint8_t> source(input);
      std::span<std::uint8_t> target(storage.data(), 3);
      decoder->Decode(source, target, 1 << 30, 1 << 30);
      // The last 5 bytes of storage lie outside the target and act as a guard; a run written too
      // far would replace their 0xEE.
      for (std::size_t i = 3; i < storage.size(); ++i) EXPECT_EQ(storage[i], 0xEE);
      EXPECT_LE(source.size(), input.size());
    }
  }
}

TEST(RunLengthDecoders, RunsCutAtARowEndGoOnInTheNextRow) {
  // One Targa run of 5 pixels and one PCX run of 5 bytes over rows of 3.
  struct {
    std::unique_ptr<TDecoder> decoder;
    Bytes input;
  } cases[] = {{std::make_unique<TTargaRLEDecoder>(8), {0x84, 7, 0x00, 9}},
               {std::make_unique<TPCXRLEDecoder>(), {0xC5, 7, 9}}};
  for (auto& c : cases) {
    Bytes rows(6, 0);
    std::span<const std::uint8_t> source(c.input);
    // Called once, not once a row. After the first row two repeats of the run are still owed, and
    // the decoder itself has to remember them.
    c.decoder->DecodeInit();
    for (int row = 0; row < 2; ++row) {
      // Each row gets its own window of 3 bytes. The first fills with sevens; the second takes the
      // remaining two and then the 9.
      std::span<std::uint8_t> target(rows.data() + 3 * row, 3);
      std::span<const std::uint8_t> from = source;
      c.decoder->Decode(from, target, static_cast<std::int32_t>(from.size()), 3);
      // Targa hands back the rest of the input; PCX callers track it themselves.
      source = dynamic_cast<TTargaRLEDecoder*>(c.decoder.get()) ? from : source.subspan(2);
    }
    EXPECT_EQ(rows, (Bytes{7, 7, 7, 7, 7, 9}));
  }
}

TEST(TargaEncoder, PacketsAndByteCount) {
  struct {
    int depth;
    Bytes pixels;
    std::uint32_t count;
    // The count byte is the number of pixels less one, with the top bit set for a run: four equal
    // pixels give 0x83. The last pixel gets a packet of its own when it differs from the one
    // before, and 15-bit pixels take two bytes.
    Bytes expected;
  } cases[] = {
      {16, {5, 6, 5, 6, 5, 6, 5, 6}, 4, {0x83, 5, 6}},
      {8, {1, 2, 3}, 3, {0x01, 1, 2, 0x00, 3}},
      {8, {1, 1, 2}, 3, {0x81, 1, 0x00, 2}},
      {15, {1, 0, 2, 0}, 2, {0x00, 1, 0, 0x00, 2, 0}},
      {24, {}, 0, {}},
  };
  for (const auto& c : cases) {
    TTargaRLEDecoder encoder(c.depth);
    Bytes out(encoder.MaxEncodedSize(c.count) + 4, 0);
    // Starts at a wrong value so that the empty picture proves the encoder sets the size, there to
    // 0.
    std::uint32_t stored = 99;
    encoder.Encode(c.pixels, out, c.count, stored);
    EXPECT_EQ(stored, c.expected.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + stored), c.expected);
  }
  // Runs and literals longer than one packet split at 128.
  Bytes long_run(300, 4), out(1000);
  std::uint32_t stored = 0;
  TTargaRLEDecoder encoder(8);
  encoder.Encode(long_run, out, 300, stored);
  // 300 pixels split into 128 + 128 + 44. A full run is 0xFF, and the rest is 0x80 + 43 = 0xAB.
  EXPECT_EQ(Bytes(out.begin(), out.begin() + stored), (Bytes{0xFF, 4, 0xFF, 4, 0xAB, 4}));
}

TEST(TargaEncoder, DecodingGivesTheInputBack) {
  Bytes pixels;
  // Seven bytes of 42 alternate with fourteen changing ones, so the packed data mixes runs and
  // literals.
  for (int i = 0; i < 1000; ++i) pixels.push_back(static_cast<std::uint8_t>((i / 7) % 3 == 0 ? 42 : i * 13));
  for (int depth : {8, 16, 24, 32}) {
    TTargaRLEDecoder codec(depth);
    // Gives 1, 2, 3 and 4 bytes for the depths used here.
    const int ps = (depth + 1) / 8;
    // 1000 bytes are not a multiple of 3: at 24 bits this is 333 pixels, and the last byte is left
    // out of both the encoding and the comparison.
    const auto count = static_cast<std::uint32_t>(pixels.size() / ps);
    Bytes packed(codec.MaxEncodedSize(count));
    std::uint32_t stored = 0;
    codec.Encode(pixels, packed, count, stored);
    Bytes unpacked(std::size_t{count} * ps);
    std::span<const std::uint8_t> source(packed.data(), stored);
    std::span<std::uint8_t> target(unpacked);
    codec.DecodeInit();
    codec.Decode(source, target, static_cast<std::int32_t>(stored), static_cast<std::int32_t>(count));
    // The decoder must use up exactly the bytes the encoder reported, which ties the stored size
    // to the packets.
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(unpacked, Bytes(pixels.begin(), pixels.begin() + unpacked.size())) << depth;
  }
}

}  // namespace
}  // namespace quarno
