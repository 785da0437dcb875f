// The adaptive frequency models of the structured arithmetic coder.
//
// Symbols 0..257: 0 and 1 are zero-run digits, 2..256 are move-to-front values
// 1..255 plus one, 257 ends the block. The head model codes a symbol's group
// (0..8); groups 2..8 then code the symbol's offset within the group with a
// model of their own.
#pragma once

#include <bit>
#include <cstdint>

namespace quarno {

inline constexpr int kEndOfBlockSymbol = 257;
inline constexpr int kGroupCount = 9;

// One adaptive model over the symbols lo..hi of a group, kept in indices 1..n;
// a coded symbol moves to the lowest index of its run of equal counts, so with
// an increment of 1 the counts fall with the index (index 1 the most
// frequent). Index n + 1 is a
// slot that is never coded: it keeps a frequency of 1 and so takes part in
// every total. Cumulative(i) is the sum of the frequencies above index i, so
// Cumulative(0) is the total.
class TGroupAriModel {
 public:
  static constexpr int kMaxSymbols = 130;  // group 8: 128..257
  // Indexes up to this one are searched one at a time, the rest by halving.
  static constexpr int kShortModel = 8;

  void Init(int lo, int hi, uint32_t increment, uint32_t limit);
  // Back to the starting counts (each block starts afresh).
  void Reset();

  // range x Cumulative(index) / Total(), rounded down, without a division:
  // a multiplication by the total's reciprocal that is exact for every
  // 32-bit numerator.
  uint32_t Scale(uint32_t range, int index) const {
    const uint64_t reciprocal = kReciprocals[cum_[0]];
    return static_cast<uint32_t>(
        (static_cast<unsigned __int128>(reciprocal) * (range * cum_[index])) >> 64);
  }

  int Lo() const { return lo_; }
  int SymbolCount() const { return n_; }
  uint32_t Total() const { return cum_[0]; }
  uint32_t Cumulative(int index) const { return cum_[index]; }
  int IndexOf(int symbol) const { return symbol_to_index_[symbol - lo_]; }
  int SymbolAt(int index) const { return index_to_symbol_[index] + lo_; }
  // The index whose range holds `target` (0 <= target < Total()); may be the
  // never-coded slot n + 1 when the stream is corrupt.
  int FindIndex(uint32_t target) const {
    // Frequent symbols sit at the low indexes: count the first eight counts
    // above the target without branching (the counts fall with the index, and
    // slots past the model are 0), then halve the rest.
    int above = 0;
    for (int i = 1; i <= kShortModel; ++i) above += cum_[i] > target;
    if (above < kShortModel) return above + 1;
    for (int i = kShortModel + 1; i <= n_ + 1; ++i) above += cum_[i] > target;
    return above + 1;
  }
  void Update(int index);

 private:
  // The largest total any model can have when it codes: group 8's limit.
  static constexpr uint32_t kMaxTotal = 8192;
  // kReciprocals[t] = 2^64 / t rounded up (for t >= 2).
  static const uint64_t* const kReciprocals;

  int lo_ = 0;
  int n_ = 0;
  uint32_t increment_ = 1;
  uint32_t limit_ = 256;
  uint16_t symbol_to_index_[kMaxSymbols];
  uint16_t index_to_symbol_[kMaxSymbols + 2];
  // Sized so that the first kShortModel + 1 entries always exist.
  uint32_t freq_[kMaxSymbols + 2];
  uint32_t cum_[kMaxSymbols + 2];
  static_assert(kMaxSymbols + 2 > kShortModel);
};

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
