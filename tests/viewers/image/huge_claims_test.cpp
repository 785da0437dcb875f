// Tiny files whose headers or records claim huge pictures: each is refused
// as damaged or drawn small, and neither way reaches for the memory its claim
// would take.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>
#include <memory>
#include <new>

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/support/device_bitmap_builder.hpp"
#include "tests/support/enhanced_metafile_builder.hpp"
#include "tests/support/sanitized_build.hpp"
#include "tests/support/windows_metafile_builder.hpp"
#include "tests/viewers/image/load_helpers.hpp"
#include "tests/viewers/image/zlib_stream.hpp"
#include "viewers/image/autodesk_graphic.hpp"
#include "viewers/image/metafile_graphic.hpp"
#include "viewers/image/pcx_graphic.hpp"
#include "viewers/image/png_graphic.hpp"
#include "viewers/image/psd_graphic.hpp"
#include "viewers/image/rla_graphic.hpp"
#include "viewers/image/sgi_graphic.hpp"
#include "viewers/image/targa_graphic.hpp"
#include "viewers/image/tiff_graphic.hpp"
#include "viewers/image/toolkit_graphics.hpp"

namespace quarno {
namespace {

using test::Bytes;
using test::PutBe;
using test::PutLe;

// A PCX header of width x height with one plane of `bits`, then `body`.
Bytes PCX(int width, int height, std::uint8_t bits, std::uint8_t encoding, const Bytes& body) {
  Bytes b{10, 5, encoding, bits};
  for (int v : {0, 0, width - 1, height - 1, 72, 72}) PutLe(b, static_cast<std::uint16_t>(v), 2);
  b.resize(65, 0);
  b.push_back(1);
  PutLe(b, static_cast<std::uint16_t>((width * bits + 7) / 8), 2);
  PutLe(b, 1, 2);
  b.resize(128, 0);
  test::Append(b, body);
  return b;
}

// A true-colour Targa header of width x height, packed or plain, then `body`.
Bytes Targa(int width, int height, std::uint8_t depth, bool packed, const Bytes& body) {
  Bytes b{0, 0, static_cast<std::uint8_t>(packed ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  PutLe(b, static_cast<std::uint16_t>(width), 2);
  PutLe(b, static_cast<std::uint16_t>(height), 2);
  b.push_back(depth);
  b.push_back(0x20);
  test::Append(b, body);
  return b;
}

// A little-endian grey TIFF of width x height at `bits` a pixel in one strip
// of `compression` that claims 100 MB of bytes and starts at the directory:
// the file's only bytes.
Bytes Tiff(std::uint32_t width, std::uint32_t height, std::uint16_t compression, std::uint32_t bits = 8) {
  Bytes b{'I', 'I', 42, 0};
  PutLe(b, 8, 4);
  const std::pair<std::uint16_t, std::uint32_t> entries[] = {
      {256, width}, {257, height}, {258, bits}, {259, compression}, {262, 1}, {273, 8}, {277, 1}, {278, height},
      {279, 100000000}};
  PutLe(b, std::size(entries), 2);
  for (const auto& [tag, value] : entries) {
    PutLe(b, tag, 2);
    PutLe(b, 4, 2);  // one long
    PutLe(b, 1, 4);
    PutLe(b, value, 4);
  }
  PutLe(b, 0, 4);
  return b;
}

// An encapsulated PostScript file whose preview is `tiff`, with no
// PostScript at all.
Bytes Eps(const Bytes& tiff) {
  Bytes b;
  PutLe(b, 0xC6D3D0C5u, 4);
  for (std::uint32_t v : {30u, 0u, 0u, 0u, 30u, static_cast<std::uint32_t>(tiff.size())}) PutLe(b, v, 4);
  PutLe(b, 0xFFFF, 2);
  test::Append(b, tiff);
  return b;
}

// A PNG chunk with its length and check sum.
Bytes Chunk(const char* type, const Bytes& data) {
  Bytes b;
  PutBe(b, data.size(), 4);
  const Bytes named = [&] {
    Bytes n(type, type + 4);
    test::Append(n, data);
    return n;
  }();
  test::Append(b, named);
  PutBe(b, crc32(0, named.data(), static_cast<uInt>(named.size())), 4);
  return b;
}

// A PNG of width x height RGBA pixels whose image data are a few rows of
// zeros, deflated: a couple of hundred bytes in all.
Bytes Png(std::uint32_t width, std::uint32_t height, std::uint8_t interlace) {
  Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes header;
  PutBe(header, width, 4), PutBe(header, height, 4);
  test::Append(header, Bytes{8, 6, 0, 0, interlace});
  test::Append(b, Chunk("IHDR", header));
  test::Append(b, Chunk("IDAT", test::Deflate(Bytes(200000, 0))));
  test::Append(b, Chunk("IEND", {}));
  return b;
}

// A baseline JPEG header of width x height grey pixels and no scan data.
Bytes Jpeg(std::uint16_t width, std::uint16_t height) {
  Bytes b{0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
  b.resize(b.size() + 64, 1);  // a quantisation table of ones
  test::Append(b, Bytes{0xFF, 0xC0, 0, 11, 8});
  PutBe(b, height, 2), PutBe(b, width, 2);
  test::Append(b, Bytes{1, 1, 0x11, 0});
  // The simplest Huffman tables: one code of one bit, DC and AC.
  for (std::uint8_t table : {0x00, 0x10}) {
    test::Append(b, Bytes{0xFF, 0xC4, 0, 20, table, 1});
    b.resize(b.size() + 15, 0);
    b.push_back(0);
  }
  test::Append(b, Bytes{0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0xFF, 0xD9});
  return b;
}

// A packed grey SGI picture of width x height whose rows all share one run.
Bytes SharedRowsSgi(std::uint16_t width, std::uint16_t height) {
  Bytes b;
  PutBe(b, 0x01DA, 2);
  b.push_back(1), b.push_back(1);
  PutBe(b, 2, 2), PutBe(b, width, 2), PutBe(b, height, 2), PutBe(b, 1, 2);
  b.resize(512, 0);
  const std::uint32_t row = 512 + 8 * std::uint32_t{height};
  for (int i = 0; i < height; ++i) PutBe(b, row, 4);
  for (int i = 0; i < height; ++i) PutBe(b, 3, 4);
  test::Append(b, Bytes{0x7F, 0x55, 0});
  return b;
}

// An RGB RLA picture of size x size whose rows all share one run a channel.
Bytes SharedRowsRla(std::int16_t size) {
  Bytes b(740, 0);
  auto put16 = [&](std::size_t at, std::int16_t v) { b[at] = static_cast<std::uint8_t>(v >> 8), b[at + 1] = static_cast<std::uint8_t>(v); };
  put16(10, static_cast<std::int16_t>(size - 1)), put16(14, static_cast<std::int16_t>(size - 1));
  put16(20, 3), put16(26, -2), put16(658, 8);
  std::copy_n("1.0", 3, b.begin() + 28);
  std::copy_n("rgb", 3, b.begin() + 580);
  for (int y = 0; y < size; ++y) PutBe(b, 740 + 4 * std::uint32_t(size), 4);
  for (int c = 0; c < 3; ++c) test::Append(b, Bytes{0, 2, 0x7F, 0x55});
  return b;
}

// A grey PSD header of size x size with empty sections and raw pixels.
Bytes Psd(std::uint32_t size) {
  Bytes b{'8', 'B', 'P', 'S'};
  PutBe(b, 1, 2), PutBe(b, 0, 6), PutBe(b, 1, 2), PutBe(b, size, 4), PutBe(b, size, 4), PutBe(b, 8, 2), PutBe(b, 1, 2);
  PutBe(b, 0, 4), PutBe(b, 0, 4), PutBe(b, 0, 4), PutBe(b, 0, 2);
  test::Append(b, Bytes(16, 0x80));
  return b;
}

// An Autodesk cell of size x size: its header, palette and sixteen bytes.
Bytes Cel(std::uint16_t size) {
  Bytes b;
  PutLe(b, 0x9119, 2), PutLe(b, size, 2), PutLe(b, size, 2);
  b.resize(10, 0);
  b.push_back(8);
  b.resize(32 + 768, 0);
  test::Append(b, Bytes(16, 7));
  return b;
}

// A 16-bit bitmap of width x height behind a 56-byte header with its masks,
// then `body`.
Bytes MaskedBmp(std::int32_t width, std::int32_t height, const Bytes& body) {
  Bytes b{'B', 'M'};
  PutLe(b, static_cast<std::uint32_t>(70 + body.size()), 4);
  PutLe(b, 0, 4);
  PutLe(b, 70, 4);
  PutLe(b, 56, 4);
  PutLe(b, static_cast<std::uint32_t>(width), 4);
  PutLe(b, static_cast<std::uint32_t>(height), 4);
  PutLe(b, 1, 2);
  PutLe(b, 16, 2);
  PutLe(b, 3, 4);  // masks
  for (int i = 0; i < 5; ++i) PutLe(b, 0, 4);
  for (std::uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu, 0u}) PutLe(b, mask, 4);
  test::Append(b, body);
  return b;
}

struct Hostile {
  const char* name;
  std::function<std::unique_ptr<TBitmap>()> make;
  Bytes bytes;
};

std::vector<Hostile> HostileFiles() {
  auto pcx = [] { return std::make_unique<TPCXGraphic>(); };
  auto targa = [] { return std::make_unique<TTargaGraphic>(); };
  auto metafile = [] { return std::make_unique<TMetafile>(); };
  auto tiff = [] { return std::make_unique<TTIFFGraphic>(); };
  auto sgi = [] { return std::make_unique<TSGIGraphic>(); };
  auto rla = [] { return std::make_unique<TRLAGraphic>(); };
  auto psd = [] { return std::make_unique<TPSDGraphic>(); };
  auto cel = [] { return std::make_unique<TAutodeskGraphic>(); };
  auto png = [] { return std::make_unique<TPNGGraphic>(); };
  auto eps = [] { return std::make_unique<TEPSGraphic>(); };
  auto jpeg = [] { return std::make_unique<TJPEGImage>(); };
  auto bmp = [] { return std::make_unique<TBitmap>(); };
  const Bytes runs = {0xFF, 0x11, 0xFF, 0x22, 0xC5, 0x33};  // three runs of a PCX stream
  Bytes targa_runs;
  for (int i = 0; i < 8; ++i) test::Append(targa_runs, Bytes{0xFF, 1, 2, 3, 4});
  // A frame of 8000 x 8000 dots drawn by one rectangle.
  test::WindowsMetafileBuilder wide_frame(8000, 8000, 72);
  wide_frame.Window(0, 0, 8000, 8000).Brush(0x00FF00, 0).Rectangle(0, 0, 8000, 8000);
  // A window of one unit on each side: a pen of 30000 units is 30000 frames wide.
  test::WindowsMetafileBuilder wide_pen(4000, 4000, 72);
  wide_pen.Window(0, 0, 1, 1).Pen(0x0000FF, 30000, 0).Polyline({{0, 0}, {1, 1}, {0, 1}});
  // Bitmaps of 8000 x 8000 and 20000 x 20000 pixels from runs of a few bytes.
  const Bytes bitmap_runs = {0xFF, 0x12, 0xFF, 0x34, 0, 0, 0, 1};
  test::WindowsMetafileBuilder rle4(100, 100, 72), rle8(100, 100, 72);
  rle4.StretchBitmap(8000, 8000, 4, 2, bitmap_runs);
  rle8.StretchBitmap(20000, 20000, 8, 1, bitmap_runs);
  // Plain bitmaps of 16384 x 16384 pixels from 32 bytes, in each record
  // that carries one.
  test::DeviceBitmap plain{.width = 16384, .height = 16384, .bits = 24, .pixels = Bytes(32, 0x11)};
  test::WindowsMetafileBuilder plain_stretch(100, 100, 72), plain_blit(100, 100, 72), plain_brush(100, 100, 72);
  plain_stretch.BitmapRecord(0x0B41, {0x20, 0xCC, 100, 100, 0, 0, 100, 100, 0, 0}, plain.Packed());
  plain_blit.BitmapRecord(0x0940, {0x20, 0xCC, 0, 0, 100, 100, 0, 0}, plain.Packed());
  plain_brush.BitmapRecord(0x0142, {5, 0}, plain.Packed()).Record(0x012D, {0}).Rectangle(0, 0, 100, 100);
  test::EnhancedMetafileBuilder plain_enhanced(10, 10);
  plain_enhanced.BitmapRecord(81, {0, 0, 100, 100, 0, 0, 0, 0, 0, 0, 100, 100, 0, 0, 0, 0, 0, 0x00CC0020, 100, 100}, 48,
                              plain.Info(), plain.pixels);
  test::EnhancedMetafileBuilder wide_enhanced(800, 800);  // 8000 x 8000 pixels
  wide_enhanced.Brush(0x00FF00, 1).Rectangle(0, 0, 8000, 8000);
  return {
      {"PCX of 65535 x 65535 from three runs", pcx, PCX(65535, 65535, 8, 1, runs)},
      {"PCX of 16384 x 16384 from three runs", pcx, PCX(16384, 16384, 8, 1, runs)},
      {"PCX of 16384 x 16384, plain, six bytes", pcx, PCX(16384, 16384, 8, 0, runs)},
      {"Targa of 65535 x 65535 from eight packets", targa, Targa(65535, 65535, 32, true, targa_runs)},
      {"Targa of 16384 x 16384 from eight packets", targa, Targa(16384, 16384, 32, true, targa_runs)},
      {"Targa of 16384 x 16384, plain, forty bytes", targa, Targa(16384, 16384, 24, false, targa_runs)},
      {"TIFF of 16384 x 16384, plain, one directory", tiff, Tiff(16384, 16384, 1)},
      {"TIFF of 16384 x 16384, PackBits, one directory", tiff, Tiff(16384, 16384, 32773)},
      {"SGI of 16384 x 16384 whose rows share one run", sgi, SharedRowsSgi(16384, 16384)},
      {"RLA of 16384 x 16384 whose rows share one run", rla, SharedRowsRla(16384)},
      {"PSD of 16384 x 16384 from sixteen bytes", psd, Psd(16384)},
      {"Autodesk cell of 16384 x 16384 from sixteen bytes", cel, Cel(16384)},
      {"metafile with a frame of 8000 x 8000", metafile, wide_frame.Build()},
      {"metafile with a pen thousands of frames wide", metafile, wide_pen.Build()},
      {"metafile with a packed bitmap of 8000 x 8000", metafile, rle4.Build()},
      {"metafile with a packed bitmap of 20000 x 20000", metafile, rle8.Build()},
      {"enhanced metafile with a frame of 8000 x 8000", metafile, wide_enhanced.Build()},
      {"metafile with a stretched blit of 16384 x 16384 from 32 bytes", metafile, plain_stretch.Build()},
      {"metafile with a blit of 16384 x 16384 from 32 bytes", metafile, plain_blit.Build()},
      {"metafile with a pattern brush of 16384 x 16384 from 32 bytes", metafile, plain_brush.Build()},
      {"enhanced metafile with bits of 16384 x 16384 from 32 bytes", metafile, plain_enhanced.Build()},
      {"PNG of 16384 x 16384 from a few hundred bytes", png, Png(16384, 16384, 0)},
      {"PNG of 16384 x 16384, interlaced, from a few hundred bytes", png, Png(16384, 16384, 1)},
      {"TIFF of 16384 x 16384, deflate, one directory", tiff, Tiff(16384, 16384, 8)},
      {"TIFF of 16384 x 16384, fax, one directory", tiff, Tiff(16384, 16384, 2, 1)},
      {"TIFF of 16384 x 16384, fax with end-of-lines, one directory", tiff, Tiff(16384, 16384, 3, 1)},
      {"TIFF of 16384 x 16384, Thunderscan, one directory", tiff, Tiff(16384, 16384, 32809, 4)},
      {"TIFF of 16384 x 16384, JPEG, one directory", tiff, Tiff(16384, 16384, 7)},
      {"TIFF of 16384 x 16384, LZW, one directory", tiff, Tiff(16384, 16384, 5)},
      {"EPS whose preview is a deflate TIFF of 16384 x 16384", eps, Eps(Tiff(16384, 16384, 8))},
      {"JPEG of 8000 x 8000 without scan data", jpeg, Jpeg(8000, 8000)},
      {"16-bit BMP of 16384 x 16384 from 32 bytes", bmp, MaskedBmp(16384, 16384, Bytes(32, 0x11))},
      {"16-bit BMP of 16384 x 16384, top down, from 32 bytes", bmp, MaskedBmp(16384, -16384, Bytes(32, 0x11))},
  };
}

// What the file may give: nothing, or a picture of at most this many pixels.
constexpr std::uint64_t kSmallPicture = 4u << 20;

TEST(HugeClaims, EachIsRefusedOrDrawnSmall) {
  for (const Hostile& h : HostileFiles()) {
    SCOPED_TRACE(h.name);
    const std::unique_ptr<TBitmap> picture = h.make();
    const std::string message = test::LoadMessage(*picture, h.bytes);
    if (message.empty()) {
      EXPECT_GT(picture->Width(), 0u);
      EXPECT_LE(std::uint64_t{picture->Width()} * picture->Height(), kSmallPicture);
    } else {
      EXPECT_TRUE(message.starts_with("Cannot load image") || message == "Stream read error") << message;
      EXPECT_TRUE(picture->Empty());
    }
  }
}

#ifndef QUARNO_SANITIZED_BUILD
// Virtual memory of this process now, in bytes.
std::uint64_t AddressSpace() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Each load runs in a child held to 200 MB more address space than it starts
// with: a loader that allocates by the claim fails there to allocate.
TEST(HugeClaims, NoneReachesForTheMemoryItClaims) {
  for (const Hostile& h : HostileFiles()) {
    SCOPED_TRACE(h.name);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit limit{AddressSpace() + (200u << 20), AddressSpace() + (200u << 20)};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
      try {
        const std::unique_ptr<TBitmap> picture = h.make();
        test::LoadMessage(*picture, h.bytes);
        (void)picture->ToQImage();
      } catch (...) {
        _exit(3);  // out of memory, or a failure of another kind
      }
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}
#endif

}  // namespace
}  // namespace quarno
