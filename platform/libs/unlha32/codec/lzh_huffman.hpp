#pragma once
// Code lengths and codes for the encoder's static Huffman tables.

#include <cstdint>

namespace quarno::lzh {

// Sets lengths[0..count) to the lengths of an optimal prefix code for `freq` whose
// longest code is at most `max_bits`; symbols that never occur get 0. With fewer than
// two symbols in use every length is 0 (the stream names a lone symbol instead).
// Returns the number of symbols in use.
int BuildCodeLengths(const std::uint32_t* freq, int count, int max_bits, std::uint8_t* lengths);

// The canonical codes for `lengths`: shorter codes first, equal lengths in symbol order.
void BuildCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes);

}  // namespace quarno::lzh
