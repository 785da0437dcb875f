// The LZH encoder against the plain decoder and against the peers on this machine
// (lhasa, jlha), and the decoder on streams no encoder should write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/process.hpp"
#include "platform/libs/unlha32/codec/lzh_decoder.hpp"
#include "platform/libs/unlha32/codec/lzh_encoder.hpp"
#include "tests/platform/libs/unlha32/codec/lzh_test_archive.hpp"
#include "tests/support/noise_bytes.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno::lzh {
namespace {

using testing::NoiseBytes;

const std::uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

struct MethodCase {
  Method method;
  const char* tag;  // as member headers name it
  std::size_t dictionary;
};

const MethodCase kMethods[] = {
    {Method::Lh5, "-lh5-", 8192},
    {Method::Lh6, "-lh6-", 32768},
    {Method::Lh7, "-lh7-", 65536},
};

// Compresses `data`, handing it to the encoder `piece` bytes at a time.
std::string Encode(Method method, const std::string& data, std::size_t piece = SIZE_MAX) {
  std::string packed;
  Encoder encoder(method, [&](const std::uint8_t* bytes, std::size_t size) {
    packed.append(reinterpret_cast<const char*>(bytes), size);
    return true;
  });
  for (std::size_t at = 0; at < data.size(); at += piece) {
    const std::size_t size = std::min(piece, data.size() - at);
    EXPECT_TRUE(encoder.Write(Bytes(data) + at, size));
  }
  EXPECT_TRUE(encoder.Finish());
  EXPECT_EQ(encoder.PackedSize(), packed.size());
  return packed;
}

std::optional<std::string> DecodeStream(Method method, const std::string& packed,
                                        std::uint64_t original_size) {
  std::string out;
  const bool ok = Decode(method, Bytes(packed), packed.size(), original_size,
                         [&](const std::uint8_t* bytes, std::size_t size) {
                           out.append(reinterpret_cast<const char*>(bytes), size);
                           return true;
                         });
  if (!ok) return std::nullopt;
  return out;
}

// Words in a skewed mix, with now and then a line repeated from far back, like prose.
std::string ProseLike(std::size_t size, std::uint32_t seed = 7) {
  static const char* const kWords[] = {"the",     "archive", "member", "of",   "folder",
                                       "a",       "file",    "is",     "name", "compressed",
                                       "window",  "and",     "header", "to",   "extract",
                                       "partial", "data",    "with",   "in",   "size"};
  std::string text;
  std::vector<std::size_t> line_starts{0};
  while (text.size() < size) {
    seed = seed * 1103515245u + 12345u;
    const std::uint32_t r = seed >> 16;
    if (r % 17 == 0 && line_starts.size() > 2) {
      const std::size_t from = line_starts[(r / 17) % (line_starts.size() - 1)];
      const std::size_t to = text.find('\n', from);
      text += text.substr(from, to - from + 1);
    } else {
      text += kWords[(r % 7) * (r % 3)];
      text += r % 11 == 0 ? "\n" : " ";
    }
    if (text.back() == '\n') line_starts.push_back(text.size());
  }
  text.resize(size);
  return text;
}

struct Input {
  const char* name;
  std::string data;
};

std::vector<Input> Inputs() {
  std::string periodic;
  const std::string period = NoiseBytes(300, 3);
  while (periodic.size() < 100000) periodic += period;
  std::string mixed =
      ProseLike(40000, 11) + NoiseBytes(30000, 5) + std::string(5000, '\0') + ProseLike(90000, 11);
  return {
      {"empty", ""},
      {"one byte", "x"},
      {"two bytes", "xy"},
      {"prose larger than every dictionary", ProseLike(300000)},
      {"noise", NoiseBytes(150000)},
      {"one byte repeated", std::string(300000, 'a')},
      {"300-byte noise repeated (matches of the longest length)", periodic},
      {"prose, noise and zeros, prose again from far back", mixed},
  };
}

TEST(LzhCodec, RoundTripsEveryMethodInOneWriteOrManySmallOnes) {
  for (const MethodCase& m : kMethods) {
    for (const Input& input : Inputs()) {
      SCOPED_TRACE(std::string(m.tag) + " " + input.name);
      const std::string packed = Encode(m.method, input.data);
      EXPECT_EQ(DecodeStream(m.method, packed, input.data.size()), input.data);
      // The stream does not depend on how the input was handed over.
      EXPECT_EQ(Encode(m.method, input.data, 4093), packed);
    }
  }
}

TEST(LzhCodec, ByteByByteWritesGiveTheSameStream) {
  const std::string data = ProseLike(70000, 3) + NoiseBytes(2000);
  EXPECT_EQ(Encode(Method::Lh5, data, 1), Encode(Method::Lh5, data));
}

TEST(LzhCodec, EncodersAliveTogetherKeepApart) {
  // Encoders hand their buffers on to the next one on the thread; two at once must
  // not share them.
  const std::string text = ProseLike(200000, 4);
  const std::string noise = NoiseBytes(100000, 8);
  std::string first, second;
  auto into = [](std::string& to) {
    return [&to](const std::uint8_t* bytes, std::size_t size) {
      to.append(reinterpret_cast<const char*>(bytes), size);
      return true;
    };
  };
  {
    Encoder a(Method::Lh7, into(first));
    Encoder b(Method::Lh5, into(second));
    for (std::size_t at = 0; at < 100000; at += 10000) {
      ASSERT_TRUE(a.Write(Bytes(text) + 2 * at, 20000));
      ASSERT_TRUE(b.Write(Bytes(noise) + at, 10000));
    }
    ASSERT_TRUE(b.Finish());
    ASSERT_TRUE(a.Finish());
  }
  EXPECT_EQ(first, Encode(Method::Lh7, text));
  EXPECT_EQ(second, Encode(Method::Lh5, noise));
}

TEST(LzhCodec, MatchesReachAcrossTheWholeDictionary) {
  // Noise does not compress, so the second copy shrinks only through matches that
  // reach one dictionary (less the slot being written) back.
  for (const MethodCase& m : kMethods) {
    SCOPED_TRACE(m.tag);
    const std::string block = NoiseBytes(m.dictionary - 1, 21);
    const std::string data = block + block;
    const std::string packed = Encode(m.method, data);
    EXPECT_LT(packed.size(), block.size() + block.size() / 20);
    EXPECT_EQ(DecodeStream(m.method, packed, data.size()), data);
  }
}

TEST(LzhCodec, LongRunsTakeTheLongestMatches) {
  // A megabyte of one byte is some 4,000 matches of 256 with one code each.
  const std::string run(1 << 20, '\0');
  const std::string packed = Encode(Method::Lh5, run);
  EXPECT_LT(packed.size(), 1200u);
  EXPECT_EQ(DecodeStream(Method::Lh5, packed, run.size()), run);
}

TEST(LzhCodec, TextShrinksAndNoiseGrowsOnlyByTheTables) {
  const std::string text = ProseLike(200000);
  EXPECT_LT(Encode(Method::Lh5, text).size(), text.size() / 3);
  const std::string noise = NoiseBytes(200000);
  EXPECT_LT(Encode(Method::Lh7, noise).size(), noise.size() + noise.size() / 100);
}

TEST(LzhCodec, EncoderStopsAtTheFirstRefusalOfTheSink) {
  const std::string noise = NoiseBytes(1 << 20);
  int calls = 0;
  Encoder encoder(Method::Lh6, [&](const std::uint8_t*, std::size_t) {
    ++calls;
    return false;
  });
  EXPECT_FALSE(encoder.Write(Bytes(noise), noise.size()));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(encoder.Write(Bytes(noise), 10));
  EXPECT_FALSE(encoder.Finish());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(encoder.PackedSize(), 0u);
}

TEST(LzhCodec, RefusalAtTheLastBytesFailsFinish) {
  int calls = 0;
  Encoder encoder(Method::Lh5, [&](const std::uint8_t*, std::size_t) {
    ++calls;
    return false;
  });
  const std::string text = "a short text";
  EXPECT_TRUE(encoder.Write(Bytes(text), text.size()));
  EXPECT_FALSE(encoder.Finish());
  EXPECT_FALSE(encoder.Write(Bytes(text), text.size()));
  EXPECT_EQ(calls, 1);
}

TEST(LzhCodec, DecoderFailsWhenItsSinkRefuses) {
  const std::string text = ProseLike(200000);
  const std::string packed = Encode(Method::Lh5, text);
  EXPECT_FALSE(Decode(Method::Lh5, Bytes(packed), packed.size(), text.size(),
                      [](const std::uint8_t*, std::size_t) { return false; }));
}

// --- the peers ---------------------------------------------------------------------

class LzhCodecPeers : public ::testing::Test {
 protected:
  // Writes one archive per method holding every input, has `program` extract each in
  // a folder of its own and compares what it wrote with the inputs.
  void ExpectPeerExtracts(const std::string& program, const std::vector<std::string>& args) {
    const std::vector<Input> inputs = Inputs();
    for (const MethodCase& m : kMethods) {
      SCOPED_TRACE(program + " " + m.tag);
      std::vector<testing::LzhMember> members;
      int index = 0;
      for (const Input& input : inputs)
        members.push_back({"member" + std::to_string(index++) + ".bin", m.tag, input.data,
                           Encode(m.method, input.data)});
      const std::string folder = scratch_ / (std::string(m.tag + 1, 3));
      ASSERT_TRUE(testing::WriteFile(folder + "/archive.lzh", testing::LzhArchive(members)));
      std::vector<std::string> arguments = args;
      arguments.push_back("archive.lzh");
      ProcessOptions options;
      options.working_folder = folder;
      options.output = OutputMode::kCaptureMerged;
      options.timeout = std::chrono::seconds(60);
      const ProcessResult result = RunProcess(program, arguments, options);
      ASSERT_TRUE(result.Succeeded()) << result.standard_output;
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string path = folder + "/" + members[i].name;
        EXPECT_TRUE(std::filesystem::exists(path)) << inputs[i].name << "\n"
                                                   << result.standard_output;
        EXPECT_TRUE(testing::ReadFile(path) == inputs[i].data) << inputs[i].name;
      }
    }
  }

  testing::ScratchFolder scratch_{"lzhcodec"};
};

TEST_F(LzhCodecPeers, LhasaExtractsEveryMethod) { ExpectPeerExtracts("lhasa", {"-xf"}); }

TEST_F(LzhCodecPeers, JlhaExtractsEveryMethod) { ExpectPeerExtracts("jlha", {"x"}); }

// --- streams written bit by bit ----------------------------------------------------

class StreamBits {
 public:
  StreamBits& Put(int count, std::uint32_t value) {
    for (int i = count - 1; i >= 0; --i) {
      if (bits_ % 8 == 0) bytes_ += '\0';
      if ((value >> i) & 1)
        bytes_.back() = static_cast<char>(bytes_.back() | (0x80 >> (bits_ % 8)));
      ++bits_;
    }
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::size_t bits_ = 0;
};

// A -lh5- block whose three tables each name a lone symbol, so every code in it is
// that literal/length symbol (with that position code) and takes no bits.
StreamBits& LoneBlock(StreamBits& s, std::uint32_t codes, std::uint32_t symbol,
                      std::uint32_t position = 0) {
  return s.Put(16, codes).Put(5, 0).Put(5, 0).Put(9, 0).Put(9, symbol).Put(4, 0).Put(4, position);
}

// A length-code table: its count, then each length in 3 bits (all below 7 here),
// with the 2-bit count of zero lengths after the third.
StreamBits& LengthTable(StreamBits& s, const std::vector<int>& lengths) {
  s.Put(5, static_cast<std::uint32_t>(lengths.size()));
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    s.Put(3, static_cast<std::uint32_t>(lengths[i]));
    if (i == 2) s.Put(2, 0);
  }
  return s;
}

TEST(LzhDecoder, ReadsHandWrittenBlocks) {
  StreamBits lone;
  LoneBlock(lone, 3, 'A');
  EXPECT_EQ(DecodeStream(Method::Lh5, lone.bytes(), 3), "AAA");
  EXPECT_EQ(DecodeStream(Method::Lh5, lone.bytes(), 2), "AA");  // the block may run on

  // "A", then a match of 5 at distance 1.
  StreamBits match;
  LoneBlock(match, 1, 'A');
  LoneBlock(match, 1, 256 + 5 - 3, 0);
  EXPECT_EQ(DecodeStream(Method::Lh5, match.bytes(), 6), "AAAAAA");

  // "ABBA" with 1-bit codes for A and B. Their lengths go through a length code
  // with 1-bit codes for "a run of 20 or more zeros" (2) and "length 1" (3).
  StreamBits coded;
  coded.Put(16, 4);
  LengthTable(coded, {0, 0, 1, 1});
  coded.Put(9, 'B' + 1).Put(1, 0).Put(9, 'A' - 20).Put(1, 1).Put(1, 1);
  coded.Put(4, 0).Put(4, 0);  // no positions
  coded.Put(1, 0).Put(1, 1).Put(1, 1).Put(1, 0);
  EXPECT_EQ(DecodeStream(Method::Lh5, coded.bytes(), 4), "ABBA");
}

TEST(LzhDecoder, RefusesMalformedStreams) {
  struct Case {
    const char* what;
    StreamBits stream;
    std::uint64_t original_size;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, std::uint64_t size) -> StreamBits& {
    cases.push_back({what, {}, size});
    return cases.back().stream;
  };
  LoneBlock(LoneBlock(add("a block of no codes", 1), 0, 'A'), 1, 'A');
  {
    // 510 would be a match of 257 after the "A".
    StreamBits& s = add("a lone literal/length symbol past the last", 1 + 257);
    LoneBlock(s, 1, 'A');
    LoneBlock(s, 1, 510);
  }
  LoneBlock(add("a lone position symbol past the last", 1), 1, 'A', 14);
  LoneBlock(add("a match before the first byte", 3), 1, 256);
  {
    StreamBits& s = add("a match past the original size", 4);
    LoneBlock(s, 1, 'A');
    LoneBlock(s, 1, 256 + 5 - 3);
  }
  LoneBlock(add("the stream ends before the original size", 4), 3, 'A');
  add("a length-code count past the table", 1).Put(16, 1).Put(5, 20);
  LengthTable(add("more codes of one length than fit", 1).Put(16, 1), {1, 1, 1});
  LengthTable(add("codes that leave part of the code space unused", 1).Put(16, 1), {1, 0, 0});
  {
    StreamBits& s = add("a code length past 16", 1).Put(16, 1).Put(5, 1).Put(3, 7);
    for (int i = 0; i < 10; ++i) s.Put(1, 1);
    s.Put(1, 0);
  }
  LengthTable(add("a literal/length count past the table", 1).Put(16, 1), {1, 0, 0, 1}).Put(9, 511);
  LengthTable(add("a run of zeros past the count", 1).Put(16, 1), {0, 0, 1, 1})
      .Put(9, 10)
      .Put(1, 0)
      .Put(9, 0);
  add("a position count past the table", 1)
      .Put(16, 1)
      .Put(5, 0)
      .Put(5, 0)
      .Put(9, 0)
      .Put(9, 'A')
      .Put(4, 15);
  add("nothing at all", 1);

  // Zeros after the damage read as blocks of lone zero bytes, so a check that is
  // missing shows as a success rather than as a stream cut short.
  for (const Case& c : cases)
    EXPECT_EQ(DecodeStream(Method::Lh5, c.stream.bytes() + std::string(32, '\0'), c.original_size),
              std::nullopt)
        << c.what;
}

TEST(LzhDecoder, EveryCutOfAStreamIsRefused) {
  const std::string text = ProseLike(3000, 5);
  for (const MethodCase& m : kMethods) {
    const std::string packed = Encode(m.method, text);
    for (std::size_t size = 0; size < packed.size(); ++size)
      ASSERT_EQ(DecodeStream(m.method, packed.substr(0, size), text.size()), std::nullopt)
          << m.tag << " cut to " << size << " of " << packed.size() << " bytes";
  }
}

TEST(LzhDecoder, DamageAnywhereGivesAFailureOrThePromisedSize) {
  const std::string text = ProseLike(1500, 9);
  const std::string packed = Encode(Method::Lh6, text);
  for (std::size_t bit = 0; bit < packed.size() * 8; ++bit) {
    std::string damaged = packed;
    damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (0x80 >> (bit % 8)));
    const auto out = DecodeStream(Method::Lh6, damaged, text.size());
    if (out) {
      ASSERT_EQ(out->size(), text.size()) << "bit " << bit;
    }
  }
}

}  // namespace
}  // namespace quarno::lzh
