// Method 4, "squeezed": a Huffman tree stored in front of the data, walked
// bit by bit (least significant bit of each byte first). Leaves are stored
// as -(value + 1); value 256 ends the data.
#pragma once

#include <array>
#include <cstdint>

#include "formats/arc/arc_member_io.hpp"

namespace quarno {

class ArcSqueezeDecoder {
 public:
  // Reads the tree; raises EArcDataError "File has an invalid decode tree"
  // for a node count out of range, a child that points nowhere, or a tree
  // cut short.
  explicit ArcSqueezeDecoder(ArcPackedInput& in);

  template <class Output>
  void Decode(Output& out);

 private:
  static constexpr int kMaxNodes = 256;
  static constexpr int kEndOfData = 256;

  // The next bit, or -1 at the end of the data.
  int NextBit() {
    if (bit_count_ == 0) {
      int byte = in_.Get();
      if (byte < 0) return -1;
      bits_ = byte;
      bit_count_ = 8;
    }
    int bit = bits_ & 1;
    bits_ >>= 1;
    --bit_count_;
    return bit;
  }

  ArcPackedInput& in_;
  std::array<std::array<int16_t, 2>, kMaxNodes> nodes_{};
  int node_count_ = 0;
  int bits_ = 0;
  int bit_count_ = 0;
};

template <class Output>
void ArcSqueezeDecoder::Decode(Output& out) {
  // A path from the root meets every node at most once; a longer one is a
  // loop in the tree.
  const int max_steps = node_count_ > 0 ? node_count_ : 1;
  for (;;) {
    int index = 0;
    int steps = 0;
    while (index >= 0) {
      int bit = NextBit();
      if (bit < 0) return;  // data without the end code: the CRC will tell
      if (++steps > max_steps) throw EArcDataError("File has an invalid decode tree");
      index = nodes_[index][bit];
    }
    int value = -(index + 1);
    if (value == kEndOfData) return;
    out.Put(static_cast<uint8_t>(value));
  }
}

}  // namespace quarno
