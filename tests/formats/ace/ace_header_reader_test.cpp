#include <gtest/gtest.h>

#include "platform/libs/unace/ace_header_reader.hpp"
#include "tests/formats/ace/ace_fixture.hpp"

namespace quarno {
namespace {

using namespace ace_test;

AceReadResult ReadAll(const std::string& bytes, std::vector<AceFileHeader>& files) {
  TStringStream stream(bytes);
  TAceHeaderReader reader(stream);
  AceReadResult result = reader.ReadMainHeader();
  if (result != AceReadResult::kOk) return result;
  for (;;) {
    AceFileHeader file;
    result = reader.ReadNextFile(file);
    if (result != AceReadResult::kOk) return result;
    files.push_back(file);
  }
}

// The header checksum is CRC-32 kept without its final inversion, so the fixtures
// that build archives with it cannot hide a wrong one: pin it to the check value.
TEST(AceHeaderReader, ChecksumIsTheUninvertedCrc32) {
  EXPECT_EQ(AceCrc32(0xFFFFFFFFu, "123456789", 9), ~0xCBF43926u);
  EXPECT_EQ(AceCrc32(0xFFFFFFFFu, "", 0), 0xFFFFFFFFu);
  // Fed in two pieces, the running value carries over.
  EXPECT_EQ(AceCrc32(AceCrc32(0xFFFFFFFFu, "1234", 4), "56789", 5), ~0xCBF43926u);
}

TEST(AceHeaderReader, ListsNamesSizesTimesCrcsAndFlags) {
  const std::string bytes = Archive({{"readme.txt", "hello\n"},
                                     {"docs\\guide.txt", std::string(3000, 'g')},
                                     {"secret.bin", "xyz", kAceFlagPassword}});
  std::vector<AceFileHeader> files;
  ASSERT_EQ(ReadAll(bytes, files), AceReadResult::kEnd);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].Name, "readme.txt");
  EXPECT_EQ(files[0].OriginalSize, 6u);
  EXPECT_EQ(files[0].PackedSize, 6u);
  EXPECT_EQ(files[0].DosTime, AceMember{}.dos_time);
  EXPECT_EQ(files[0].Crc32, AceCrc32(0xFFFFFFFFu, "hello\n", 6));
  EXPECT_EQ(bytes.substr(static_cast<size_t>(files[0].DataOffset), 6), "hello\n");
  EXPECT_EQ(files[1].Name, "docs\\guide.txt");
  EXPECT_EQ(files[1].OriginalSize, 3000u);
  EXPECT_FALSE(files[1].Encrypted());
  EXPECT_TRUE(files[2].Encrypted());
}

TEST(AceHeaderReader, FindsTheArchiveAfterAStubAndReportsItsVersion) {
  const std::string bytes = "MZ" + std::string(5000, '\x90') + Archive({{"a.txt", "a"}}, 20);
  TStringStream stream(bytes);
  TAceHeaderReader reader(stream);
  ASSERT_EQ(reader.ReadMainHeader(), AceReadResult::kOk);
  EXPECT_EQ(reader.Main().Offset, 5002);
  EXPECT_EQ(reader.Main().VersionToExtract, 20);
  AceFileHeader file;
  EXPECT_EQ(reader.ReadNextFile(file), AceReadResult::kOk);
  EXPECT_EQ(file.Name, "a.txt");
}

TEST(AceHeaderReader, DamagedArchivesAreReportedNotTrusted) {
  const std::string good = Archive({{"one.txt", "11111"}, {"two.txt", "22222"}});
  const size_t second = MainHeader().size() + FileHeader({"one.txt", "11111"}).size();
  std::string bad_crc = good;
  bad_crc[second + 8] ^= 0x01;  // inside the second header's body
  std::string huge_size = good;
  // The first member's packed size claims far more than the file holds, and
  // the header CRC is made to match so only the size check can catch it.
  {
    AceMember m{"one.txt", "11111"};
    std::string header = FileHeader(m);
    std::string body = header.substr(4, header.size() - 4 - 5);
    body[3] = '\xFF';
    body[4] = '\xFF';
    body[5] = '\xFF';
    body[6] = '\x7F';
    huge_size = MainHeader() + Header(body) + "11111";
  }
  std::string short_name = Archive({{"x", "1"}});
  // A header size of 0xFFFF on a file that ends much sooner.
  std::string long_header =
      good.substr(0, MainHeader().size()) + std::string("\x00\x00\xFF\xFF\x01", 5);

  struct Case {
    const char* what;
    std::string bytes;
    AceReadResult expected;
    size_t members;
  } cases[] = {
      {"not ace", "PK\x03\x04 this is something else", AceReadResult::kNotAce, 0},
      {"empty", "", AceReadResult::kNotAce, 0},
      {"bad header crc", bad_crc, AceReadResult::kBroken, 1},
      {"size past the end", huge_size, AceReadResult::kBroken, 0},
      {"cut in the data", good.substr(0, good.size() - 2), AceReadResult::kBroken, 1},
      {"header past the end", long_header, AceReadResult::kBroken, 0},
      {"good", good, AceReadResult::kEnd, 2},
      {"one byte member", short_name, AceReadResult::kEnd, 1},
  };
  for (const Case& c : cases) {
    std::vector<AceFileHeader> files;
    EXPECT_EQ(ReadAll(c.bytes, files), c.expected) << c.what;
    EXPECT_EQ(files.size(), c.members) << c.what;
  }
}

}  // namespace
}  // namespace quarno
