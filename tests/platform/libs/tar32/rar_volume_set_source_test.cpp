// The stream a RAR volume set is read through: the volumes in order, with zero bytes
// before a RAR 5 volume only where the set left past the volume before is too short
// for the reader's scan for the next signature, and never so many that the signature
// leaves the scan's window.
#include "platform/libs/tar32/rar_volume_set_source.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.hpp"

namespace quarno::arclib {
namespace {

using testing::ScratchFolder;

const std::string kRar5 = std::string("Rar!\x1a\x07\x01\x00", 8);
const std::string kRar4 = std::string("Rar!\x1a\x07\x00", 7);

TEST(RarVolumeSetSource, ZeroBytesGoOnlyWhereTheScanRunsShort) {
  struct Case {
    std::vector<std::uint64_t> sizes;
    bool rar5;
    std::vector<std::uint64_t> gaps;
  };
  const Case cases[] = {
      {{100}, true, {0}},
      {{1000, 360}, true, {0, 152}},    // a small last volume
      {{1000, 360}, false, {0, 0}},     // the older reader does not scan
      {{1000, 512}, true, {0, 0}},      // a full window already
      {{1000, 300, 100}, true, {0, 112, 412}},  // what is left counts every volume after
      {{1000, 9}, true, {0, 503}},      // the signature at the window's last place
      {{1000, 8}, true, {0, 0}},        // too short to be a volume: nothing helps
      {{1000, 0, 700}, true, {0, 0, 0}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(RarVolumeSetSource::Gaps(cases[i].sizes, cases[i].rar5), cases[i].gaps)
        << "case " << i;
  }
}

// Every byte, read or skipped, in order; skips stay within one volume.
std::string ReadAll(RarVolumeSetSource& source, std::int64_t skip_each = 0) {
  std::string out;
  for (;;) {
    if (skip_each > 0) {
      const std::int64_t skipped = source.Skip(skip_each);
      EXPECT_GE(skipped, 0);
      out.append(static_cast<size_t>(skipped), '.');
    }
    const void* block = nullptr;
    const std::ptrdiff_t got = source.Read(&block);
    EXPECT_GE(got, 0) << source.FailureText();
    if (got <= 0) return out;
    out.append(static_cast<const char*>(block), static_cast<size_t>(got));
  }
}

TEST(RarVolumeSetSource, ReadsTheVolumesInOrderWithTheirZeroBytes) {
  ScratchFolder folder;
  const std::string one = kRar5 + std::string(1000, 'a');
  const std::string two = kRar5 + std::string(292, 'b');   // 300 bytes
  const std::string three = kRar5 + std::string(92, 'c');  // 100 bytes
  const std::vector<std::string> names = {folder / "x.part1.rar", folder / "x.part2.rar",
                                          folder / "x.part3.rar"};
  std::ofstream(names[0], std::ios::binary) << one;
  std::ofstream(names[1], std::ios::binary) << two;
  std::ofstream(names[2], std::ios::binary) << three;

  RarVolumeSetSource source(names);
  ASSERT_TRUE(source.Open());
  const std::string expected =
      one + std::string(112, '\0') + two + std::string(412, '\0') + three;
  EXPECT_EQ(ReadAll(source), expected);
  const void* block = nullptr;
  EXPECT_EQ(source.Read(&block), 0);  // stays at its end

  // Skipped bytes count as read ones: the same length, the same volume boundaries.
  RarVolumeSetSource skipping(names);
  ASSERT_TRUE(skipping.Open());
  const std::string skipped = ReadAll(skipping, 700);
  ASSERT_EQ(skipped.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    if (skipped[i] != '.') ASSERT_EQ(skipped[i], expected[i]) << "at " << i;
  }

  // An older-format set is read through as it is.
  std::ofstream(names[0], std::ios::binary) << kRar4 + std::string(1000, 'a');
  RarVolumeSetSource older(names);
  ASSERT_TRUE(older.Open());
  EXPECT_EQ(ReadAll(older), kRar4 + std::string(1000, 'a') + two + three);
}

TEST(RarVolumeSetSource, AMissingVolumeFailsToOpen) {
  ScratchFolder folder;
  std::ofstream(folder / "x.part1.rar", std::ios::binary) << kRar5;
  RarVolumeSetSource source({folder / "x.part1.rar", folder / "x.part2.rar"});
  EXPECT_FALSE(source.Open());
  EXPECT_NE(source.FailureText().find("x.part2.rar"), std::string::npos);
}

}  // namespace
}  // namespace quarno::arclib
