// Pictures made by other programs (ImageMagick, netpbm, Pillow) decode through the
// registry to the same pixels those programs decode from them; files the
// library refuses end with its message. Both through picture-to-pam.
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include "platform/base/streams.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/windows_metafile_builder.hpp"
#include "viewers/image/targa_graphic.hpp"

namespace {

namespace fs = std::filesystem;

struct Pam {
  int width = 0, height = 0, depth = 0;
  std::string tuple;
  std::string pixels;
};

Pam ReadPam(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), {});
  Pam pam;
  const auto end = data.find("ENDHDR\n");
  if (data.rfind("P7\n", 0) != 0 || end == std::string::npos) return pam;
  std::istringstream header(data.substr(3, end - 3));
  std::string key;
  while (header >> key) {
    if (key == "WIDTH") header >> pam.width;
    else if (key == "HEIGHT") header >> pam.height;
    else if (key == "DEPTH") header >> pam.depth;
    else if (key == "TUPLTYPE") header >> pam.tuple;
    else header >> key;
  }
  pam.pixels = data.substr(end + 7);
  return pam;
}

struct ToolResult {
  int exit_code;
  std::string message;
};

ToolResult RunTool(const fs::path& picture, const fs::path& out) {
  const fs::path err = out.string() + ".err";
  const std::string command = std::string(QUARNO_BIN_DIR) + "/picture-to-pam '" + picture.string() + "' '" +
                              out.string() + "' 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  std::ifstream in(err);
  std::string message;
  std::getline(in, message);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, message};
}

class PictureInterop : public ::testing::Test {
 protected:
  // Decodes the fixture `name` and compares it with the peer's reading kept
  // beside it. Colour under low alpha is rounded differently by each reader:
  // what is seen (the colour weighted by its alpha) must agree within
  // `tolerance`.
  void ExpectThePeersPixels(const fs::path& data, const std::string& name, int tolerance) {
    SCOPED_TRACE(name);
    const fs::path out = dir_ / (name + ".pam");
    const ToolResult r = RunTool(data / name, out);
    ASSERT_EQ(r.exit_code, 0) << r.message;
    const Pam ours = ReadPam(out), peer = ReadPam(data / (name + ".pam"));
    ASSERT_EQ(ours.width, peer.width);
    ASSERT_EQ(ours.height, peer.height);
    ASSERT_EQ(ours.tuple, peer.tuple);
    ASSERT_EQ(ours.pixels.size(), peer.pixels.size());
    int worst = 0, differing = 0;
    for (std::size_t i = 0; i < ours.pixels.size(); i += ours.depth) {
      int pixel = 0;
      for (int k = 0; k < ours.depth; ++k) {
        const int a = static_cast<unsigned char>(ours.pixels[i + k]);
        const int b = static_cast<unsigned char>(peer.pixels[i + k]);
        const int weight = (ours.depth == 4 && k != 3) ? static_cast<unsigned char>(peer.pixels[i + 3]) : 255;
        pixel = std::max(pixel, std::abs(a - b) * weight / 255);
      }
      worst = std::max(worst, pixel);
      differing += pixel > tolerance;
    }
    EXPECT_LE(worst, tolerance) << differing << " pixels differ";
  }

  quarno::testing::ScratchFolder scratch_{"picture-"};
  fs::path dir_ = scratch_.Bare();
};

TEST_F(PictureInterop, PeerFixturesDecodeToThePeersPixels) {
  const fs::path data = fs::path(QUARNO_SOURCE_DIR) / "tests/viewers/image/data";
  // Tolerance 1 unless the format widens samples in its own documented way.
  const struct {
    const char* name;
    int tolerance;
  } fixtures[] = {
      {"rgb24.bmp", 1}, {"pal8.bmp", 1}, {"pal4.bmp", 1}, {"mono1.dib", 1}, {"pal8.rle", 1}, {"alpha.ico", 1},
      {"photo.jpg", 1},
      // 16-bit pixels widen to full white; the short header with masks reads.
      {"rgb565.bmp", 0}, {"rgb565v3.bmp", 0}, {"argb1555.bmp", 0}, {"argb32v3.bmp", 0},
      // Targa: 5-bit map entries widen by repeating their bits, within one of
      // the peer's x255/31; grey with alpha stays grey.
      {"rgb24.tga", 1}, {"plain24.tga", 1}, {"cmap.tga", 1}, {"cmap16.tga", 1}, {"grey.tga", 1},
      {"rgba32.tga", 1}, {"greyalpha.tga", 0}, {"greyalpharle.tga", 0},
      {"plain.pbm", 0}, {"raw.pbm", 0}, {"grey.pgm", 0}, {"plain.pgm", 0}, {"plain.ppm", 0}, {"raw.ppm", 0},
      {"oneline.ppm", 0}, {"wide.ppm", 0},
      {"ega16.pcx", 0}, {"packed4.pcx", 0}, {"packed2.pcx", 0}, {"planes2.pcx", 0}, {"planes3.pcx", 0},
      {"mono.pcx", 0}, {"pal256.pcx", 0}, {"rgb24.pcx", 0},
      // PNG: 16-bit samples show their high byte; the peer rounds.
      {"grey1.png", 0}, {"grey2.png", 0}, {"grey4.png", 0}, {"grey8.png", 0}, {"grey16.png", 1}, {"rgb8.png", 0},
      {"rgb16.png", 1}, {"adam7.png", 0}, {"adam7pal.png", 0}, {"pal1.png", 0}, {"pal2.png", 0}, {"pal4.png", 0},
      {"pal8.png", 0}, {"greyalpha.png", 0}, {"rgba8.png", 1}, {"rgba16.png", 1},
      {"rgb.sgi", 0}, {"plain.rgb", 0}, {"grey.bw", 0}, {"plaingrey.sgi", 0}, {"plainwide.sgi", 1},
      {"alpha.rgba", 1},
      // TIFF; JPEG strips are upsampled and converted by each program's own
      // settings of the same library.
      {"none.tif", 0}, {"bigend.tiff", 0}, {"packbits.tif", 0}, {"zip.tif", 0}, {"zipbig.tif", 0},
      {"jpeg.tif", 8}, {"grey.tif", 0}, {"palette.tif", 0}, {"wide.tif", 1}, {"fax.tif", 0}, {"faxfill.fax", 0},
      {"miniswhite.tif", 0},
      // Photoshop: the peer's CMYK conversion rounds its own way.
      {"rgb.psd", 0}, {"raw.psd", 0}, {"grey.psd", 0}, {"wide.psd", 1}, {"cmyk.psd", 2},
      // Colours matted on white under transparency come back within rounding;
      // colours marked so but stored as they are stay as stored; grey with
      // alpha keeps its alpha, at either depth.
      {"matted.psd", 1}, {"rgba.psd", 1}, {"greyalpha.psd", 1}, {"greyalpha16.psd", 1},
      // Made for a display of gamma 2.2: shown as stored.
      {"rgb.rla", 0}, {"gamma.rla", 0}, {"pal.cut", 0}, {"pal.cel", 0},
  };
  for (const auto& [name, tolerance] : fixtures) ExpectThePeersPixels(data, name, tolerance);
}

// The peer's 40-byte-header bitmaps rewritten behind the 52- and 56-byte
// headers (the same header followed by colour masks, which no peer here
// writes at these depths): each decodes to the peer's reading of the
// original, palette and run-length codes included.
TEST_F(PictureInterop, LowDepthBitmapsBehindTheHeadersWithMasksDecode) {
  const fs::path data = fs::path(QUARNO_SOURCE_DIR) / "tests/viewers/image/data";
  auto with_header = [](std::string b, std::uint32_t header_size) {
    auto put32 = [&](std::size_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
    };
    auto get32 = [&](std::size_t at) {
      std::uint32_t v = 0;
      for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
      return v;
    };
    const std::uint32_t grown = header_size - 40;
    // Masks as a writer of these headers leaves them: red, green, blue, alpha.
    std::string masks("\0\0\xFF\0\0\xFF\0\0\xFF\0\0\0\0\0\0\xFF", 16);
    b.insert(54, masks.substr(0, grown));
    put32(2, static_cast<std::uint32_t>(b.size())), put32(10, get32(10) + grown), put32(14, header_size);
    return b;
  };
  const char* originals[] = {"rgb24.bmp", "pal8.bmp", "pal4.bmp", "mono1.dib", "pal8.rle"};
  for (const char* name : originals) {
    std::ifstream in(data / name, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), {});
    const Pam peer = ReadPam(data / (std::string(name) + ".pam"));
    for (const std::uint32_t header_size : {52u, 56u}) {
      const std::string rewritten = std::to_string(header_size) + "-" + name;
      SCOPED_TRACE(rewritten);
      const fs::path picture = dir_ / rewritten, out = dir_ / (rewritten + ".pam");
      std::ofstream(picture, std::ios::binary) << with_header(original, header_size);
      const ToolResult r = RunTool(picture, out);
      ASSERT_EQ(r.exit_code, 0) << r.message;
      const Pam ours = ReadPam(out);
      ASSERT_EQ(ours.width, peer.width);
      ASSERT_EQ(ours.height, peer.height);
      ASSERT_EQ(ours.pixels.size(), peer.pixels.size());
      int worst = 0;
      for (std::size_t i = 0; i < ours.pixels.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<unsigned char>(ours.pixels[i]) -
                                         static_cast<unsigned char>(peer.pixels[i])));
      EXPECT_LE(worst, 1);
    }
  }
  // Pixels said to start inside the header, among the masks.
  std::ifstream in(data / "pal8.bmp", std::ios::binary);
  std::string inside = with_header(std::string((std::istreambuf_iterator<char>(in)), {}), 56);
  inside[10] = 60, inside[11] = 0;
  std::ofstream(dir_ / "inside.bmp", std::ios::binary) << inside;
  const ToolResult r = RunTool(dir_ / "inside.bmp", dir_ / "inside.pam");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.message, "Cannot load image. Invalid or unexpected BMP image format.");
}

// The peer's pixels at full range: grey widened to RGB, so both sides
// compare sample by sample.
Pam PeerPam(const fs::path& pam) {
  Pam p = ReadPam(pam);
  if (p.tuple.rfind("GRAYSCALE", 0) != 0) return p;
  const bool alpha = p.depth == 2;
  std::string rgb;
  for (std::size_t i = 0; i < p.pixels.size(); i += p.depth) {
    rgb.append(3, p.pixels[i]);
    if (alpha) rgb += p.pixels[i + 1];
  }
  p.pixels = rgb;
  p.depth = alpha ? 4 : 3;
  p.tuple = alpha ? "RGB_ALPHA" : "RGB";
  return p;
}

TEST_F(PictureInterop, PicturesTheToolsMakeHereDecodeToTheirPixels) {
  if (std::system("command -v pamtopng >/dev/null 2>&1") != 0) GTEST_SKIP() << "netpbm is not installed";
  // Eight colours, red among them twice, black once.
  const fs::path source = dir_ / "source.ppm";
  std::ofstream(source) << "P3 4 2 255\n255 0 0  0 255 0  0 0 255  255 0 0\n"
                           "10 20 30  255 0 0  200 200 200  0 0 0\n";
  const std::string src = "'" + source.string() + "'";
  const struct {
    const char* name;
    std::string make;  // shell pipe writing the picture to stdout
  } cases[] = {
      // Portable maps whose maximum value is below (or above) a byte's.
      {"max15.ppm", "pamdepth 15 " + src},
      {"max100.pgm", "ppmtopgm " + src + " | pamdepth 100"},
      {"max3.pgm", "ppmtopgm " + src + " | pamdepth 3"},
      {"max15plain.ppm", "pamdepth 15 " + src + " | pnmtoplainpnm"},
      {"max1000.ppm", "pamdepth 1000 " + src},
      {"max1000plain.pgm", "ppmtopgm " + src + " | pamdepth 1000 | pnmtoplainpnm"},
      // PNG with one colour named transparent: RGB and grey of each depth,
      // interlaced or not.
      {"keyrgb8.png", "pamtopng -transparent=rgb:ff/00/00 " + src},
      {"keyrgb8i.png", "pamtopng -interlace -transparent=rgb:ff/00/00 " + src},
      {"keyrgb16.png", "pamdepth 65535 " + src + " | pamtopng -transparent=rgb:ff/00/00"},
      {"keygrey8.png", "ppmtopgm " + src + " | pamtopng -transparent=rgb:00/00/00"},
      {"keygrey4i.png", "ppmtopgm " + src + " | pamdepth 15 | pamtopng -interlace -transparent=rgb:00/00/00"},
      {"keygrey2.png", "ppmtopgm " + src + " | pamdepth 3 | pamtopng -transparent=rgb:ff/ff/ff"},
      {"keygrey1.png", "ppmtopgm " + src + " | pamdepth 1 | pamtopng -transparent=rgb:00/00/00"},
      {"keygrey16.png", "ppmtopgm " + src + " | pamdepth 65535 | pamtopng -transparent=rgb:00/00/00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path picture = dir_ / c.name, ours_pam = dir_ / (std::string(c.name) + ".pam"),
                   peer_pam = dir_ / (std::string(c.name) + ".peer.pam");
    ASSERT_EQ(std::system((c.make + " >'" + picture.string() + "' 2>/dev/null").c_str()), 0);
    const bool png = fs::path(c.name).extension() == ".png";
    const std::string peer = (png ? "pngtopam -alphapam '" : "pamtopam <'") + picture.string() +
                             "' | pamdepth 255 >'" + peer_pam.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(peer.c_str()), 0);
    const ToolResult r = RunTool(picture, ours_pam);
    ASSERT_EQ(r.exit_code, 0) << r.message;
    const Pam ours = ReadPam(ours_pam), theirs = PeerPam(peer_pam);
    ASSERT_EQ(ours.tuple, theirs.tuple);
    ASSERT_EQ(ours.pixels.size(), theirs.pixels.size());
    int worst = 0;
    for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
      const int a = static_cast<unsigned char>(ours.pixels[i]), b = static_cast<unsigned char>(theirs.pixels[i]);
      worst = std::max(worst, std::abs(a - b));
    }
    EXPECT_LE(worst, 1);
  }
}

// What our Targa writer makes, the peer's reader takes to the same pixels:
// 8-bit with its colour map and true colour, both run-length coded.
TEST_F(PictureInterop, SavedTargaReadsBackInThePeer) {
  if (std::system("command -v tgatoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "tgatoppm is not installed";
  const fs::path data = fs::path(QUARNO_SOURCE_DIR) / "tests/viewers/image/data";
  for (const char* name : {"cmap.tga", "rgb24.tga", "grey.tga"}) {
    SCOPED_TRACE(name);
    quarno::TTargaGraphic graphic;
    graphic.LoadFromFile((data / name).string());
    const fs::path saved = dir_ / name, out = dir_ / (std::string(name) + ".pam");
    {
      quarno::TFileStream stream(saved.string(), quarno::fmCreate);
      graphic.SaveToStream(stream);
    }
    const std::string command =
        "tgatoppm '" + saved.string() + "' 2>/dev/null | ppmtoppm | pamtopam >'" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Pam back = ReadPam(out), peer = ReadPam(data / (std::string(name) + ".pam"));
    EXPECT_EQ(back.width, peer.width);
    EXPECT_EQ(back.height, peer.height);
    EXPECT_TRUE(back.pixels == peer.pixels);
  }
}

TEST_F(PictureInterop, RefusedFilesEndWithTheLibrarysMessage) {
  std::string huge_bmp(54, '\0');
  huge_bmp[0] = 'B', huge_bmp[1] = 'M';
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) huge_bmp[at + i] = static_cast<char>(v >> (8 * i));
  };
  put32(2, 54), put32(10, 54), put32(14, 40), put32(18, 70000), put32(22, 70000);
  huge_bmp[26] = 1, huge_bmp[28] = 24;
  // An enhanced metafile's header and nothing after it.
  std::string cut_emf(88, '\0');
  cut_emf.replace(0, 8, std::string("\x01\0\0\0\x58\0\0\0", 8));
  cut_emf.replace(40, 4, " EMF");
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"short.bmp", "BM\x10", "Cannot load image. Invalid or unexpected BMP image format."},
      {"huge.bmp", huge_bmp, "Cannot load image. Invalid or unexpected BMP image format."},
      {"empty.JPG", "", "Cannot load image. Invalid or unexpected JPEG image format."},
      {"drawing.wmf", "\xD7\xCD\xC6\x9A", "Cannot load image. Invalid or unexpected WMF image format."},
      {"drawing.EMF", cut_emf, "Cannot load image. Invalid or unexpected EMF image format."},
      {"picture.tga", std::string(18, '\0'), "Cannot load image. Invalid or unexpected TGA image format."},
      {"notes.xyz", "text", "Unknown picture file extension (.xyz)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / c.name;
    std::ofstream(file, std::ios::binary) << c.bytes;
    const ToolResult r = RunTool(file, dir_ / "out.pam");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.message, c.message);
  }
}

// TIFF layouts the peers write and read back as the source: each decodes
// here to the maker's own reading, colour weighted by alpha as above.
TEST_F(PictureInterop, TiffLayoutsDecodeToTheMakersPixels) {
  const fs::path data = fs::path(QUARNO_SOURCE_DIR) / "tests/viewers/image/data";
  const struct {
    const char* name;
    int tolerance;
  } fixtures[] = {
      // The strip's last code ends on its last bit.
      {"faxend.tif", 0},
      // Bits of each byte stored in reverse order, plain and packed.
      {"fill2-mono.tif", 0}, {"fill2-packbits.tif", 0},
      // Each colour in a plane of its own: plain, packed, deflate with the
      // predictor, and planes of several strips.
      {"planar-none.tif", 0}, {"planar-packbits.tif", 0}, {"planar-zip.tif", 0}, {"planar-strips.tif", 0},
      // CIELab at 8 and 16 bits; the maker's conversion rounds its own way.
      {"lab.tif", 1}, {"lab16.tif", 1},
      // Colour stored multiplied by its alpha; grey, shown without it.
      {"assoc.tif", 1}, {"greyassoc16.tif", 1},
  };
  for (const auto& [name, tolerance] : fixtures) ExpectThePeersPixels(data, name, tolerance);
}

// A flat picture packs close to deflate's own limit of 1032 bytes for one:
// ImageMagick's white 16-bit RGB PNG of 4000 x 4000 packs about 950 to 1,
// its grey TIFF about 830. Both open whole, so the check of a claim against
// the bytes present refuses only what no deflate stream can hold.
TEST_F(PictureInterop, FlatPicturesPackedToTheLimitStillOpen) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  const struct {
    const char* name;
    const char* options;
    std::uintmax_t rows_bytes;  // before packing
  } cases[] = {
      {"flat.png", "-depth 16 -define png:color-type=2 -define png:bit-depth=16", 4000u * (4000u * 6 + 1)},
      {"flat.tif", "-depth 16 -compress zip", 4000u * 4000u * 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path picture = dir_ / c.name, out = dir_ / "flat.pam";
    const std::string make = std::string("convert -size 4000x4000 xc:white ") + c.options + " '" + picture.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    ASSERT_LT(fs::file_size(picture), c.rows_bytes / 800);  // packed beyond 800 to 1
    const ToolResult result = RunTool(picture, out);
    ASSERT_EQ(result.exit_code, 0) << result.message;
    const Pam pam = ReadPam(out);
    EXPECT_EQ(pam.width, 4000);
    EXPECT_EQ(pam.height, 4000);
    EXPECT_EQ(pam.pixels.find_first_not_of('\xFF'), std::string::npos);
  }
}

// Photographs of more pixels than the toolkit reader allows by its own
// bound (about 33.5 million at four bytes each) open whole up to the bitmap's
// caps; a photograph really past them is named too large, not damaged.
TEST_F(PictureInterop, LargePhotographsOpenUpToTheViewersBound) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  const fs::path big = dir_ / "big.jpg", out = dir_ / "big.pam";
  ASSERT_EQ(std::system(("convert -size 7000x5000 xc:gray50 '" + big.string() + "'").c_str()), 0);
  const ToolResult opened = RunTool(big, out);
  ASSERT_EQ(opened.exit_code, 0) << opened.message;
  const Pam pam = ReadPam(out);
  EXPECT_EQ(pam.width, 7000);
  EXPECT_EQ(pam.height, 5000);

  // A small photograph whose frame header claims 16400 x 16400, with bytes
  // enough after it that the claim is not plain damage.
  const fs::path small = dir_ / "small.jpg", huge = dir_ / "huge.jpg";
  ASSERT_EQ(std::system(("convert -size 16x16 xc:gray50 '" + small.string() + "'").c_str()), 0);
  std::ifstream in(small, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const auto frame = bytes.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  for (const std::size_t at : {frame + 5, frame + 7}) bytes[at] = '\x40', bytes[at + 1] = '\x10';  // 16400
  bytes.append(std::size_t{1} << 20, '\0');
  std::ofstream(huge, std::ios::binary) << bytes;
  const ToolResult refused = RunTool(huge, out);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.message, "Cannot load image. The JPEG picture of 16400 x 16400 pixels is too large to show.");
}

// Text in a metafile needs the font database, which the tool must set up as
// the viewer does.
TEST_F(PictureInterop, MetafileTextIsDrawn) {
  quarno::test::WindowsMetafileBuilder m(400, 200, 144);
  m.Window(0, 0, 400, 200).Text(20, 60, "South");
  const auto bytes = m.Build();
  const fs::path file = dir_ / "text.wmf", out = dir_ / "text.pam";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  const ToolResult r = RunTool(file, out);
  ASSERT_EQ(r.exit_code, 0) << r.message;
  const Pam pam = ReadPam(out);
  EXPECT_EQ(pam.width, 200);
  EXPECT_NE(pam.pixels.find_first_not_of('\xFF'), std::string::npos) << "no ink";
}

// Inkscape's metafiles of one drawing look as Inkscape draws the drawing
// itself: a filled box, an open polyline, an open curve, a dashed line and a
// word, at the drawing's size at 72 dots per inch.
TEST_F(PictureInterop, DrawingProgramsMetafilesLookLikeTheirDrawing) {
  if (std::system("command -v inkscape >/dev/null 2>&1") != 0) GTEST_SKIP() << "inkscape is not installed";
  const fs::path source = dir_ / "drawing.svg";
  std::ofstream(source) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300" viewBox="0 0 400 300">
  <rect x="20" y="20" width="120" height="80" fill="#dc3912"/>
  <polyline points="180,100 240,30 300,100" fill="none" stroke="#000000" stroke-width="6"/>
  <path d="M 20,200 Q 80,120 140,200" fill="none" stroke="#0000ff" stroke-width="6"/>
  <line x1="180" y1="160" x2="380" y2="160" stroke="#008000" stroke-width="6" stroke-dasharray="30,20"/>
  <text x="200" y="260" font-family="DejaVu Sans" font-size="40" fill="#000">South</text>
</svg>
)";
  // Inkscape keeps its settings in the home folder.
  const std::string inkscape = "HOME='" + dir_.string() + "' inkscape '" + source.string() + "' ";
  // Inkscape gives an enhanced metafile's bounds as its whole page; other
  // writers give the box the shapes cover, which is the third case: the
  // same file with its bounds set to that box.
  const struct {
    const char* kind;
    bool shapes_bounds;
  } kinds[] = {{"emf", false}, {"wmf", false}, {"emf", true}};
  for (const auto& [kind, shapes_bounds] : kinds) {
    SCOPED_TRACE(std::string(kind) + (shapes_bounds ? " with its shapes' bounds" : ""));
    const fs::path file = dir_ / (std::string("drawing.") + kind), out = dir_ / (std::string(kind) + ".pam");
    ASSERT_EQ(std::system((inkscape + "--export-type=" + kind + " --export-filename='" + file.string() +
                           "' >/dev/null 2>&1").c_str()),
              0);
    if (shapes_bounds) {
      std::fstream emf(file, std::ios::binary | std::ios::in | std::ios::out);
      std::int32_t bounds[4];
      emf.seekg(8);
      emf.read(reinterpret_cast<char*>(bounds), sizeof bounds);
      // The page's bounds in device pixels, scaled to the box from (20, 20)
      // to (380, 270) of the drawing's 400 x 300.
      const double per_x = (bounds[2] - bounds[0]) / 400.0, per_y = (bounds[3] - bounds[1]) / 300.0;
      const std::int32_t box[4] = {static_cast<std::int32_t>(20 * per_x), static_cast<std::int32_t>(20 * per_y),
                                   static_cast<std::int32_t>(380 * per_x), static_cast<std::int32_t>(270 * per_y)};
      emf.seekp(8);
      emf.write(reinterpret_cast<const char*>(box), sizeof box);
    }
    const ToolResult r = RunTool(file, out);
    ASSERT_EQ(r.exit_code, 0) << r.message;
    const Pam pam = ReadPam(out);
    ASSERT_NEAR(pam.width, 300, 2);
    ASSERT_NEAR(pam.height, 225, 3);
    const fs::path reference = dir_ / (std::string(kind) + ".png");
    ASSERT_EQ(std::system((inkscape + "--export-type=png --export-background=white --export-background-opacity=1 "
                           "--export-width=" + std::to_string(pam.width) + " --export-height=" +
                           std::to_string(pam.height) + " --export-filename='" + reference.string() +
                           "' >/dev/null 2>&1").c_str()),
              0);
    const QImage drawn = QImage(reference.string().c_str()).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(drawn.size(), QSize(pam.width, pam.height));
    auto ours = [&](double x, double y) {
      const int px = static_cast<int>(x * pam.width / 400), py = static_cast<int>(y * pam.height / 300);
      const auto at = (static_cast<std::size_t>(py) * pam.width + px) * pam.depth;
      return QColor(static_cast<unsigned char>(pam.pixels[at]), static_cast<unsigned char>(pam.pixels[at + 1]),
                    static_cast<unsigned char>(pam.pixels[at + 2]));
    };
    // Points of the drawing (in its own units) and the colour each has.
    const struct {
      const char* what;
      double x, y;
      QColor colour;
    } probes[] = {
        {"the box's fill", 80, 60, QColor(220, 57, 18)},
        {"where a segment would close the polyline", 240, 100, Qt::white},
        {"where a segment would close the curve", 80, 200, Qt::white},
        {"a gap of the dashed line", 270, 160, Qt::white},
        {"a dash", 195, 160, QColor(0, 128, 0)},
    };
    for (const auto& p : probes) {
      const QColor c = ours(p.x, p.y);
      EXPECT_TRUE(std::abs(c.red() - p.colour.red()) <= 8 && std::abs(c.green() - p.colour.green()) <= 8 &&
                  std::abs(c.blue() - p.colour.blue()) <= 8)
          << p.what << ": " << c.red() << "," << c.green() << "," << c.blue();
    }
    // And all over, bar the edges of shapes, which both smooth.
    int differing = 0;
    for (int y = 0; y < pam.height; ++y) {
      for (int x = 0; x < pam.width; ++x) {
        const auto at = (static_cast<std::size_t>(y) * pam.width + x) * pam.depth;
        const QRgb theirs = drawn.pixel(x, y);
        const int d = std::max({std::abs(static_cast<unsigned char>(pam.pixels[at]) - qRed(theirs)),
                                std::abs(static_cast<unsigned char>(pam.pixels[at + 1]) - qGreen(theirs)),
                                std::abs(static_cast<unsigned char>(pam.pixels[at + 2]) - qBlue(theirs))});
        if (d > 64) ++differing;
      }
    }
    EXPECT_LT(differing, pam.width * pam.height * 3 / 100);
  }
}

}  // namespace
