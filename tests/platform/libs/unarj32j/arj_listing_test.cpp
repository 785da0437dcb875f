// The ARJ header reader on a real archive made by arj: reading the file a window at
// a time must give exactly the listing that the same bytes give in memory, whole,
// cut short anywhere, or behind a foreign prefix.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/base/files.hpp"
#include "platform/base/process.hpp"
#include "platform/libs/unarj32j/arj_header_reader.hpp"
#include "tests/support/noise_bytes.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno::arclib {
namespace {

std::string Describe(const Listing& listing) {
  std::ostringstream out;
  for (const MemberInfo& m : listing.members)
    out << m.name << ' ' << m.size << ' ' << m.packed_size << ' ' << m.crc << ' '
        << m.dos_date_time << ' ' << m.method << '\n';
  out << "error_after " << listing.error_after << '\n';
  return out.str();
}

TEST(ArjListingTest, FileListingMatchesTheBytesWholeCutAndPrefixed) {
  const testing::ScratchFolder scratch("arjlist");
  const std::string& folder = scratch.Path();
  const std::string noise = testing::NoiseBytes(300000, 7);  // far larger than the reader's window
  testing::WriteFile(folder + "noise.bin", noise);
  testing::WriteFile(folder + "a.txt", "alpha");
  testing::WriteFile(folder + "c.txt", std::string(20000, 'c'));
  ProcessOptions options;
  options.working_folder = folder;
  ASSERT_TRUE(RunProcess("arj", {"a", "-y", "p.arj", "a.txt", "noise.bin", "c.txt"}, options)
                  .Succeeded());
  const std::string whole = testing::ReadFile(folder + "p.arj");
  ASSERT_GT(whole.size(), noise.size());

  const size_t cuts[] = {whole.size(), whole.size() - 1, whole.size() - 4, 300000, 200,
                         60,           20};
  for (const size_t cut : cuts) {
    for (const std::string& prefix : {std::string(), std::string(70000, 'x')}) {
      const std::string bytes = prefix + whole.substr(0, cut);
      testing::WriteFile(folder + "cut.arj", bytes);
      Listing from_bytes, from_file;
      const bool bytes_ok = ListArjBytes(bytes, from_bytes);
      EXPECT_EQ(ListArjArchive(folder + "cut.arj", from_file), bytes_ok)
          << cut << " prefix " << prefix.size();
      EXPECT_EQ(Describe(from_file), Describe(from_bytes)) << cut << " prefix " << prefix.size();
      if (cut == whole.size()) {
        EXPECT_TRUE(bytes_ok);
        EXPECT_EQ(from_file.members.size(), 3u);
        EXPECT_EQ(from_file.error_after, -1);
      }
    }
  }
}

}  // namespace
}  // namespace quarno::arclib
