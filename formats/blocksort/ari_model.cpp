/*
 * Sets up, resets and halves the adaptive counts that the coder's inline steps read and update.
 * The models share one reciprocal table, indexed by a model's total, which replaces a division in
 * every scaling. Init must run before a model is used, since it sets the sizes that Reset and the
 * vector steps go by.
 */
#include "formats/blocksort/ari_model.hpp"

#include <algorithm>
#include <iterator>
#include <type_traits>

namespace quarno {

namespace {

// Built by the compiler, so it is ready before any code runs.
struct ReciprocalTable {
  uint64_t v[8193];
};
constexpr ReciprocalTable MakeReciprocals() {
  ReciprocalTable t{};
  // Dividing 2^64 - 1 and adding 1 rounds 2^64 / d up, also for powers of two: d = 4 gives 2^62.
  // For d = 1 the sum would wrap to 0, but the smallest total is 3.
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
  vectors_ = (n_ + 2 + kLanes - 1) / kLanes;
  increment_ = static_cast<uint16_t>(increment);
  limit_ = limit;
  Reset();
}

void TGroupAriModel::Reset() {
  std::fill(std::begin(freq_), std::end(freq_), uint16_t{0});
  std::fill(std::begin(cum_), std::end(cum_), uint16_t{0});
  for (int i = 0; i < n_; ++i) {
    symbol_to_index_[i] = static_cast<uint16_t>(i + 1);
    index_to_symbol_[i + 1] = static_cast<uint16_t>(i);
  }
  for (int i = 0; i <= n_ + 1; ++i) {
    freq_[i] = 1;
    cum_[i] = static_cast<uint16_t>(n_ + 1 - i);
  }
  // Real counts stay at 1 or more, so this 0 stops Update's walk down at index 1.
  freq_[0] = 0;
}

void TGroupAriModel::Halve() {
  uint32_t cum = 0;
  for (int i = n_ + 1; i >= 0; --i) {
    // Rounding up keeps a count of 1 at 1, so every symbol stays codable, and index 0 at 0: counts
    // 5, 2, 1 become 3, 1, 1.
    freq_[i] = static_cast<uint16_t>((freq_[i] + 1) / 2);
    cum_[i] = static_cast<uint16_t>(cum);
    cum += freq_[i];
  }
}

template <typename F>
static auto WithVectors(int vectors, F&& f) {
  switch (vectors) {
    case 1: return f(std::integral_constant<int, 1>{});
    case 2: return f(std::integral_constant<int, 2>{});
    case 3: return f(std::integral_constant<int, 3>{});
    case 5: return f(std::integral_constant<int, 5>{});
    case 9: return f(std::integral_constant<int, 9>{});
    // Group 8: 130 symbols and the two extra slots take 17 vectors.
    default: return f(std::integral_constant<int, TGroupAriModel::kSlots / TGroupAriModel::kLanes>{});
  }
}

int TGroupAriModel::FindIndex(uint32_t target) const {
  return WithVectors(vectors_, [&](auto v) { return FindIndex<decltype(v)::value>(target); });
}

void TGroupAriModel::Update(int index) {
  WithVectors(vectors_, [&](auto v) { Update<decltype(v)::value>(index); });
}

namespace {

// The limit is the total at which Update halves the counts before it adds the next increment.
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
