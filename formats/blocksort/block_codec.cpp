#include "formats/blocksort/block_codec.hpp"

#include <cstring>

#include "formats/blocksort/ari_coder.hpp"
#include "formats/blocksort/blocksort_errors.hpp"
#include "formats/blocksort/crc32.hpp"
#include "formats/blocksort/mtf.hpp"

namespace quarno {
namespace {

// Codes the move-to-front values: a non-zero value v as symbol v + 1, a run of
// r zeros as the digits of r + 1 below its leading one, least significant
// first (symbols 0 and 1), and symbol 257 after the last value.
void EncodeValues(const uint8_t* values, uint32_t n, std::vector<uint8_t>& out) {
  TStrucAriEncoder encoder(out, n + n / 4 + 64);
  uint32_t i = 0;
  while (i < n) {
    if (values[i] != 0) {
      encoder.EncodeSymbol(values[i] + 1);
      ++i;
      continue;
    }
    uint32_t run = 0;
    while (i < n && values[i] == 0) {
      ++run;
      ++i;
    }
    for (uint32_t x = run + 1; x > 1; x >>= 1) encoder.EncodeSymbol(static_cast<int>(x & 1));
  }
  encoder.EncodeSymbol(kEndOfBlockSymbol);
  encoder.Finish();
}

// The inverse of EncodeValues: fills values and returns their count.
uint32_t DecodeValues(const uint8_t* stream, uint32_t length, uint8_t* values) {
  TStrucAriDecoder decoder(stream, length);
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
      std::memset(values + n, 0, run);
      n += run;
      run = 0;
      weight = 1;
    }
    if (symbol == kEndOfBlockSymbol) return n;
    if (n == kBlockSize) throw EBlockCorrupt("Block longer than the block size.");
    values[n++] = static_cast<uint8_t>(symbol - 1);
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

  // The last column, without the sentinel: the row of suffix 0 (whose
  // preceding symbol is the sentinel) only records where it stood.
  mtf_values_.resize(n);
  TMTFEncoder mtf;
  uint32_t written = 0;
  for (uint32_t r = 0; r <= n; ++r) {
    const int32_t suffix = suffixes_[r];
    if (suffix == 1) header.PrimaryIndex = r;
    if (suffix == 0) {
      header.VirtualCharIndex = written;
      continue;
    }
    mtf_values_[written++] = mtf.Encode(data[suffix - 1]);
  }

  const size_t start = out.size();
  out.resize(start + kDataBlockHeaderSize);
  EncodeValues(mtf_values_.data(), n, out);
  header.CompressedLength = static_cast<uint32_t>(out.size() - start - kDataBlockHeaderSize);
  header.Store(out.data() + start);
  return header.CompressedLength;
}

bool TExpander::ExpandBlock(const TDataBlockHeader& header, const uint8_t* stream,
                            std::vector<uint8_t>& out) {
  if (header.CompressedLength > kMaxCompressedBlock)
    throw EBlockCorrupt("Block stream longer than any block can need.");
  mtf_values_.resize(kBlockSize);
  const uint32_t n = DecodeValues(stream, header.CompressedLength, mtf_values_.data());
  if (header.VirtualCharIndex > n || header.PrimaryIndex > n)
    throw EBlockCorrupt("Block index out of range.");

  // Undo move-to-front into the last column, leaving the sentinel's place free.
  column_.resize(static_cast<size_t>(n) + 1);
  uint32_t counts[256] = {};
  TMTFDecoder mtf;
  const uint32_t sentinel_row = header.VirtualCharIndex;
  for (uint32_t i = 0, j = 0; i <= n; ++i) {
    if (i == sentinel_row) {
      column_[i] = 0;
      continue;
    }
    const uint8_t byte = mtf.Decode(mtf_values_[j++]);
    column_[i] = byte;
    ++counts[byte];
  }

  // Where each byte value starts in the first column: after the sentinel, which
  // is smaller than every byte and occupies row 0.
  uint32_t next[256];
  uint32_t sum = 1;
  for (int c = 0; c < 256; ++c) {
    next[c] = sum;
    sum += counts[c];
  }
  links_.resize(static_cast<size_t>(n) + 1);
  links_[0] = sentinel_row << 8;
  for (uint32_t i = 0; i <= n; ++i) {
    if (i == sentinel_row) continue;
    const uint8_t c = column_[i];
    links_[next[c]++] = (i << 8) | c;
  }

  // Walk from the row of suffix 1, whose last-column byte is the block's first.
  out.resize(n);
  uint32_t row = header.PrimaryIndex;
  if (n != 0) out[0] = column_[row];
  for (uint32_t k = 1; k < n; ++k) {
    const uint32_t link = links_[row];
    row = link >> 8;
    out[k] = static_cast<uint8_t>(link);
  }
  return TCRC32::Of(out.data(), n) == header.Crc;
}

}  // namespace quarno
