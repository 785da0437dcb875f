// Compressing and expanding one block of at most 409,600 bytes: CRC-32, suffix
// sorting with a virtual end-of-block sentinel, the block-sorting transform,
// move-to-front, zero-run coding and the structured arithmetic coder.
//
// Every block stands alone: the move-to-front list, the models and the coder's
// registers start afresh at each block, so a block decodes without the ones
// before it.
//
// Each codec object allocates its work areas on its first block, sized for a
// full block, and reuses them for every later one (under 4 MB each); nothing
// is shared between objects.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/blocksort/block_format.hpp"
#include "formats/blocksort/suffix_sorter.hpp"

namespace quarno {

class TBWTBase {
 public:
  virtual ~TBWTBase() = default;
};

class TCompressor : public TBWTBase {
 public:
  // Appends the block's 20-byte "DATA" record and its stream to `out` and
  // returns the compressed length (the stream alone). n <= kBlockSize.
  uint32_t CompressBlock(const uint8_t* data, uint32_t n, std::vector<uint8_t>& out);

  // The plain sorter in place of the fast one, for tests that hold the two
  // against each other: the output must not change.
  void UseReferenceSorter(bool on) { reference_sorter_ = on; }

 private:
  TFastSorter sorter_;
  bool reference_sorter_ = false;
  std::vector<int32_t> suffixes_;
};

class TExpander : public TBWTBase {
 public:
  // Restores the block that `header` and its stream of header.CompressedLength
  // bytes describe into `out` (replacing its contents). Returns whether the
  // CRC of the restored bytes matches the header's. Raises EBlockCorrupt when a
  // decoded count, run, index or symbol is out of range or the stream runs out.
  bool ExpandBlock(const TDataBlockHeader& header, const uint8_t* stream,
                   std::vector<uint8_t>& out);

  // One walk from the primary row in place of the interleaved ones, for tests
  // that hold the two against each other: the output must not change, also
  // for a damaged block.
  void UsePlainWalk(bool on) { plain_walk_ = on; }

 private:
  // out[0..n) from the primary row, one link at a time.
  void PlainWalk(uint32_t primary, uint32_t n, uint8_t* out) const;
  // The same bytes from many walks at once, each starting at a row of its
  // own, so that their cache misses overlap. False when the links do not
  // form one chain through every row (a damaged block): PlainWalk then
  // gives the bytes.
  bool LaneWalk(uint32_t primary, uint32_t n, uint32_t stride_shift, uint8_t* out);

  bool plain_walk_ = false;
  // The last column of the sorted rotations, room for a full block.
  std::vector<uint8_t> column_;
  // Per row: the row that holds the next suffix in text order (bits 8..26),
  // the byte that starts this row's suffix (low 8 bits), and in bit 31
  // whether that next row begins a lane's stretch of text.
  std::vector<uint32_t> links_;
  // Where the lanes write their stretches, in pages, and what each holds.
  struct TStretch {
    uint32_t page = 0;
    uint32_t length = 0;
    uint32_t start_row = 0;
    int32_t next = -1;  // the stretch that follows in the text; -1 at the end
    bool walked = false;
  };
  std::vector<uint8_t> pages_;
  std::vector<TStretch> stretches_;
  std::vector<int32_t> pending_;
};

}  // namespace quarno
