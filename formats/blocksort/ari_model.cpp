#include "formats/blocksort/ari_model.hpp"

#include <algorithm>
#include <iterator>



namespace quarno {

namespace {

// Built by the compiler, so it is ready before any code runs.
struct ReciprocalTable {
  uint64_t v[8193];
};
constexpr ReciprocalTable MakeReciprocals() {
  ReciprocalTable t{};
  for (uint64_t d = 2; d <= 8192; ++d) t.v[d] = UINT64_C(0xFFFFFFFFFFFFFFFF) / d + 1;
  return t;
}
constexpr ReciprocalTable kReciprocalTable = MakeReciprocals();
static_assert(sizeof kReciprocalTable.v / sizeof kReciprocalTable.v[0] == 8193);

}  // namespace

const uint64_t* const TGroupAriModel::kReciprocals = kReciprocalTable.v;

void TGroupAriModel::Init(int lo, int hi, uint32_t increment, uint32_t limit) {
  lo_ = lo;
  n_ = hi - lo + 1;
  increment_ = increment;
  limit_ = limit;
  Reset();
}

void TGroupAriModel::Reset() {
  std::fill(std::begin(freq_), std::end(freq_), 0u);
  std::fill(std::begin(cum_), std::end(cum_), 0u);
  for (int i = 0; i < n_; ++i) {
    symbol_to_index_[i] = static_cast<uint16_t>(i + 1);
    index_to_symbol_[i + 1] = static_cast<uint16_t>(i);
  }
  for (int i = 0; i <= n_ + 1; ++i) {
    freq_[i] = 1;
    cum_[i] = static_cast<uint32_t>(n_ + 1 - i);
  }
  freq_[0] = 0;
}

void TGroupAriModel::Update(int index) {
  // "Reaching the limit" means reaching or passing it: the head model grows by
  // 32 from 10 and never lands on 4,096 exactly, and without halving its total
  // would outgrow the 16-bit coder.
  if (cum_[0] >= limit_) {
    uint32_t cum = 0;
    for (int i = n_ + 1; i >= 0; --i) {
      freq_[i] = (freq_[i] + 1) / 2;
      cum_[i] = cum;
      cum += freq_[i];
    }
  }
  // The lowest index with the same frequency, moving down while the one below
  // is equal. With an increment of 1 the frequencies never rise with the
  // index, so a long walk can be cut short by halving. The head model's
  // increment of 32 leaves its counts out of order (a count can jump past the
  // ones above it), and there only the walk gives the stored streams' answer.
  int y = index;
  if (increment_ != 1 || index <= kShortModel || freq_[index - kShortModel] != freq_[index]) {
    while (freq_[y] == freq_[y - 1]) --y;
  } else {
    int lo = 1;  // index 0 is no symbol
    int hi = index - kShortModel;
    const uint32_t f = freq_[index];
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (freq_[mid] > f) lo = mid + 1;
      else hi = mid;
    }
    y = lo;
  }
  if (y < index) {
    const uint16_t sym_y = index_to_symbol_[y];
    const uint16_t sym_x = index_to_symbol_[index];
    index_to_symbol_[y] = sym_x;
    index_to_symbol_[index] = sym_y;
    symbol_to_index_[sym_x] = static_cast<uint16_t>(y);
    symbol_to_index_[sym_y] = static_cast<uint16_t>(index);
  }
  freq_[y] += increment_;
  for (int i = 0; i < y; ++i) cum_[i] += increment_;
}

namespace {

struct GroupSpec {
  int lo, hi;
  uint32_t limit;
};
// Group 4 halves at 128, not at the 512 its neighbours would suggest: the
// stored streams depend on it.
constexpr GroupSpec kGroups[kGroupCount] = {
    {0, 0, 0},       {1, 1, 0},        {2, 3, 256},      {4, 7, 256},     {8, 15, 128},
    {16, 31, 1024},  {32, 63, 2048},   {64, 127, 4096},  {128, 257, 8192}};

}  // namespace

THeadAriModel::THeadAriModel() {
  head_.Init(0, kGroupCount - 1, 32, 4096);
  for (int g = 2; g < kGroupCount; ++g) groups_[g].Init(kGroups[g].lo, kGroups[g].hi, 1, kGroups[g].limit);
}

void THeadAriModel::Reset() {
  head_.Reset();
  for (int g = 2; g < kGroupCount; ++g) groups_[g].Reset();
}

}  // namespace quarno
