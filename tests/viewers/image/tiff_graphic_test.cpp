/*
 * Checks TTIFFGraphic, and TEPSGraphic with a TIFF preview, on files put together in memory.
 * TiffBuilder collects directory entries and pixel data and lays them out in Build; Picture
 * prepares a valid 2 x 2 file, which the cases then alter by setting tags again. LoadMessage gives
 * the error text or an empty string, and on success the tests compare scan lines, which hold
 * colour pixels blue first. The last test wraps a real JPEG file in a TIFF directory and makes the
 * tags contradict it one at a time.
 */
#include "viewers/image/tiff_graphic.hpp"

#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

#include "tests/support/build_paths.hpp"
#include "tests/viewers/image/load_helpers.hpp"

namespace quarno {
namespace {

using test::Bytes;
using test::LoadMessage;

// Writes a one-directory TIFF in either byte order: header, pixel data,
// values too big for their field, then the directory.
class TiffBuilder {
 public:
  explicit TiffBuilder(bool big) : big_(big) {}
  // Setting a tag again replaces its entry, which is how cases override the values from Picture.
  // An empty list does not remove the tag: the entry is still written, with a count of 0 and a
  // zero field.
  TiffBuilder& Set(std::uint16_t tag, std::uint16_t type, std::vector<std::uint32_t> values) {
    entries_[tag] = {type, std::move(values), {}};
    return *this;
  }
  // Takes bytes that go into the file as given, without swapping, for types that Size does not
  // cover. The count is separate because it counts values, not bytes: one type 5 fraction is 1
  // value of 8 bytes. The raw bytes must not be empty, or Build falls back to the empty value
  // list.
  TiffBuilder& SetRaw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, Bytes raw) {
    entries_[tag] = {type, {}, std::move(raw), count};
    return *this;
  }
  // Pixel data go right after the header, at offset 8.
  TiffBuilder& Data(Bytes data) {
    data_ = std::move(data);
    return *this;
  }
  // Fields are worked out before anything after the magic number is written, because the header
  // must state where the directory starts and that depends on the size of the blobs. For the 2 x 2
  // grey picture the data end at 12, the two strip arrays take 8 bytes each, and the directory
  // starts at 28.
  Bytes Build() const {
    Bytes b = {static_cast<std::uint8_t>(big_ ? 'M' : 'I'), static_cast<std::uint8_t>(big_ ? 'M' : 'I')};
    Put(b, 42, 2);
    Bytes blobs;
    const std::uint32_t blob_start = 8 + static_cast<std::uint32_t>(data_.size());
    std::vector<Bytes> fields;
    // The map hands out tags in rising order, the order TIFF requires in a directory, whatever the
    // order of the Set calls.
    for (const auto& [tag, e] : entries_) {
      Bytes values = e.raw;
      if (values.empty())
        for (std::uint32_t v : e.values) Put(values, v, Size(e.type));
      Bytes field;
      // Up to 4 bytes sit in the field itself, from its first byte in both byte orders. Two SHORT
      // values fit; three bit depths take 6 bytes and become a blob.
      if (values.size() <= 4) {
        field = values;
        field.resize(4, 0);
      } else {
        // The offset is taken before the append, while the size of the blobs is still the start of
        // this one.
        Put(field, blob_start + static_cast<std::uint32_t>(blobs.size()), 4);
        test::Append(blobs, values);
      }
      fields.push_back(field);
    }
    Put(b, blob_start + static_cast<std::uint32_t>(blobs.size()), 4);
    test::Append(b, data_);
    test::Append(b, blobs);
    Put(b, entries_.size(), 2);
    // This loop walks the same map as the first, so the running index pairs each tag with the
    // field computed for it.
    std::size_t i = 0;
    for (const auto& [tag, e] : entries_) {
      Put(b, tag, 2), Put(b, e.type, 2);
      Put(b, e.raw.empty() ? e.values.size() : e.count, 4);
      test::Append(b, fields[i++]);
    }
    // A next-directory offset of 0 ends the chain, so the file has one directory.
    Put(b, 0, 4);
    return b;
  }

 private:
  // An entry holds either values, written in the file's byte order, or raw bytes with their own
  // count; the count is not used for values.
  struct E {
    std::uint16_t type;
    std::vector<std::uint32_t> values;
    Bytes raw;
    std::uint32_t count = 0;
  };
  // Type 3 is SHORT and type 4 is LONG; anything else is written one byte a value, so wider types
  // have to go through SetRaw.
  static int Size(std::uint16_t type) { return type == 3 ? 2 : type == 4 ? 4 : 1; }
  void Put(Bytes& b, std::uint64_t v, int size) const {
    if (big_) test::PutBe(b, v, size);
    else test::PutLe(b, v, size);
  }
  bool big_;
  std::map<std::uint16_t, E> entries_;
  Bytes data_;
};

// A 2 x 2 picture of the given samples, strips of one row each.
TiffBuilder Picture(bool big, std::uint16_t photometric, std::uint16_t samples, std::uint16_t bits, Bytes data,
                    std::uint16_t compression = 1) {
  TiffBuilder t(big);
  // Half the data is one row, so the size must be even, and it is read before the data are moved
  // away below. Twelve RGB bytes give strips of 6 bytes at offsets 8 and 14.
  const auto row = static_cast<std::uint32_t>(data.size() / 2);
  t.Set(256, 3, {2}).Set(257, 3, {2}).Set(259, 3, {compression}).Set(262, 3, {photometric});
  t.Set(258, 3, std::vector<std::uint32_t>(samples, bits)).Set(277, 3, {samples}).Set(278, 3, {1});
  t.Set(273, 4, {8, 8 + row}).Set(279, 4, {row, row});
  t.Data(std::move(data));
  return t;
}

Bytes Line(const TTIFFGraphic& g, std::uint32_t y, std::size_t n) {
  const std::uint8_t* p = g.Bitmap().ScanLine(y);
  return Bytes(p, p + n);
}

TEST(TIFFGraphic, BothByteOrdersGiveTheSamePixels) {
  const Bytes rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "MM" : "II");
    // SHORT values in the field, and a BYTE one: read per their type.
    TiffBuilder t = Picture(big, 2, 3, 8, rgb);
    // In big-endian files the width 2 is stored as 00 02 00 00, which read as a LONG would be
    // 131072. The BYTE value 1 stands in the first byte of its field in both orders.
    t.Set(266, 1, {1});
    TTIFFGraphic g;
    ASSERT_EQ(LoadMessage(g, t.Build()), "");
    EXPECT_EQ(g.Width(), 2u);
    EXPECT_EQ(Line(g, 0, 6), (Bytes{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(Line(g, 1, 6), (Bytes{9, 8, 7, 12, 11, 10}));
  }
}

TEST(TIFFGraphic, PredictorWorksPerSample) {
  // The 16-bit results are v * 255 / 65535 cut to a whole number, not the high byte: 0x2000 gives
  // 31 rather than 32, and 0x7F01 gives 126. The second pixel is 0, 0x1100, 0x2100, hence 32, 16,
  // 0 blue first.
  const struct {
    const char* name;
    bool big;
    std::uint16_t bits;
    Bytes data;
    Bytes first_row;
  } cases[] = {
      // 10, 20, 30 then +1 each: 11, 21, 31 (shown blue first).
      {"8-bit RGB", false, 8, {10, 20, 30, 1, 1, 1, 0, 0, 0, 0, 0, 0}, {30, 20, 10, 31, 21, 11}},
      // 16-bit words: 0x7F01 + 0x80FF wraps to 0 (byte by byte it would
      // give 0xFF00); samples show scaled to 8 bits.
      {"16-bit RGB, big-endian", true, 16,
       {0x7F, 0x01, 0x10, 0x00, 0x20, 0x00, 0x80, 0xFF, 0x01, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {31, 15, 126, 32, 16, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // PackBits literal packets of each row, so the picture counts as compressed.
    const std::size_t row = c.data.size() / 2;
    Bytes packed;
    for (int r = 0; r < 2; ++r) {
      // A PackBits literal packet starts with its length less one, so a 6-byte row starts with 5.
      // This form holds for up to 128 bytes; the longest row here has 12.
      packed.push_back(static_cast<std::uint8_t>(row - 1));
      packed.insert(packed.end(), c.data.begin() + r * row, c.data.begin() + (r + 1) * row);
    }
    TiffBuilder t = Picture(c.big, 2, 3, c.bits, packed, 32773);
    // The packet byte adds one to each strip: for 8-bit RGB the strips are 7 bytes long and start
    // at 8 and 15.
    const auto packed_row = static_cast<std::uint32_t>(row + 1);
    t.Set(317, 3, {2}).Set(273, 4, {8, 8 + packed_row}).Set(279, 4, {packed_row, packed_row});
    TTIFFGraphic g;
    ASSERT_EQ(LoadMessage(g, t.Build()), "");
    EXPECT_EQ(Line(g, 0, 6), c.first_row);
  }
}

TEST(TIFFGraphic, StripsAndRowsComeFromWhatTheFileHolds) {
  const Bytes grey = {1, 2, 3, 4};
  const struct {
    const char* name;
    // Applied to a picture whose strips are 2 bytes at offsets 8 and 10. The changes to rows per
    // strip also merge the two strips into one of 4 bytes; with 2^32 - 2, adding the height of 2
    // no longer fits in 32 bits.
    std::function<void(TiffBuilder&)> change;
    Bytes rows;  // top row, then bottom row
  } cases[] = {
      {"one strip for all rows", [](TiffBuilder& t) { t.Set(278, 4, {0xFFFFFFFFu}).Set(273, 4, {8}).Set(279, 4, {4}); },
       {1, 2, 3, 4}},
      {"rows per strip 2^32 - 2", [](TiffBuilder& t) { t.Set(278, 4, {0xFFFFFFFEu}).Set(273, 4, {8}).Set(279, 4, {4}); },
       {1, 2, 3, 4}},
      {"rows per strip 0", [](TiffBuilder& t) { t.Set(278, 4, {0}).Set(273, 4, {8}).Set(279, 4, {4}); }, {1, 2, 3, 4}},
      // Three offsets, two counts: two strips.
      {"unequal strip arrays", [](TiffBuilder& t) { t.Set(273, 4, {8, 10, 9999}); }, {1, 2, 3, 4}},
      {"plain strips without counts", [](TiffBuilder& t) { t.Set(279, 4, {}); }, {1, 2, 3, 4}},
      // A strip past the end of the file leaves its rows blank.
      {"strip past the file", [](TiffBuilder& t) { t.Set(273, 4, {8, 0x7FFFFFF0u}); }, {1, 2, 0, 0}},
      {"resolution 1/0 keeps the default", [](TiffBuilder& t) { t.SetRaw(282, 5, 1, Bytes{1, 0, 0, 0, 0, 0, 0, 0}); },
       {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TiffBuilder t = Picture(false, 1, 1, 8, grey);
    c.change(t);
    TTIFFGraphic g;
    ASSERT_EQ(LoadMessage(g, t.Build()), "");
    EXPECT_EQ(Line(g, 0, 2), Bytes(c.rows.begin(), c.rows.begin() + 2));
    EXPECT_EQ(Line(g, 1, 2), Bytes(c.rows.begin() + 2, c.rows.end()));
    // No case supplies a usable resolution, so the default of 0 must remain. The 1/0 fraction
    // would give infinity if it were divided out.
    EXPECT_EQ(g.ImageProperties().XResolution, 0.0f);
  }
}

TEST(TIFFGraphic, GreyPalettesFollowThePhotometric) {
  TTIFFGraphic black_is_zero, white_is_zero;
  ASSERT_EQ(LoadMessage(black_is_zero, Picture(false, 1, 1, 8, {0, 255, 0, 0}).Build()), "");
  ASSERT_EQ(LoadMessage(white_is_zero, Picture(false, 0, 1, 8, {0, 255, 0, 0}).Build()), "");
  // Pixel (0, 0) has the sample 0 in both files, so only the photometric tag can make it black or
  // white. The mask drops the alpha byte.
  EXPECT_EQ(black_is_zero.ToQImage().pixel(0, 0) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(white_is_zero.ToQImage().pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(TIFFGraphic, DamagedOrUnsupportedFilesRaiseTheirMessages) {
  const std::string invalid = "Cannot load image. Invalid or unexpected TIF/TIFF image format.";
  const std::string scheme = "Cannot load image. The compression scheme is not supported for TIF/TIFF files.";
  const std::string samples = "Sample count per pixel does not correspond to the given color scheme.";
  const Bytes grey = {1, 2, 3, 4};
  // Each call starts from the same loadable grey picture, so the message comes from the one thing
  // the case changes.
  auto with = [&](std::function<void(TiffBuilder&)> change) {
    TiffBuilder t = Picture(false, 1, 1, 8, grey);
    change(t);
    return t.Build();
  };
  Bytes version = with([](TiffBuilder&) {});
  // In this little-endian file byte 2 is the low byte of the version number, which turns 42 into
  // 43.
  version[2] = 43;
  const struct {
    const char* name;
    Bytes file;
    std::string message;
  } cases[] = {
      {"version 43", version, invalid},
      {"width 0", with([](TiffBuilder& t) { t.Set(256, 3, {0}); }), invalid},
      {"no compression tag", with([](TiffBuilder& t) { t.Set(259, 3, {}); }), scheme},
      {"LZW", with([](TiffBuilder& t) { t.Set(259, 3, {5}); }), scheme},
      {"Group 3 with 2-D rows", with([](TiffBuilder& t) { t.Set(259, 3, {3}).Set(258, 3, {1}).Set(292, 4, {1}); }),
       scheme},
      {"tiles", with([](TiffBuilder& t) { t.Set(322, 3, {16}).Set(323, 3, {16}); }),
       "Cannot load image. Tiled images are not supported for TIF/TIFF files."},
      {"RGB with one sample", with([](TiffBuilder& t) { t.Set(262, 3, {2}); }), samples},
      {"CMYK with three samples", Picture(false, 5, 3, 8, Bytes(12, 0)).Build(), samples},
      {"palette with three samples", Picture(false, 3, 3, 8, Bytes(12, 0)).Build(), samples},
      {"bits per sample 12", with([](TiffBuilder& t) { t.Set(258, 3, {12}); }), "Invalid color format in TIF/TIFF file."},
      {"no strips", with([](TiffBuilder& t) { t.Set(273, 4, {}); }), invalid},
      {"65535 x 65535 from a few rows", with([](TiffBuilder& t) { t.Set(256, 3, {65535}).Set(257, 3, {65535}); }),
       "Cannot load image. The TIF/TIFF file claims 65535 x 65535 pixels but holds only "},
      {"cut in the directory", [&] { Bytes b = with([](TiffBuilder&) {}); b.resize(b.size() - 20); return b; }(),
       "Stream read error"},
  };
  // The cut of 20 bytes in the last case removes the next-directory offset, the whole entry for
  // tag 279 and the value field of tag 278, so the directory promises more entries than the file
  // holds.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTIFFGraphic g;
    const std::string message = LoadMessage(g, c.file);
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    EXPECT_FALSE(message.empty());
  }
}

TEST(EPSGraphic, ThePreviewLoadsAsTIFF) {
  const Bytes tiff = Picture(false, 1, 1, 8, {1, 2, 3, 4}).Build();
  // Builds the binary EPS header: the magic number, six 32-bit values of which the last two are
  // the preview's offset and size, and a 16-bit checksum field, 30 bytes in all. Padding to 40
  // puts the TIFF where the good case points.
  auto eps = [&](std::uint32_t magic, std::uint32_t offset) {
    Bytes b;
    test::PutLe(b, magic, 4);
    for (std::uint32_t v : {0u, 0u, 0u, 0u, offset, static_cast<std::uint32_t>(tiff.size())}) test::PutLe(b, v, 4);
    test::PutLe(b, 0xFFFF, 2);
    b.resize(40, ' ');  // some PostScript before the preview
    test::Append(b, tiff);
    return b;
  };
  TEPSGraphic good;
  ASSERT_EQ(LoadMessage(good, eps(0xC6D3D0C5u, 40)), "");
  // Offsets inside the preview count from its own start: the second strip, at 10 in the TIFF, lies
  // at 50 in the EPS file. Getting 3, 4 shows that they were not taken from the start of the whole
  // file.
  EXPECT_EQ(Line(good, 1, 2), (Bytes{3, 4}));
  TEPSGraphic bad_magic, no_preview;
  EXPECT_EQ(LoadMessage(bad_magic, eps(0x12345678u, 40)), "Cannot load image. Invalid or unexpected EPS image format.");
  // With a valid magic number but a preview offset of 0, the failure is reported with the TIFF
  // message, not the EPS one.
  EXPECT_EQ(LoadMessage(no_preview, eps(0xC6D3D0C5u, 0)),
            "Cannot load image. Invalid or unexpected TIF/TIFF image format.");
}

}  // namespace
}  // namespace quarno

namespace quarno {
namespace {

// JPEG strips: the fixture photo.jpg (23 x 17, three components sampled
// 1 x 1) as the one strip of a hand-built YCbCr TIFF, with the tags
// changed to disagree with it in each way the decoder checks.
TEST(TIFFJPEGStrips, StripsThatDoNotFitThePictureRaise) {
  std::ifstream in(std::string(QUARNO_SOURCE_DIR) + "/tests/viewers/image/data/photo.jpg", std::ios::binary);
  const Bytes jpeg((std::istreambuf_iterator<char>(in)), {});
  // A fixture that cannot be opened reads as empty; stopping here keeps that from showing up as a
  // string of decoder failures.
  ASSERT_GT(jpeg.size(), 100u);
  // The default tags agree with the JPEG: one strip of 17 rows, three 8-bit samples, subsampling 1
  // x 1. The change runs last, so what it sets replaces these tags. The size is taken before the
  // data are moved into the builder.
  auto tiff = [&](std::function<void(TiffBuilder&)> change, Bytes data) {
    TiffBuilder t(false);
    const auto size = static_cast<std::uint32_t>(data.size());
    t.Set(256, 3, {23}).Set(257, 3, {17}).Set(258, 3, {8, 8, 8}).Set(259, 3, {7}).Set(262, 3, {6});
    t.Set(277, 3, {3}).Set(278, 3, {17}).Set(273, 4, {8}).Set(279, 4, {size}).Set(530, 3, {1, 1});
    t.Data(std::move(data));
    change(t);
    return t.Build();
  };
  Bytes damaged = jpeg;
  // Overwrites up to 60 bytes; the second bound matters because the assertion above promises only
  // a little more than 100 bytes.
  for (std::size_t i = 200; i < 260 && i < damaged.size(); ++i) damaged[i] = 0xFF;
  // Damaged data give a picture of what could be read, or the library's
  // message: either is fine, a crash is not.
  const std::string either = "picture or JPEG error";
  // The text above is a marker that the loop recognises, not a message the library raises. Among
  // the mismatches, 16 rows per strip and a width of 22 each fall one short of the JPEG's 17 rows
  // and 23 columns.
  const struct {
    const char* name;
    Bytes file;
    std::string message;
  } cases[] = {
      {"a fitting strip", tiff([](TiffBuilder&) {}, jpeg), ""},
      {"rows per strip 16", tiff([](TiffBuilder& t) { t.Set(278, 3, {16}); }, jpeg), "Improper JPEG strip/tile size."},
      {"width 22", tiff([](TiffBuilder& t) { t.Set(256, 3, {22}); }, jpeg), "Improper JPEG strip/tile size."},
      {"subsampling 2 x 2", tiff([](TiffBuilder& t) { t.Set(530, 3, {2, 2}); }, jpeg), "Improper JPEG sampling factors."},
      {"four samples", tiff([](TiffBuilder& t) { t.Set(277, 3, {4}).Set(258, 3, {8, 8, 8, 8}); }, jpeg),
       "Improper JPEG component count."},
      // Each plane would be a JPEG stream of its own: said, not drawn as
      // one picture.
      {"separate planes", tiff([](TiffBuilder& t) { t.Set(284, 3, {2}); }, jpeg),
       "Cannot load image. JPEG strips in separate colour planes are not supported for TIF/TIFF files."},
      {"tables that are not tables", tiff([](TiffBuilder& t) { t.SetRaw(347, 7, 6, Bytes{1, 2, 3, 4, 5, 6}); }, jpeg),
       "JPEG error #"},
      {"damaged data", tiff([](TiffBuilder&) {}, damaged), either},
      {"cut data", tiff([](TiffBuilder&) {}, Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)), either},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTIFFGraphic g;
    const std::string message = LoadMessage(g, c.file);
    // The marker must be handled before the prefix comparison, which it could never pass.
    // Searching backwards from position 0 finds the text only at the very start, so this accepts
    // an empty message or one that begins with the JPEG error prefix.
    if (c.message == either) {
      EXPECT_TRUE(message.empty() || message.rfind("JPEG error #", 0) == 0) << message;
      continue;
    }
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    if (c.message.empty()) EXPECT_EQ(message, "");
  }
}

}  // namespace
}  // namespace quarno
