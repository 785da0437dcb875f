// picture_decode_bench [SIDE [ROW]]: makes SIDE x SIDE pictures in memory (a
// G3 fax page is 1728 wide), decodes each with our reader and with a peer
// library, and prints the megabytes of pixels a second of both and their ratio
// (ours / peer: below 1 we are slower). Both sides count the same figure: the
// decoded samples of the picture (bytes of RGB, bits of a fax page), whatever
// each writes them into. ROW, when given, runs only the rows whose name holds
// it (for a profiler). Nothing is written to disk.
//
// TIFF rows come twice, as the peer can stop at two depths. "bare strips":
// the peer only inflates strips into one reused buffer, in the file's own
// sample order, and makes no picture. "to a picture": the peer builds a whole
// displayable raster, as our loader always does (ours is the same full load
// in both rows).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <png.h>
#include <tiffio.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include "platform/base/streams.hpp"
#include "viewers/image/pcx_graphic.hpp"
#include "viewers/image/png_graphic.hpp"
#include "viewers/image/ppm_graphic.hpp"
#include "viewers/image/psd_graphic.hpp"
#include "viewers/image/sgi_graphic.hpp"
#include "viewers/image/targa_graphic.hpp"
#include "viewers/image/tiff_graphic.hpp"

namespace {

using Bytes = std::string;
using Clock = std::chrono::steady_clock;

// Best of three runs, in seconds.
double Time(const std::function<void()>& run) {
  // The minimum drops runs slowed by other work on the machine or by cold caches; the starting
  // value only has to exceed a real run.
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// A picture with smooth areas and edges, so coders have runs and detail.
std::vector<std::uint8_t> Pixels(int w, int h, int samples) {
  std::vector<std::uint8_t> p(static_cast<std::size_t>(w) * h * samples);
  // Cells of 64 x 64 alternate like a chessboard. A flat cell holds 40 * c, so 0, 40, 80 for three
  // samples; a sloped one at x = 64, y = 0 starts with 8, 16, 24. Slopes wrap at a byte: x = 2112,
  // y = 0 gives 264, stored as 8, which makes the sharp edges.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < samples; ++c)
        p[(static_cast<std::size_t>(y) * w + x) * samples + c] =
            static_cast<std::uint8_t>(((x / 64 + y / 64) % 2) ? (x * (c + 1) + y) >> 3 : 40 * c);
  return p;
}

// Builds the file in memory. At 16 bits a sample takes two bytes, so Pixels is asked for 6 values
// per pixel instead of 3 and a row of 4096 pixels is 24576 bytes.
Bytes EncodePNG(int w, int h, int depth, bool interlaced) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, [](png_structp p, png_bytep d, png_size_t n) {
    static_cast<Bytes*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(d), n); }, nullptr);
  png_set_IHDR(png, info, w, h, depth, PNG_COLOR_TYPE_RGB, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const auto pixels = Pixels(w, h, 3 * depth / 8);
  // Gives 7 passes for Adam7 and 1 otherwise. Each pass must be handed all the full rows again, as
  // libpng itself picks the pixels that belong to it.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < h; ++y)
      png_write_row(png, const_cast<png_bytep>(pixels.data() + static_cast<std::size_t>(y) * w * 3 * depth / 8));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

void DecodePNGPeer(const Bytes& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  png_image_begin_read_from_memory(&image, file.data(), file.size());
  // The format has to be set between the two read calls: the first fills in the size, and the
  // buffer size and the conversion follow from the format. BGR here means 8 bits a sample, so a
  // 16-bit file is reduced as it is read.
  image.format = PNG_FORMAT_BGR;
  std::vector<std::uint8_t> out(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
}

// A TIFF file held in a string, with the position libtiff reads or writes at. The handle from
// OpenMemory keeps only its address, so it must stay in place until TIFFClose.
struct MemoryTiff {
  Bytes data;
  toff_t pos = 0;
};

// The callbacks are, in order, read, write, seek, close, size, map and unmap. The map one returns
// 0 to say that mapping is not available, so libtiff fetches everything through the read callback.
TIFF* OpenMemory(MemoryTiff& m, const char* mode) {
  return TIFFClientOpen(
      "memory", mode, reinterpret_cast<thandle_t>(&m),
      [](thandle_t h, tdata_t b, tsize_t n) -> tsize_t {
        auto& m = *reinterpret_cast<MemoryTiff*>(h);
        // Near the end of the data fewer bytes are left than asked for, and the smaller count is
        // returned.
        const tsize_t k = std::min<tsize_t>(n, static_cast<tsize_t>(m.data.size() - m.pos));
        std::memcpy(b, m.data.data() + m.pos, k);
        m.pos += k;
        return k;
      },
      [](thandle_t h, tdata_t b, tsize_t n) -> tsize_t {
        auto& m = *reinterpret_cast<MemoryTiff*>(h);
        // Grows the string only when a write passes its end. libtiff also goes back to fill in
        // offsets, and those writes must replace bytes in place.
        if (m.data.size() < m.pos + n) m.data.resize(m.pos + n);
        std::memcpy(m.data.data() + m.pos, b, n);
        m.pos += n;
        return n;
      },
      [](thandle_t h, toff_t off, int whence) -> toff_t {
        auto& m = *reinterpret_cast<MemoryTiff*>(h);
        m.pos = whence == SEEK_SET ? off : whence == SEEK_CUR ? m.pos + off : m.data.size() + off;
        return m.pos;
      },
      [](thandle_t) { return 0; }, [](thandle_t h) -> toff_t { return reinterpret_cast<MemoryTiff*>(h)->data.size(); },
      [](thandle_t, tdata_t*, toff_t*) { return 0; }, [](thandle_t, tdata_t, toff_t) {});
}

// Writes an RGB picture of 8-bit samples, or with `fax` a page of one bit per pixel. A `predictor`
// of 0 leaves that tag unset.
Bytes EncodeTIFF(int w, int h, int compression, int predictor, bool fax) {
  MemoryTiff m;
  TIFF* t = OpenMemory(m, "w");
  const int samples = fax ? 1 : 3;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, fax ? 1 : 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, fax ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  // Must come after the compression tag, because libtiff knows the predictor tag only once a codec
  // that has it is chosen.
  if (predictor) TIFFSetField(t, TIFFTAG_PREDICTOR, predictor);
  // JPEG strips have to be a whole number of coding blocks high, and 16 lines are two blocks of 8.
  if (compression == COMPRESSION_JPEG) TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
  else TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 64);
  const auto pixels = Pixels(w, h, samples);
  // Rounds up to whole bytes: a fax line of 1728 pixels takes 216, an RGB line of 4096 takes
  // 12288.
  std::vector<std::uint8_t> row((static_cast<std::size_t>(w) * samples * (fax ? 1 : 8) + 7) / 8);
  for (int y = 0; y < h; ++y) {
    if (fax) {
      // The loop below only sets bits, so the black pixels of the line before must be cleared
      // first.
      std::fill(row.begin(), row.end(), 0);
      // Samples above 60 become black, since a set bit is black in a min-is-white picture. The
      // leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      for (int x = 0; x < w; ++x)
        if (pixels[static_cast<std::size_t>(y) * w + x] > 60) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    } else {
      std::memcpy(row.data(), pixels.data() + static_cast<std::size_t>(y) * w * 3, row.size());
    }
    TIFFWriteScanline(t, row.data(), y, 0);
  }
  // Closing writes out the last strip and the directory, so the data is complete only after this.
  TIFFClose(t);
  return m.data;
}

void DecodeTIFFPeer(const Bytes& file) {
  // The whole file is copied here on each run, within the peer's measured time.
  MemoryTiff m{file, 0};
  TIFF* t = OpenMemory(m, "r");
  // Sized for a full strip and reused for each one; the last strip may hold fewer rows.
  std::vector<std::uint8_t> strip(TIFFStripSize(t));
  for (tstrip_t s = 0; s < TIFFNumberOfStrips(t); ++s)
    if (TIFFReadEncodedStrip(t, s, strip.data(), -1) < 0) std::fprintf(stderr, "peer: strip %u fails\n", s);
  TIFFClose(t);
}

// The peer's whole picture: a fresh raster of every pixel, ready to show.
void DecodeTIFFPeerPicture(const Bytes& file) {
  MemoryTiff m{file, 0};
  TIFF* t = OpenMemory(m, "r");
  std::uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  // One 32-bit value per pixel, allocated anew on each run as a loader would do.
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * h);
  // Asks for the top row first, where libtiff's plain call would start at the bottom. The last 0
  // lets it carry on past decoding errors.
  if (!TIFFReadRGBAImageOriented(t, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) std::fprintf(stderr, "peer: no picture\n");
  TIFFClose(t);
}

void DecodeQt(const Bytes& file, const char* format) {
  QByteArray bytes(file.data(), static_cast<qsizetype>(file.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // Zero lifts Qt's limit on image memory, which would make it refuse pictures of a large SIDE.
  reader.setAllocationLimit(0);
  reader.read();
}

// Works for each graphic class that can be default-constructed and has LoadFromStream. A new
// object per run means that no picture buffer is carried over from the run before.
template <class Graphic>
void DecodeOurs(const Bytes& file) {
  quarno::TStringStream stream(file);
  Graphic g;
  g.LoadFromStream(stream);
}

// Our own files, where no peer library writes them.
Bytes SaveTarga(int w, int h) {
  quarno::TTargaGraphic g;
  // Three bytes per pixel are needed for the copy below, which fills w * 3 bytes of each scan
  // line.
  g.Bitmap().SetPixelFormat(quarno::pf24bit, "TGA");
  g.Bitmap().SetSize(w, h, "TGA");
  const auto pixels = Pixels(w, h, 3);
  for (int y = 0; y < h; ++y) std::memcpy(g.Bitmap().ScanLine(y), pixels.data() + static_cast<std::size_t>(y) * w * 3, w * 3);
  quarno::TStringStream out("");
  g.SaveToStream(out);
  return out.DataString();
}

Bytes MakePCX(int w, int h) {  // 8-bit, run-length, palette block
  Bytes b(128, '\0');
  b[0] = 10, b[1] = 5, b[2] = 1, b[3] = 8;
  auto put16 = [&](int at, int v) { b[at] = static_cast<char>(v), b[at + 1] = static_cast<char>(v >> 8); };
  // The header holds the last column and row, not the size, low byte first: 4096 wide is stored as
  // 4095, bytes FF 0F.
  put16(8, w - 1), put16(10, h - 1), b[65] = 1, put16(66, w), put16(68, 1);
  const auto pixels = Pixels(w, h, 1);
  for (std::size_t i = 0; i < pixels.size();) {
    // A run stops at 63, the most that six bits can count, and at the end of a row. The 64 zeros
    // that open the first row become FF 00 for 63 of them and a bare 00 for the last.
    std::size_t n = 1;
    while (i + n < pixels.size() && n < 63 && pixels[i + n] == pixels[i] && (i + n) % w) ++n;
    // A byte of 0xC0 or more would read as a count, so even a single one gets a count before it:
    // C8 is written as C1 C8.
    if (n > 1 || pixels[i] >= 0xC0) b += static_cast<char>(0xC0 | n);
    b += static_cast<char>(pixels[i]);
    i += n;
  }
  // The marker byte and 256 colours of three bytes close the file. All the colours are the same,
  // which does not change the work of unpacking the indexes.
  b += '\x0C';
  b += Bytes(768, '\x10');
  return b;
}

Bytes MakeSGI(int w, int h) {  // plain RGB planes
  Bytes b(512, '\0');
  b[0] = 0x01, b[1] = static_cast<char>(0xDA), b[3] = 1, b[5] = 3;
  // SGI numbers are stored high byte first, so 4096 becomes 10 00.
  b[6] = static_cast<char>(w >> 8), b[7] = static_cast<char>(w), b[8] = static_cast<char>(h >> 8), b[9] = static_cast<char>(h);
  b[11] = 3;
  const auto pixels = Pixels(w, h, 3);
  // Gathers one colour at a time from the interleaved samples: all the reds, then the greens, then
  // the blues.
  for (int c = 0; c < 3; ++c)
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) b += static_cast<char>(pixels[3 * i + c]);
  return b;
}

Bytes MakePSD(int w, int h) {  // raw RGB planes
  Bytes b = "8BPS";
  // Appends the low n bytes of v, highest first: put(3, 2) adds 00 03.
  auto put = [&](std::uint32_t v, int n) { for (int i = n - 1; i >= 0; --i) b += static_cast<char>(v >> (8 * i)); };
  // Height goes before width in this header, unlike in the parameters.
  put(1, 2), b += Bytes(6, '\0'), put(3, 2), put(h, 4), put(w, 4), put(8, 2), put(3, 2);
  // Three empty sections, each just a zero length, and then compression 0 for raw data. The
  // samples therefore start at byte 40.
  put(0, 4), put(0, 4), put(0, 4), put(0, 2);
  const auto pixels = Pixels(w, h, 3);
  for (int c = 0; c < 3; ++c)
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) b += static_cast<char>(pixels[3 * i + c]);
  return b;
}

// Null means that every row runs. main points it at the ROW argument before the first row is
// checked.
const char* only_rows = nullptr;

// Whether a row runs: all do unless the command line names some.
bool Wanted(const std::string& name) { return !only_rows || name.find(only_rows) != std::string::npos; }

// Takes both times in seconds. The ratio is one of speeds, so the times are swapped in it: 0.2 s
// for ours against 0.1 s for the peer prints 0.50. A `peer` of 0 means there is nothing to compare
// with.
void Report(const std::string& name_text, double megabytes, double ours, double peer) {
  const char* name = name_text.c_str();
  if (peer > 0)
    std::printf("%-42s ours %8.1f MB/s   peer %8.1f MB/s   ratio %.2f\n", name, megabytes / ours, megabytes / peer,
                peer / ours);
  else
    std::printf("%-42s ours %8.1f MB/s   (no peer reader here)\n", name, megabytes / ours);
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the arguments are read because Qt removes its own options from argv, which leaves
  // SIDE and ROW in their places.
  QGuiApplication app(argc, argv);
  const int side = argc > 1 ? std::atoi(argv[1]) : 4096;
  if (argc > 2) only_rows = argv[2];
  // The cast comes first so that the product is not computed in int. A side of 4096 gives 50.3.
  const double rgb_mb = static_cast<double>(side) * side * 3 / 1e6;

  // Each row makes its data only when it runs.
  auto png_row = [&](const char* name, double megabytes, int depth, bool interlaced) {
    if (!Wanted(name)) return;
    const Bytes file = EncodePNG(side, side, depth, interlaced);
    // The file is already encoded at this point, so only decoding is timed.
    Report(name, megabytes, Time([&] { DecodeOurs<quarno::TPNGGraphic>(file); }), Time([&] { DecodePNGPeer(file); }));
  };
  png_row("PNG plain", rgb_mb, 8, false);
  png_row("PNG Adam7", rgb_mb, 8, true);
  // Twice the megabytes, as each sample takes two bytes.
  png_row("PNG 16-bit", rgb_mb * 2, 16, false);

  // Our load is timed once and set against both depths of the peer.
  auto tiff_rows = [&](const std::string& name, double megabytes, const Bytes& file) {
    const double ours = Time([&] { DecodeOurs<quarno::TTIFFGraphic>(file); });
    Report(name + ", bare strips", megabytes, ours, Time([&] { DecodeTIFFPeer(file); }));
    Report(name + ", to a picture", megabytes, ours, Time([&] { DecodeTIFFPeerPicture(file); }));
  };
  const struct {
    const char* name;
    int compression, predictor;
  } tiffs[] = {{"TIFF none", COMPRESSION_NONE, 0},
               {"TIFF PackBits", COMPRESSION_PACKBITS, 0},
               {"TIFF deflate + predictor", COMPRESSION_ADOBE_DEFLATE, 2},
               {"TIFF JPEG", COMPRESSION_JPEG, 0}};
  // ROW is matched against the plain name, before the two endings are added, so "bare strips"
  // selects none of these.
  for (const auto& t : tiffs)
    if (Wanted(t.name)) tiff_rows(t.name, rgb_mb, EncodeTIFF(side, side, t.compression, t.predictor, false));
  // A fax pixel counts as one bit: 1728 x 4096 pixels are about 0.88 MB.
  if (Wanted("TIFF G3 (1728 wide)"))
    tiff_rows("TIFF G3 (1728 wide)", 1728.0 * side / 8 / 1e6, EncodeTIFF(1728, side, COMPRESSION_CCITTFAX3, 0, true));

  if (Wanted("TGA run-length")) {
    const Bytes tga = SaveTarga(side, side);
    // Qt reads Targa only with its extra image formats installed.
    const bool qt_tga = QImageReader::supportedImageFormats().contains("tga");
    Report("TGA run-length", rgb_mb, Time([&] { DecodeOurs<quarno::TTargaGraphic>(tga); }),
           qt_tga ? Time([&] { DecodeQt(tga, "tga"); }) : 0);
  }
  if (Wanted("PPM binary")) {
    QImage ppm_image(side, side, QImage::Format_RGB888);
    const auto pixels = Pixels(side, side, 3);
    // Copied row by row because QImage pads each line to a multiple of 4 bytes: with a side of
    // 101, 303 bytes of pixels sit in a line of 304.
    for (int y = 0; y < side; ++y)
      std::memcpy(ppm_image.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * side * 3, side * 3);
    QByteArray ppm_bytes;
    QBuffer ppm_buffer(&ppm_bytes);
    ppm_buffer.open(QIODevice::WriteOnly);
    ppm_image.save(&ppm_buffer, "PPM");
    const Bytes ppm(ppm_bytes.constData(), static_cast<std::size_t>(ppm_bytes.size()));
    Report("PPM binary", rgb_mb, Time([&] { DecodeOurs<quarno::TPPMGraphic>(ppm); }), Time([&] { DecodeQt(ppm, "ppm"); }));
  }

  if (Wanted("PCX 8-bit run-length")) {
    const Bytes pcx = MakePCX(side, side);
    // Divided by 3 because a pixel here is one palette index, not three samples.
    Report("PCX 8-bit run-length", rgb_mb / 3, Time([&] { DecodeOurs<quarno::TPCXGraphic>(pcx); }), 0);
  }
  if (Wanted("SGI plain RGB")) {
    const Bytes sgi = MakeSGI(side, side);
    Report("SGI plain RGB", rgb_mb, Time([&] { DecodeOurs<quarno::TSGIGraphic>(sgi); }), 0);
  }
  if (Wanted("PSD raw RGB")) {
    const Bytes psd = MakePSD(side, side);
    Report("PSD raw RGB", rgb_mb, Time([&] { DecodeOurs<quarno::TPSDGraphic>(psd); }), 0);
  }
  return 0;
}
