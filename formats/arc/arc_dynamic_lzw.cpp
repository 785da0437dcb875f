/*
 * Sets up the LZW tables and cuts the packed input into codes for Decode, which adds table entries
 * and requests clears. Both sides share the width and the next free code, and Decode does not
 * reset them at its start, so each member needs a new decoder.
 */
#include "formats/arc/arc_dynamic_lzw.hpp"

#include <algorithm>
#include <cstring>

namespace quarno {

ArcDynamicLzwDecoder::ArcDynamicLzwDecoder(int max_bits)
    : max_bits_(max_bits),
      table_size_(1 << max_bits),
      prefix_(table_size_, 0),
      suffix_(table_size_, 0),
      stack_(table_size_, 0) {
  for (int byte = 0; byte < 256; ++byte) suffix_[byte] = static_cast<uint8_t>(byte);
}

int ArcDynamicLzwDecoder::ReadCode(ArcPackedInput& in) {
  if (clear_ || offset_ >= size_bits_ || free_code_ > max_code_) {
    // A new width or a clear starts a new group: what is left of the old one
    // is padding.
    if (free_code_ > max_code_) {
      ++bits_;
      // At 9 bits the limit is 511: when the next free code reaches 512, the width becomes 10 and
      // the limit 1023. At full width the limit is the table size, which free_code_ cannot pass,
      // so widening stops.
      max_code_ = bits_ == max_bits_ ? table_size_ : (1 << bits_) - 1;
    }
    if (clear_) {
      bits_ = kFirstBits;
      max_code_ = (1 << kFirstBits) - 1;
      clear_ = false;
    }
    std::memset(group_, 0, sizeof group_);
    const size_t got = in.Read(group_, static_cast<size_t>(bits_));
    offset_ = 0;
    // Nine bytes at 9 bits give 72 - 8 = 64, so codes start at bits 0, 9, ... 63, eight in all. A
    // lone last byte gives 0, which ends the data.
    size_bits_ = static_cast<int>(got) * 8 - (bits_ - 1);
    if (size_bits_ <= 0) return -1;
  }
  // Gather the code's bits, lowest first.
  int code = 0;
  int taken = 0;
  int offset = offset_;
  while (taken < bits_) {
    const int byte = offset >> 3;
    const int shift = offset & 7;
    // A 9-bit code at offset 9 takes 7 bits from byte 1, then 2 from byte 2.
    const int take = std::min(8 - shift, bits_ - taken);
    code |= ((group_[byte] >> shift) & ((1 << take) - 1)) << taken;
    taken += take;
    offset += take;
  }
  offset_ = offset;
  return code;
}

void ArcDynamicLzwDecoder::InvalidCode() {
  throw EArcDataError("File %s has an invalid compressed code");
}

}  // namespace quarno
