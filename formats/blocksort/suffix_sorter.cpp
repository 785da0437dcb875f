#include "formats/blocksort/suffix_sorter.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quarno {
namespace {

// A text whose last symbol is the unique smallest, 0. Inner(i) is the same as
// [i] for any position but the last, which inducing never asks for.
//
// The block: its bytes as symbols 1..256 and the virtual sentinel after them.
struct ByteText {
  const uint8_t* s;
  int32_t n;  // bytes; the text has n + 1 symbols
  int32_t operator[](int32_t i) const { return i < n ? int32_t{s[i]} + 1 : 0; }
  int32_t Inner(int32_t i) const { return int32_t{s[i]} + 1; }
};

// The reduced text of a deeper level: one name per LMS substring.
struct NameText {
  const int32_t* s;
  int32_t operator[](int32_t i) const { return s[i]; }
  int32_t Inner(int32_t i) const { return s[i]; }
};

// The count of each symbol 0..k in s[0..n).
template <typename TextT>
void CountSymbols(const TextT& s, int32_t n, int32_t k, int32_t* counts) {
  std::fill(counts, counts + k + 1, 0);
  for (int32_t i = 0; i < n; ++i) ++counts[s[i]];
}

// Bucket starts (end = false) or ends (end = true, exclusive) for symbols
// 0..k from their counts.
void GetBuckets(const int32_t* counts, int32_t k, int32_t* bkt, bool end) {
  int32_t sum = 0;
  for (int32_t i = 0; i <= k; ++i) {
    const int32_t count = counts[i];
    sum += count;
    bkt[i] = end ? sum : sum - count;
  }
}

// Per position: bit 0 set for S-type (its suffix is smaller than the next),
// bit 1 set for the leftmost S-type of a run (LMS), so each test is one load.
constexpr uint8_t kSType = 1;
constexpr uint8_t kLms = 2;
inline bool IsLms(const uint8_t* t, int32_t i) { return (t[i] & kLms) != 0; }

template <typename TextT>
void Induce(const TextT& s, const uint8_t* t, int32_t* sa, int32_t n, int32_t k,
            const int32_t* counts, int32_t* bkt) {
  GetBuckets(counts, k, bkt, false);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = sa[i] - 1;
    if (j >= 0 && !(t[j] & kSType)) sa[bkt[s.Inner(j)]++] = j;
  }
  GetBuckets(counts, k, bkt, true);
  for (int32_t i = n - 1; i >= 0; --i) {
    const int32_t j = sa[i] - 1;
    if (j >= 0 && (t[j] & kSType)) sa[--bkt[s.Inner(j)]] = j;
  }
}

// Sorts the n suffixes of s (symbols 0..k, s[n-1] the unique 0) into sa.
// `t` is a work area of n entries, deeper levels taking theirs from just
// behind it (2n in all); `bkt` one of k + 1 entries that deeper levels reuse
// (a level rebuilds its buckets after the one below it), so max(257, n / 2)
// serve every level. `counts` (k + 1 entries) receives the symbols' counts;
// `deeper_counts`, of the size of `bkt`, is what the levels below use for
// theirs (when it is `counts` itself, the counts are taken again after them).
// `lms_list`, when not null, is scratch of n / 2 + 1 entries for the first
// placing of the LMS positions.
template <typename TextT>
void SaIs(const TextT& s, int32_t* sa, int32_t n, int32_t k, uint8_t* t, int32_t* bkt,
          int32_t* counts, int32_t* deeper_counts, int32_t* lms_list) {
  if (n == 1) {
    sa[0] = 0;
    return;
  }
  t[n - 1] = kSType;
  t[n - 2] = 0;
  for (int32_t i = n - 3; i >= 0; --i) {
    const int32_t a = s.Inner(i), b = s.Inner(i + 1);
    t[i] = static_cast<uint8_t>((a < b) | ((a == b) & t[i + 1]));
  }
  for (int32_t i = n - 1; i > 0; --i)
    t[i] = static_cast<uint8_t>(t[i] | ((t[i] & ~t[i - 1] & kSType) << 1));
  CountSymbols(s, n, k, counts);

  // Stage 1: sort the LMS substrings by inducing from their unsorted places.
  // The loops over LMS positions store without branching where they can (the
  // types are too mixed to predict).
  GetBuckets(counts, k, bkt, true);
  std::fill(sa, sa + n, -1);
  if (lms_list != nullptr) {
    // Listed first, then placed: a bucket is only touched for an LMS
    // position (on a run of one byte, touching it at every step would chain
    // the steps one after another). The last position is LMS, so the list
    // never outgrows n / 2 entries.
    int32_t m = 0;
    for (int32_t i = 1; i < n; ++i) {
      lms_list[m] = i;
      m += (t[i] & kLms) >> 1;
    }
    for (int32_t x = 0; x < m; ++x) {
      const int32_t i = lms_list[x];
      sa[--bkt[s[i]]] = i;
    }
  } else {
    for (int32_t i = 1; i < n; ++i)
      if (IsLms(t, i)) sa[--bkt[s[i]]] = i;
  }
  Induce(s, t, sa, n, k, counts, bkt);

  // The sorted LMS positions to the front, in order (sa[n1] is read before
  // it is written).
  int32_t n1 = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t pos = sa[i];
    sa[n1] = pos;
    n1 += (t[pos] & kLms) >> 1;
  }

  // Name the LMS substrings; equal substrings share a name.
  std::fill(sa + n1, sa + n, -1);
  int32_t name = 0;
  int32_t prev = -1;
  for (int32_t i = 0; i < n1; ++i) {
    const int32_t pos = sa[i];
    bool diff = false;
    for (int32_t d = 0; d < n; ++d) {
      if (prev == -1 || s[pos + d] != s[prev + d] || t[pos + d] != t[prev + d]) {
        diff = true;
        break;
      }
      if (d > 0 && (IsLms(t, pos + d) || IsLms(t, prev + d))) break;
    }
    if (diff) {
      ++name;
      prev = pos;
    }
    // LMS positions are at least two apart, so pos / 2 is a free slot of its own.
    sa[n1 + pos / 2] = name - 1;
  }
  // The names to the end, in text order (sa[j] is read before it is
  // written; what is left below the names is scratch).
  for (int32_t i = n - 1, j = n - 1; i >= n1; --i) {
    const int32_t v = sa[i];
    sa[j] = v;
    j -= v >= 0;
  }

  // Stage 2: sort the reduced text, recursing while names repeat.
  int32_t* s1 = sa + n - n1;
  if (name < n1) {
    SaIs(NameText{s1}, sa, n1, name - 1, t + n, bkt, deeper_counts, deeper_counts, nullptr);
    if (counts == deeper_counts) CountSymbols(s, n, k, counts);
  } else {
    for (int32_t i = 0; i < n1; ++i) sa[s1[i]] = i;
  }

  // Stage 3: place the sorted LMS suffixes and induce the rest. The last
  // position (the unique 0) is LMS, so the list of LMS positions is full
  // exactly at the last step and every store before it falls inside s1.
  GetBuckets(counts, k, bkt, true);
  for (int32_t i = 1, j = 0; i < n; ++i) {
    s1[j] = i;
    j += (t[i] & kLms) >> 1;
  }
  for (int32_t i = 0; i < n1; ++i) sa[i] = s1[sa[i]];
  std::fill(sa + n1, sa + n, -1);
  for (int32_t i = n1 - 1; i >= 0; --i) {
    const int32_t j = sa[i];
    sa[i] = -1;
    sa[--bkt[s[j]]] = j;
  }
  Induce(s, t, sa, n, k, counts, bkt);
}

}  // namespace

void TFastSorter::Sort(const uint8_t* data, int32_t n, int32_t* sa) {
  const size_t total = static_cast<size_t>(n) + 1;
  if (types_.size() < 2 * total) types_.resize(2 * total);
  const size_t buckets = std::max<size_t>(257, total / 2 + 1);
  if (buckets_.size() < buckets) buckets_.resize(buckets);
  if (counts_.size() < buckets) counts_.resize(buckets);
  int32_t counts[257];
  // The levels below have not started when the first one lists its LMS
  // positions, so their counts' area serves as the list.
  SaIs(ByteText{data, n}, sa, n + 1, 256, types_.data(), buckets_.data(), counts, counts_.data(),
       counts_.data());
}

std::vector<int32_t> ReferenceSuffixSort(const uint8_t* data, int32_t n) {
  std::vector<int32_t> sa(static_cast<size_t>(n) + 1);
  for (int32_t i = 0; i <= n; ++i) sa[i] = i;
  std::sort(sa.begin(), sa.end(), [data, n](int32_t a, int32_t b) {
    const int32_t la = n - a, lb = n - b;
    const int c = std::memcmp(data + a, data + b, static_cast<size_t>(std::min(la, lb)));
    if (c != 0) return c < 0;
    return la < lb;  // the shorter one meets the sentinel first
  });
  return sa;
}

}  // namespace quarno
