// Icon files decoded from bytes: entry choice, mask, and damaged directories.
#include <cstdint>
#include <string>
#include <vector>

#include <QApplication>
#include <QMimeData>
#include <gtest/gtest.h>

#include "controls/furniture/icon_handles.hpp"
#include "controls/furniture/icon_stream.hpp"
#include "tests/controls/furniture/widget_fixture.hpp"
#include "tests/support/icon_files.hpp"

namespace quarno {
namespace {

using testing::EntrySpec;
using testing::IconFile;
using testing::Image24;
using testing::PutLe16;
using testing::PutLe32;


// Feeds icon files built in memory to the decoder and to the icon and clipboard helpers. Each file
// starts with a 6-byte header and 16-byte directory entries, so a one-entry file has its bitmap at
// byte 22, and the tests damage a good file by patching fields at such offsets. Decoding yields
// the chosen entry's index and picture, or false with an error text.
bool Decode(const std::string& file, unsigned wanted, IconImage& image, std::string& error) {
  return DecodeIconStream(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), wanted,
                          image, error);
}

TEST(IconStream, PicksTheEntryForTheDisplayElseTheFirst) {
  const std::string file = IconFile({{16, Image24(255, 0, 0)}, {0, Image24(0, 0, 255)}});
  struct Case {
    unsigned wanted;
    int entry;
    QRgb pixel;
  } cases[] = {{0, 1, qRgb(0, 0, 255)}, {16, 0, qRgb(255, 0, 0)}, {256, 0, qRgb(255, 0, 0)}};
  // 256 matches neither entry, so the first one is used; 0 matches the second entry exactly and
  // must not be taken for "no preference".
  for (const Case& c : cases) {
    IconImage image;
    std::string error;
    ASSERT_TRUE(Decode(file, c.wanted, image, error)) << error;
    EXPECT_EQ(image.Entry, c.entry) << c.wanted;
    ASSERT_EQ(image.Color.size(), QSize(2, 2));
    EXPECT_EQ(image.Color.pixel(1, 1), c.pixel) << c.wanted;
    EXPECT_EQ(qAlpha(image.Color.pixel(0, 0)), 0) << "the mask clears the top-left pixel";
  }
}

TEST(IconStream, DamagedFilesAreRefusedOrFallBackToTheFirstEntry) {
  const std::string good = IconFile({{0, Image24(1, 2, 3)}});
  std::string huge_count = good;
  // 65535 entries of 16 bytes would need about a megabyte of directory, far more than the file
  // holds.
  PutLe16(huge_count, 4, 0xFFFF);
  std::string offset_past_end = IconFile({{16, Image24(9, 9, 9)}, {0, Image24(1, 2, 3)}});
  // Patches the second entry's offset, so the entry that matches 0 is unusable and entry 0 takes
  // its place.
  PutLe32(offset_past_end, 6 + 16 + 12, 0xFFFFFFF0u);
  std::string size_wraps = good;
  // In 32-bit arithmetic offset 22 plus this size wraps to 21, which would pass a careless bounds
  // check.
  PutLe32(size_wraps, 6 + 8, 0xFFFFFFFFu);
  std::string first_bad = good;
  PutLe32(first_bad, 6 + 12, 100000);
  std::string bits_cut = good.substr(0, good.size() - 10);
  // The directory size is brought into line with the shortened file, so the entry itself fits and
  // the missing bits are what gets refused.
  PutLe32(bits_cut, 6 + 8, static_cast<std::uint32_t>(bits_cut.size() - 22));
  std::string huge_width = good;
  PutLe32(huge_width, 22 + 4, 0x7FFFFFFF);
  std::string palette_too_big = good;
  PutLe16(palette_too_big, 22 + 14, 1);
  // A palette of 1000 four-byte colours needs 4000 bytes, more than the entry has.
  PutLe32(palette_too_big, 22 + 32, 1000);
  struct Case {
    const char* name;
    std::string file;
    bool decodes;
    int entry;
  } cases[] = {
      {"empty", "", false, -1},
      {"header only", good.substr(0, 6), false, -1},
      {"cursor type", IconFile({{0, Image24(1, 2, 3)}}, 2), false, -1},
      {"count beyond the file", huge_count, false, -1},
      {"wanted entry outside: first used", offset_past_end, true, 0},
      {"size that wraps", size_wraps, false, -1},
      {"first entry outside", first_bad, false, -1},
      {"bits cut short", bits_cut, false, -1},
      {"absurd width", huge_width, false, -1},
      {"palette beyond the bits", palette_too_big, false, -1},
  };
  for (const Case& c : cases) {
    IconImage image;
    std::string error;
    EXPECT_EQ(Decode(c.file, 0, image, error), c.decodes) << c.name;
    if (c.decodes) {
      EXPECT_EQ(image.Entry, c.entry) << c.name;
    } else {
      EXPECT_FALSE(error.empty()) << c.name;
    }
  }
}

TEST(IconHandles, HandlesSizesAndTheClipboardFormat) {
  // Pixmap-backed icons need a running application, and this test has no fixture to create one.
  testing::App();
  const std::string file = IconFile({{0, Image24(0, 128, 0)}});
  const QIcon icon = IconHandleFromPicture(file, 24);
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(IconSize(icon), QSize(kStandardIconSize, kStandardIconSize));
  EXPECT_EQ(IconSize(QIcon()), QSize(32, 32));

  std::string error;
  EXPECT_TRUE(IconHandleFromPicture("junk", 24, &error).isNull());
  EXPECT_EQ(error, "Not an icon file");
  EXPECT_FALSE(IconHandleFromPicture(IconFile({}, 0), 24).isNull()) << "type 0: default icon";

  QMimeData data;
  std::string back;
  EXPECT_FALSE(IconFileFromMimeData(data, back));
  // The bytes must come back unchanged, so the clipboard carries the whole icon file and not a
  // rendered picture.
  SetIconMimeData(data, file);
  ASSERT_TRUE(IconFileFromMimeData(data, back));
  EXPECT_EQ(back, file);
  EXPECT_EQ(WantedIconColors(8), 256u);
  EXPECT_EQ(WantedIconColors(32), 0u);
}

}  // namespace
}  // namespace quarno
