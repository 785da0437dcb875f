// The stream writer's end records at the entry count where the plain end record
// runs out: the archive it writes must read whole with the peers and the program.
#include "platform/libs/zipdll/zip_stream_writer.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>

#include "tests/platform/libs/zip_libs_fixture.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno::ziplib_test {
namespace {

using ziplib::StreamEntry;
using ziplib::StreamWriter;

uint64_t Read64(const std::string& bytes, size_t at) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | uint8_t(bytes[at + size_t(i)]);
  return value;
}
uint32_t Read32(const std::string& bytes, size_t at) { return uint32_t(Read64(bytes, at)); }
uint16_t Read16(const std::string& bytes, size_t at) {
  return uint16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8));
}

class ZipStreamWriterTest : public ZipLibrariesTest {
 protected:
  // `count` tiny stored entries in folders of 1,000, every other one written
  // through BeginEntry/Append/FinishEntry, the rest whole.
  void WriteEntries(const std::string& archive, uint64_t count) {
    const int fd = open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    StreamWriter writer(fd);
    char name[32];
    for (uint64_t i = 0; i < count; ++i) {
      std::snprintf(name, sizeof name, "d%03u/%06u", unsigned(i / 1000), unsigned(i));
      const std::string data = std::to_string(i) + "\n";
      StreamEntry entry;
      entry.name = name;
      entry.dos_time = ziplib::DosTimeOf(1700000000);
      entry.made_by = (3 << 8) | 20;
      entry.external = uint32_t(0100644) << 16;
      const uint32_t crc =
          uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
      if (i % 2 == 0) {
        entry.crc = crc;
        entry.packed_size = entry.size = data.size();
        ASSERT_TRUE(writer.AddWhole(entry, data)) << i;
      } else {
        ASSERT_TRUE(writer.BeginEntry(entry)) << i;
        ASSERT_TRUE(writer.Append(data.data(), data.size())) << i;
        ASSERT_TRUE(writer.FinishEntry(crc, data.size(), data.size())) << i;
      }
    }
    ASSERT_TRUE(writer.Finish("")) << writer.error();
    EXPECT_EQ(writer.entries(), count);
    ASSERT_EQ(close(fd), 0);
  }
};

// From 65,535 entries on (a plain count of 0xFFFF reads as "see the zip64
// record") the zip64 end record and its locator carry the count.
TEST_F(ZipStreamWriterTest, EndRecordsAroundThePlainCountLimitReadWhole) {
  const std::string program = std::string(QUARNO_BIN_DIR) + "/quarno";
  const std::string home = Folder("home");
  Folder("home/config/quarno");
  Folder("home/tmp");
  for (const uint64_t count : {uint64_t(65535), uint64_t(70000)}) {
    SCOPED_TRACE(count);
    const std::string archive = temp_ + "/" + std::to_string(count) + ".zip";
    WriteEntries(archive, count);
    if (HasFatalFailure()) return;

    const std::string bytes = ReadFile(archive);
    ASSERT_GE(bytes.size(), 22u + 20u + 56u);
    const size_t end = bytes.size() - 22;
    ASSERT_EQ(Read32(bytes, end), 0x06054B50u);
    const bool zip64 = count >= 0xFFFF;
    EXPECT_EQ(Read16(bytes, end + 10), zip64 ? 0xFFFF : count);
    const size_t locator = end - 20;
    EXPECT_EQ(Read32(bytes, locator) == 0x07064B50u, zip64);
    if (zip64 && Read32(bytes, locator) == 0x07064B50u) {
      const uint64_t record = Read64(bytes, locator + 8);
      ASSERT_EQ(record, locator - 56);
      EXPECT_EQ(Read32(bytes, record), 0x06064B50u);
      EXPECT_EQ(Read64(bytes, record + 24), count);  // entries on this disk
      EXPECT_EQ(Read64(bytes, record + 32), count);  // entries in all
      const uint64_t central_size = Read64(bytes, record + 40);
      const uint64_t central_at = Read64(bytes, record + 48);
      EXPECT_EQ(central_at + central_size, record);
      EXPECT_EQ(Read32(bytes, central_at), 0x02014B50u);
    }

    std::string output;
    EXPECT_EQ(Run("unzip -tqq " + Quote(archive), &output), 0) << output;
    ASSERT_EQ(Run("zipinfo -1 " + Quote(archive) + " | wc -l", &output), 0) << output;
    EXPECT_EQ(std::stoull(output), count);

    if (!Exists(program)) continue;
    // The whole program's test, with no display and a home of its own.
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME=" +
                            Quote(home) + " XDG_CONFIG_HOME=" + Quote(home + "/config") +
                            " QUARNO_CONFIG_HOME=" + Quote(home + "/config/quarno") +
                            " TMPDIR=" + Quote(home + "/tmp") + " ";
    EXPECT_EQ(Run(env + Quote(program) + " /t " + Quote(archive), &output), 0) << output;
  }
}

}  // namespace
}  // namespace quarno::ziplib_test
