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

#include "tests/support/enhanced_metafile_builder.hpp"
#include "tests/support/windows_metafile_builder.hpp"
#include "tests/viewers/image/load_helpers.hpp"
#include "viewers/image/autodesk_graphic.hpp"
#include "viewers/image/metafile_graphic.hpp"
#include "viewers/image/pcx_graphic.hpp"
#include "viewers/image/psd_graphic.hpp"
#include "viewers/image/rla_graphic.hpp"
#include "viewers/image/sgi_graphic.hpp"
#include "viewers/image/targa_graphic.hpp"
#include "viewers/image/tiff_graphic.hpp"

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

// A little-endian grey TIFF of width x height in one strip of `compression`
// that claims 100 MB of bytes and starts at the directory: the file's only
// bytes.
Bytes Tiff(std::uint32_t width, std::uint32_t height, std::uint16_t compression) {
  Bytes b{'I', 'I', 42, 0};
  PutLe(b, 8, 4);
  const std::pair<std::uint16_t, std::uint32_t> entries[] = {
      {256, width}, {257, height}, {258, 8}, {259, compression}, {262, 1}, {273, 8}, {277, 1}, {278, height},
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

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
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
