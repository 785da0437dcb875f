#include "formats/arc/arc_decode.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/arc/arc_crc16.hpp"
#include "formats/arc/arc_member_io.hpp"
#include "platform/base/streams.hpp"
#include "tests/formats/arc/arc_test_support.hpp"

namespace quarno {
namespace {

using arc_test::Crunch;
using arc_test::CrunchHash;
using arc_test::RunLengthEncode;

std::string Decode(int method, const std::string& packed, int64_t limit = 1 << 30) {
  TStringStream in(packed);
  TStringStream out;
  ArcPackedInput input(in, static_cast<int64_t>(packed.size()));
  ArcMemberOutput output(&out, limit);
  DecodeArcMember(method, input, output);
  output.Flush();
  return out.DataString();
}

// The message of the EArcDataError that decoding raises ("" when none).
std::string DecodeError(int method, const std::string& packed) {
  try {
    Decode(method, packed);
  } catch (const EArcDataError& e) {
    return e.Message();
  }
  return {};
}

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Text with repeats and enough variety to fill a 4096-entry table.
std::string SampleText(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> words;
  for (int i = 0; i < 400; ++i) {
    std::string w;
    for (int n = 2 + static_cast<int>(rng() % 7); n > 0; --n)
      w += static_cast<char>('a' + rng() % 26);
    words.push_back(w);
  }
  std::string out;
  while (out.size() < size) out += words[rng() % words.size()] + (rng() % 9 ? " " : "\n");
  out.resize(size);
  return out;
}

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(rng());
  return out;
}

// 9-bit codes packed least significant bit first, as methods 8 and 9 store
// them while the table is small. Each group is padded to 9 bytes (eight
// codes): a clear code makes the reader skip to the next group.
std::string NineBitCodes(const std::vector<std::vector<int>>& groups) {
  std::string out;
  for (const auto& group : groups) {
    std::string bytes;
    uint32_t acc = 0;
    int bits = 0;
    for (int code : group) {
      acc |= static_cast<uint32_t>(code) << bits;
      bits += 9;
      while (bits >= 8) {
        bytes += static_cast<char>(acc & 0xFF);
        acc >>= 8;
        bits -= 8;
      }
    }
    if (bits > 0) bytes += static_cast<char>(acc & 0xFF);
    if (&group != &groups.back()) bytes.resize(9, '\0');
    out += bytes;
  }
  return out;
}

TEST(ArcCrc16, MatchesTheCheckValue) {
  const std::string text = "123456789";
  EXPECT_EQ(ArcCrc16(0, reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0xBB3D);
  // Continuing over pieces gives the same value as one call.
  uint16_t crc = ArcCrc16(0, reinterpret_cast<const uint8_t*>(text.data()), 4);
  EXPECT_EQ(ArcCrc16(crc, reinterpret_cast<const uint8_t*>(text.data()) + 4, 5), 0xBB3D);
}

TEST(ArcRunLength, ExpandsRunsAndEscapedMarkers) {
  struct Case {
    std::string packed, expected;
  } cases[] = {
      {Bytes({0x41, 0x90, 0x04}), "AAAA"},
      {Bytes({0x90, 0x00}), Bytes({0x90})},
      {Bytes({0x41, 0x90, 0x01}), "A"},  // a count of one adds nothing
      // An escaped marker is not remembered: the run repeats the byte before it.
      {Bytes({0x41, 0x90, 0x00, 0x90, 0x03}), Bytes({0x41, 0x90, 0x41, 0x41})},
      {Bytes({0x42, 0x90, 0xFF}), std::string(255, 'B')},
      {Bytes({0x43, 0x90}), "C"},  // a marker at the very end writes nothing
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(3, c.packed), c.expected);
}

TEST(ArcStoredAndPacked, RoundTripLargeData) {
  const std::string data = RandomBytes(200000, 3) + std::string(1000, '\x90') + "tail";
  EXPECT_EQ(Decode(1, data), data);
  EXPECT_EQ(Decode(2, data), data);
  EXPECT_EQ(Decode(3, RunLengthEncode(data)), data);
}

TEST(ArcSqueeze, WalksTheTreeLowBitFirst) {
  // One node: bit 0 gives 'A', bit 1 the end. "AAA" + end = bits 0,0,0,1.
  const std::string tree = Bytes({1, 0, -('A' + 1) & 0xFF, 0xFF, -257 & 0xFF, -257 >> 8 & 0xFF});
  EXPECT_EQ(Decode(4, tree + Bytes({0x08})), "AAA");
  // Two nodes: 0 -> 'x', 10 -> 'y', 11 -> end. "xyx" + end = 0,1,0,0,1,1 = 0b110010.
  const std::string two = Bytes({2, 0, -('x' + 1) & 0xFF, 0xFF, 1, 0,  //
                                 -('y' + 1) & 0xFF, 0xFF, -257 & 0xFF, -257 >> 8 & 0xFF});
  EXPECT_EQ(Decode(4, two + Bytes({0x32})), "xyx");
  // The decoded bytes go through the run-length layer.
  const std::string runs = Bytes({2, 0, -('x' + 1) & 0xFF, 0xFF, 1, 0,  //
                                  -(0x90 + 1) & 0xFF, 0xFF, -(5 + 1) & 0xFF, 0xFF});
  // 0x1A = bits 0 | 1,0 | 1,1 | 0 | 0 | 0: x, 0x90, 5 ("xxxxx"), then x, x, x;
  // the data end without the end code.
  EXPECT_EQ(Decode(4, runs + Bytes({0x1A})), "xxxxxxxx");
}

TEST(ArcSqueeze, EmptyTreeGivesNothing) {
  // No nodes: the root's two children both stand for the end.
  EXPECT_EQ(Decode(4, Bytes({0, 0, 0x00})), "");
  EXPECT_EQ(Decode(4, Bytes({0, 0, 0xFF, 0xFF})), "");
}

TEST(ArcSqueeze, RefusesBadTrees) {
  const std::string bad_tree = "File has an invalid decode tree";
  struct Case {
    const char* what;
    std::string packed;
  } cases[] = {
      {"negative node count", Bytes({0xFF, 0xFF})},
      {"257 nodes", Bytes({0x01, 0x01})},
      {"child beyond the node count", Bytes({1, 0, 1, 0, 0xFE, 0xFE, 0x00})},
      {"leaf below -257", Bytes({1, 0, 0xFE, 0xFE, 0xFE, 0xFE, 0x00})},
      {"tree cut short", Bytes({2, 0, 0xFE, 0xFF})},
      {"a loop", Bytes({2, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0xFF, 0xFF})},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeError(4, c.packed), bad_tree) << c.what;
}

TEST(ArcOldCrunch, RoundTripsWithTheMethodsHash) {
  const std::string inputs[] = {
      "",
      "Q",
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",  // uses codes before they exist
      "abababababababababababababababab",
      SampleText(120000, 1),  // fills the table, then runs on without new entries
      RandomBytes(20000, 2) + std::string(3000, '\x90'),
  };
  for (const std::string& data : inputs) {
    EXPECT_EQ(Decode(5, Crunch(data, CrunchHash::kMidSquare)), data);
    EXPECT_EQ(Decode(6, Crunch(RunLengthEncode(data), CrunchHash::kMidSquare)), data);
    EXPECT_EQ(Decode(7, Crunch(RunLengthEncode(data), CrunchHash::kMultiplicative)), data);
  }
}

TEST(ArcOldCrunch, MethodFiveUsesTheMidSquareHash) {
  // Data crunched with the other hash places its strings elsewhere.
  const std::string data = SampleText(5000, 4);
  std::string decoded;
  try {
    decoded = Decode(5, Crunch(data, CrunchHash::kMultiplicative));
  } catch (const EArcDataError&) {
  }
  EXPECT_NE(decoded, data);
  EXPECT_EQ(Decode(5, Crunch(data, CrunchHash::kMidSquare)), data);
}

TEST(ArcOldCrunch, RefusesCodesNoEncoderWrites) {
  const std::string invalid = "File %s has an invalid compressed code";
  // Two slots that hold no single byte under the mid-square hash.
  arc_test::OldCrunchEncoder singles(CrunchHash::kMidSquare);
  std::vector<int> empty;
  for (int slot = 0; slot < 4096 && empty.size() < 2; ++slot)
    if (!singles.Used(slot)) empty.push_back(slot);
  ASSERT_EQ(empty.size(), 2u);
  auto two_codes = [](int a, int b) {
    return Bytes({a >> 4, ((a & 0xF) << 4) | (b >> 8), b & 0xFF});
  };
  // The first code must be a single byte's slot.
  EXPECT_EQ(DecodeError(5, two_codes(empty[0], 'A')), invalid);
  // A later code may name an empty slot only when it is the slot about to be
  // filled (the previous string plus its first byte); "AAA" crunches to the
  // code of A and that slot. Any other empty slot is refused.
  const std::string aaa = Crunch("AAA", CrunchHash::kMidSquare);
  const int a = ((aaa[0] & 0xFF) << 4) | ((aaa[1] & 0xFF) >> 4);
  const int next = ((aaa[1] & 0x0F) << 8) | (aaa[2] & 0xFF);
  EXPECT_EQ(Decode(5, two_codes(a, next)), "AAA");
  EXPECT_EQ(DecodeError(5, two_codes(a, empty[0] == next ? empty[1] : empty[0])), invalid);
}

TEST(ArcDynamicLzw, RefusesCodesBeyondTheTable) {
  const std::string invalid = "File %s has an invalid compressed code";
  EXPECT_EQ(DecodeError(9, NineBitCodes({{300}})), invalid);       // first code not a byte
  EXPECT_EQ(DecodeError(9, NineBitCodes({{'A', 258}})), invalid);  // 257 is the next free
  // After a clear the table holds single bytes only.
  EXPECT_EQ(DecodeError(9, NineBitCodes({{'A', 256}, {257}})), invalid);
  // Method 8 stores its width in a first byte that is skipped.
  EXPECT_EQ(DecodeError(8, Bytes({12}) + NineBitCodes({{'A', 259}})), invalid);
  // The code just about to be made is fine: A, then "AA".
  EXPECT_EQ(Decode(9, NineBitCodes({{'A', 257}})), "AAA");
  // A clear skips the rest of its group; strings start over after it.
  EXPECT_EQ(Decode(9, NineBitCodes({{'x', 'y', 257, 256}, {'y', 'z', 257}})), "xyxyyzyz");
  EXPECT_EQ(Decode(8, Bytes({12}) + NineBitCodes({{'x', 256}, {'y', 'z'}})), "xyz");
}

TEST(ArcMemberOutput, StopsAtTheStoredSize) {
  EXPECT_EQ(Decode(2, "12345", 5), "12345");
  try {
    Decode(3, Bytes({0x41, 0x90, 0xFF}), 100);
    FAIL() << "no error";
  } catch (const EArcDataError& e) {
    EXPECT_EQ(e.Message(), "File %s is longer than its stored size");
  }
}

TEST(ArcDecode, RefusesUnknownMethods) {
  for (int method : {0, 10, 11, 20, 255})
    EXPECT_NE(DecodeError(method, "data").find("storage method"), std::string::npos) << method;
}

}  // namespace
}  // namespace quarno
