// The block codec: round trips, the two sorters against each other, the
// models' halving, the CRC, and damaged streams.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/blocksort/ari_coder.hpp"
#include "formats/blocksort/ari_model.hpp"
#include "formats/blocksort/block_codec.hpp"
#include "formats/blocksort/blocksort_errors.hpp"
#include "formats/blocksort/crc32.hpp"
#include "formats/blocksort/suffix_sorter.hpp"

namespace quarno {
namespace {

using Bytes = std::vector<uint8_t>;

// Each call builds its own compressor, so no state passes from one block to the next. The record
// it returns is the header followed by the coded stream.
Bytes Compress(const Bytes& data, bool reference_sorter = false) {
  TCompressor compressor;
  compressor.UseReferenceSorter(reference_sorter);
  Bytes record;
  compressor.CompressBlock(data.data(), static_cast<uint32_t>(data.size()), record);
  return record;
}

// Expands a whole record (header and stream); `crc_ok` receives the CRC check.
Bytes Expand(const Bytes& record, bool* crc_ok = nullptr) {
  TDataBlockHeader header;
  // ExpandBlock gets a bare pointer and takes the stream's length from the header, so the record
  // must hold CompressedLength bytes after it. A missing tag is raised as EBlockCorrupt, so
  // callers handle it like other damage.
  if (!header.Load(record.data())) throw EBlockCorrupt("no DATA tag");
  TExpander expander;
  Bytes out;
  const bool ok = expander.ExpandBlock(header, record.data() + kDataBlockHeaderSize, out);
  if (crc_ok) *crc_ok = ok;
  return out;
}

// Inputs that reach the sorter's and the coder's corners.
std::vector<std::pair<std::string, Bytes>> Inputs() {
  std::vector<std::pair<std::string, Bytes>> inputs;
  // The fixed seed makes each call return the same blocks. The lambdas share this one generator,
  // so adding or reordering a random input changes the data of the random ones after it.
  std::mt19937 rng(42);
  auto make = [&](const std::string& name, size_t n, auto byte_at) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(byte_at(i));
    inputs.emplace_back(name, std::move(b));
  };
  make("empty", 0, [](size_t) { return 0; });
  make("one byte", 1, [](size_t) { return 'a'; });
  make("two equal", 2, [](size_t) { return 0; });
  make("byte 255 run", 5000, [](size_t) { return 255; });
  make("zeros, full block", kBlockSize, [](size_t) { return 0; });
  make("two letters", 10000, [&](size_t) { return 'a' + rng() % 2; });
  make("random", 70000, [&](size_t) { return rng(); });
  // 30001 is 3 * 10000 + 1, so the last period is cut short after its 'a'.
  make("period 3", 30001, [](size_t i) { return "abc"[i % 3]; });
  make("fibonacci word", 46368, [](size_t i) {
    // Highly repetitive without a period: a worst case for doubling sorters.
    const double phi = 1.6180339887498949;
    // The difference of the two truncated products is 1 or 0. For i = 0 it is 1 - 0, giving 'a';
    // for i = 1 it is 1 - 1, giving 'b'; the word starts abaab.
    return static_cast<int>((i + 2) * (1 / phi)) - static_cast<int>((i + 1) * (1 / phi)) ? 'a' : 'b';
  });
  make("all byte values", 256 * 40, [](size_t i) { return i % 256; });
  make("random, full block", kBlockSize, [&](size_t) { return rng() % 251; });
  return inputs;
}

TEST(BlockCodec, RoundTripsEveryKindOfBlock) {
  for (const auto& [name, data] : Inputs()) {
    bool crc_ok = false;
    EXPECT_EQ(Expand(Compress(data), &crc_ok), data) << name;
    EXPECT_TRUE(crc_ok) << name;
  }
}

TEST(BlockCodec, FastAndReferenceSortersAgree) {
  // One sorter serves blocks of very different sizes in turn, so anything a larger block left in
  // it must not affect a smaller one.
  TFastSorter fast;
  for (const auto& [name, data] : Inputs()) {
    if (data.size() > 100000 && name != "random, full block") continue;  // the plain sort is slow on runs
    const int32_t n = static_cast<int32_t>(data.size());
    // One entry more than the data: the empty suffix at n is sorted too, so an empty block still
    // gives the one-entry array {0}.
    std::vector<int32_t> sa(data.size() + 1);
    fast.Sort(data.data(), n, sa.data());
    EXPECT_EQ(sa, ReferenceSuffixSort(data.data(), n)) << name;
    ASSERT_EQ(sa[0], n) << "the sentinel's suffix comes first";
  }
}

TEST(BlockCodec, OutputDoesNotDependOnTheSorter) {
  for (const auto& [name, data] : Inputs()) {
    if (data.size() > 100000) continue;
    // Whole records are compared, so the two header indexes must agree as well as the stream.
    EXPECT_EQ(Compress(data), Compress(data, true)) << name;
  }
}

TEST(BlockCodec, SortsShortTextsLikeAWorkedExample) {
  // banana + sentinel: $ a$ ana$ anana$ banana$ na$ nana$.
  const Bytes banana = {'b', 'a', 'n', 'a', 'n', 'a'};
  std::vector<int32_t> sa(7);
  TFastSorter().Sort(banana.data(), 6, sa.data());
  EXPECT_EQ(sa, (std::vector<int32_t>{6, 5, 3, 1, 0, 4, 2}));
}

TEST(BlockCodec, HeaderRecordsIndexesAndCrc) {
  const Bytes banana = {'b', 'a', 'n', 'a', 'n', 'a'};
  const Bytes record = Compress(banana);
  TDataBlockHeader header;
  ASSERT_TRUE(header.Load(record.data()));
  // Rows: suffix 1 ("anana") is row 3; suffix 0 is row 4, after four written values.
  EXPECT_EQ(header.PrimaryIndex, 3u);
  // Each row writes the byte before its suffix: rows 0 to 3 (suffixes 6, 5, 3, 1) write a, n, n,
  // b. Suffix 0 has no byte before it and writes nothing, so its place has to be recorded here.
  EXPECT_EQ(header.VirtualCharIndex, 4u);
  EXPECT_EQ(header.Crc, TCRC32::Of(banana.data(), banana.size()));
  EXPECT_EQ(header.CompressedLength, record.size() - kDataBlockHeaderSize);
}

TEST(BlockCodec, Crc32MatchesTheStandardCheckValue) {
  const std::string check = "123456789";
  EXPECT_EQ(TCRC32::Of(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
  // Pieces give the same value as the whole (the eight-byte path and the tail).
  const std::string text = "The quick brown fox jumps over the lazy dog, twice over.";
  TCRC32 crc;
  // The text has 56 bytes, seven whole eights. Cut at 13, it becomes 8 + 5 and 5 * 8 + 3 bytes, so
  // both pieces end in a tail that the whole does not have.
  crc.Update(reinterpret_cast<const uint8_t*>(text.data()), 13);
  crc.Update(reinterpret_cast<const uint8_t*>(text.data()) + 13, text.size() - 13);
  EXPECT_EQ(crc.Value(), TCRC32::Of(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  EXPECT_EQ(TCRC32::Of(nullptr, 0), 0u);
}

// Codes one index until the model has halved `times` times; returns the
// largest total seen before any update.
uint32_t DriveModel(TGroupAriModel& model, int index, int updates, int* halvings) {
  uint32_t largest = 0;
  *halvings = 0;
  for (int i = 0; i < updates; ++i) {
    // An update without halving raises the total by the increment, so a total that fell is the
    // sign of a halving. Exactly `updates` updates are made, and the total left by the last one is
    // not looked at.
    const uint32_t before = model.Total();
    largest = std::max(largest, before);
    model.Update(index);
    if (model.Total() < before) ++*halvings;
  }
  return largest;
}

TEST(AriModel, TotalsHalveOnReachingOrPassingTheLimit) {
  // The head model grows by 32 from 10 and never equals 4,096: it must halve
  // once it has passed it, or its total would outgrow the coder.
  TGroupAriModel head;
  head.Init(0, 8, 32, 4096);
  int halvings = 0;
  const uint32_t largest = DriveModel(head, 1, 1000, &halvings);
  EXPECT_GT(halvings, 5);
  // An update that starts below 4,096 adds at most 32, so the total stays under 4,128 if the next
  // update halves. Here 128 updates lead from 10 to 10 + 128 * 32 = 4,106, and the following one
  // has to halve.
  EXPECT_LT(largest, 4096u + 32u);

  // Group 4 (8..15) halves at 128, reached exactly.
  TGroupAriModel group4;
  group4.Init(8, 15, 1, 128);
  uint32_t totals_at_halving = 0;
  // Eight symbols and the extra slot start the total at 9. After 119 updates it is 128, and the
  // 120th halves, well within the 200 allowed. If no halving came, the result would stay 0 and the
  // check below would fail.
  for (int i = 0; i < 200; ++i) {
    const uint32_t before = group4.Total();
    group4.Update(1);
    if (group4.Total() < before) {
      totals_at_halving = before;
      break;
    }
  }
  EXPECT_EQ(totals_at_halving, 128u);
}

TEST(AriModel, FrequentSymbolsMoveToLowIndexes) {
  TGroupAriModel model;
  model.Init(128, 257, 1, 8192);
  EXPECT_EQ(model.Total(), 131u);  // 130 symbols and the never-coded slot
  const int index = model.IndexOf(200);
  // All counts are equal at first, so the symbol coded once goes to the front of them, index 1.
  // Cumulative counts fall as the index rises: the highest value, Total() - 1, therefore lands on
  // index 1 and the value 0 on the last slot, 130 + 1 = 131.
  model.Update(index);
  EXPECT_EQ(model.IndexOf(200), 1);
  EXPECT_EQ(model.SymbolAt(1), 200);
  EXPECT_EQ(model.FindIndex(model.Total() - 1), 1);
  EXPECT_EQ(model.FindIndex(0), 131) << "the slot that is never coded";
}

TEST(AriModel, GroupsCoverTheAlphabet) {
  // The cases sit on both sides of the group borders. Groups 1 to 7 hold the symbols from 2^(g-1)
  // to 2^g - 1, so 15 is in group 4 and 16 in group 5; from 128 up everything shares group 8.
  const std::vector<std::pair<int, int>> cases = {{0, 0},   {1, 1},   {2, 2},   {3, 2},   {4, 3},
                                                  {15, 4},  {16, 5},  {63, 6},  {64, 7},  {127, 7},
                                                  {128, 8}, {256, 8}, {257, 8}};
  for (const auto& [symbol, group] : cases) EXPECT_EQ(THeadAriModel::GroupOf(symbol), group) << symbol;
}

// ---- damaged blocks ---------------------------------------------------------------

TEST(BlockCodecDamage, IndexesBeyondTheBlockAreRefused) {
  const Bytes data(1000, 'q');
  Bytes record = Compress(data);
  TDataBlockHeader header;
  header.Load(record.data());
  TExpander expander;
  Bytes out;
  TDataBlockHeader bad = header;
  // A block of 1000 bytes has 1001 rows, 0 to 1000, counting the sentinel's, so 1001 is the first
  // index out of range.
  bad.PrimaryIndex = 1001;
  EXPECT_THROW(expander.ExpandBlock(bad, record.data() + 20, out), EBlockCorrupt);
  bad = header;
  bad.VirtualCharIndex = 0xFFFFFFFF;
  EXPECT_THROW(expander.ExpandBlock(bad, record.data() + 20, out), EBlockCorrupt);
  bad = header;
  // The refusal has to come from the field itself: the record does not hold that many bytes, and
  // reading them would leave the buffer.
  bad.CompressedLength = kMaxCompressedBlock + 1;
  EXPECT_THROW(expander.ExpandBlock(bad, record.data() + 20, out), EBlockCorrupt);
}

TEST(BlockCodecDamage, ReadingPastTheZeroTailIsACorruptBlockNotAnExit) {
  const uint8_t stored[2] = {0xA5, 0xFF};
  TBitReader bits(stored, sizeof stored);
  // The first stored byte comes out as the high one: bits are taken from the top of each byte.
  EXPECT_EQ(bits.GetBits(16), 0xA5FFu);
  // The decoder looks ahead of the bits it has used up, so a sound stream may be read a little
  // past its end. These zero bytes allow for that; the first bit after them must throw.
  for (size_t i = 0; i < TBitReader::kZeroTail; ++i) EXPECT_EQ(bits.GetBits(8), 0u) << i;
  try {
    bits.GetBit();
    FAIL() << "read past the zero tail";
  } catch (const EBlockCorrupt& e) {
    EXPECT_STREQ(e.what(), "Too many bytes read in bit mode.");
  }
}

TEST(BlockCodecDamage, ATruncatedStreamIsACorruptBlockNotAnExit) {
  std::mt19937 rng(3);
  Bytes data(20000);
  for (auto& b : data) b = static_cast<uint8_t>(rng() % 7);
  Bytes record = Compress(data);
  TDataBlockHeader header;
  header.Load(record.data());
  // Only the length changes; the bytes themselves are still in the buffer. The reader must stop by
  // the header's length, and half of this stream is far more than the zero tail can make up for.
  header.CompressedLength /= 2;  // the rest of the stream is missing
  TExpander expander;
  Bytes out;
  EXPECT_THROW(expander.ExpandBlock(header, record.data() + 20, out), EBlockCorrupt);
}

TEST(BlockCodecDamage, FlippedBitsNeverEscapeTheBlock) {
  std::mt19937 rng(5);
  Bytes data(30000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>("abcdefgh"[rng() % 8]);
  const Bytes record = Compress(data);
  int corrupt = 0, crc_failed = 0;
  for (int trial = 0; trial < 200; ++trial) {
    Bytes damaged = record;
    // The position is chosen after the header, so the length, the indexes and the stored CRC stay
    // intact and the damage meets the decoder.
    const size_t at = kDataBlockHeaderSize + rng() % (damaged.size() - kDataBlockHeaderSize);
    damaged[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
    try {
      bool crc_ok = true;
      const Bytes out = Expand(damaged, &crc_ok);
      EXPECT_LE(out.size(), kBlockSize);
      // A matching CRC is accepted only together with the original bytes; different bytes that
      // pass it would fail the test.
      if (!crc_ok) ++crc_failed;
      else EXPECT_EQ(out, data);
    } catch (const EBlockCorrupt&) {
      ++corrupt;
    }
  }
  // Not every flip has to be noticed: one in the padding after the last coded bit leaves the
  // decoded block as it was. Hence a threshold instead of all 200.
  EXPECT_GT(corrupt + crc_failed, 150);
}

// Large blocks are restored by many walks at once that are pieced together;
// a damaged block whose links do not form one chain falls back to the single
// walk. Either way the bytes are those of the single walk from the primary row.
TEST(BlockCodecDamage, InterleavedWalksGiveTheSingleWalksBytes) {
  std::mt19937 rng(11);
  std::vector<std::pair<std::string, Bytes>> blocks;
  auto make = [&](const std::string& name, size_t n, auto byte_at) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(byte_at(i));
    blocks.emplace_back(name, std::move(b));
  };
  make("random, full block", kBlockSize, [&](size_t) { return rng(); });
  make("few letters", 200000, [&](size_t) { return 'a' + rng() % 3; });
  make("period 7", kBlockSize, [](size_t i) { return "quarno!"[i % 7]; });
  make("zeros", 100000, [](size_t) { return 0; });
  make("just over the lane minimum", 32769, [&](size_t i) { return i % 100 == 0 ? rng() : 'x'; });

  auto expand = [](const Bytes& record, const TDataBlockHeader& header, bool plain, bool& crc_ok) {
    TExpander expander;
    expander.UsePlainWalk(plain);
    Bytes out;
    crc_ok = expander.ExpandBlock(header, record.data() + kDataBlockHeaderSize, out);
    return out;
  };
  for (const auto& [name, data] : blocks) {
    const Bytes record = Compress(data);
    TDataBlockHeader header;
    ASSERT_TRUE(header.Load(record.data()));
    bool crc_ok = false;
    EXPECT_EQ(expand(record, header, false, crc_ok), data) << name;
    EXPECT_TRUE(crc_ok) << name;

    // Forged indexes: the links split into several cycles or start elsewhere.
    const uint32_t n = static_cast<uint32_t>(data.size());
    // All of these are at most n, the last row, so they pass the range check and reach the walk. A
    // throw here would fail the test, as nothing catches it.
    for (uint32_t forged : {0u, 1u, n / 3, n / 2 + 1, n}) {
      for (bool primary : {true, false}) {
        TDataBlockHeader bad = header;
        (primary ? bad.PrimaryIndex : bad.VirtualCharIndex) = forged;
        // A forged value equal to the real index is no forgery, and the plain round trip above has
        // covered it.
        if (primary ? forged == header.PrimaryIndex : forged == header.VirtualCharIndex) continue;
        bool lanes_ok = true, plain_ok = true;
        const Bytes lanes = expand(record, bad, false, lanes_ok);
        EXPECT_EQ(lanes, expand(record, bad, true, plain_ok)) << name << " forged " << forged;
        // The verdicts only have to agree. Neither is required to be false, because another start
        // can still give the right bytes in a repetitive block.
        EXPECT_EQ(lanes_ok, plain_ok);
      }
    }
  }
}

TEST(BlockCodecDamage, ZerosAndOnesAsAStreamAreHandled) {
  for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x55}}) {
    const Bytes stream(5000, fill);
    TDataBlockHeader header;
    // Only the length is filled in; the other fields keep their defaults. The CRC result is
    // ignored, since no block belongs to these streams: either a bounded output or EBlockCorrupt
    // will do.
    header.CompressedLength = static_cast<uint32_t>(stream.size());
    TExpander expander;
    Bytes out;
    try {
      expander.ExpandBlock(header, stream.data(), out);
      EXPECT_LE(out.size(), kBlockSize);
    } catch (const EBlockCorrupt&) {
    }
  }
}

}  // namespace
}  // namespace quarno
