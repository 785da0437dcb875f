/*
 * Checks TTargaGraphic in both directions: hand-built Targa files must load to known scan lines,
 * palettes or error texts, and pictures it saves must load back with the same colours. Header
 * holds the fields a case may vary, Targa turns it and a body into file bytes, and LoadMessage
 * returns the error text, empty on success. Nothing ties the header to the body, so a case can
 * declare more data than it supplies. The saving test fills a bitmap directly, inspects the
 * written header bytes, then reloads the stream into a second graphic.
 */
#include "viewers/image/targa_graphic.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "tests/viewers/image/load_helpers.hpp"

namespace quarno {
namespace {

using test::Bytes;
using test::LoadMessage;
using test::PutLe;

// The defaults describe a 1 x 1 uncompressed 24-bit picture stored top row first, so a case names
// only what differs. Designated initialisers must follow the order of declaration, so moving a
// field here can stop the cases from compiling.
struct Header {
  std::uint8_t id_length = 0, map_type = 0, image_type = 2;
  std::uint16_t map_length = 0;
  std::uint8_t map_entry = 0;
  std::uint16_t width = 1, height = 1;
  std::uint8_t depth = 24, descriptor = 0x20;
};

// The fixed header comes to 18 bytes and is followed by the identification field and the body.
// When a case declares a colour map, the body has to begin with the map's entries, with the pixels
// after them.
Bytes Targa(const Header& h, const Bytes& body) {
  Bytes b{h.id_length, h.map_type, h.image_type};
  PutLe(b, 0, 2), PutLe(b, h.map_length, 2), b.push_back(h.map_entry);
  // The first four bytes are the two 16-bit picture origins, which stay zero; the row order comes
  // from the descriptor.
  PutLe(b, 0, 4), PutLe(b, h.width, 2), PutLe(b, h.height, 2);
  b.push_back(h.depth), b.push_back(h.descriptor);
  b.insert(b.end(), h.id_length, 'i');
  test::Append(b, body);
  return b;
}

Bytes Row(const TTargaGraphic& g, std::uint32_t y, std::size_t bytes) {
  const std::uint8_t* p = g.Bitmap().ScanLine(y);
  return Bytes(p, p + bytes);
}

TEST(TargaGraphic, RowsLandWhereTheDescriptorSays) {
  // In the packet bytes, the high bit marks a run and the low seven bits hold the count less one.
  // So 0x81 repeats the next pixel twice, 0x83 repeats it four times, and 0x01 is followed by two
  // raw pixels.
  const struct {
    const char* name;
    Header header;
    Bytes body;
    TPixelFormat format;
    Bytes top, bottom;  // bytes of the picture's top and bottom rows
  } cases[] = {
      {"24-bit bottom-up", {.width = 2, .height = 2, .descriptor = 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       pf24bit, {7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 5, 6}},
      {"24-bit top-down", {.width = 2, .height = 2}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, pf24bit,
       {1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}},
      // Two bytes a pixel although the depth is 15: a whole row, not half.
      {"15-bit rows are two bytes a pixel", {.width = 3, .height = 2, .depth = 15},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, pf15bit, {1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}},
      {"32-bit", {.width = 1, .height = 2, .depth = 32}, {1, 2, 3, 4, 5, 6, 7, 8}, pf32bit, {1, 2, 3, 4},
       {5, 6, 7, 8}},
      // A run of two pixels, then a raw packet of two: the second row starts
      // right after the packets the first row used.
      {"run-length packets across rows", {.image_type = 10, .width = 2, .height = 2},
       {0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}, pf24bit, {1, 2, 3, 1, 2, 3}, {4, 5, 6, 7, 8, 9}},
      {"one run fills both rows", {.image_type = 11, .width = 2, .height = 2, .depth = 8}, {0x83, 42}, pf8bit,
       {42, 42}, {42, 42}},
      // Grey of two bytes a pixel is grey then alpha, not 5-5-5 colour.
      {"grey with alpha", {.image_type = 3, .width = 2, .height = 1, .depth = 16}, {10, 200, 20, 100}, pf32bit,
       {10, 10, 10, 200, 20, 20, 20, 100}, {10, 10, 10, 200, 20, 20, 20, 100}},
      {"run-length grey with alpha", {.image_type = 11, .width = 2, .height = 2, .depth = 16}, {0x83, 7, 9},
       pf32bit, {7, 7, 7, 9, 7, 7, 7, 9}, {7, 7, 7, 9, 7, 7, 7, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTargaGraphic g;
    ASSERT_EQ(LoadMessage(g, Targa(c.header, c.body)), "");
    EXPECT_EQ(g.Bitmap().PixelFormat(), c.format);
    EXPECT_EQ(Row(g, 0, c.top.size()), c.top);
    EXPECT_EQ(Row(g, g.Height() - 1, c.bottom.size()), c.bottom);
  }
}

TEST(TargaGraphic, PalettesFromTheColourMapOrGrey) {
  // Five-bit channels widen to the full range: the little-endian entry FF 7F is 0x7FFF, all
  // channels 31, shown as 255, and 1F 00 is 0x001F, blue alone. A fourth byte in 32-bit entries is
  // dropped, so the 9s do not reach the palette.
  const struct {
    const char* name;
    Header header;
    Bytes map;
    TPaletteEntry first, second;
  } cases[] = {
      {"16-bit entries", {.map_type = 1, .image_type = 1, .map_length = 2, .map_entry = 16, .depth = 8},
       {0xFF, 0x7F, 0x1F, 0x00}, {255, 255, 255, 0}, {0, 0, 255, 0}},
      {"24-bit entries, blue first", {.map_type = 1, .image_type = 1, .map_length = 2, .map_entry = 24, .depth = 8},
       {1, 2, 3, 4, 5, 6}, {3, 2, 1, 0}, {6, 5, 4, 0}},
      {"32-bit entries", {.map_type = 1, .image_type = 1, .map_length = 2, .map_entry = 32, .depth = 8},
       {1, 2, 3, 9, 4, 5, 6, 9}, {3, 2, 1, 0}, {6, 5, 4, 0}},
      // An entry size the format does not define: no palette, but the map is
      // passed over and the pixel found.
      {"8-bit entries", {.map_type = 1, .image_type = 1, .map_length = 2, .map_entry = 8, .depth = 8}, {7, 7},
       {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"grey without a map", {.image_type = 3, .depth = 8}, {}, {0, 0, 0, 0}, {1, 1, 1, 0}},
      {"colour-mapped without a map", {.image_type = 1, .depth = 8}, {}, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes body = c.map;
    // The single pixel follows the map and has the value 1, which no map here begins with unless
    // it is a 24- or 32-bit one. Reading 1 back shows that the loader stepped over the 8-bit map
    // {7, 7} exactly.
    body.push_back(1);
    TTargaGraphic g;
    ASSERT_EQ(LoadMessage(g, Targa(c.header, body)), "");
    // The palette has 256 entries even when the file's map has two or none, and the assertion
    // stops the test before the indexing below.
    ASSERT_EQ(g.Bitmap().Palette().size(), 256u);
    EXPECT_EQ(g.Bitmap().Palette()[0], c.first);
    EXPECT_EQ(g.Bitmap().Palette()[1], c.second);
    EXPECT_EQ(g.Bitmap().ScanLine(0)[0], 1);
  }
}

TEST(TargaGraphic, DamagedFilesRaiseTheLibrarysMessages) {
  const std::string invalid = "Cannot load image. Invalid or unexpected TGA image format.";
  const std::string read_error = "Stream read error";
  // This file is 18 + 12 = 30 bytes: 10 bytes cut the header, and dropping the last byte cuts the
  // second row. The next one has 40 identification bytes, so its first 30 bytes hold the header
  // and 12 of them.
  const Bytes whole = Targa({.width = 2, .height = 2}, Bytes(12, 9));
  const Bytes with_id = Targa({.id_length = 40}, {1, 2, 3});
  const struct {
    const char* name;
    Bytes bytes;
    std::string message;
  } cases[] = {
      {"no image data type", Targa({.image_type = 0}, {1, 2, 3}), invalid},
      {"unknown image type", Targa({.image_type = 5}, {1, 2, 3}), invalid},
      {"pixel size 7", Targa({.depth = 7}, {1, 2, 3}), invalid},
      {"width 0", Targa({.width = 0}, {}), invalid},
      {"height 0", Targa({.height = 0}, {}), invalid},
      {"65535 x 65535 passes the pixel cap", Targa({.width = 65535, .height = 65535}, {}), invalid},
      {"cut in the header", Bytes(whole.begin(), whole.begin() + 10), read_error},
      {"cut in the identification field", Bytes(with_id.begin(), with_id.begin() + 30), read_error},
      {"cut in the colour map", Targa({.map_type = 1, .image_type = 1, .map_length = 4, .map_entry = 24, .depth = 8}, {1, 2}),
       read_error},
      {"cut in a plain row", Bytes(whole.begin(), whole.end() - 1), read_error},
      // Run-length data that end early leave the rest blank.
      {"run-length data cut short", Targa({.image_type = 10, .width = 4, .height = 4}, {0x83, 1}), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTargaGraphic g;
    const std::string message = LoadMessage(g, c.bytes);
    // The expected text is matched as a prefix, which an empty string always satisfies; the next
    // line makes the cases that should load demand an empty message.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    if (c.message.empty()) EXPECT_EQ(message, "");
  }
}

// Saved pictures read back to the same pixels; the header says what it is.
TEST(TargaGraphic, SavedPicturesLoadBack) {
  const struct {
    const char* name;
    TPixelFormat format;
    std::uint8_t image_type, map_type, depth;
    std::size_t pixel_bytes;
  } cases[] = {
      {"24 bits", pf24bit, 10, 0, 24, 3},
      {"32 bits", pf32bit, 10, 0, 32, 4},
      {"15 bits", pf15bit, 10, 0, 16, 2},
      {"8 bits", pf8bit, 9, 1, 8, 1},
      {"4 bits widen to 8", pf4bit, 9, 1, 8, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTargaGraphic source;
    auto& bitmap = source.Bitmap();
    bitmap.SetPixelFormat(c.format, "TGA");
    bitmap.SetSize(5, 3, "TGA");
    TPalette palette(16);
    for (int i = 0; i < 16; ++i) palette[i] = {static_cast<std::uint8_t>(i * 16), 7, static_cast<std::uint8_t>(255 - i), 0};
    bitmap.SetPalette(palette);
    // Rounds up to whole bytes: 5 pixels of 4 bits are 20 bits, (20 + 7) / 8 = 3 bytes. The last
    // half byte lies beyond the picture's width.
    const std::size_t row_bytes = (5 * BitsPerPixel(c.format) + 7) / 8;
    // In row 1 of the 8-bit picture this gives 0x11 four times, then 4 * 0x23 + 1 = 0x8D. A 4-bit
    // row has only three bytes, so all its pixels have the row number as their index, within the
    // 16 palette entries.
    for (std::uint32_t y = 0; y < 3; ++y)
      for (std::size_t i = 0; i < row_bytes; ++i)  // runs and raw stretches both
        bitmap.ScanLine(y)[i] = static_cast<std::uint8_t>(i < 4 ? 0x11 * y : i * 0x23 + y);
    TStringStream out("");
    source.SaveToStream(out);
    const std::string& data = out.DataString();
    ASSERT_GE(data.size(), 18u);
    EXPECT_EQ(data[1], c.map_type);
    EXPECT_EQ(data[2], c.image_type);
    // The casts keep a byte above 127 from turning negative where char is signed. The map length
    // of 256 and the entry size of 24 are expected for the true-colour files too, although their
    // map type is 0.
    EXPECT_EQ(static_cast<std::uint8_t>(data[5]) | (static_cast<std::uint8_t>(data[6]) << 8), 256);
    EXPECT_EQ(data[7], 24);
    EXPECT_EQ(data[16], c.depth);
    EXPECT_EQ(data[17], 0x20);

    TTargaGraphic back;
    ASSERT_EQ(LoadMessage(back, Bytes(data.begin(), data.end())), "");
    ASSERT_EQ(back.Width(), 5u);
    ASSERT_EQ(back.Height(), 3u);
    // A 4-bit source comes back as 8-bit, so raw scan lines would differ. Converting both to
    // ARGB32 compares colours instead of indices.
    const QImage a = source.ToQImage().convertToFormat(QImage::Format_ARGB32);
    const QImage b = back.ToQImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(a, b);
  }
  // A graphic that never got a size writes nothing at all, not even a header.
  TTargaGraphic empty;
  TStringStream out("");
  empty.SaveToStream(out);
  EXPECT_EQ(out.DataString(), "");
}

}  // namespace
}  // namespace quarno
