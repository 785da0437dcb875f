// Feeds arbitrary "DATA" records to the block expander: the 20-byte header
// (tag not checked) and then the stream, whatever length the header claims.
// Only EBlockCorrupt may come out, and never more than one block of bytes;
// the interleaved walks of the inverse transform give the single walk's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/blocksort/block_codec.hpp"
#include "formats/blocksort/blocksort_errors.hpp"
#include "fuzz/support/input_length.hpp"

using namespace quarno;

// A whole block's record: its header and the longest stream a block codes to.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  AllowInputsUpTo(argc, argv, kDataBlockHeaderSize + kMaxCompressedBlock);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kDataBlockHeaderSize) return 0;
  TDataBlockHeader header;
  header.Crc = GetLE32(data + 4);
  header.PrimaryIndex = GetLE32(data + 12);
  header.VirtualCharIndex = GetLE32(data + 16);
  header.CompressedLength = static_cast<uint32_t>(size - kDataBlockHeaderSize);
  static TExpander expander;  // kept between runs, as within a member
  static TExpander plain;
  plain.UsePlainWalk(true);
  std::vector<uint8_t> out, plain_out;
  bool crc_ok = false;
  try {
    crc_ok = expander.ExpandBlock(header, data + kDataBlockHeaderSize, out);
  } catch (const EBlockCorrupt&) {
    return 0;
  }
  if (out.size() > kBlockSize) std::abort();
  if (plain.ExpandBlock(header, data + kDataBlockHeaderSize, plain_out) != crc_ok ||
      plain_out != out)
    std::abort();
  return 0;
}
