// The stream format written out the slow, literal way: one bit at a time, the
// models updated by walking their tables, the intervals narrowed with plain
// divisions. The codec's fast paths (table searches, reciprocal scaling,
// several renormalisation steps at once, the linear-time sorter) must give the
// very same bytes on every kind of block, not only on the committed vectors.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "formats/blocksort/block_codec.hpp"
#include "formats/blocksort/crc32.hpp"
#include "formats/blocksort/suffix_sorter.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno {
namespace {

using Bytes = std::vector<uint8_t>;

// One adaptive model, step by step as the classic coder keeps it.
struct LiteralModel {
  // Symbols count from 0, indexes from 1 to n. Index 0 is a guard and n + 1 is a slot that is
  // never coded, hence the tables of n + 2 entries.
  int n = 0;
  uint32_t increment = 1, limit = 0;
  std::vector<int> symbol_to_index, index_to_symbol;
  // cum[i] is the sum of the counts above index i, so cum[0] is the total and cum[n + 1] is 0.
  std::vector<uint32_t> freq, cum;

  LiteralModel(int lo, int hi, uint32_t inc, uint32_t lim)
      : n(hi - lo + 1), increment(inc), limit(lim) {
    symbol_to_index.resize(n);
    index_to_symbol.resize(n + 2);
    freq.assign(n + 2, 1);
    cum.resize(n + 2);
    for (int i = 0; i < n; ++i) {
      symbol_to_index[i] = i + 1;
      index_to_symbol[i + 1] = i;
    }
    for (int i = 0; i <= n + 1; ++i) cum[i] = static_cast<uint32_t>(n + 1 - i);
    // The guard's zero ends the scan in Update: real counts start at 1 and halving rounds up, so
    // none of them can equal it.
    freq[0] = 0;
  }
  void Update(int x) {
    // The test comes before the increment, so a total may reach or pass the limit and is halved on
    // the next update.
    if (cum[0] >= limit) {
      uint32_t c = 0;
      // Going down from the top, cum[i] is stored before freq[i] is added, which keeps a slot's
      // own count out of it. Rounding up turns 5 into 3 and leaves 1 at 1, so no symbol loses its
      // interval.
      for (int i = n + 1; i >= 0; --i) {
        freq[i] = (freq[i] + 1) / 2;
        cum[i] = c;
        c += freq[i];
      }
    }
    int y = x;
    while (freq[y] == freq[y - 1]) --y;
    // The symbol moves to the lowest index of its run of equal counts. With counts 3, 2, 2, 2, an
    // update of index 4 swaps it with index 2 and gives 3, 3, 2, 2. The counts need no swap, being
    // equal, but both maps must change together.
    if (y < x) {
      const int sx = index_to_symbol[x], sy = index_to_symbol[y];
      index_to_symbol[x] = sy;
      index_to_symbol[y] = sx;
      symbol_to_index[sx] = y;
      symbol_to_index[sy] = x;
    }
    freq[y] += increment;
    for (int i = 0; i < y; ++i) cum[i] += increment;
  }
};

class LiteralEncoder {
 public:
  LiteralEncoder() : head_(0, 8, 32, 4096) {
    // Groups 0 and 1 hold one symbol each, so the head model alone identifies them; these tables
    // begin with group 2.
    const int lo[] = {2, 4, 8, 16, 32, 64, 128};
    const int hi[] = {3, 7, 15, 31, 63, 127, 257};
    const uint32_t limit[] = {256, 256, 128, 1024, 2048, 4096, 8192};
    for (int g = 0; g < 7; ++g) groups_.emplace_back(lo[g], hi[g], 1, limit[g]);
  }
  void Symbol(int s) {
    int group = 0;
    if (s >= 128) group = 8;
    else
      while ((1 << group) <= s) ++group;
    // The group goes first because the decoder needs it to choose the second model. For s = 5 the
    // group is 3 and lo is 4, so symbol 1 of the model for 4 to 7 follows.
    Code(head_, head_.symbol_to_index[group]);
    if (group >= 2) {
      LiteralModel& m = groups_[group - 2];
      const int lo = group == 8 ? 128 : 1 << (group - 1);
      Code(m, m.symbol_to_index[s - lo]);
    }
  }
  Bytes Finish() {
    // The extra pending bit makes the ending 01 or 10, a quarter of the range that lies wholly
    // inside the final interval, so whatever bits follow cannot change the last symbol. Zeros then
    // fill the byte. Call this once, after the last symbol.
    ++pending_;
    Bit(low_ < 16384 ? 0 : 1);
    while (bit_count_ != 0) Put(0);
    return bytes_;
  }

 private:
  void Code(LiteralModel& m, int x) {
    const uint32_t range = high_ - low_ + 1;
    const uint32_t total = m.cum[0];
    // high_ is computed first because both bounds need the old low_. The product fits 32 bits: at
    // most 65536 * 8192 = 2^29. In a fresh head model index 2 gets 65536 * 8 / 10 = 52428 up to
    // 65536 * 9 / 10 - 1 = 58981.
    high_ = low_ + range * m.cum[x - 1] / total - 1;
    low_ = low_ + range * m.cum[x] / total;
    for (;;) {
      if (high_ < 32768) {
        Bit(0);
      } else if (low_ >= 32768) {
        Bit(1);
        low_ -= 32768;
        high_ -= 32768;
      } else if (low_ >= 16384 && high_ < 49152) {
        // The interval lies around the middle, so the next bit is still open, but the one after it
        // will be its opposite. It is counted here and written by Bit.
        ++pending_;
        low_ -= 16384;
        high_ -= 16384;
      } else {
        break;
      }
      low_ = 2 * low_;
      // The bounds are inclusive, so the upper one takes a 1 in its new lowest bit.
      high_ = 2 * high_ + 1;
    }
    // The model changes only after coding, since a decoder knows the symbol only then and must use
    // the same counts.
    m.Update(x);
  }
  void Bit(int b) {
    Put(b);
    for (; pending_ > 0; --pending_) Put(!b);
  }
  void Put(int b) {
    byte_ = static_cast<uint8_t>(byte_ << 1 | b);
    if (++bit_count_ == 8) {
      bytes_.push_back(byte_);
      bit_count_ = 0;
      byte_ = 0;
    }
  }

  LiteralModel head_;
  std::vector<LiteralModel> groups_;
  uint32_t low_ = 0, high_ = 65535, pending_ = 0;
  Bytes bytes_;
  uint8_t byte_ = 0;
  int bit_count_ = 0;
};

// The whole record: header fields, then the stream.
Bytes LiteralRecord(const Bytes& b) {
  const int32_t n = static_cast<int32_t>(b.size());
  const std::vector<int32_t> sa = ReferenceSuffixSort(b.data(), n);
  uint8_t order[256];
  for (int i = 0; i < 256; ++i) order[i] = static_cast<uint8_t>(i);
  std::vector<int> values;
  uint32_t primary = 0, virtual_index = 0;
  for (int32_t r = 0; r <= n; ++r) {
    // This row writes the block's first byte. An empty block has no suffix 1, and the index stays
    // 0.
    if (sa[r] == 1) primary = static_cast<uint32_t>(r);
    if (sa[r] == 0) {
      virtual_index = static_cast<uint32_t>(values.size());
      continue;
    }
    const uint8_t c = b[sa[r] - 1];
    int p = 0;
    while (order[p] != c) ++p;
    // Move to front: the byte's position is the value, and the byte then goes to place 0. The row
    // bytes of banana, a n n b a a, give 97, 110, 0, 99, 2, 0.
    for (int i = p; i > 0; --i) order[i] = order[i - 1];
    order[0] = c;
    values.push_back(p);
  }
  LiteralEncoder coder;
  for (size_t i = 0; i < values.size();) {
    if (values[i] != 0) {
      // Nonzero values shift up by one because symbols 0 and 1 are the digits of zero runs.
      coder.Symbol(values[i] + 1);
      ++i;
      continue;
    }
    uint32_t run = 0;
    while (i < values.size() && values[i] == 0) ++run, ++i;
    // A run is sent as the binary digits of run + 1, lowest first, without the leading 1. A run of
    // 5 gives 6 = 110, so 0 then 1; a run of 1 gives just 0.
    for (uint32_t x = run + 1; x > 1; x >>= 1) coder.Symbol(static_cast<int>(x & 1));
  }
  coder.Symbol(257);
  const Bytes stream = coder.Finish();

  TDataBlockHeader header;
  header.Crc = TCRC32::Of(b.data(), b.size());
  header.CompressedLength = static_cast<uint32_t>(stream.size());
  header.PrimaryIndex = primary;
  header.VirtualCharIndex = virtual_index;
  Bytes record(kDataBlockHeaderSize);
  header.Store(record.data());
  record.insert(record.end(), stream.begin(), stream.end());
  return record;
}

TEST(LiteralCoder, FastCodecWritesTheSameBytesOnEveryKindOfBlock) {
  std::mt19937 rng(7);
  std::vector<std::pair<std::string, Bytes>> inputs;
  auto make = [&](const std::string& name, size_t n, auto byte_at) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(byte_at(i));
    inputs.emplace_back(name, std::move(b));
  };
  make("empty", 0, [](size_t) { return 0; });
  make("one byte", 1, [](size_t) { return 7; });
  make("random bytes, full block", kBlockSize, [&](size_t) { return rng(); });
  // Skewed values move the head model's groups past each other again and
  // again (its increment of 32 leaves its counts out of order).
  make("skewed", 200000, [&](size_t) {
    const uint32_t r = rng();
    return (r & 0xF0) == 0 ? r >> 24 : (r >> 8) % ((r & 3) == 0 ? 3 : 40);
  });
  make("phases", 300000, [&](size_t i) {
    // Every 20000 bytes the alphabet changes: 4 values, 64, all 256, then 12 letters.
    const size_t phase = (i / 20000) % 4;
    const uint32_t r = rng();
    return phase == 0 ? r % 4 : phase == 1 ? r % 64 : phase == 2 ? r : 'a' + r % 12;
  });
  std::string words;
  const char* vocab[] = {"the ", "archive ", "block ", "sort ", "model ", "coder ", "\n", "int ",
                         "{ ",   "} ",       "return ", "x = y + 1; "};
  while (words.size() < 150000) words += vocab[rng() % 12];
  inputs.emplace_back("words", Bytes(words.begin(), words.end()));

  for (const auto& [name, data] : inputs) {
    TCompressor compressor;
    Bytes record;
    compressor.CompressBlock(data.data(), static_cast<uint32_t>(data.size()), record);
    EXPECT_EQ(record, LiteralRecord(data)) << name;
  }
}

// The committed vectors are what the literal coder writes, so they pin the
// format itself and not merely what the fast codec made of them once.
TEST(LiteralCoder, CommittedVectorsAreTheLiteralRecords) {
  const std::string dir = std::string(QUARNO_SOURCE_DIR) + "/tests/formats/blocksort/fixtures/";
  for (const char* name : {"empty", "one_byte", "repeated", "banana", "runs", "text", "binary",
                           "head_order"}) {
    auto read = [&](const std::string& file) {
      std::ifstream in(dir + file, std::ios::binary);
      // A lambda that returns a value cannot use ASSERT. A missing file is reported here and then
      // read as empty.
      EXPECT_TRUE(in) << file;
      return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(LiteralRecord(read(std::string(name) + ".in")), read(std::string(name) + ".blk"))
        << name;
  }
}

}  // namespace
}  // namespace quarno
