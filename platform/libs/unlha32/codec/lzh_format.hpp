#pragma once
// What the encoder and the decoder agree on about -lh5-/-lh6-/-lh7- streams.
//
// A stream is a run of blocks, read most significant bit first. Each block holds:
//   16 bits   the number of codes in the block
//   the "pt" lengths: the code lengths of the code that codes the literal/length lengths
//   the literal/length code lengths (with runs of zeros coded as 0, 1 and 2)
//   the position code lengths
//   the codes: literals 0..255, matches 256 + length - 3, each match followed by
//   its position code p (the bit count of distance - 1) and p - 1 low bits.
// A code table of n entries that starts with a count of 0 stands for a single symbol
// taking no bits: the symbol follows in the same width as the count.

#include <bit>
#include <cstdint>

#include "platform/libs/unlha32/codec/lzh_encoder.hpp"

namespace quarno::lzh {

inline constexpr int kMinMatch = 3;
inline constexpr int kMaxMatch = 256;
// Literal/length codes: 256 literals and one code per match length.
inline constexpr int kLiteralLengthCodes = 256 + kMaxMatch - kMinMatch + 1;  // 510
inline constexpr int kLiteralLengthCountBits = 9;
// Codes of the literal/length lengths: 0..2 code runs of zeros, 3..18 the lengths 1..16.
inline constexpr int kLengthCodes = 19;
inline constexpr int kLengthCountBits = 5;
// After the third length-code length, 2 bits say how many of the next three are zero.
inline constexpr int kLengthCodeZeroRunAt = 3;
inline constexpr int kMaxCodeBits = 16;
// Longest table of the three: the largest position code count.
inline constexpr int kMaxPositionCodes = 17;

struct MethodParams {
  int dictionary_bits;
  int position_codes;       // one per bit count of distance - 1, 0..dictionary_bits
  int position_count_bits;  // width of the position table's count
};

constexpr MethodParams ParamsOf(Method method) {
  switch (method) {
    case Method::Lh5:
      return {13, 14, 4};
    case Method::Lh6:
      return {15, 16, 5};
    case Method::Lh7:
      return {16, 17, 5};
  }
  return {13, 14, 4};
}

// The position code of a match: the bit count of distance - 1.
inline int PositionCode(std::uint32_t distance_minus_one) {
  return static_cast<int>(std::bit_width(distance_minus_one));
}

}  // namespace quarno::lzh
