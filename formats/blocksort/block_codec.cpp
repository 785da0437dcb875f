#include "formats/blocksort/block_codec.hpp"

#include <algorithm>
#include <cstring>

#include "formats/blocksort/ari_coder.hpp"
#include "formats/blocksort/blocksort_errors.hpp"
#include "formats/blocksort/crc32.hpp"
#include "formats/blocksort/mtf.hpp"

namespace quarno {
namespace {

// Rows of a block fit in 19 bits.
constexpr uint32_t kRowMask = 0x7FFFF;
static_assert(kBlockSize < kRowMask);
// The inverse transform walks this many stretches of the text at once, from
// about this many starting rows, writing pages of this size.
constexpr int kLanes = 12;
constexpr uint32_t kLaneStarts = 64;
constexpr uint32_t kPage = 4096;
// Shorter blocks are walked in one go.
constexpr uint32_t kLaneWalkMin = 32768;

// Codes move-to-front values as they come: a non-zero value v as symbol
// v + 1, a run of r zeros as the digits of r + 1 below its leading one, least
// significant first (symbols 0 and 1), and symbol 257 after the last value.
class TValueCoder {
 public:
  TValueCoder(std::vector<uint8_t>& out, uint32_t n) : encoder_(out, n + n / 4 + 64) {}
  void Put(uint8_t value) {
    if (value == 0) {
      ++run_;
      return;
    }
    FlushRun();
    encoder_.EncodeSymbol(value + 1);
  }
  void Finish() {
    FlushRun();
    encoder_.EncodeSymbol(kEndOfBlockSymbol);
    encoder_.Finish();
  }

 private:
  void FlushRun() {
    for (uint32_t x = run_ + 1; x > 1; x >>= 1) encoder_.EncodeSymbol(static_cast<int>(x & 1));
    run_ = 0;
  }

  TStrucAriEncoder encoder_;
  uint32_t run_ = 0;
};

// The inverse of TValueCoder and of move-to-front in one pass: the bytes go
// straight into the last column (n + 1 places, the sentinel's place at
// `sentinel_row` skipped) and are counted. Returns n. `column` has room for a
// full block and its sentinel, wherever the stored sentinel row points.
uint32_t DecodeColumn(const uint8_t* stream, uint32_t length, uint32_t sentinel_row,
                      uint8_t* column, uint32_t* counts) {
  TStrucAriDecoder decoder(stream, length);
  // The decoder's registers stay in locals for the whole block: the column's
  // byte stores would otherwise send every symbol back to memory for them.
  // The decoder is not used after the block, so they are never handed back.
  TStrucAriDecoder::TRegisters registers = decoder.Registers();
  TMTFDecoder mtf;
  // Value j goes to row j, or j + 1 from the sentinel's row on.
  auto put_run = [&](uint32_t from, uint32_t count, uint8_t byte) {
    const uint32_t before = from < sentinel_row ? std::min(count, sentinel_row - from) : 0;
    std::memset(column + from, byte, before);
    std::memset(column + from + before + (from + before >= sentinel_row ? 1 : 0), byte,
                count - before);
    counts[byte] += count;
  };
  uint32_t n = 0;
  uint32_t run = 0;
  uint32_t weight = 1;
  for (;;) {
    const int symbol = decoder.DecodeSymbol(registers);
    if (symbol <= 1) {
      // Digit k of a run adds 1 x 2^k for symbol 0, 2 x 2^k for symbol 1.
      run += weight << symbol;
      weight <<= 1;
      if (run > kBlockSize - n) throw EBlockCorrupt("Zero run past the end of the block.");
      continue;
    }
    if (run != 0) {
      put_run(n, run, mtf.Decode(0));
      n += run;
      run = 0;
      weight = 1;
    }
    if (symbol == kEndOfBlockSymbol) return n;
    if (n == kBlockSize) throw EBlockCorrupt("Block longer than the block size.");
    const uint8_t byte = mtf.Decode(static_cast<uint8_t>(symbol - 1));
    column[n + (n >= sentinel_row ? 1 : 0)] = byte;
    ++counts[byte];
    ++n;
  }
}

}  // namespace

uint32_t TCompressor::CompressBlock(const uint8_t* data, uint32_t n, std::vector<uint8_t>& out) {
  if (n > kBlockSize) throw EBlockCorrupt("Block longer than the block size.");
  TDataBlockHeader header;
  header.Crc = TCRC32::Of(data, n);

  // Rows of the sorted rotations, sentinel included; row 0 is the sentinel's.
  const int32_t count = static_cast<int32_t>(n);
  if (reference_sorter_) {
    suffixes_ = ReferenceSuffixSort(data, count);
  } else {
    suffixes_.resize(static_cast<size_t>(n) + 1);
    sorter_.Sort(data, count, suffixes_.data());
  }

  // The last column, without the sentinel, through move-to-front into the
  // coder: the row of suffix 0 (whose preceding symbol is the sentinel) only
  // records where it stood.
  const size_t start = out.size();
  out.resize(start + kDataBlockHeaderSize);
  TValueCoder coder(out, n);
  TMTFEncoder mtf;
  uint32_t written = 0;
  for (uint32_t r = 0; r <= n; ++r) {
    const int32_t suffix = suffixes_[r];
    if (suffix == 1) header.PrimaryIndex = r;
    if (suffix == 0) {
      header.VirtualCharIndex = written;
      continue;
    }
    coder.Put(mtf.Encode(data[suffix - 1]));
    ++written;
  }
  coder.Finish();
  header.CompressedLength = static_cast<uint32_t>(out.size() - start - kDataBlockHeaderSize);
  header.Store(out.data() + start);
  return header.CompressedLength;
}

bool TExpander::ExpandBlock(const TDataBlockHeader& header, const uint8_t* stream,
                            std::vector<uint8_t>& out) {
  if (header.CompressedLength > kMaxCompressedBlock)
    throw EBlockCorrupt("Block stream longer than any block can need.");
  column_.resize(kBlockSize + 1);
  uint32_t counts[256] = {};
  const uint32_t sentinel_row = header.VirtualCharIndex;
  const uint32_t n =
      DecodeColumn(stream, header.CompressedLength, sentinel_row, column_.data(), counts);
  if (sentinel_row > n || header.PrimaryIndex > n) throw EBlockCorrupt("Block index out of range.");
  column_[sentinel_row] = 0;

  // Where each byte value starts in the first column: after the sentinel, which
  // is smaller than every byte and occupies row 0.
  uint32_t next[256];
  uint32_t sum = 1;
  for (int c = 0; c < 256; ++c) {
    next[c] = sum;
    sum += counts[c];
  }
  // links_ leads from a row to the row of the next suffix and carries the
  // byte its own suffix starts with. Rows that are multiples of the stride
  // begin lane stretches (row 0, the sentinel alone, ends the text): the
  // links that lead to them are marked.
  uint32_t stride_shift = 0;
  while ((uint64_t{n} + 1) >> stride_shift > kLaneStarts) ++stride_shift;
  const uint32_t stride_mask = (uint32_t{1} << stride_shift) - 1;
  links_.resize(static_cast<size_t>(n) + 1);
  links_[0] = sentinel_row << 8;
  for (uint32_t i = 0; i <= n; ++i) {
    if (i == sentinel_row) continue;
    const uint8_t c = column_[i];
    links_[next[c]++] = (i << 8) | c | static_cast<uint32_t>((i & stride_mask) == 0) << 31;
  }

  out.resize(n);
  if (n != 0) {
    if (plain_walk_ || n < kLaneWalkMin || !LaneWalk(header.PrimaryIndex, n, stride_shift, out.data()))
      PlainWalk(header.PrimaryIndex, n, out.data());
  }
  return TCRC32::Of(out.data(), n) == header.Crc;
}

void TExpander::PlainWalk(uint32_t primary, uint32_t n, uint8_t* out) const {
  // The row of suffix 1 ends with the block's first byte.
  uint32_t row = primary;
  out[0] = column_[row];
  for (uint32_t k = 1; k < n; ++k) {
    const uint32_t link = links_[row];
    out[k] = static_cast<uint8_t>(link);
    row = (link >> 8) & kRowMask;
  }
}

bool TExpander::LaneWalk(uint32_t primary, uint32_t n, uint32_t stride_shift, uint8_t* out) {
  // Stretch 0 runs from the primary row; stretch k from row k << stride_shift
  // (k >= 1), except where that row is the primary's or the sentinel's, which
  // no stretch starts at. A stretch ends at the first marked link and is cut
  // where its page is full: the rest becomes a stretch of its own.
  const uint32_t starts = (n >> stride_shift) + 1;
  const uint32_t capacity = starts + n / kPage + 2;
  stretches_.assign(capacity, TStretch{});
  pages_.resize(static_cast<size_t>(capacity) * kPage);
  pending_.clear();
  const uint32_t sentinel_row = links_[0] >> 8 & kRowMask;
  for (uint32_t k = starts - 1; k >= 1; --k) {
    const uint32_t row = k << stride_shift;
    stretches_[k].start_row = row;
    if (row != primary && row != sentinel_row) pending_.push_back(static_cast<int32_t>(k));
  }
  uint32_t used = starts;  // stretch numbers handed out
  uint32_t pages = 0;      // pages handed out

  struct TLane {
    uint32_t row;
    uint8_t* at;
    uint8_t* end;
    int32_t stretch;  // -1: idle
  };
  TLane lanes[kLanes];
  auto begin = [&](TLane& lane, int32_t number) {
    TStretch& s = stretches_[static_cast<size_t>(number)];
    s.page = pages++;
    s.walked = true;
    lane.row = s.start_row;
    lane.at = pages_.data() + static_cast<size_t>(s.page) * kPage;
    lane.end = lane.at + kPage;
    lane.stretch = number;
  };
  int active = 0;
  for (TLane& lane : lanes) lane.stretch = -1;
  stretches_[0].start_row = primary;
  begin(lanes[0], 0);
  *lanes[0].at++ = column_[primary];
  ++active;
  for (int l = 1; l < kLanes && !pending_.empty(); ++l) {
    begin(lanes[l], pending_.back());
    pending_.pop_back();
    ++active;
  }

  const uint32_t* links = links_.data();
  while (active != 0) {
    for (TLane& lane : lanes) {
      if (lane.stretch < 0) continue;
      const uint32_t link = links[lane.row];
      *lane.at++ = static_cast<uint8_t>(link);
      lane.row = (link >> 8) & kRowMask;
      if ((link >> 31) == 0 && lane.at != lane.end) continue;

      // The stretch ends here: at a marked link, or where its page is full.
      TStretch& s = stretches_[static_cast<size_t>(lane.stretch)];
      s.length = static_cast<uint32_t>(lane.at - (pages_.data() + static_cast<size_t>(s.page) * kPage));
      if ((link >> 31) != 0) {
        s.next = lane.row == 0 ? -1 : static_cast<int32_t>(lane.row >> stride_shift);
      } else {
        if (used == capacity) return false;
        stretches_[used].start_row = lane.row;
        s.next = static_cast<int32_t>(used);
        pending_.push_back(static_cast<int32_t>(used++));
      }
      if (pending_.empty() || pages == capacity) {
        lane.stretch = -1;
        --active;
      } else {
        begin(lane, pending_.back());
        pending_.pop_back();
      }
    }
  }
  if (!pending_.empty()) return false;

  // The stretches in text order, from the primary's to the one that reaches
  // the sentinel's row: together exactly the block, each one once.
  uint32_t at = 0;
  uint32_t visited = 0;
  for (int32_t k = 0; k != -1; k = stretches_[static_cast<size_t>(k)].next) {
    const TStretch& s = stretches_[static_cast<size_t>(k)];
    if (!s.walked || ++visited > used || s.length > n - at) return false;
    std::memcpy(out + at, pages_.data() + static_cast<size_t>(s.page) * kPage, s.length);
    at += s.length;
  }
  return at == n;
}

}  // namespace quarno
