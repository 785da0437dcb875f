// Repairing damaged archives from their local entries: archives of Info-ZIP with
// their directory cut off, entries the scanner must take or refuse, and outputs
// that must never cost the input.
#include "formats/zip/zip_repair.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/zip/zip_kit.hpp"
#include "tests/formats/zip/zip_test_archive.hpp"
#include "tests/formats/zip/zip_test_support.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing_zip::HavePeer;
using testing_zip::AppendLe16;
using testing_zip::AppendLe32;
using testing_zip::ReadFile;
using testing_zip::RunIn;
using testing_zip::ScratchFolder;
using testing_zip::TestArchive;
using testing_zip::WriteFile;

// A local entry (stored) as bytes; with `descriptor` the sizes go behind the data.
std::string LocalEntry(const std::string& name, const std::string& data,
                       bool descriptor = false, std::string extra = {}) {
  // The fixed part of the header takes 30 bytes and the name follows it. The low byte of the
  // compressed size stands at offset 18, which a test below overwrites.
  std::string s;
  AppendLe32(s, 0x04034B50);
  AppendLe16(s, 20);
  // Flag bit 3 (value 8) says that checksum and sizes follow the data. The three header fields
  // below are then zero, so the end of the entry cannot be worked out from its header.
  AppendLe16(s, descriptor ? 8 : 0);
  AppendLe16(s, 0);
  AppendLe16(s, 0x6000);
  AppendLe16(s, 0x5A21);
  const uint32_t crc = testing_zip::Crc32(data);
  AppendLe32(s, descriptor ? 0 : crc);
  AppendLe32(s, descriptor ? 0 : static_cast<uint32_t>(data.size()));
  AppendLe32(s, descriptor ? 0 : static_cast<uint32_t>(data.size()));
  AppendLe16(s, static_cast<uint32_t>(name.size()));
  AppendLe16(s, static_cast<uint32_t>(extra.size()));
  s += name + extra + data;
  // The descriptor is 16 bytes: mark, checksum, packed size and unpacked size. The two sizes are
  // equal because the data is stored.
  if (descriptor) {
    AppendLe32(s, 0x08074B50);
    AppendLe32(s, crc);
    AppendLe32(s, static_cast<uint32_t>(data.size()));
    AppendLe32(s, static_cast<uint32_t>(data.size()));
  }
  return s;
}

struct Found {
  std::string name;
  bool ok;
  bool operator==(const Found&) const = default;
};

// Repairs in memory and returns the reported entries in the order of the callbacks. `repaired` is
// replaced even when the output is empty. The input is handed to Repair straight after writing,
// without a rewind.
std::vector<Found> RepairBytes(const std::string& damaged, std::string& repaired) {
  TZipFix fix;
  std::vector<Found> found;
  fix.OnFileFound = [&](TZipFix*, const std::string& n, bool ok) { found.push_back({n, ok}); };
  TMemoryStream in;
  in.Write(damaged.data(), static_cast<int64_t>(damaged.size()));
  TStringStream out;
  fix.Repair(&in, &out);
  repaired = out.DataString();
  return found;
}

TEST(ZipRepair, InfoZipArchivesWithoutTheirDirectoryPassUnzipAgain) {
  if (!HavePeer("zip") || !HavePeer("unzip")) GTEST_SKIP() << "Info-ZIP is not installed";
  ScratchFolder dir;
  const std::string long_name(120, 'n');
  WriteFile(dir / "src/tiny.txt", "t");  // deflated it grows: packed > unpacked
  WriteFile(dir / "src/big.txt", std::string(50000, 'b'));
  WriteFile(dir / ("src/" + long_name + ".txt"), "long name");
  WriteFile(dir / "src/secret.bin", "stored and encrypted");
  ASSERT_TRUE(RunIn(dir / "src", "zip -q -r ../plain.zip tiny.txt big.txt " + long_name + ".txt"));
  // Encryption puts 12 bytes in front of the 20 bytes of text, so this entry is 32 bytes packed:
  // even stored data can have two different sizes.
  ASSERT_TRUE(RunIn(dir / "src", "zip -q -0 -P pw ../plain.zip secret.bin"));
  // Writing to a pipe, zip cannot go back to fill in the sizes, so they come in descriptors behind
  // the data. No entry of this archive is encrypted.
  ASSERT_TRUE(RunIn(dir / "src", "zip -q -r - . | dd of=../piped.zip status=none"));

  for (const std::string name : {"plain.zip", "piped.zip"}) {
    std::string bytes = ReadFile(dir / name);
    // The first central header marks the end of the local entries. Ten bytes of it are kept below,
    // so the scanner meets a torn directory instead of the end of the input.
    const size_t directory = bytes.find("PK\x01\x02");
    ASSERT_NE(directory, std::string::npos);
    WriteFile(dir / ("cut-" + name), bytes.substr(0, directory + 10));
    TZipFix fix;
    int taken = 0;
    fix.OnFileFound = [&](TZipFix*, const std::string&, bool ok) { taken += ok; };
    fix.FixFile(dir / ("cut-" + name), dir / ("fixed-" + name));
    EXPECT_EQ(taken, 4) << name;
    EXPECT_TRUE(RunIn(dir.Bare(), "unzip -t -P pw fixed-" + name)) << name;
    ASSERT_TRUE(RunIn(dir.Bare(), "unzip -q -P pw fixed-" + name + " -d out-" + name));
    EXPECT_EQ(ReadFile(dir / ("out-" + name + "/tiny.txt")), "t");
    EXPECT_EQ(ReadFile(dir / ("out-" + name + "/big.txt")), std::string(50000, 'b'));
    EXPECT_EQ(ReadFile(dir / ("out-" + name + "/" + long_name + ".txt")), "long name");
    EXPECT_EQ(ReadFile(dir / ("out-" + name + "/secret.bin")), "stored and encrypted");
  }
}

TEST(ZipRepair, ScannerTakesWhatHangsTogetherAndGoesOnAfterWhatDoesNot) {
  const std::string kExtra("\xFE\xCA\x01\x00X", 5);  // one block of one byte
  // The pattern starts 2 bytes into 8 bytes of data. Ending the entry there would make it 2 bytes
  // long; the true descriptor stands at 8 and states a size of 8.
  std::string with_pattern = "xxPK\x07\x08yy";  // a descriptor pattern inside the data
  // The control character spoils the name. Such an entry is reported with an empty name, and the
  // scan goes on to the next one.
  std::string bad_name = LocalEntry(std::string("a\x01", 2), "zz");
  std::string runs_past = LocalEntry("past.txt", "abc");
  runs_past[18] = 100;  // compressed size far beyond the input
  // The entry with the false size has to come last: only 3 bytes follow its name, so 100 cannot
  // fit. With more entries behind it the size might.
  const std::string damaged = "garbage" + LocalEntry("one.txt", "1111") + bad_name +
                              LocalEntry("desc.txt", with_pattern, true) +
                              LocalEntry(std::string(81, 'L'), "eighty-one", false, kExtra) +
                              runs_past;
  std::string repaired;
  const std::vector<Found> found = RepairBytes(damaged, repaired);
  EXPECT_EQ(found, (std::vector<Found>{{"one.txt", true},
                                       {"", false},
                                       {"desc.txt", true},
                                       {std::string(81, 'L'), true},
                                       {"past.txt", false}}));
  // The result is a zip the component lists, sizes from the descriptor.
  ScratchFolder dir;
  WriteFile(dir / "r.zip", repaired);
  TZipKit kit;
  kit.Unattended = true;
  kit.SetZipFileName(dir / "r.zip");
  // Five entries were reported and three accepted. Indexes start at 0, so entry 1 is desc.txt and
  // entry 2 the one with the long name.
  ASSERT_EQ(kit.GetCount(), 3);
  EXPECT_EQ(kit.DirEntry(1).FileName, "desc.txt");
  EXPECT_EQ(kit.DirEntry(1).CompressedSize, with_pattern.size());
  EXPECT_EQ(kit.DirEntry(1).CRC32, testing_zip::Crc32(with_pattern));
  EXPECT_EQ(kit.DirEntry(2).ExtraLength, 0);  // central headers carry no extra field
  EXPECT_EQ(kit.DirEntry(2).MadeByVersion, 0);
  // The local header does keep its extra field: the name is followed directly by those five bytes.
  EXPECT_NE(repaired.find(std::string(81, 'L') + kExtra), std::string::npos);
  if (HavePeer("unzip")) {
    EXPECT_TRUE(RunIn(dir.Bare(), "unzip -t r.zip"));
  }
}

TEST(ZipRepair, NothingFoundAndMissingStreams) {
  std::string repaired = "unchanged";
  EXPECT_TRUE(RepairBytes("no zip in here at all, PK\x03 but not more", repaired).empty());
  // Without an entry nothing is written, not even the end record of an empty archive.
  EXPECT_EQ(repaired, "");
  // A header at the very end without room for itself is no match.
  EXPECT_TRUE(RepairBytes("xxxPK\x03\x04" + std::string(20, '\0'), repaired).empty());

  TZipFix fix;
  TStringStream out;
  try {
    fix.Repair(nullptr, &out);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "No input or no output stream has been defined");
  }

  ScratchFolder dir;
  WriteFile(dir / "junk.zip", "junk");
  WriteFile(dir / "out.zip", "old output");
  // A separate output loses its old contents even when nothing is found. The next test shows that
  // this does not happen when input and output are one file.
  fix.FixFile(dir / "junk.zip", dir / "out.zip");
  EXPECT_EQ(ReadFile(dir / "out.zip"), "");
}

TEST(ZipRepair, OutputNamedLikeTheInputNeverCostsTheInput) {
  ScratchFolder dir;
  TZipFix fix;
  WriteFile(dir / "junk.zip", "nothing to find");
  fix.FixFile(dir / "junk.zip", dir / "junk.zip");
  EXPECT_EQ(ReadFile(dir / "junk.zip"), "nothing to find");

  const std::string damaged = LocalEntry("a.txt", "aaa") + "tail of a lost directory";
  WriteFile(dir / "d.zip", damaged);
  // The "./" makes the two names differ as text although they mean the same file, so comparing the
  // strings would not be enough to protect the input.
  fix.FixFile(dir / "d.zip", dir / "./d.zip");
  TZipKit kit;
  kit.Unattended = true;
  kit.SetZipFileName(dir / "d.zip");
  EXPECT_EQ(kit.GetCount(), 1);
  // The two files are junk.zip and d.zip: no temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Bare()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace quarno
