/*
 * Builds small PNG pictures byte by byte in memory and checks what the PNG loader makes of them.
 * The helpers stack up: a chunk wraps its data, the header is one such chunk, and a whole file
 * joins signature, header, optional chunks, packed rows and end chunk. Tests that need a layout
 * the whole-file helper can't give, such as split or cut data, put the same pieces together by
 * hand. Good files are judged by comparing pictures, so a reference and its variant must show the
 * same pixels; bad files are judged by the message the load ends with, where an empty message
 * means success.
 */
#include "viewers/image/png_graphic.hpp"

#include <zlib.h>

#include <gtest/gtest.h>

#include "tests/viewers/image/load_helpers.hpp"
#include "tests/viewers/image/zlib_stream.hpp"

namespace quarno {
namespace {

using test::Bytes;
using test::Deflate;
using test::LoadMessage;
using test::PutBe;

// The length field counts the data alone, so a chunk takes 12 bytes more than its data: length,
// type and CRC at four bytes each. With `bad_crc` the lowest bit of the sum is flipped and nothing
// else changes, so the CRC is the one thing a loader can object to.
Bytes Chunk(const std::string& type, const Bytes& data, bool bad_crc = false) {
  Bytes b;
  PutBe(b, data.size(), 4);
  test::Append(b, type);
  test::Append(b, data);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  PutBe(b, bad_crc ? crc ^ 1 : crc, 4);
  return b;
}

// Gives the 13 bytes a PNG header holds. `interlace` comes before `compression` in the parameters
// but after it in the file, and the filter method between them is fixed at 0. Values are not
// checked, so tests can ask for impossible ones.
Bytes IHDR(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t type, std::uint8_t interlace = 0,
           std::uint8_t compression = 0) {
  Bytes d;
  PutBe(d, w, 4), PutBe(d, h, 4);
  d.insert(d.end(), {depth, type, compression, 0, interlace});
  return Chunk("IHDR", d);
}

Bytes Signature() { return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}; }

// A file: signature, IHDR, the chunks between, the image data as one IDAT,
// IEND.
Bytes PNG(const Bytes& ihdr, const Bytes& raw, const Bytes& before = {}) {
  // `raw` must already carry a filter byte before each row. Its size is not checked against the
  // header, which lets a test claim more pixels than it supplies. `before` lands ahead of the
  // image data, where a palette has to stand.
  Bytes b = Signature();
  test::Append(b, ihdr);
  test::Append(b, before);
  test::Append(b, Chunk("IDAT", Deflate(raw)));
  test::Append(b, Chunk("IEND", {}));
  return b;
}

// Filters a row the way an encoder would, so decoding must give it back.
Bytes FilterRow(std::uint8_t filter, const Bytes& row, const Bytes& prior, std::size_t bpp) {
  Bytes out{filter};
  // Predictions use the unfiltered bytes of this row and of `prior`, which must be at least as
  // long as `row`. Differences wrap modulo 256: under filter 1, with three bytes a pixel, 10 20 30
  // 200 100 50 becomes 10 20 30 190 80 20, and a 0 whose left is 100 becomes 156.
  for (std::size_t i = 0; i < row.size(); ++i) {
    const int left = i >= bpp ? row[i - bpp] : 0, up = prior[i], up_left = i >= bpp ? prior[i - bpp] : 0;
    int predicted = 0;
    switch (filter) {
      case 1: predicted = left; break;
      case 2: predicted = up; break;
      case 3: predicted = (left + up) / 2; break;
      case 4: {
        // Ties go to left, then up, then up-left, and the decoder must break them the same way.
        // With left 11, up 200 and up-left 10, p is 201 and the distances are 190, 1 and 191, so
        // up is predicted.
        const int p = left + up - up_left, pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - up_left);
        predicted = (pa <= pb && pa <= pc) ? left : pb <= pc ? up : up_left;
        break;
      }
    }
    out.push_back(static_cast<std::uint8_t>(row[i] - predicted));
  }
  return out;
}

// Brings both sides of a comparison to one pixel format.
QImage Shown(const TGraphic& g) { return g.ToQImage().convertToFormat(QImage::Format_ARGB32); }

TEST(PNGGraphic, EveryFilterAndChunkLayoutGivesTheSamePixels) {
  // Three RGB rows of three pixels.
  const std::vector<Bytes> rows = {{10, 20, 30, 200, 100, 50, 255, 0, 7},
                                   {11, 22, 33, 0, 0, 0, 128, 128, 128},
                                   {250, 5, 60, 90, 91, 92, 1, 2, 3}};
  Bytes plain;
  for (const Bytes& r : rows) plain.push_back(0), test::Append(plain, r);
  TPNGGraphic reference;
  ASSERT_EQ(LoadMessage(reference, PNG(IHDR(3, 3, 8, 2), plain)), "");
  EXPECT_EQ(reference.Bitmap().PixelFormat(), pf24bit);
  EXPECT_EQ(reference.Bitmap().ScanLine(0)[0], 30) << "blue first in the bitmap";

  for (std::uint8_t filter = 1; filter <= 4; ++filter) {
    SCOPED_TRACE(static_cast<int>(filter));
    // The first row has nothing above it, so its prior row is all zeros. Afterwards `prior` takes
    // the unfiltered row, not the filtered one.
    Bytes raw, prior(9, 0);
    for (const Bytes& r : rows) test::Append(raw, FilterRow(filter, r, prior, 3)), prior = r;
    TPNGGraphic g;
    ASSERT_EQ(LoadMessage(g, PNG(IHDR(3, 3, 8, 2), raw)), "");
    EXPECT_EQ(Shown(g), Shown(reference));
  }
  // The data split inside a row over three chunks, one named in lower case,
  // with an ancillary chunk of our own before them.
  const Bytes packed = Deflate(plain);
  Bytes split = Signature();
  test::Append(split, IHDR(3, 3, 8, 2));
  test::Append(split, Chunk("abCD", {1, 2, 3}));
  test::Append(split, Chunk("IDAT", Bytes(packed.begin(), packed.begin() + 5)));
  // By PNG's naming rule a lower-case first letter marks a chunk that may be skipped. Skipping
  // this one would lose four bytes from the middle of the stream, so the load succeeds only if it
  // is taken as image data.
  test::Append(split, Chunk("idat", Bytes(packed.begin() + 5, packed.begin() + 9)));
  test::Append(split, Chunk("IDAT", Bytes(packed.begin() + 9, packed.end())));
  test::Append(split, Chunk("tEXt", {'a', 0, 'b'}));
  test::Append(split, Chunk("IEND", {}));
  TPNGGraphic g;
  ASSERT_EQ(LoadMessage(g, split), "");
  EXPECT_EQ(Shown(g), Shown(reference));
}

// Adam7: an interlaced picture equals its plain twin, also one pixel wide
// (passes starting right of column 0 are skipped) and 8 x 8 (all passes).
TEST(PNGGraphic, InterlacedPicturesEqualTheirPlainTwins) {
  for (const auto [w, h] : {std::pair{1u, 9u}, std::pair{8u, 8u}, std::pair{5u, 3u}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    // Within each of these sizes no two pixels share a value, even after wrapping to a byte, so a
    // misplaced pixel shows up.
    auto grey = [&](std::uint32_t x, std::uint32_t y) { return static_cast<std::uint8_t>(x * 31 + y * 17 + 1); };
    Bytes plain, interlaced;
    for (std::uint32_t y = 0; y < h; ++y) {
      plain.push_back(0);
      for (std::uint32_t x = 0; x < w; ++x) plain.push_back(grey(x, y));
    }
    // Each pass as first row, first column, row step, column step.
    const std::uint32_t starts[7][4] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                        {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};
    for (const auto& p : starts) {
      // An empty pass has no rows at all, so not even filter bytes may be written for it. At 1 x 9
      // three passes drop out here and the other four supply 2, 1, 2 and 4 rows.
      if (w <= p[1]) continue;
      for (std::uint32_t y = p[0]; y < h; y += p[2]) {
        interlaced.push_back(0);
        for (std::uint32_t x = p[1]; x < w; x += p[3]) interlaced.push_back(grey(x, y));
      }
    }
    TPNGGraphic a, b;
    ASSERT_EQ(LoadMessage(a, PNG(IHDR(w, h, 8, 0), plain)), "");
    ASSERT_EQ(LoadMessage(b, PNG(IHDR(w, h, 8, 0, 1), interlaced)), "");
    EXPECT_EQ(Shown(a), Shown(b));
  }
}

TEST(PNGGraphic, PalettesShortOrAbsentArePaddedWithBlack) {
  const struct {
    const char* name;
    Bytes before;
    TPaletteEntry entry0, entry2;
  } cases[] = {
      {"two entries", Chunk("PLTE", {1, 2, 3, 4, 5, 6}), {1, 2, 3, 0}, {0, 0, 0, 0}},
      {"no palette", {}, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPNGGraphic g;
    // One row: filter byte 0, then indices 2 and 1. Index 2 lies past a palette of two entries,
    // and must stay 2 in the bitmap while its colour reads as black.
    ASSERT_EQ(LoadMessage(g, PNG(IHDR(2, 1, 8, 3), {0, 2, 1}, c.before)), "");
    ASSERT_EQ(g.Bitmap().Palette().size(), 256u);
    EXPECT_EQ(g.Bitmap().Palette()[0], c.entry0);
    EXPECT_EQ(g.Bitmap().Palette()[2], c.entry2);
    EXPECT_EQ(g.Bitmap().ScanLine(0)[0], 2);
  }
}

TEST(PNGGraphic, DamagedFilesRaiseTheLibrarysMessages) {
  const std::string invalid = "Cannot load image. Invalid or unexpected PNG image format.";
  const Bytes row = {0, 1, 2, 3};
  // Only 16 bytes follow the chunk's type, so both lengths tried claim more than the file holds.
  auto with_chunk_length = [&](std::uint32_t length) {
    Bytes b = Signature();
    test::Append(b, IHDR(1, 1, 8, 2));
    PutBe(b, length, 4);
    test::Append(b, std::string("IDAT"));
    b.resize(b.size() + 16, 0);
    return b;
  };
  Bytes short_ihdr = Signature();
  test::Append(short_ihdr, Chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0}));
  const Bytes two_rows = {0, 1, 2, 3, 0, 4, 5, 6};
  // Source of the cut files: its last 12 bytes are the whole empty end chunk, and its first 20
  // stop after the header's width.
  const Bytes whole = PNG(IHDR(1, 1, 8, 2), row);
  const struct {
    const char* name;
    Bytes bytes;
    std::string message;
  } cases[] = {
      {"first chunk not IHDR", [&] { Bytes b = Signature(); test::Append(b, Chunk("PLTE", {0, 0, 0})); return b; }(),
       invalid},
      {"IHDR of 12 bytes", short_ihdr, invalid},
      {"width 0", PNG(IHDR(0, 1, 8, 2), row), invalid},
      {"width 2^31", PNG(IHDR(0x80000000u, 1, 8, 2), row), invalid},
      {"65535 x 65535 from one row", PNG(IHDR(65535, 65535, 8, 2), row), "Cannot load image. The PNG file claims 65535 x 65535 pixels but holds only "},
      {"chunk length 2^32 - 1", with_chunk_length(0xFFFFFFFFu), invalid},
      {"chunk length past the file", with_chunk_length(1000), invalid},
      {"grey at depth 3", PNG(IHDR(1, 1, 3, 0), {0, 0}), "Invalid color format in PNG file."},
      {"RGB at depth 4", PNG(IHDR(1, 1, 4, 2), {0, 0}), "Invalid color format in PNG file."},
      {"colour type 5", PNG(IHDR(1, 1, 8, 5), {0, 0}), "Invalid color format in PNG file."},
      {"compression method 1", PNG(IHDR(1, 1, 8, 2, 0, 1), row),
       "Cannot load image. The compression scheme is not supported for PNG files."},
      {"CRC changed", PNG(IHDR(1, 1, 8, 2), row, Chunk("gAMA", {0, 0, 0xB1, 0x8F}, true)),
       "Cannot load image. CRC error found in PNG file."},
      {"palette of 4 bytes", PNG(IHDR(1, 1, 8, 3), {0, 0}, Chunk("PLTE", {1, 2, 3, 4})),
       "Cannot load image. Palette in PNG file is invalid."},
      {"private critical chunk", PNG(IHDR(1, 1, 8, 2), row, Chunk("ABCD", {})),
       "Cannot load PNG image. Unexpected but critical chunk detected."},
      {"bytes after the deflate stream", [&] {
         // The header asks for three rows but the stream ends after two, so the loader still wants
         // data when it meets the surplus bytes.
         Bytes data = Deflate(two_rows), b = Signature();
         data.insert(data.end(), {9, 9, 9});
         test::Append(b, IHDR(1, 3, 8, 2));
         test::Append(b, Chunk("IDAT", data));
         test::Append(b, Chunk("IEND", {}));
         return b;
       }(),
       "Cannot load image. Extra compressed data found in PNG file."},
      {"no image data", [&] { Bytes b = Signature(); test::Append(b, IHDR(1, 1, 8, 2)); test::Append(b, Chunk("IEND", {})); return b; }(),
       invalid},
      {"no IEND", Bytes(whole.begin(), whole.end() - 12), "Stream read error"},
      {"cut in IHDR", Bytes(whole.begin(), whole.begin() + 20), invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPNGGraphic g;
    const std::string message = LoadMessage(g, c.bytes);
    // Compared by its beginning, since one expected message stops before a figure.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    // An empty expectation would match any outcome, a successful load included.
    EXPECT_FALSE(c.message.empty());
  }
  // Broken deflate data with a correct CRC.
  Bytes data = Deflate(row);
  // Overwrites the first byte after the two-byte zlib header. Its low three bits then announce a
  // block of the reserved type 3, which inflate rejects. The chunk is built after this change, so
  // its CRC matches and the failure comes from unpacking.
  data[2] = 0xFF;
  Bytes broken = Signature();
  test::Append(broken, IHDR(1, 1, 8, 2));
  test::Append(broken, Chunk("IDAT", data));
  test::Append(broken, Chunk("IEND", {}));
  TPNGGraphic g;
  EXPECT_EQ(LoadMessage(g, broken), "Cannot load image. Compression error found in PNG file.");
}

}  // namespace
}  // namespace quarno
