// Methods 8 and 9: LZW with codes that widen from 9 bits up to 12 (method 8,
// "crunched") or 13 (method 9, "squashed"), read least significant bit
// first in groups of as many bytes as the current width; code 256 clears
// the table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "formats/arc/arc_member_io.hpp"

namespace quarno {

class ArcDynamicLzwDecoder {
 public:
  explicit ArcDynamicLzwDecoder(int max_bits);

  // Raises EArcDataError for a code beyond the table built so far.
  template <class Output>
  void Decode(ArcPackedInput& in, Output& out);

 private:
  static constexpr int kClear = 256;
  static constexpr int kFirstBits = 9;

  // The next code, or -1 at the end of the data.
  int ReadCode(ArcPackedInput& in);
  [[noreturn]] static void InvalidCode();

  int max_bits_;
  int table_size_;
  int bits_ = kFirstBits;
  int max_code_ = (1 << kFirstBits) - 1;
  int free_code_ = kClear + 1;
  bool clear_ = false;
  uint8_t group_[16] = {};
  int offset_ = 0;     // bits of the group already taken
  int size_bits_ = 0;  // bits of the group that can start a code
  std::vector<uint16_t> prefix_;
  std::vector<uint8_t> suffix_;
  // As deep as the table: the longest string one code can stand for.
  std::vector<uint8_t> stack_;
};

template <class Output>
void ArcDynamicLzwDecoder::Decode(ArcPackedInput& in, Output& out) {
  int code = ReadCode(in);
  if (code < 0) return;
  if (code >= kClear) InvalidCode();
  int previous = code;
  uint8_t first_byte = static_cast<uint8_t>(code);
  out.Put(first_byte);

  while ((code = ReadCode(in)) >= 0) {
    if (code == kClear) {
      std::fill(prefix_.begin(), prefix_.end(), 0);
      free_code_ = kClear;
      clear_ = true;
      code = ReadCode(in);
      if (code < 0) return;
      if (code >= kClear) InvalidCode();  // a fresh table holds single bytes only
    }
    const int read_code = code;
    size_t depth = 0;
    if (code >= free_code_) {
      if (code > free_code_) InvalidCode();
      stack_[depth++] = first_byte;
      code = previous;
    }
    while (code >= kClear) {
      if (depth == stack_.size()) throw EArcDataError("Stack overflow");
      stack_[depth++] = suffix_[code];
      code = prefix_[code];
    }
    first_byte = static_cast<uint8_t>(code);
    out.Put(first_byte);
    while (depth > 0) out.Put(stack_[--depth]);

    if (free_code_ < table_size_) {
      prefix_[free_code_] = static_cast<uint16_t>(previous);
      suffix_[free_code_] = first_byte;
      ++free_code_;
    }
    previous = read_code;
  }
}

}  // namespace quarno
