// The structured arithmetic coder: 16-bit registers, bits most significant
// first, the group number through the head model and the offset within the
// group through the group's model. Models and registers restart at each block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <bit>
#include <vector>

#include "formats/blocksort/ari_model.hpp"

namespace quarno {

// Interval arithmetic shared by encoder and decoder. The registers are 16
// bits; the quarters are the renormalisation thresholds.
namespace ari {

inline constexpr uint32_t kFirstQuarter = 0x4000;

// The top bits on which low and high agree, which no later narrowing can
// change: 16 when they are equal.
inline int SettledBits(uint32_t low, uint32_t high) {
  return std::countl_zero((low ^ high) << 16 | 0x8000u);
}

// With the top bits apart (low 0..., high 1...), the steps that straddle the
// middle: low's next bits 1 while high's are 0. Each step takes out the second
// quarter and doubles, which is a shift that turns the new top bit over.
inline int StraddleSteps(uint32_t low, uint32_t high) {
  return std::countl_one((low & ~high & 0x7FFFu) << 17);
}

}  // namespace ari

// Packs bits most significant first onto the end of a byte vector; Flush pads
// a partial byte with zeros. Bytes go through a raw pointer into room made
// ahead (a block's stream rarely outgrows its raw size by much), growing
// when needed.
class TBitWriter {
 public:
  explicit TBitWriter(std::vector<uint8_t>& out, size_t expected = 4096) : out_(out) {
    start_ = out_.size();
    out_.resize(start_ + expected + 8);
    p_ = out_.data() + start_;
    end_ = out_.data() + out_.size() - 8;
  }
  // The low `count` bits of `bits` (1 <= count <= 56), most significant
  // first. The whole bytes go out in one eight-byte store (the bytes past
  // them are written again by the next store or by Flush).
  void PutBits(uint64_t bits, int count) {
    // Locals, so that the byte store (which may alias anything) does not
    // send the compiler back to memory for them.
    const uint64_t acc = (acc_ << count) | bits;
    const int filled = count_ + count;
    if (p_ >= end_) [[unlikely]] Grow();
    uint8_t* const p = p_;
    const uint64_t aligned = acc << (63 - filled) << 1;  // the first bit at the top
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(aligned >> (56 - 8 * i));
    acc_ = acc;
    count_ = filled & 7;
    p_ = p + (filled >> 3);
    std::memcpy(p, bytes, 8);
  }
  // `count` copies of one bit.
  void PutRepeated(unsigned bit, uint32_t count) {
    for (; count >= 32; count -= 32) PutBits(bit ? 0xFFFFFFFFu : 0u, 32);
    if (count != 0) PutBits(bit ? (1u << count) - 1 : 0u, static_cast<int>(count));
  }
  // Pads the last byte and trims the vector to the bytes written.
  void Flush() {
    if (count_ != 0) PutBits(0, 8 - count_);
    out_.resize(static_cast<size_t>(p_ - out_.data()));
  }

 private:
  void Grow() {
    const size_t used = static_cast<size_t>(p_ - out_.data());
    out_.resize(out_.size() + (used - start_) / 2 + 4096);
    p_ = out_.data() + used;
    end_ = out_.data() + out_.size() - 8;
  }

  std::vector<uint8_t>& out_;
  size_t start_ = 0;
  uint8_t* p_ = nullptr;
  uint8_t* end_ = nullptr;
  uint64_t acc_ = 0;
  int count_ = 0;
};

// Reads a block's stream. The decoder looks up to 16 bits ahead of what the
// encoder wrote, so past the stored bytes up to 20 zero bytes are supplied;
// needing more means the stream is corrupt (EBlockCorrupt).
class TBitReader {
 public:
  static constexpr size_t kZeroTail = 20;

  TBitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // The next `count` bits (0 <= count <= 31), most significant first.
  uint32_t GetBits(int count) {
    if (count_ < count) Refill(count);
    count_ -= count;
    return static_cast<uint32_t>(acc_ >> count_) & ((1u << count) - 1);
  }
  uint32_t GetBit() { return GetBits(1); }

 private:
  // Tops the bit buffer up to 57 bits or more; near the end of the stored
  // bytes only as far as `count` bits, so the zero tail is counted exactly.
  void Refill(int count) {
    if (pos_ + 8 <= size_) {
      while (count_ <= 56) {
        acc_ = (acc_ << 8) | data_[pos_++];
        count_ += 8;
      }
    } else {
      while (count_ < count) {
        acc_ = (acc_ << 8) | NextByte();
        count_ += 8;
      }
    }
  }
  // Inline, with the throw apart: nothing here takes the reader's address,
  // so a decoder that is a local of the expander's loop keeps its registers
  // out of memory.
  uint32_t NextByte() {
    const size_t pos = pos_++;
    if (pos < size_) return data_[pos];
    if (pos < size_ + kZeroTail) return 0;
    ThrowPastTheEnd();
  }
  [[noreturn]] static void ThrowPastTheEnd();

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  uint64_t acc_ = 0;
  int count_ = 0;
};

class TStrucAriEncoder {
 public:
  // `expected`: room to make ahead for the stream.
  TStrucAriEncoder(std::vector<uint8_t>& out, size_t expected) : bits_(out, expected) {}
  void EncodeSymbol(int symbol);
  // Ends the block: the last bits that single out the final interval, then the
  // partial byte.
  void Finish();

 private:
  // The registers, held in locals for the length of a symbol (the stores of
  // the bit writer could otherwise alias them).
  struct TRegisters {
    uint32_t low, high, pending;
  };
  template <int V>
  [[gnu::always_inline]] void EncodeIndex(TRegisters& r, TGroupAriModel& model, int index);
  [[gnu::always_inline]] void Renormalize(TRegisters& r);
  [[gnu::always_inline]] void EncodeGroup(TRegisters& r, int group, int symbol);

  // Pending bits up to this many go out with the settled ones in one word.
  static constexpr uint32_t kPendingInOne = 40;

  TBitWriter bits_;
  THeadAriModel models_;
  uint32_t low_ = 0;
  uint32_t high_ = 0xFFFF;
  uint32_t pending_ = 0;
};

class TStrucAriDecoder {
 public:
  TStrucAriDecoder(const uint8_t* data, size_t size);
  // The next symbol 0..257; EBlockCorrupt when the stream names the
  // never-coded slot of a model or runs out.
  [[gnu::always_inline]] int DecodeSymbol();

  // The registers, for a loop that holds them in locals over many symbols
  // (its own stores could otherwise alias them): take them once, decode with
  // them, and hand them back with SetRegisters before any other call.
  struct TRegisters {
    uint32_t low, high, value;
  };
  TRegisters Registers() const { return {low_, high_, value_}; }
  void SetRegisters(const TRegisters& r) {
    low_ = r.low;
    high_ = r.high;
    value_ = r.value;
  }
  [[gnu::always_inline]] int DecodeSymbol(TRegisters& r);

 private:
  template <int V>
  [[gnu::always_inline]] int DecodeIndex(TRegisters& r, TGroupAriModel& model);
  [[gnu::always_inline]] int DecodeGroup(TRegisters& r, int group);
  [[noreturn]] static void ThrowInvalidSymbol();

  TBitReader bits_;
  THeadAriModel models_;
  uint32_t low_ = 0;
  uint32_t high_ = 0xFFFF;
  uint32_t value_ = 0;
};

// The coding steps are inline: the compressor's and expander's loops run them
// once or twice per byte.

// The narrowed interval is widened again until it spans more than a quarter:
// settled top bits go out (the first one followed by the pending bits, as its
// opposite), then each straddling step around the middle adds a pending bit.
inline void TStrucAriEncoder::Renormalize(TRegisters& r) {
  const int settled = ari::SettledBits(r.low, r.high);
  if (settled != 0) {
    const uint32_t bits = r.low >> (16 - settled);
    const uint32_t first = bits >> (settled - 1);
    if (r.pending <= kPendingInOne) {
      // The first bit, the pending bits as its opposite and the other settled
      // bits in one go.
      const uint64_t opposite = ((uint64_t{1} << r.pending) - 1) & (uint64_t{first} - 1);
      const uint64_t word = ((uint64_t{first} << r.pending | opposite) << (settled - 1)) |
                            (bits & ((1u << (settled - 1)) - 1));
      bits_.PutBits(word, static_cast<int>(r.pending) + settled);
    } else {
      bits_.PutBits(first, 1);
      bits_.PutRepeated(first ^ 1u, r.pending);
      bits_.PutBits(bits & ((1u << (settled - 1)) - 1), settled - 1);
    }
    r.pending = 0;
    r.low = (r.low << settled) & 0xFFFF;
    r.high = ((r.high << settled) | ((1u << settled) - 1)) & 0xFFFF;
  }
  const int straddle = ari::StraddleSteps(r.low, r.high);
  r.pending += static_cast<uint32_t>(straddle);
  r.low = (r.low << straddle) & 0x7FFF;
  r.high = ((r.high << straddle) & 0x7FFF) | 0x8000 | ((1u << straddle) - 1);
}

template <int V>
inline void TStrucAriEncoder::EncodeIndex(TRegisters& r, TGroupAriModel& model, int index) {
  const uint32_t range = r.high - r.low + 1;
  r.high = r.low + model.Scale(range, index - 1) - 1;
  r.low = r.low + model.Scale(range, index);
  Renormalize(r);
  model.Update<V>(index);
}

inline void TStrucAriEncoder::EncodeSymbol(int symbol) {
  TRegisters r{low_, high_, pending_};
  const int group = THeadAriModel::GroupOf(symbol);
  TGroupAriModel& head = models_.Head();
  EncodeIndex<kHeadVectors>(r, head, head.IndexOf(group));
  if (group >= 2) EncodeGroup(r, group, symbol);
  low_ = r.low;
  high_ = r.high;
  pending_ = r.pending;
}

inline void TStrucAriEncoder::EncodeGroup(TRegisters& r, int group, int symbol) {
  TGroupAriModel& model = models_.Group(group);
  const int index = model.IndexOf(symbol);
  switch (group) {
    case 2: return EncodeIndex<kGroupVectors[2]>(r, model, index);
    case 3: return EncodeIndex<kGroupVectors[3]>(r, model, index);
    case 4: return EncodeIndex<kGroupVectors[4]>(r, model, index);
    case 5: return EncodeIndex<kGroupVectors[5]>(r, model, index);
    case 6: return EncodeIndex<kGroupVectors[6]>(r, model, index);
    case 7: return EncodeIndex<kGroupVectors[7]>(r, model, index);
    default: return EncodeIndex<kGroupVectors[8]>(r, model, index);
  }
}

template <int V>
inline int TStrucAriDecoder::DecodeIndex(TRegisters& r, TGroupAriModel& model) {
  // low <= value <= high holds for any input bits, so the target lies below
  // the total and the search ends at the never-coded slot at the latest.
  const uint32_t range = r.high - r.low + 1;
  const uint32_t total = model.Total();
  const uint32_t target = ((r.value - r.low + 1) * total - 1) / range;
  const int index = model.FindIndex<V>(target);
  if (index > model.SymbolCount()) ThrowInvalidSymbol();
  r.high = r.low + model.Scale(range, index - 1) - 1;
  r.low = r.low + model.Scale(range, index);
  // Without branches: shifting by 0 leaves the registers as they are (the
  // outcomes are too even to predict). The value takes the bits of both
  // kinds of step in one read: the settled steps shift it, the straddling
  // ones shift it too and turn its top bit over (the second quarter taken
  // out), and the masks to 16 bits commute with both.
  const int settled = ari::SettledBits(r.low, r.high);
  r.low = (r.low << settled) & 0xFFFF;
  r.high = ((r.high << settled) | ((1u << settled) - 1)) & 0xFFFF;
  const int straddle = ari::StraddleSteps(r.low, r.high);
  r.low = (r.low << straddle) & 0x7FFF;
  r.high = ((r.high << straddle) & 0x7FFF) | 0x8000 | ((1u << straddle) - 1);
  const int steps = settled + straddle;
  r.value = (((r.value << steps) | bits_.GetBits(steps)) ^ (static_cast<uint32_t>(straddle != 0) << 15)) &
           0xFFFF;
  const int symbol = model.SymbolAt(index);
  model.Update<V>(index);
  return symbol;
}

inline int TStrucAriDecoder::DecodeSymbol(TRegisters& r) {
  const int group = DecodeIndex<kHeadVectors>(r, models_.Head());
  return group < 2 ? group : DecodeGroup(r, group);
}

inline int TStrucAriDecoder::DecodeSymbol() {
  TRegisters r = Registers();
  const int symbol = DecodeSymbol(r);
  SetRegisters(r);
  return symbol;
}

inline int TStrucAriDecoder::DecodeGroup(TRegisters& r, int group) {
  TGroupAriModel& model = models_.Group(group);
  switch (group) {
    case 2: return DecodeIndex<kGroupVectors[2]>(r, model);
    case 3: return DecodeIndex<kGroupVectors[3]>(r, model);
    case 4: return DecodeIndex<kGroupVectors[4]>(r, model);
    case 5: return DecodeIndex<kGroupVectors[5]>(r, model);
    case 6: return DecodeIndex<kGroupVectors[6]>(r, model);
    case 7: return DecodeIndex<kGroupVectors[7]>(r, model);
    default: return DecodeIndex<kGroupVectors[8]>(r, model);
  }
}

}  // namespace quarno
