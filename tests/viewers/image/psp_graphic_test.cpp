/*
 * Builds Paint Shop Pro files of nested blocks and checks the colours they load to, or the error
 * they raise. Block wraps a body in its header, and PSP uses it from the inside out: channels go
 * into a layer, the layer into the layer section, and that after the attributes and palette. The
 * tests vary depth, compression and channel data, load the bytes through LoadMessage and compare
 * two opposite corners of the picture.
 */
#include "viewers/image/psp_graphic.hpp"

#include <gtest/gtest.h>

#include "tests/viewers/image/load_helpers.hpp"
#include "tests/viewers/image/zlib_stream.hpp"

namespace quarno {
namespace {

using test::Bytes;
using test::Deflate;
using test::LoadMessage;
using test::PutLe;

// The length counts the body only, not the 10 header bytes. A nested block must therefore be
// complete before it is wrapped, or the outer length would be too small.
Bytes Block(std::uint16_t id, const Bytes& body) {
  Bytes b{'~', 'B', 'K', 0};
  PutLe(b, id, 2), PutLe(b, body.size(), 4);
  test::Append(b, body);
  return b;
}

// A version 5 file of a 2 x 2 picture: attributes, an optional palette and
// one layer (its type first in the layer information) with the channels
// given as (type, stored bytes).
Bytes PSP(std::uint16_t major, std::uint16_t depth, std::uint16_t compression, bool grey,
          const std::vector<std::pair<std::uint16_t, Bytes>>& channels, std::uint8_t layer_type = 0,
          std::int32_t width = 2) {
  Bytes b(32, 0);
  // The text is 27 bytes long without its terminator; the rest of the 32 stay zero. Numbers after
  // it are little endian.
  std::memcpy(b.data(), "Paint Shop Pro Image File\n\x1a", 27);
  PutLe(b, major, 2), PutLe(b, 0, 2);
  Bytes attributes;
  // The leading 46 is the size of the attributes including this field, and the resize to 46 below
  // makes it true. Only the width can be varied; the height is fixed at 2.
  PutLe(attributes, 46, 4), PutLe(attributes, static_cast<std::uint32_t>(width), 4), PutLe(attributes, 2, 4);
  attributes.resize(attributes.size() + 9, 0);  // resolution and its unit
  PutLe(attributes, compression, 2), PutLe(attributes, depth, 2), PutLe(attributes, 1, 2), PutLe(attributes, 0, 4);
  attributes.push_back(grey ? 1 : 0);
  attributes.resize(46, 0);
  test::Append(b, Block(0, attributes));
  // Grey pictures get no palette block, so their samples have to be shown as grey levels without
  // one.
  if (depth == 8 && !grey) {
    Bytes palette;
    PutLe(palette, 8, 4), PutLe(palette, 2, 4);
    test::Append(palette, Bytes{30, 20, 10, 0, 60, 50, 40, 0});  // blue, green, red, reserved
    test::Append(b, Block(2, palette));
  }
  Bytes layer;
  // The size covers the whole layer header: itself (4), the name's length (2), the one-letter
  // name, 115 bytes of information and the two counts written after it (4). The channel blocks
  // start right behind.
  PutLe(layer, 4 + 2 + 1 + 115 + 4, 4), PutLe(layer, 1, 2), layer.push_back('L');
  Bytes info(115, 0);
  info[0] = layer_type;
  test::Append(layer, info);
  PutLe(layer, 1, 2), PutLe(layer, channels.size(), 2);
  for (const auto& [type, data] : channels) {
    Bytes channel;
    // 16 is the size of these five fields. The stored length follows the data, but the unpacked
    // length stays 4, one byte for each pixel, even when a case passes more or fewer bytes.
    PutLe(channel, 16, 4), PutLe(channel, data.size(), 4), PutLe(channel, 4, 4), PutLe(channel, 0, 2), PutLe(channel, type, 2);
    test::Append(channel, data);
    test::Append(layer, Block(5, channel));
  }
  test::Append(b, Block(3, Block(4, layer)));
  return b;
}

TEST(PSPGraphic, ChannelsInEveryCompression) {
  const struct {
    const char* name;
    Bytes file;
    // The corners are the first and fourth byte of each unpacked channel. Types 1, 2 and 3 give
    // red, green and blue; type 0 holds palette indexes or grey levels.
    QRgb top_left, bottom_right;
  } cases[] = {
      {"24-bit plain", PSP(5, 24, 0, false, {{1, {10, 11, 12, 13}}, {2, {20, 21, 22, 23}}, {3, {30, 31, 32, 33}}}),
       qRgb(10, 20, 30), qRgb(13, 23, 33)},
      // Run-length: a run of four, and literal bytes.
      {"24-bit run-length", PSP(5, 24, 1, false, {{1, {0x84, 9}}, {2, {4, 1, 2, 3, 4}}, {3, {0x84, 7}}}),
       qRgb(9, 1, 7), qRgb(9, 4, 7)},
      {"24-bit deflate", PSP(5, 24, 2, false, {{1, Deflate({5, 5, 5, 6})}, {2, Deflate({0, 0, 0, 0})}, {3, Deflate({1, 1, 1, 2})}}),
       qRgb(5, 0, 1), qRgb(6, 0, 2)},
      {"8-bit palette", PSP(5, 8, 0, false, {{0, {0, 1, 1, 0}}}), qRgb(10, 20, 30), qRgb(10, 20, 30)},
      {"8-bit grey", PSP(5, 8, 0, true, {{0, {0, 50, 100, 255}}}), qRgb(0, 0, 0), qRgb(255, 255, 255)},
      // Channels shorter than the picture leave zeros; longer ones are cut.
      {"short and long channels", PSP(5, 24, 0, false, {{1, {7}}, {2, {1, 2, 3, 4, 5, 6, 7, 8}}, {3, {}}}),
       qRgb(7, 1, 0), qRgb(0, 4, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPSPGraphic g;
    ASSERT_EQ(LoadMessage(g, c.file), "");
    const QImage image = g.ToQImage();
    // Setting the alpha bits on the loaded pixel limits the comparison to its colours.
    EXPECT_EQ(image.pixel(0, 0) | 0xFF000000u, c.top_left);
    EXPECT_EQ(image.pixel(1, 1) | 0xFF000000u, c.bottom_right);
  }
  // A layer of another type is passed over.
  TPSPGraphic g;
  // The layer's red bytes are all 99, so a black pixel shows that its data did not reach the
  // picture.
  ASSERT_EQ(LoadMessage(g, PSP(5, 24, 0, false, {{1, {99, 99, 99, 99}}}, 2)), "");
  EXPECT_EQ(g.ToQImage().pixel(0, 0) | 0xFF000000u, qRgb(0, 0, 0));
}

TEST(PSPGraphic, DamagedFilesRaiseTheLibrarysMessages) {
  const std::string invalid = "Cannot load image. Invalid or unexpected PSP image format.";
  const struct {
    const char* name;
    // The built files carry no channels, so the errors cannot depend on pixel data. The last case
    // is 20 bytes, shorter than the 32-byte signature field, and must fail as a short read before
    // its content is judged.
    Bytes file;
    std::string message;
  } cases[] = {
      {"major version 2", PSP(2, 24, 0, false, {}), invalid},
      {"16 bits a pixel", PSP(5, 16, 0, false, {}), "Invalid color format in PSP file."},
      {"JPEG channels", PSP(5, 24, 3, false, {}), "Cannot load image. The compression scheme is not supported for PSP files."},
      {"width 0", PSP(5, 24, 0, false, {}, 0, 0), invalid},
      {"width far beyond the data", PSP(5, 24, 2, false, {}, 0, 0x7FFFFFFF), invalid},
      {"cut in the header", Bytes(20, 'P'), "Stream read error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPSPGraphic g;
    const std::string message = LoadMessage(g, c.file);
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    EXPECT_FALSE(message.empty());
  }
}

}  // namespace
}  // namespace quarno
