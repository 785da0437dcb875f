#include "viewers/image/pcd_graphic.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "tests/viewers/image/load_helpers.hpp"

namespace quarno {
namespace {

using test::Bytes;
using test::LoadMessage;

// An image pack whose 768 x 512 image is dark, with one bright pixel at
// the stored top-left; neutral chroma. Cut to `size` bytes when given.
Bytes Pack(std::uint8_t rotation, std::size_t size = 0) {
  Bytes b(96 * 2048, 0);
  std::memcpy(&b[2048], "PCD_IPI", 7);
  b[3586] = rotation;
  for (int group = 0; group < 256; ++group) {
    Bytes luma(2 * 768, 10), c1(384, 156), c2(384, 137);
    if (group == 0) luma[0] = 250;
    test::Append(b, luma), test::Append(b, c1), test::Append(b, c2);
  }
  if (size) b.resize(size);
  return b;
}

int Brightness(const TPCDGraphic& g, int x, int y) { return qGray(g.ToQImage().pixel(x, y)); }

TEST(PCDGraphic, RotationTurnsThePicture) {
  const struct {
    std::uint8_t rotation;
    std::uint32_t width, height;
    int bright_x, bright_y;
  } cases[] = {
      {0, 768, 512, 0, 0}, {2, 768, 512, 0, 0},
      // A quarter turn: stored (0, 0) goes to column 0 of the last row, or
      // to the last column of the first row.
      {1, 512, 768, 0, 767}, {3, 512, 768, 511, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.rotation));
    TPCDGraphic g;
    ASSERT_EQ(LoadMessage(g, Pack(c.rotation)), "");
    EXPECT_EQ(g.Width(), c.width);
    EXPECT_EQ(g.Height(), c.height);
    EXPECT_GT(Brightness(g, c.bright_x, c.bright_y), 150);
    EXPECT_LT(Brightness(g, c.width / 2, c.height / 2), 40);
  }
}

TEST(PCDGraphic, DamagedPacksRaiseOrLeaveRowsBlank) {
  TPCDGraphic not_a_pack;
  EXPECT_EQ(LoadMessage(not_a_pack, Bytes(7000, 0)), "Cannot load image. Invalid or unexpected PCD image format.");
  TPCDGraphic short_header;
  EXPECT_EQ(LoadMessage(short_header, Bytes(3000, 0)).substr(0, 17), "Stream read error");
  // Pixels cut after a few groups: the rest stays dark, nothing is read
  // past the file.
  TPCDGraphic cut;
  ASSERT_EQ(LoadMessage(cut, Pack(0, 96 * 2048 + 5000)), "");
  EXPECT_EQ(cut.Height(), 512u);
}

}  // namespace
}  // namespace quarno
