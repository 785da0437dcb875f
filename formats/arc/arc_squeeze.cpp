/*
 * Loads the Huffman tree that precedes squeezed data, checking it as it is read.
 */
#include "formats/arc/arc_squeeze.hpp"

namespace quarno {

namespace {

[[noreturn]] void InvalidTree() { throw EArcDataError("File has an invalid decode tree"); }

int ReadInt16(ArcPackedInput& in) {
  int low = in.Get();
  int high = in.Get();
  if (low < 0 || high < 0) InvalidTree();
  // The cast restores the sign that marks a leaf: stored 0xFEFF becomes -257, the end code.
  return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

}  // namespace

ArcSqueezeDecoder::ArcSqueezeDecoder(ArcPackedInput& in) : in_(in) {
  node_count_ = ReadInt16(in_);
  if (node_count_ < 0 || node_count_ > kMaxNodes) InvalidTree();
  // With no nodes, the root's children both give the end code.
  nodes_[0] = {static_cast<int16_t>(-(kEndOfData + 1)), static_cast<int16_t>(-(kEndOfData + 1))};
  for (int node = 0; node < node_count_; ++node) {
    for (int side = 0; side < 2; ++side) {
      int child = ReadInt16(in_);
      // Children run from -257 to the last stored node, so Decode can index nodes_ with a
      // non-negative child without checking it again.
      if (child < -(kEndOfData + 1) || child >= node_count_) InvalidTree();
      nodes_[node][side] = static_cast<int16_t>(child);
    }
  }
}

}  // namespace quarno
