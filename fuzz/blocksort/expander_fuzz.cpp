// Feeds arbitrary "DATA" records to the block expander: the 20-byte header
// (tag not checked) and then the stream, whatever length the header claims.
// Only EBlockCorrupt may come out, and never more than one block of bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/blocksort/block_codec.hpp"
#include "formats/blocksort/blocksort_errors.hpp"

using namespace quarno;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kDataBlockHeaderSize) return 0;
  TDataBlockHeader header;
  header.Crc = GetLE32(data + 4);
  header.PrimaryIndex = GetLE32(data + 12);
  header.VirtualCharIndex = GetLE32(data + 16);
  header.CompressedLength = static_cast<uint32_t>(size - kDataBlockHeaderSize);
  static TExpander expander;  // kept between runs, as within a member
  std::vector<uint8_t> out;
  try {
    expander.ExpandBlock(header, data + kDataBlockHeaderSize, out);
  } catch (const EBlockCorrupt&) {
    return 0;
  }
  if (out.size() > kBlockSize) std::abort();
  return 0;
}
