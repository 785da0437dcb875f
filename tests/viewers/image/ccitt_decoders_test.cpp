#include "viewers/image/ccitt_decoders.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quarno {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Packs a string of code bits ("0011...", spaces ignored) into bytes, most
// significant bit first, the last byte padded with zeros.
Bytes Bits(const std::string& bits) {
  Bytes out;
  int n = 0;
  for (char c : bits) {
    if (c == ' ') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= static_cast<std::uint8_t>(0x80 >> (n % 8));
    ++n;
  }
  return out;
}

Bytes Decode(TDecoder& decoder, Bytes input, std::size_t output_size) {
  Bytes out(output_size, 0xEE);
  std::span<const std::uint8_t> source(input);
  std::span<std::uint8_t> target(out);
  decoder.Decode(source, target, static_cast<std::int32_t>(input.size()), static_cast<std::int32_t>(out.size()));
  EXPECT_EQ(source.data(), input.data());
  EXPECT_EQ(target.data(), out.data());
  return out;
}

// Codes used below: white 0 "00110101", white 2 "0111", white 3 "1000", white 4 "1011",
// white 5 "1100", white 8 "10011"; black 2 "11", black 3 "10", black 11
// "0000101"; white make-up 1728 "010011011"; end of line "000000000001".
TEST(CCITTDecoders, ModifiedHuffmanRows) {
  const struct {
    const char* name;
    std::uint32_t width;
    bool word_aligned;
    std::string bits;
    Bytes expected;
  } cases[] = {
      // A black run of 11 from an empty byte: 0xFF then three bits.
      {"black run across a byte", 16, false, "00110101 0000101 1100", {0xFF, 0xE0}},
      {"white 1728 then 0", 1728, false, "010011011 00110101", Bytes(216, 0)},
      // Rows start on input byte boundaries; each row white first.
      {"two rows", 8, false, "0111 11 1011 | 1000 10 0111", {0x30, 0x1C}},
      // A black run longer than the row stops at the row's end.
      {"run clipped to the row", 4, false, "0111 0000101 0000", {0x30, 0x00}},
      // Word alignment counts from the start of the output, not memory.
      {"word-aligned rows", 8, true, "0111 11 1011 | 1000 10 0111", {0x30, 0x00, 0x1C, 0x00}},
      // The last code (black 6, "0010") ends on the input's last bit.
      {"last code ends the input", 8, false, "0111 0010", {0x3F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bits;
    Bytes input;
    // "|" separates rows, each padded to a byte.
    std::string row;
    for (char ch : c.bits + "|") {
      if (ch == '|') {
        const Bytes b = Bits(row);
        input.insert(input.end(), b.begin(), b.end());
        row.clear();
      } else {
        row += ch;
      }
    }
    TCCITTMHDecoder decoder(0, false, c.word_aligned, c.width);
    EXPECT_EQ(Decode(decoder, input, c.expected.size()), c.expected);
  }
}

TEST(CCITTDecoders, Group3RowsBetweenEndOfLineCodes) {
  const std::string eol = "000000000001";
  const struct {
    const char* name;
    std::string bits;
    Bytes expected;
  } cases[] = {
      {"end-of-line before each row", eol + "0111 11 1011" + eol + "1000 10 0111" + eol + eol, {0x30, 0x1C}},
      // Fill bits before an end-of-line code are skipped.
      {"byte-aligned end-of-line codes", "0000" + eol + "0111 11 1011" + "00000000" + eol + "10011", {0x30, 0x00}},
      // An end-of-line code inside a row ends it; the next row follows it.
      {"row ended early", eol + "0111 11" + eol + "10011", {0x30, 0x00}},
      // Runs past the output's end are dropped.
      {"more rows than room", eol + "0111 11 1011" + eol + "0111 11 1011" + eol + "0111 11 1011", {0x30, 0x30}},
      // The last code (black 6, "0010") ends on the input's last bit.
      {"last code ends the input", "0000" + eol + "0111 0010", {0x3F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCCITTFax3Decoder decoder(0, false, false, 8);
    EXPECT_EQ(Decode(decoder, Bits(c.bits), c.expected.size()), c.expected);
  }
}

// Long inputs, where codes are found many bits at a time, must give the rows
// the short cases above give, with codes at every bit offset and the last
// rows near the input's end. Runs include make-up codes (1728 + 0).
TEST(CCITTDecoders, LongPagesDecodeEveryRow) {
  const std::string eol = "000000000001";
  const struct {
    std::string codes;
    Bytes pixels;  // one row of 1736 pixels, as bytes
  } kinds[] = {
      // white 5, black 3, white 1728 + 0
      {"1100 10 010011011 00110101", [] { Bytes b(217, 0); b[0] = 0x07; return b; }()},
      // white 2, black 11, white 1723 (1664 + 59)
      {"0111 0000101 011000 01001010", [] { Bytes b(217, 0); b[0] = 0x3F, b[1] = 0xF8; return b; }()},
      // white 1728 + 0, black 3, white 5
      {"010011011 00110101 10 1100", [] { Bytes b(217, 0); b[216] = 0xE0; return b; }()},
  };
  for (const bool group3 : {false, true}) {
    SCOPED_TRACE(group3 ? "Group 3" : "Modified Huffman");
    Bytes input, expected;
    std::string bits;
    for (int row = 0; row < 61; ++row) {
      const auto& kind = kinds[row % 3];
      if (group3) {
        bits += eol + kind.codes;  // rows at every bit offset
      } else {
        const Bytes b = Bits(kind.codes);  // rows start on a byte
        input.insert(input.end(), b.begin(), b.end());
      }
      expected.insert(expected.end(), kind.pixels.begin(), kind.pixels.end());
    }
    if (group3) input = Bits(bits);
    std::unique_ptr<TDecoder> decoder;
    if (group3) decoder = std::make_unique<TCCITTFax3Decoder>(0, false, false, 1736);
    else decoder = std::make_unique<TCCITTMHDecoder>(0, false, false, 1736);
    EXPECT_EQ(Decode(*decoder, input, expected.size()), expected);
  }
}

TEST(CCITTDecoders, ReversedBitsAreReadFromACopy) {
  Bytes input = Bits("00110101 0000101 1100");
  for (auto& b : input) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r |= static_cast<std::uint8_t>(((b >> i) & 1) << (7 - i));
    b = r;
  }
  const Bytes before = input;
  TCCITTMHDecoder decoder(0, true, false, 16);
  EXPECT_EQ(Decode(decoder, input, 2), (Bytes{0xFF, 0xE0}));
  EXPECT_EQ(input, before) << "the caller's bytes stay as they were";
}

}  // namespace
}  // namespace quarno
