#include "viewers/image/pcd_decoder.hpp"

#include <gtest/gtest.h>

namespace quarno {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One table: code "0" adds -5, code "1" adds +10. Each row: the sync bytes
// FF FF FE, a header naming plane and row, then one code a bit.
Bytes Stream(const std::vector<std::pair<unsigned, unsigned>>& rows, std::uint8_t codes, unsigned end_row) {
  Bytes b = {1, 0, 0x00, 0x00, 0xFB, 0, 0x80, 0x00, 10};
  auto header = [&](unsigned plane, unsigned row) {
    b.insert(b.end(), {0xFF, 0xFF, 0xFE});
    b.push_back(static_cast<std::uint8_t>(plane << 6 | (row >> 7)));
    b.push_back(static_cast<std::uint8_t>((row & 0x7F) << 1));
  };
  for (const auto& [plane, row] : rows) {
    header(plane, row);
    b.push_back(codes);
  }
  header(0, end_row);
  b.insert(b.end(), {0, 0, 0, 0});
  return b;
}

TEST(PCDDecoder, ResidualsAddToTheirRowsAndStayInside) {
  const struct {
    const char* name;
    std::vector<std::pair<unsigned, unsigned>> rows;
    std::size_t changed_at;  // first byte of the luma plane the row touches
  } cases[] = {
      {"row 0", {{0, 0}}, 0},
      {"row 2", {{0, 2}}, 16},
      // A row number past the plane is passed over.
      {"row past the plane", {{0, 900}}, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes luma(4 * 8, 3), chroma(4 * 8, 250);
    std::fill(luma.begin() + 1, luma.end(), 250);
    luma[16] = 3;
    // Codes 0,1,0,1,...: -5 then +10.
    const Bytes data = Stream(c.rows, 0x55, 5);
    TStringStream stream(std::string(data.begin(), data.end()));
    TPCDDecoder decoder(stream);
    decoder.SetPlanes(luma, chroma, chroma);
    std::span<const std::uint8_t> none;
    std::span<std::uint8_t> nothing;
    decoder.Decode(none, nothing, 8, 5);
    if (c.changed_at < luma.size()) {
      EXPECT_EQ(luma[c.changed_at], 0) << "3 - 5 stops at 0";
      EXPECT_EQ(luma[c.changed_at + 1], 255) << "250 + 10 stops at 255";
    } else {
      EXPECT_EQ(luma[0], 3);
      EXPECT_EQ(luma[16], 3);
    }
    EXPECT_EQ(chroma, Bytes(32, 250)) << "one table only: chroma rows are not touched";
  }
}

}  // namespace
}  // namespace quarno
