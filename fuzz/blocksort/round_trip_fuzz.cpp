// Compresses arbitrary bytes as one block and expands the record again: the
// bytes must come back with a matching CRC, and on small inputs the fast
// sorter must agree with the plain one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/blocksort/block_codec.hpp"
#include "formats/blocksort/suffix_sorter.hpp"
#include "fuzz/support/input_length.hpp"

using namespace quarno;

// A whole block of raw bytes.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  AllowInputsUpTo(argc, argv, kBlockSize);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kBlockSize) return 0;
  const int32_t n = static_cast<int32_t>(size);
  if (size <= 4096) {
    static TFastSorter sorter;
    std::vector<int32_t> sa(size + 1);
    sorter.Sort(data, n, sa.data());
    if (sa != ReferenceSuffixSort(data, n)) std::abort();
  }
  static TCompressor compressor;
  static TExpander expander;
  std::vector<uint8_t> record;
  compressor.CompressBlock(data, static_cast<uint32_t>(size), record);
  TDataBlockHeader header;
  if (!header.Load(record.data())) std::abort();
  std::vector<uint8_t> out;
  if (!expander.ExpandBlock(header, record.data() + kDataBlockHeaderSize, out)) std::abort();
  if (out.size() != size || (size != 0 && std::memcmp(out.data(), data, size) != 0)) std::abort();
  return 0;
}
