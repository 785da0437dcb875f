// Methods 5, 6 and 7, "crunched": LZW with fixed 12-bit codes, two codes
// packed in three bytes, where a string's code is the slot of a 4096-entry
// hash table. Encoder and decoder must place entries in the same slots, so
// the slot rule (hash, chain, probe) is part of the format.
#pragma once

#include <array>
#include <cstdint>

#include "formats/arc/arc_member_io.hpp"

namespace quarno {

class ArcOldLzwDecoder {
 public:
  enum class Hash {
    kMidSquare,       // methods 5 and 6
    kMultiplicative,  // method 7
  };

  static constexpr int kTableSize = 4096;
  static constexpr uint16_t kNoPredecessor = 0xFFFF;

  explicit ArcOldLzwDecoder(Hash hash);

  // The hash slot of (predecessor, byte), before any chaining.
  static int HashSlot(Hash hash, uint16_t predecessor, uint8_t byte);

  // Raises EArcDataError for a code that no encoder could have written and
  // "Stack overflow" when a string outgrows the decode stack.
  template <class Output>
  void Decode(ArcPackedInput& in, Output& out);

 private:
  struct Entry {
    bool used = false;
    uint16_t next = 0;  // next slot of the same hash chain; 0 ends it
    uint16_t predecessor = kNoPredecessor;
    uint8_t byte = 0;
  };
  struct Place {
    int slot;
    int chain_end;  // the slot to link to it, or -1
  };

  // Where (predecessor, byte) goes: its hash slot when free, else the first
  // free slot from 101 past the end of that slot's chain. Needs a free slot.
  Place PlaceFor(uint16_t predecessor, uint8_t byte) const;
  void Enter(const Place& place, uint16_t predecessor, uint8_t byte);
  // The next 12-bit code, or -1 at the end of the data.
  int ReadCode(ArcPackedInput& in);
  [[noreturn]] static void InvalidCode();

  Hash hash_;
  std::array<Entry, kTableSize> table_;
  std::array<uint8_t, kTableSize> stack_{};
  int free_entries_ = kTableSize - 256;
  bool have_nibble_ = false;
  int nibble_ = 0;
};

template <class Output>
void ArcOldLzwDecoder::Decode(ArcPackedInput& in, Output& out) {
  int code = ReadCode(in);
  if (code < 0) return;
  if (!table_[code].used) InvalidCode();
  uint8_t first_byte = table_[code].byte;
  out.Put(first_byte);
  int previous = code;

  for (;;) {
    code = ReadCode(in);
    if (code < 0) return;
    const int read_code = code;
    size_t depth = 0;
    if (!table_[code].used) {
      // Only the entry about to be made may be used before it exists: the
      // previous string plus its own first byte.
      if (free_entries_ == 0 ||
          PlaceFor(static_cast<uint16_t>(previous), first_byte).slot != code)
        InvalidCode();
      stack_[depth++] = first_byte;
      code = previous;
    }
    while (table_[code].predecessor != kNoPredecessor) {
      if (depth == stack_.size()) throw EArcDataError("Stack overflow");
      stack_[depth++] = table_[code].byte;
      code = table_[code].predecessor;
    }
    first_byte = table_[code].byte;
    out.Put(first_byte);
    while (depth > 0) out.Put(stack_[--depth]);

    if (free_entries_ > 0) {
      Enter(PlaceFor(static_cast<uint16_t>(previous), first_byte),
            static_cast<uint16_t>(previous), first_byte);
      --free_entries_;
    }
    previous = read_code;
  }
}

}  // namespace quarno
