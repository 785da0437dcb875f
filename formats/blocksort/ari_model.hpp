// The adaptive frequency models of the structured arithmetic coder.
//
// Symbols 0..257: 0 and 1 are zero-run digits, 2..256 are move-to-front values
// 1..255 plus one, 257 ends the block. The head model codes a symbol's group
// (0..8); groups 2..8 then code the symbol's offset within the group with a
// model of their own.
#pragma once

#include <bit>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarno {

inline constexpr int kEndOfBlockSymbol = 257;
inline constexpr int kGroupCount = 9;

// One adaptive model over the symbols lo..hi of a group, kept in indices 1..n;
// a coded symbol moves to the lowest index of its run of equal counts, so with
// an increment of 1 the counts fall with the index (index 1 the most
// frequent). Index n + 1 is a slot that is never coded: it keeps a frequency
// of 1 and so takes part in every total. Cumulative(i) is the sum of the
// frequencies above index i, so Cumulative(0) is the total.
//
// Counts are 16 bits (no total passes 8,192 + 32) in tables padded with zeros
// to whole vectors of eight, so the search for a target, the search for the
// lowest equal count and the rise of the cumulative counts are each a few
// vector steps without branches, whatever the index. The coder calls the
// forms that take the model's number of vectors as a constant, so that these
// steps carry no loop either.
class TGroupAriModel {
 public:
  static constexpr int kMaxSymbols = 130;  // group 8: 128..257
  static constexpr int kLanes = 8;
  // Vectors that hold indexes 0..n + 1 of a model of n symbols.
  static constexpr int VectorsFor(int n) { return (n + 2 + kLanes - 1) / kLanes; }
  static constexpr int kSlots = (kMaxSymbols + 2 + kLanes - 1) / kLanes * kLanes;

  void Init(int lo, int hi, uint32_t increment, uint32_t limit);
  // Back to the starting counts (each block starts afresh).
  void Reset();

  // range x Cumulative(index) / Total(), rounded down, without a division:
  // a multiplication by the total's reciprocal that is exact for every
  // 32-bit numerator.
  uint32_t Scale(uint32_t range, int index) const {
    const uint64_t reciprocal = kReciprocals[cum_[0]];
    return static_cast<uint32_t>(
        (static_cast<unsigned __int128>(reciprocal) * (range * uint32_t{cum_[index]})) >> 64);
  }

  int Lo() const { return lo_; }
  int SymbolCount() const { return n_; }
  int Vectors() const { return vectors_; }
  uint32_t Total() const { return cum_[0]; }
  uint32_t Cumulative(int index) const { return cum_[index]; }
  int IndexOf(int symbol) const { return symbol_to_index_[symbol - lo_]; }
  int SymbolAt(int index) const { return index_to_symbol_[index] + lo_; }

  // The index whose range holds `target` (0 <= target < Total()): the first
  // from 1 upward whose cumulative count is not above it, which is the number
  // of cumulative counts above it (they never rise with the index, and the
  // padding is 0). May be the never-coded slot n + 1 when the stream is
  // corrupt. V is Vectors().
  template <int V>
  int FindIndex(uint32_t target) const {
    const int above = LeadingAbove<V>(cum_, static_cast<int16_t>(target));
    return above + (above == 0);  // index 0 is no symbol, whatever the target
  }
  int FindIndex(uint32_t target) const;

  // After coding `index`: halve at the limit, move the symbol to the lowest
  // index with its count and add the increment there. V is Vectors().
  template <int V>
  [[gnu::always_inline]] void Update(int index) {
    // "Reaching the limit" means reaching or passing it: the head model grows
    // by 32 from 10 and never lands on 4,096 exactly, and without halving its
    // total would outgrow the 16-bit coder.
    if (cum_[0] >= limit_) [[unlikely]] Halve();
    // The lowest index with the same frequency, moving down while the one
    // below is equal. With an increment of 1 the frequencies never rise with
    // the index (index 0 and the padding hold 0), so that index is one past
    // the number of frequencies above this one. The head model's increment of
    // 32 leaves its counts out of order (a count can jump past the ones above
    // it), and there only the walk gives the stored streams' answer.
    int y = index;
    if (increment_ == 1) {
      y = LeadingAbove<V>(freq_, static_cast<int16_t>(freq_[index]), true);
    } else if constexpr (V * kLanes <= 16) {
      y = index - EqualRunBelow<V>(index);
    } else {
      while (freq_[y] == freq_[y - 1]) --y;
    }
    // The symbols at y and the index trade places; when they are the same
    // place this changes nothing, so there is no branch to mispredict.
    const uint16_t sym_y = index_to_symbol_[y];
    const uint16_t sym_x = index_to_symbol_[index];
    index_to_symbol_[y] = sym_x;
    index_to_symbol_[index] = sym_y;
    symbol_to_index_[sym_y] = static_cast<uint16_t>(index);
    symbol_to_index_[sym_x] = static_cast<uint16_t>(y);
    freq_[y] = static_cast<uint16_t>(freq_[y] + increment_);
    // Every cumulative count below y rises by the increment.
    const Vec increment = Vec{} + static_cast<int16_t>(increment_);
    const Vec below = Vec{} + static_cast<int16_t>(y);
    Vec lane = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int v = 0; v < V; ++v, lane += kLanes) {
      Vec c;
      __builtin_memcpy(&c, cum_ + v * kLanes, sizeof c);
      c += (lane < below) & increment;
      __builtin_memcpy(cum_ + v * kLanes, &c, sizeof c);
    }
  }
  void Update(int index);

 private:
  using Vec = int16_t __attribute__((vector_size(16)));

  // The number of entries of `table` (V vectors) from index 0 up that are
  // above `value`, where those entries come first (with `skip_first`, from
  // index 1 up, index 0 counting as one of them).
  template <int V>
  static int LeadingAbove(const uint16_t* table, int16_t value, bool skip_first = false) {
#if defined(__SSE2__)
    // One mask bit per entry, 64 entries to a word; a word that is all above
    // counts 64 and the words after the first that is not count 0.
    const __m128i bound = _mm_set1_epi16(value);
    int count = 0;
    for (int w = 0; w < (V + 7) / 8; ++w) {
      uint64_t mask = 0;
      for (int p = 0; p < 4 && w * 8 + 2 * p < V; ++p) {
        const int v = w * 8 + 2 * p;
        const __m128i a = _mm_cmpgt_epi16(Load(table, v), bound);
        const __m128i b = v + 1 < V ? _mm_cmpgt_epi16(Load(table, v + 1), bound) : _mm_setzero_si128();
        mask |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b)))} << (16 * p);
      }
      if (w == 0) mask |= static_cast<uint64_t>(skip_first);
      count += std::countr_zero(~mask);
    }
    return count;
#else
    Vec sum = {};
    for (int v = 0; v < V; ++v) {
      Vec x;
      __builtin_memcpy(&x, table + v * kLanes, sizeof x);
      sum += x > value;  // -1 per lane above
    }
    int count = 0;
    for (int i = 0; i < kLanes; ++i) count -= sum[i];
    return count + (skip_first && table[0] <= static_cast<uint16_t>(value));
#endif
  }
  // How many indexes directly below `index` have its frequency (the run it
  // moves down to), without a walk: a mask of the equal ones, cut at the
  // index, and its leading ones. For a model of at most 16 slots.
  template <int V>
  int EqualRunBelow(int index) const {
    static_assert(V * kLanes <= 16);
    uint32_t equal = 0;
#if defined(__SSE2__)
    const __m128i f = _mm_set1_epi16(static_cast<int16_t>(freq_[index]));
    const __m128i a = _mm_cmpeq_epi16(Load(freq_, 0), f);
    const __m128i b = V > 1 ? _mm_cmpeq_epi16(Load(freq_, 1), f) : _mm_setzero_si128();
    equal = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
#else
    for (int i = 0; i < V * kLanes; ++i) equal |= static_cast<uint32_t>(freq_[i] == freq_[index]) << i;
#endif
    // Bits index-1, index-2, ... at the top; bits from index up shifted out.
    return std::countl_one(equal << (32 - index));
  }
#if defined(__SSE2__)
  static __m128i Load(const uint16_t* table, int v) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(table + v * kLanes));
  }
#endif
  void Halve();

  // kReciprocals[t] = 2^64 / t rounded up (for t >= 2).
  static const uint64_t* const kReciprocals;

  int lo_ = 0;
  int n_ = 0;
  int vectors_ = 1;  // indexes 0..n + 1 in whole vectors
  uint16_t increment_ = 1;
  uint32_t limit_ = 256;
  alignas(16) uint16_t freq_[kSlots];
  alignas(16) uint16_t cum_[kSlots];
  // 16 bits, not bytes: a byte store may alias anything, and the coders'
  // registers would be read back from memory after every swap.
  uint16_t symbol_to_index_[kMaxSymbols];
  uint16_t index_to_symbol_[kMaxSymbols + 2];
};

// The models' sizes in vectors, for the coder's calls: the head model (nine
// groups) and groups 2..8.
inline constexpr int kHeadVectors = TGroupAriModel::VectorsFor(9);
inline constexpr int kGroupVectors[] = {0,
                                        0,
                                        TGroupAriModel::VectorsFor(2),
                                        TGroupAriModel::VectorsFor(4),
                                        TGroupAriModel::VectorsFor(8),
                                        TGroupAriModel::VectorsFor(16),
                                        TGroupAriModel::VectorsFor(32),
                                        TGroupAriModel::VectorsFor(64),
                                        TGroupAriModel::VectorsFor(130)};

class THeadAriModel {
 public:
  THeadAriModel();
  void Reset();

  // 0 -> 0, 1 -> 1, 2..3 -> 2, 4..7 -> 3, ... 128..257 -> 8.
  static int GroupOf(int symbol) {
    const int width = std::bit_width(static_cast<unsigned>(symbol));
    return width < kGroupCount - 1 ? width : kGroupCount - 1;
  }
  TGroupAriModel& Head() { return head_; }
  // Groups 2..8 only: groups 0 and 1 are coded by their number alone.
  TGroupAriModel& Group(int group) { return groups_[group]; }

 private:
  TGroupAriModel head_;
  TGroupAriModel groups_[kGroupCount];
};

}  // namespace quarno
