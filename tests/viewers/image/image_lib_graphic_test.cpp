/*
 * Tests the base that image loaders build on, from a stream to a finished bitmap. TTestGraphic, a
 * minimal format, drives the load steps: recognise, read properties, set up colour conversion,
 * prepare the bitmap, then convert row by row with progress notices. The later tests go beneath
 * that path, to bitmap storage and its conversion to QImage, to the byte helpers for samples, and
 * to the JPEG decompressor. Expected values are worked out by hand, by a plain reference loop or
 * from a stored reference picture.
 */
#include "viewers/image/image_lib_graphic.hpp"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/build_paths.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"
#include "viewers/image/graphic_errors.hpp"
#include "viewers/image/jpeg_binding.hpp"
#include "viewers/image/sample_helpers.hpp"

namespace quarno {
namespace {

// A tiny format of our own: "QG", width, height bytes, then grey rows. It
// walks the load protocol the real formats follow.
class TTestGraphic : public TImageLibGraphic {
 public:
  using TImageLibGraphic::CanLoad;
  // Peeks at two bytes and puts the position back, so a caller can probe and then read from the
  // same place. A stream with fewer than two bytes left is simply not ours. The using line above
  // keeps the base's file-name overload visible, which this override would otherwise hide.
  bool CanLoad(TStream& Stream) override {
    const std::int64_t start = Stream.Position();
    char magic[2] = {};
    const bool ok = Stream.Read(magic, 2) == 2 && std::memcmp(magic, "QG", 2) == 0;
    Stream.SetPosition(start);
    return ok;
  }
  bool ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) override {
    TImageLibGraphic::ReadImageProperties(Stream, ImageIndex);
    if (!CanLoad(Stream)) return false;
    std::uint8_t header[4];
    // CanLoad has rewound the stream, so these four bytes include the magic, and width and height
    // sit at 2 and 3. Being single bytes, neither exceeds 255. The stream is left at the first
    // row.
    Stream.ReadBuffer(header, 4);
    properties_.Width = header[2];
    properties_.Height = header[3];
    properties_.BitsPerSample = 8;
    properties_.SamplesPerPixel = 1;
    properties_.ColorScheme = csGray;
    return true;
  }
  void LoadFromStream(TStream& Stream) override {
    bitmap_.Clear();
    // Has to be noted before the header is read, since reading moves the position.
    base_position_ = Stream.Position();
    if (!ReadImageProperties(Stream, 0)) GraphicErrorEx(gesInvalidImage, {ShortName()});
    // ConvertPixelRow is given only pointers and a width, so both sides of the conversion must be
    // described to the manager before the first row.
    color_manager_.SetSourceColorScheme(csGray);
    color_manager_.SetTargetColorScheme(csGray);
    color_manager_.SetSourceSamplesPerPixel(1);
    color_manager_.SetTargetSamplesPerPixel(1);
    PrepareBitmap(properties_.Width, properties_.Height, color_manager_.BuildGrayPalette(false));
    StartProgress(gesLoadingData);
    std::vector<std::uint8_t> row(properties_.Width);
    for (std::uint32_t y = 0; y < properties_.Height; ++y) {
      Stream.ReadBuffer(row.data(), static_cast<std::int64_t>(row.size()));
      // The converter takes an array of row pointers; with one grey sample a pixel, a single
      // pointer is enough.
      const void* rows[] = {row.data()};
      color_manager_.ConvertPixelRow(rows, bitmap_.ScanLine(y), properties_.Width);
      RowProgress(y);
    }
    EndProgress();
  }

 protected:
  const char* ShortName() const override { return "QG"; }
};

TEST(ImageLibGraphic, LoadProtocolFillsTheBitmapAndReportsProgress) {
  // Two foreign bytes come first, so the picture starts at offset 2 and a loader that assumed
  // offset 0 would fail. It is 3 wide and 2 high, with rows 1 2 3 and 4 5 6.
  TStringStream stream(std::string("xxQG\x03\x02", 6) + "\x01\x02\x03\x04\x05\x06");
  stream.SetPosition(2);
  TTestGraphic graphic;
  std::vector<std::string> notices;
  graphic.OnProgress = [&](TGraphic&, TProgressStage stage, std::uint8_t percent, bool, const TRect& r,
                           const std::string& msg) {
    notices.push_back(std::to_string(stage) + "/" + std::to_string(percent) + "/" + std::to_string(r.Top) + "-" +
                      std::to_string(r.Bottom) + "/" + msg);
  };
  graphic.LoadFromStream(stream);
  EXPECT_EQ(graphic.BasePosition(), 2);
  EXPECT_EQ(graphic.Bitmap().PixelFormat(), pf8bit);
  EXPECT_EQ(graphic.Bitmap().Stride(), 4u) << "rows padded to 4 bytes";
  EXPECT_EQ(graphic.Bitmap().Palette().size(), 256u);
  EXPECT_EQ(graphic.Bitmap().ScanLine(1)[2], 6);
  // Each notice reads stage/percent/top-bottom/message. A row is reported with the share done
  // before it: row 0 of 2 gives 0, row 1 gives 50. The closing notice repeats the last row's
  // rectangle.
  EXPECT_EQ(notices, (std::vector<std::string>{"0/0/0-0/Loading data...", "1/0/0-1/", "1/50/1-2/", "2/0/1-2/"}));
  EXPECT_EQ(graphic.ImageProperties().FileGamma, 1.0f);
}

TEST(ImageLibGraphic, AssignCopiesPropertiesOnlyFromOurGraphics) {
  TTestGraphic source, target;
  TStringStream stream(std::string("QG\x01\x01\x07", 5));
  source.LoadFromStream(stream);
  // The test format never fills this field, so the values found in the target can only have come
  // through Assign.
  source.ImageProperties().RowsPerStrip = {1, 2, 3};
  target.Assign(source);
  EXPECT_EQ(target.ImageProperties().RowsPerStrip, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(target.Bitmap().ScanLine(0)[0], 7);
  TBitmap plain;
  // A plain bitmap carries no image properties, so the target must keep the ones it has; 42 is a
  // marker that would be lost by a reset.
  target.ImageProperties().Version = 42;
  target.Assign(plain);
  EXPECT_EQ(target.ImageProperties().Version, 42u);
}

TEST(Bitmap, SavesWhatItLoads) {
  TTestGraphic source;
  TStringStream in(std::string("QG\x02\x01\x10\xF0", 6));
  source.LoadFromStream(in);
  TStringStream out;
  source.SaveToStream(out);
  // Writing leaves the position at the end, so the stream must be rewound before the copy can read
  // it. The copy is a plain TBitmap, which shows that saving does not write the QG format back.
  out.SetPosition(0);
  TBitmap copy;
  copy.LoadFromStream(out);
  ASSERT_EQ(copy.Width(), 2u);
  EXPECT_EQ(copy.ToQImage().pixel(0, 0), qRgb(0x10, 0x10, 0x10));
  EXPECT_EQ(copy.ToQImage().pixel(1, 0), qRgb(0xF0, 0xF0, 0xF0));
}

TEST(ImageLibGraphic, CanLoadByFileNameClosesTheFile) {
  const testing::ScratchFolder folder("canload-");
  const std::filesystem::path file = folder / "picture";
  testing::WriteFile(file.string(), "BM not ours");
  TTestGraphic graphic;
  // Listing the folder opens a descriptor of its own, but it does so in both counts and cancels
  // out. A file left open by CanLoad would make the second count larger.
  const int before = static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
  EXPECT_FALSE(graphic.CanLoad(file.string()));
  const int after = static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
  EXPECT_EQ(before, after);
  // The header alone is enough here: recognising a file does not need its pixel rows.
  testing::WriteFile(file.string(), "QG\x01\x01");
  EXPECT_TRUE(graphic.CanLoad(file.string()));
}

TEST(BitmapData, RefusesOverflowingSizesAndCustomFormats) {
  const struct {
    TPixelFormat format;
    // Sizes are 64 bits wide so that they arrive uncut. A width of 0x40000001 at 4 bytes a pixel
    // is 2^32 + 4 bytes, which 32-bit arithmetic would shrink to 4, and 2^33 would become 0.
    std::uint64_t width, height;
    const char* message;  // empty: accepted
  } cases[] = {
      {pf24bit, 100, 100, ""},
      {pf1bit, 0xFFFFFFFFull, 1, "Cannot load image. Invalid or unexpected XX image format."},
      {pf32bit, 1u << 16, 1u << 16, "Cannot load image. Invalid or unexpected XX image format."},
      {pf32bit, 0x40000001ull, 2, "Cannot load image. Invalid or unexpected XX image format."},
      {pf8bit, 1ull << 33, 1, "Cannot load image. Invalid or unexpected XX image format."},
      {pfCustom, 1, 1, "Invalid color format in XX file."},
      {pfDevice, 1, 1, "Invalid color format in XX file."},
  };
  for (const auto& c : cases) {
    TBitmapData bitmap;
    std::string message;
    try {
      // The format comes first because the length of a row depends on it. Either call may throw,
      // and both take the name that appears in the message.
      bitmap.SetPixelFormat(c.format, "XX");
      bitmap.SetSize(c.width, c.height, "XX");
    } catch (const EInvalidGraphic& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, c.message) << c.width << "x" << c.height;
  }
  TBitmapData bitmap;
  bitmap.SetPixelFormat(pf4bit, "XX");
  bitmap.SetSize(3, 2, "XX");
  // Three 4-bit pixels need 12 bits, so 2 bytes, padded to 4.
  EXPECT_EQ(bitmap.Stride(), 4u);
  EXPECT_EQ(bitmap.ScanLine(1)[0], 0) << "new rows are zero";
  // Rows are 0 and 1; asking for one past the end gives null instead of a pointer outside the
  // storage.
  EXPECT_EQ(bitmap.ScanLine(2), nullptr);
  bitmap.SetPalette({{0, 0, 0, 0}, {1, 2, 3, 0}});
  // Two colours were given, but the palette is filled up to the 16 that a 4-bit index can reach.
  EXPECT_EQ(bitmap.Palette().size(), 16u);
  // The high half of the byte is the left pixel, so 0x01 gives pixel 0 index 0 and pixel 1 index
  // 1, the colour 1, 2, 3.
  bitmap.ScanLine(0)[0] = 0x01;
  EXPECT_EQ(bitmap.ToQImage().pixel(1, 0), qRgb(1, 2, 3));
}

TEST(BitmapData, PixelLayoutsShowTheirColours) {
  const struct {
    TPixelFormat format;
    // Bytes in memory order, low byte first for the 16-bit layouts: 0x1F, 0x7C is 0x7C1F, with red
    // and blue at 31 and green at 0. Full 5-bit and 6-bit values must widen to 255.
    std::vector<std::uint8_t> first_pixel;
    QRgb shown;
    bool alpha;
  } cases[] = {
      {pf24bit, {0x10, 0x20, 0x30}, qRgb(0x30, 0x20, 0x10), false},         // blue first
      {pf32bit, {0x10, 0x20, 0x30, 0x80}, qRgba(0x30, 0x20, 0x10, 0x80), true},
      {pf32bit, {0x10, 0x20, 0x30, 0x00}, qRgb(0x30, 0x20, 0x10), false},  // fourth byte unused
      {pf15bit, {0x1F, 0x7C}, qRgb(0xFF, 0x00, 0xFF), false},              // 0-RRRRR-GGGGG-BBBBB
      {pf16bit, {0xE0, 0x07}, qRgb(0x00, 0xFF, 0x00), false},              // RRRRR-GGGGGG-BBBBB
  };
  for (const auto& c : cases) {
    TBitmapData bitmap;
    bitmap.SetPixelFormat(c.format, "XX");
    bitmap.SetSize(2, 1, "XX");
    std::copy(c.first_pixel.begin(), c.first_pixel.end(), bitmap.ScanLine(0));
    // The caller decides whether the fourth byte counts as alpha. Without the flag a zero there
    // still shows an opaque pixel.
    const QImage image = bitmap.ToQImage(c.alpha);
    EXPECT_EQ(image.pixel(0, 0), c.shown) << c.format;
  }
}

// Rows of every length around the sizes summed a register at a time, for
// each pixel size: the same sums as adding byte by byte.
TEST(SampleHelpers, DifferencingOfLongRowsMatchesByteByByte) {
  for (int step : {1, 3, 4}) {
    // Starting at 0 also covers rows shorter than one pixel, which must come back unchanged.
    for (std::size_t size = 0; size < 120; ++size) {
      SCOPED_TRACE(::testing::Message() << step << "-byte pixels, " << size << " bytes");
      std::vector<std::uint8_t> row(size);
      for (std::size_t i = 0; i < size; ++i) row[i] = static_cast<std::uint8_t>(i * 151 + 7 + (i >> 3));
      std::vector<std::uint8_t> expected = row;
      // The byte one pixel back has already been summed, so this is a running total for each
      // channel. The first pixel has no predecessor and stays as it is.
      for (std::size_t i = static_cast<std::size_t>(step); i < size; ++i)
        expected[i] = static_cast<std::uint8_t>(expected[i] + expected[i - step]);
      UndoHorizontalDifferencing(row, step);
      EXPECT_EQ(row, expected);
    }
  }
}

TEST(SampleHelpers, SwapsDifferencingAndDoubling) {
  std::uint16_t words[] = {0x1234};
  // SwapShort works in place on the array, while SwapLong returns the swapped value.
  SwapShort(words);
  EXPECT_EQ(words[0], 0x3412);
  EXPECT_EQ(SwapLong(0x11223344u), 0x44332211u);
  std::vector<std::uint8_t> row = {1, 2, 3, 1, 1, 1};
  UndoHorizontalDifferencing(row, 3);
  // Each byte adds the same channel of the pixel before: 1+1, 2+1, 3+1.
  EXPECT_EQ(row, (std::vector<std::uint8_t>{1, 2, 3, 2, 3, 4}));
  row = {250, 10};
  UndoHorizontalDifferencing(row, 1);
  // 250 + 10 is 260, which leaves 4 in a byte.
  EXPECT_EQ(row[1], 4) << "sums wrap like the bytes they are";
  const std::vector<std::uint8_t> plane = {0, 100};
  // A 2 x 1 plane becomes 4 x 2. The value between 0 and 100 is their mean, 50; the last sample
  // and the last row have no neighbour to blend with and are repeated.
  EXPECT_EQ(DoublePlane(plane, 2, 1), (std::vector<std::uint8_t>{0, 50, 100, 100, 0, 50, 100, 100}));
  EXPECT_TRUE(DoublePlane(plane, 2, 2).empty()) << "a plane shorter than its size is refused";
}

TEST(JPEGBinding, DecodesBlueFirstRowsAndRaisesTheLibrarysCode) {
  std::ifstream in(std::string(QUARNO_SOURCE_DIR) + "/tests/viewers/image/data/photo.jpg", std::ios::binary);
  const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), {});
  TJPEGDecompressor jpeg(data);
  // The size is known before Start is called. It must match exactly, because the row buffer and
  // the loops below are fixed at 23 pixels.
  ASSERT_EQ(jpeg.Width(), 23u);
  ASSERT_EQ(jpeg.Height(), 17u);
  jpeg.Start();
  std::vector<std::uint8_t> row(23 * 3), first;
  int rows = 0;
  // ReadRow overwrites the same buffer on each call and returns false after the last row, so the
  // first row is copied out for the comparison.
  while (jpeg.ReadRow(row)) {
    if (rows++ == 0) first = row;
  }
  EXPECT_EQ(rows, 17);
  // The peer's pixels (red first) are ours reversed.
  std::ifstream pam(std::string(QUARNO_SOURCE_DIR) + "/tests/viewers/image/data/photo.jpg.pam", std::ios::binary);
  const std::string reference((std::istreambuf_iterator<char>(pam)), {});
  // The raw samples begin right after the header's closing line, whose text and line feed are 7
  // bytes long. Index 2 - c then reverses the channels, and a difference of 2 is allowed because
  // JPEG decoders may round differently.
  const std::size_t pixels = reference.find("ENDHDR\n") + 7;
  for (int x = 0; x < 23; ++x)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(first[x * 3 + c], static_cast<std::uint8_t>(reference[pixels + x * 3 + 2 - c]), 2) << x;

  // Opens with a valid start marker, but no further marker follows, so the constructor itself has
  // to raise the error.
  const std::vector<std::uint8_t> junk = {0xFF, 0xD8, 0x00, 0x01, 0x02};
  try {
    TJPEGDecompressor bad(junk);
    FAIL() << "no error";
  } catch (const EInvalidGraphic& e) {
    // rfind from position 0 tests only the beginning of the message; the number after it is left
    // open.
    EXPECT_EQ(std::string(e.Message()).rfind("JPEG error #", 0), 0u) << e.Message();
  }
}

}  // namespace
}  // namespace quarno
