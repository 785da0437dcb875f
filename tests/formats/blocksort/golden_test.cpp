// Golden vectors: blocks and the exact records the codec makes of them,
// committed under fixtures/. The record is a file format: a faster sorter or
// coder must give these bytes, and these records must expand to their blocks.
//
// To add a vector, put its block in fixtures/<name>.in, list the name below and
// run once with QUARNO_WRITE_BLOCKSORT_FIXTURES=1 (it writes missing .blk files
// only); check the new record by hand before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/blocksort/block_codec.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno {
namespace {

using Bytes = std::vector<uint8_t>;

const std::string kFixtures = std::string(QUARNO_SOURCE_DIR) + "/tests/formats/blocksort/fixtures/";

bool ReadAll(const std::string& name, Bytes& out) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

class GoldenBlock : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenBlock, CompressesToTheCommittedRecordAndBack) {
  const std::string base = kFixtures + GetParam();
  Bytes block;
  ASSERT_TRUE(ReadAll(base + ".in", block)) << base << ".in";
  TCompressor compressor;
  Bytes record;
  compressor.CompressBlock(block.data(), static_cast<uint32_t>(block.size()), record);

  Bytes golden;
  if (!ReadAll(base + ".blk", golden)) {
    ASSERT_TRUE(std::getenv("QUARNO_WRITE_BLOCKSORT_FIXTURES")) << "missing " << base << ".blk";
    std::ofstream(base + ".blk", std::ios::binary)
        .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    golden = record;
  }
  EXPECT_EQ(record, golden) << "the codec's output changed for " << GetParam();

  TDataBlockHeader header;
  ASSERT_TRUE(header.Load(golden.data()));
  ASSERT_EQ(header.CompressedLength, golden.size() - kDataBlockHeaderSize);
  TExpander expander;
  Bytes restored;
  EXPECT_TRUE(expander.ExpandBlock(header, golden.data() + kDataBlockHeaderSize, restored));
  EXPECT_EQ(restored, block);
}

// empty: the end symbol alone. repeated: one literal and one zero run.
// runs: zero runs of every length from 1 to 40. text, binary: every group and
// model halvings (the head model's and group 4's among them). head_order: the
// head model's counts out of order, where a coded group must move down only
// past the equal counts directly below it.
INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenBlock,
                         ::testing::Values("empty", "one_byte", "repeated", "banana", "runs",
                                           "text", "binary", "head_order"));

}  // namespace
}  // namespace quarno
