/*
 * Keeps the string table of the fixed 12-bit LZW decoder and unpacks its codes. A string's code is
 * the slot its entry lands in, so the order of entries matters as much as the hash.
 */
#include "formats/arc/arc_old_lzw.hpp"

namespace quarno {

// The single-byte strings go in first, in ascending order; another order could settle collisions
// differently and change the codes.
ArcOldLzwDecoder::ArcOldLzwDecoder(Hash hash) : hash_(hash) {
  for (int byte = 0; byte < 256; ++byte) {
    const uint8_t b = static_cast<uint8_t>(byte);
    Enter(PlaceFor(kNoPredecessor, b), kNoPredecessor, b);
  }
}

int ArcOldLzwDecoder::HashSlot(Hash hash, uint16_t predecessor, uint8_t byte) {
  // Sums are taken in 16 bits, so "no predecessor" (0xFFFF) plus a byte wraps.
  const uint32_t sum = (static_cast<uint32_t>(predecessor) + byte) & 0xFFFF;
  if (hash == Hash::kMultiplicative) return static_cast<int>((sum * 15073u) & 0xFFF);
  // The middle twelve bits of the square of the sum with bit 11 set.
  const uint32_t key = sum | 0x800;
  // For byte 0x41 without a predecessor the sum wraps to 0x40, the key is 0x840, and its square
  // shifted right by 6 and masked gives slot 64.
  return static_cast<int>(((key * key) >> 6) & 0xFFF);
}

ArcOldLzwDecoder::Place ArcOldLzwDecoder::PlaceFor(uint16_t predecessor, uint8_t byte) const {
  int slot = HashSlot(hash_, predecessor, byte);
  if (!table_[slot].used) return {slot, -1};
  while (table_[slot].next != 0) slot = table_[slot].next;
  const int chain_end = slot;
  // The mask wraps the probe round the table: a chain ending at 4000 starts probing at slot 5.
  slot = (chain_end + 101) & (kTableSize - 1);
  while (table_[slot].used) slot = (slot + 1) & (kTableSize - 1);
  return {slot, chain_end};
}

void ArcOldLzwDecoder::Enter(const Place& place, uint16_t predecessor, uint8_t byte) {
  Entry& entry = table_[place.slot];
  entry.used = true;
  entry.predecessor = predecessor;
  entry.byte = byte;
  if (place.chain_end >= 0) table_[place.chain_end].next = static_cast<uint16_t>(place.slot);
}

// Bytes 0x12 0x34 0x56 give 0x123, then 0x456; the middle byte's low half waits in nibble_ between
// calls.
int ArcOldLzwDecoder::ReadCode(ArcPackedInput& in) {
  if (!have_nibble_) {
    int high = in.Get();
    if (high < 0) return -1;
    int low = in.Get();
    if (low < 0) return -1;
    nibble_ = low & 0x0F;
    have_nibble_ = true;
    return (high << 4) | (low >> 4);
  }
  int low = in.Get();
  if (low < 0) return -1;
  have_nibble_ = false;
  return (nibble_ << 8) | low;
}

void ArcOldLzwDecoder::InvalidCode() {
  throw EArcDataError("File %s has an invalid compressed code");
}

}  // namespace quarno
