#include "formats/blocksort/block_codec.hpp"

#include <algorithm>
#include <cstring>

#include "formats/blocksort/ari_coder.hpp"
#include "formats/blocksort/blocksort_errors.hpp"
#include "formats/blocksort/crc32.hpp"
#include "formats/blocksort/mtf.hpp"

namespace quarno {
namespace {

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
    const int symbol = decoder.DecodeSymbol();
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
  // Both directions at once: links_ leads from a row to the row of the next
  // suffix, back_links_ to the row of the one before. Each entry also carries
  // the byte of the row it leads to.
  links_.resize(static_cast<size_t>(n) + 1);
  back_links_.resize(static_cast<size_t>(n) + 1);
  links_[0] = sentinel_row << 8;
  back_links_[sentinel_row] = column_[0];
  for (uint32_t i = 0; i <= n; ++i) {
    if (i == sentinel_row) continue;
    const uint8_t c = column_[i];
    const uint32_t j = next[c]++;
    links_[j] = (i << 8) | c;
    back_links_[i] = (j << 8) | column_[j];
  }

  // Two walks that do not wait for each other, so their cache misses overlap:
  // forward from the row of suffix 1, whose last-column byte is the block's
  // first, and backward from row 0 (the sentinel alone), whose byte is the
  // block's last. They meet in the middle.
  out.resize(n);
  if (n != 0) {
    const uint32_t half = n / 2;  // forward writes [0, half), backward [half, n)
    uint32_t forward_row = header.PrimaryIndex;
    uint32_t backward_row = 0;
    uint32_t ahead = 0;           // next index the forward walk writes
    uint32_t behind = n - 1;      // last index the backward walk wrote
    if (half != 0) out[ahead++] = column_[forward_row];
    out[behind] = column_[0];
    while (ahead < half && behind > half) {
      const uint32_t link = links_[forward_row];
      const uint32_t back = back_links_[backward_row];
      forward_row = link >> 8;
      backward_row = back >> 8;
      out[ahead++] = static_cast<uint8_t>(link);
      out[--behind] = static_cast<uint8_t>(back);
    }
    for (; ahead < half; ++ahead) {
      const uint32_t link = links_[forward_row];
      forward_row = link >> 8;
      out[ahead] = static_cast<uint8_t>(link);
    }
    while (behind > half) {
      const uint32_t back = back_links_[backward_row];
      backward_row = back >> 8;
      out[--behind] = static_cast<uint8_t>(back);
    }
  }
  return TCRC32::Of(out.data(), n) == header.Crc;
}

}  // namespace quarno
