/*
 * Reads ZIP directories out of archives built in memory, and out of ones made by zip and 7z, and
 * checks the entries, counts, warnings and error numbers that come back. In most tests TestArchive
 * lays out the bytes, with single fields overridden to make a directory lie, and ReadBytes runs
 * the reader and turns its callbacks and exceptions into plain values. The peer tests pack a small
 * folder tree and compare the entry of each file with the file itself.
 */
#include "formats/zip/zip_directory_reader.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "formats/zip/zip_messages.hpp"
#include "platform/base/streams.hpp"
#include "tests/formats/zip/zip_test_archive.hpp"
#include "tests/formats/zip/zip_test_support.hpp"

namespace quarno {
namespace {

using testing_zip::Crc32;
using testing_zip::File;
using testing_zip::TestArchive;
using testing_zip::TestEntry;

struct ReadResult {
  ZipDirectory dir;
  std::vector<int> warnings;
  int error = 0;  // number of the EZipKit raised, 0 when none
};

// Only EZipKit is caught, so an exception of another type fails the test that called this. After
// an error, dir holds whatever the reader had put there before it gave up, which some tests look
// at.
ReadResult ReadBytes(const std::string& bytes, ZipDirectoryOptions options = {}) {
  ReadResult result;
  TStringStream in(bytes);
  try {
    ReadZipDirectory(in, options, result.dir,
                     [&](int id, const std::string&) { result.warnings.push_back(id); });
  } catch (const EZipKit& e) {
    result.error = e.Id();
  }
  return result;
}

// The offsets used further on come from this layout: readme.txt takes 30 + 10 + 5 = 45 bytes, then
// docs/guide.txt takes 30 + 14 + 22 = 66, so the directory starts at 111.
TestArchive TwoFiles() {
  TestArchive a;
  a.entries.push_back(File("readme.txt", "hello"));
  a.entries.push_back(File("docs/guide.txt", "a guide of some length"));
  return a;
}

TEST(ZipDirectoryReader, ReadsEntriesOfAPlainArchive) {
  ReadResult r = ReadBytes(TwoFiles().Build());
  ASSERT_EQ(r.error, 0);
  EXPECT_TRUE(r.warnings.empty());
  ASSERT_EQ(r.dir.Entries.size(), 2u);
  const ZipDirEntry& e = r.dir.Entries[1];
  EXPECT_EQ(e.FileName, "docs\\guide.txt");  // stored '/' shown as '\'
  EXPECT_EQ(e.UncompressedSize, 22u);
  EXPECT_EQ(e.CompressedSize, 22u);
  EXPECT_EQ(e.CRC32, Crc32("a guide of some length"));
  EXPECT_EQ(e.DosDateTime(), 0x5A216000u);
  // The fixed part of the first local header, its name "readme.txt" and its data "hello".
  EXPECT_EQ(e.LocalHeaderOffset, 30u + 10u + 5u);
  EXPECT_FALSE(e.Encrypted);
  EXPECT_EQ(r.dir.SfxOffset, 0);
  EXPECT_FALSE(r.dir.StructureWarning);
}

TEST(ZipDirectoryReader, ArchiveOfOnlyAnEndRecordIsEmpty) {
  ReadResult r = ReadBytes(TestArchive{}.Build());
  ASSERT_EQ(r.error, 0);
  EXPECT_TRUE(r.dir.Entries.empty());
  EXPECT_EQ(r.dir.SfxOffset, 0);
}

TEST(ZipDirectoryReader, StubInFrontGivesItsSizeAsSfxOffset) {
  TestArchive a = TwoFiles();
  a.stub.assign(40000, 'x');
  // Replaces the first two bytes and adds none, so the stub stays 40000 bytes long and looks like
  // the start of a Windows program.
  a.stub.replace(0, 2, "MZ");
  ReadResult r = ReadBytes(a.Build());
  ASSERT_EQ(r.error, 0);
  ASSERT_EQ(r.dir.Entries.size(), 2u);
  EXPECT_EQ(r.dir.SfxOffset, 40000);
  // The stored offsets were not moved, so the directory offset disagrees.
  EXPECT_TRUE(r.dir.StructureWarning);
  EXPECT_EQ(r.warnings, std::vector<int>{ZM_StructureWarning});
}

TEST(ZipDirectoryReader, AFolderEntryLeftOutStillCountsForTheSfxOffset) {
  TestArchive a;
  a.entries.push_back(File("docs/"));  // the first local entry
  a.entries.push_back(File("docs/a.txt", "a"));
  a.stub = "STUB";
  ReadResult r = ReadBytes(a.Build());
  ASSERT_EQ(r.error, 0);
  ASSERT_EQ(r.dir.Entries.size(), 1u);
  // The expected 4 is the length of "STUB". The data of docs/a.txt begins 30 + 5 = 35 bytes after
  // the folder's local header, so reckoning from the first entry kept could give 39 instead.
  EXPECT_EQ(r.dir.SfxOffset, 4);
}

TEST(ZipDirectoryReader, CommentAndZeroPaddingToSectorAreNotGarbage) {
  TestArchive a = TwoFiles();
  a.comment = "archive comment";
  std::string bytes = a.Build();
  // Fills up to the next multiple of 512. An archive that already ends on one gets a whole sector
  // of zeros, so there is padding in either case.
  std::string padded = bytes + std::string(512 - bytes.size() % 512, '\0');
  ReadResult r = ReadBytes(padded);
  ASSERT_EQ(r.error, 0);
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_EQ(r.dir.Comment, "archive comment");
  EXPECT_EQ(r.dir.Entries.size(), 2u);

  // One byte other than zero makes the same padding count as garbage. It is a warning and not an
  // error, as the end record can still be found in front of it.
  padded[bytes.size() + 3] = 1;
  r = ReadBytes(padded);
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(r.warnings, std::vector<int>{ZM_GarbageAtEnd});
  EXPECT_EQ(r.dir.Entries.size(), 2u);  // still read from the right place
}

TEST(ZipDirectoryReader, FolderEntriesAreCountedAndLeftOutUnlessAsked) {
  TestArchive a = TwoFiles();
  a.entries.push_back(File("docs/"));
  ReadResult r = ReadBytes(a.Build());
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(r.dir.Entries.size(), 2u);
  EXPECT_EQ(r.dir.DirOnlyCount, 1);
  // MemberCount leaves the folder out as long as folders are not asked for; with UseDirOnlyEntries
  // it goes up to 3 below.
  EXPECT_EQ(r.dir.MemberCount, 2);

  ZipDirectoryOptions keep;
  keep.UseDirOnlyEntries = true;
  r = ReadBytes(a.Build(), keep);
  ASSERT_EQ(r.dir.Entries.size(), 3u);
  EXPECT_EQ(r.dir.Entries[2].FileName, "docs\\");
  EXPECT_EQ(r.dir.MemberCount, 3);

  // A directory that keeps no entries still counts the members it handed on:
  // a test takes them as the least it must have passed.
  ZipDirectoryOptions count_only;
  count_only.KeepEntries = false;
  r = ReadBytes(a.Build(), count_only);
  EXPECT_TRUE(r.dir.Entries.empty());
  EXPECT_EQ(r.dir.MemberCount, 2);
  EXPECT_EQ(r.dir.DirOnlyCount, 1);

  // Names made or not, folders are told apart alike: by either separator at the
  // end of the name.
  a.entries.push_back(File("old\\"));
  // A separator inside the name does not make a folder. So "docs/" and "old\" are the two folders,
  // and the two files and this entry the three members.
  a.entries.push_back(File("not-a-folder\\x"));
  for (const ZipDirectoryOptions& options : {ZipDirectoryOptions{}, count_only}) {
    r = ReadBytes(a.Build(), options);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.dir.DirOnlyCount, 2) << options.KeepEntries;
    EXPECT_EQ(r.dir.MemberCount, 3) << options.KeepEntries;
  }
}

TEST(ZipDirectoryReader, NewEntryEventNumbersEntriesFromOne) {
  TStringStream in(TwoFiles().Build());
  ZipDirectory dir;
  std::vector<std::pair<int, std::string>> seen;
  // The fourth argument, left empty, is the warning callback; the fifth gets each entry together
  // with its number.
  ReadZipDirectory(in, {}, dir, {}, [&](int n, const ZipDirEntry& e) {
    seen.emplace_back(n, e.FileName);
  });
  EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{
                      {1, "readme.txt"}, {2, "docs\\guide.txt"}}));
}

// The reader takes each header into the same buffers in turn: nothing of one
// entry (a long name, a comment, an extra field) may show in the next, whether
// the directory keeps the entries or only hands them out.
TEST(ZipDirectoryReader, EachEntryHasOnlyItsOwnNameCommentAndExtra) {
  for (const bool zip64 : {false, true}) {
    for (const bool keep : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "zip64 " << zip64 << ", keep " << keep);
      TestArchive a;
      a.zip64 = zip64;
      // The long name and comment come first and a one-letter name without a comment follows, so
      // anything left in a shared buffer would show in the second entry. The sizes 1, 2 and 3
      // differ to show a mix-up there as well.
      a.entries.push_back(File("a-rather-long-folder/with-a-long-name.txt", "x", "a comment"));
      a.entries.push_back(File("b", "yy"));
      a.entries.push_back(File("c-another-name-longer-than-that.txt", "zzz", "c"));
      TStringStream in(a.Build());
      ZipDirectoryOptions options;
      options.KeepEntries = keep;
      ZipDirectory dir;
      // Holds copies, as the entry passed to the callback is looked at only after the reader has
      // gone on to others.
      std::vector<ZipDirEntry> handed;
      ReadZipDirectory(in, options, dir, {},
                       [&](int, const ZipDirEntry& e) { handed.push_back(e); });
      const std::vector<ZipDirEntry>& entries = keep ? dir.Entries : handed;
      EXPECT_EQ(dir.Entries.size(), keep ? 3u : 0u);
      // The loop below indexes three entries, so a shorter list has to stop the test here.
      ASSERT_EQ(entries.size(), 3u);
      const struct {
        const char* name;
        const char* comment;
        uint64_t size;
      } expected[] = {{"a-rather-long-folder\\with-a-long-name.txt", "a comment", 1},
                      {"b", "", 2},
                      {"c-another-name-longer-than-that.txt", "c", 3}};
      for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].FileName, expected[i].name);
        EXPECT_EQ(entries[i].FileComment, expected[i].comment);
        EXPECT_EQ(entries[i].UncompressedSize, expected[i].size);
        // The zip64 extra field is 28 bytes: a 4-byte header and three values of 8 bytes, for the
        // two sizes and the offset.
        EXPECT_EQ(entries[i].ExtraData.size(), zip64 ? 28u : 0u);
        EXPECT_EQ(entries[i].ExtraData.size(), entries[i].ExtraLength);
      }
    }
  }
}

TEST(ZipDirectoryReader, FirstDiskOfASpannedSetAloneIsNamedSo) {
  std::string bytes;
  // The first part of a spanned set opens with this marker, directly before the first local
  // header, whose signature comes next. There is no end record, since that lies on the last disk.
  testing_zip::AppendLe32(bytes, 0x08074B50);
  testing_zip::AppendLe32(bytes, 0x04034B50);
  bytes += std::string(100, 'd');
  EXPECT_EQ(ReadBytes(bytes).error, ZM_FirstFileOfSet);

  // One stream serves three calls without being rewound in between, so ReadZipEndRecord has to
  // find its own place each time.
  TStringStream in(bytes);
  ZipEndInfo info;
  EXPECT_THROW(ReadZipEndRecord(in, info, true, {}, 1), EZipKit);
  // EXPECT_THROW does not show the error number, so the call is made again to read it. Should this
  // one not throw, the block would pass in silence, which is why the check above is needed too.
  try {
    ReadZipEndRecord(in, info, true, {}, 1);
  } catch (const EZipKit& e) {
    EXPECT_EQ(e.Id(), ZM_FirstDiskOfSet);
  }
  // With the third argument false the same finding is no exception: the call returns false and
  // leaves the reason in info.
  EXPECT_FALSE(ReadZipEndRecord(in, info, false, {}));
  EXPECT_TRUE(info.FirstDiskOfSet);
}

TEST(ZipDirectoryReader, NamesAreReadInTheDosCodePageByHostAndSetting) {
  // 0x81 is u-umlaut in code page 437.
  struct Case {
    uint8_t host, version;
    uint16_t flags;
    CodePageOpts page;
    std::string expected;
  } cases[] = {
      {0, 20, 0, cpAuto, "\xC3\xBC.txt"},           // FAT
      {6, 20, 0, cpNone, "\xC3\xBC.txt"},           // HPFS converts even with cpNone
      {11, 50, 0, cpNone, "\xC3\xBC.txt"},          // NTFS of 5.0
      {11, 20, 0, cpNone, "\x81.txt"},              // NTFS otherwise kept
      {3, 30, 0, cpNone, "\x81.txt"},               // Unix, no conversion asked
      {3, 30, 0, cpOEM, "\xC3\xBC.txt"},
  };
  for (const Case& c : cases) {
    TestArchive a;
    // A lone 0x81 is not valid UTF-8, so the name cannot pass as already converted, and the host,
    // version and setting decide. The two bytes C3 BC in the expected names are the same letter in
    // UTF-8.
    TestEntry e = File("\x81.txt", "x");
    e.host = c.host;
    e.version = c.version;
    e.flags = c.flags;
    a.entries.push_back(e);
    ZipDirectoryOptions options;
    options.CodePage = c.page;
    ReadResult r = ReadBytes(a.Build(), options);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.dir.Entries[0].FileName, c.expected)
        << "host " << int(c.host) << " version " << int(c.version);
  }
  // A name flagged UTF-8 (or valid UTF-8) stays as it is on any host.
  TestArchive a;
  a.entries.push_back(File("gr\xC3\xBC\xC3\x9F.txt", "x"));
  // This is the general flag bit that marks a name as UTF-8; the name is valid UTF-8 besides, so
  // both conditions hold here.
  a.entries.back().flags = 0x0800;
  EXPECT_EQ(ReadBytes(a.Build()).dir.Entries[0].FileName, "gr\xC3\xBC\xC3\x9F.txt");
}

TEST(ZipDirectoryReader, ReadsZip64EndRecordAndSizes) {
  TestArchive a = TwoFiles();
  a.zip64 = true;
  ReadResult r = ReadBytes(a.Build());
  ASSERT_EQ(r.error, 0) << ZipMessageText(r.error);
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_TRUE(r.dir.End.Record.Zip64);
  ASSERT_EQ(r.dir.Entries.size(), 2u);
  EXPECT_EQ(r.dir.Entries[1].UncompressedSize, 22u);
  EXPECT_EQ(r.dir.Entries[1].CompressedSize, 22u);
  // The same 45 as in the plain archive: the zip64 form changes how the offset is stored, not
  // where the data lies.
  EXPECT_EQ(r.dir.Entries[1].LocalHeaderOffset, 45u);

  // With a stub in front the zip64 record is still found beside its locator.
  a.stub = std::string(1000, 's');
  // The stored position of the zip64 end record is now 1000 bytes short, so following it blindly
  // would land in the wrong place.
  r = ReadBytes(a.Build());
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(r.dir.SfxOffset, 1000);
}

TEST(ZipDirectoryReader, BrokenZip64EndRecordsAreRefused) {
  TestArchive a = TwoFiles();
  a.zip64 = true;
  std::string bytes = a.Build();
  // Spoil the zip64 end record's signature; the locator still points at it.
  size_t record = bytes.find(std::string("PK\x06\x06", 4));
  ASSERT_NE(record, std::string::npos);
  // Changes the third byte of "PK\6\6", so something still stands where the locator points but it
  // is no longer a zip64 end record.
  bytes[record + 2] = 9;
  EXPECT_EQ(ReadBytes(bytes).error, ZM_ReadingEndRecord);

  // Without its locator the end record's "see zip64" values are refused, not used.
  bytes = a.Build();
  size_t locator = bytes.find(std::string("PK\x06\x07", 4));
  ASSERT_NE(locator, std::string::npos);
  bytes[locator + 2] = 9;
  EXPECT_EQ(ReadBytes(bytes).error, ZM_ReadingEndRecord);
}

TEST(ZipDirectoryReader, DirectoriesThatLieAreRefusedWithTheirNumber) {
  struct Case {
    const char* what;
    TestArchive archive;
    int expected;
  };
  std::vector<Case> cases;
  {
    TestArchive a = TwoFiles();
    a.total_entries = 3;  // one more than there are: runs into the end record
    cases.push_back({"count too high", a, ZM_ReadingCentralHeader});
  }
  {
    TestArchive a = TwoFiles();
    // The largest value of a 16-bit count, which the format also uses to say that the real one is
    // in a zip64 record. With no such record here it is taken as a count, and reading fails once
    // the two real headers are used up.
    a.total_entries = 65535;
    cases.push_back({"count at its largest", a, ZM_ReadingCentralHeader});
  }
  {
    TestArchive a = TwoFiles();
    a.directory_size = 1u << 30;  // larger than the file
    cases.push_back({"directory larger than file", a, ZM_SeekReadingZip});
  }
  {
    TestArchive a = TwoFiles();
    // Far past the end of this small archive, so no local header can lie there.
    a.entries[1].central_offset = 1u << 20;  // beyond the data
    cases.push_back({"local offset past the directory", a, ZM_EntryOutOfPlace});
  }
  {
    TestArchive a = TwoFiles();
    // The data of this entry starts at 45 + 30 + 14 = 89 and would end at 1089, while the
    // directory starts at 111.
    a.entries[1].central_compressed = 1000;  // data would run into the directory
    cases.push_back({"compressed size too large", a, ZM_EntryOutOfPlace});
  }
  {
    TestArchive a = TwoFiles();
    a.entries[1].central_offset = 0;  // both entries share one local header
    cases.push_back({"overlapping entries", a, ZM_EntryOutOfPlace});
  }
  {
    TestArchive a = TwoFiles();
    a.zip64 = true;
    // The largest signed 64-bit number: adding an offset or a header size to it overflows, so the
    // check must not wrap round to a small value and accept the entry.
    a.entries[0].central_compressed = 0x7FFFFFFFFFFFFFFFll;
    cases.push_back({"zip64 size beyond anything", a, ZM_EntryOutOfPlace});
  }
  for (const Case& c : cases) {
    ReadResult r = ReadBytes(c.archive.Build());
    EXPECT_EQ(r.error, c.expected) << c.what;
    // Entries read before the fault may stay in the list, but there can never be more than the two
    // the archive has.
    EXPECT_TRUE(r.dir.Entries.size() <= 2u) << c.what;
  }
}

// A directory whose entries are not in the order of their data is checked
// whole: sound when no two entries share bytes, refused when two do.
TEST(ZipDirectoryReader, ADirectoryOutOfDataOrderIsCheckedWhole) {
  // readme.txt's local header and data take 30 + 10 + 5 bytes: guide.txt's start at 45.
  for (const bool zip64 : {false, true}) {
    SCOPED_TRACE(::testing::Message() << "zip64 " << zip64);
    TestArchive a = TwoFiles();
    a.zip64 = zip64;
    // The two entries trade places, so the directory names the later data first. Each name now
    // stands for the other file's local header, and the list is still accepted.
    a.entries[0].central_offset = 45;
    a.entries[0].central_compressed = 22;
    a.entries[1].central_offset = 0;
    // Taking 30 bytes of header and the compressed size, this entry covers [0, 35) and the other
    // [45, 97), so they share nothing.
    a.entries[1].central_compressed = 5;
    ReadResult r = ReadBytes(a.Build());
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.dir.Entries.size(), 2u);

    a.entries[1].central_compressed = 22;  // [0, 52) reaches into [45, 97)
    EXPECT_EQ(ReadBytes(a.Build()).error, ZM_EntryOutOfPlace);
  }
}

TEST(ZipDirectoryReader, NotAZipAndEmptyFileAreRefused) {
  EXPECT_EQ(ReadBytes("").error, ZM_NotValidZip);
  EXPECT_EQ(ReadBytes("just some text, not an archive").error, ZM_NotValidZip);
  // Each byte could begin a signature but none follows, and the input is longer than the 22 +
  // 65535 bytes in which an end record with the longest comment has to lie. The search must give
  // up rather than find something.
  EXPECT_EQ(ReadBytes(std::string(100000, 'P')).error, ZM_NotValidZip);
}

TEST(ZipDirectoryReader, EveryTruncationEndsInANumberedErrorOrAShorterList) {
  TestArchive a = TwoFiles();
  a.entries.push_back(File("third file.bin", std::string(300, 'z'), "a comment"));
  a.comment = "archive comment";
  const std::string bytes = a.Build();
  // Cuts the archive at each length from nothing to one byte short of the whole. Some cuts may
  // still be readable, for example one within the archive comment, so success is allowed as long
  // as the list does not grow.
  for (size_t length = 0; length < bytes.size(); ++length) {
    ReadResult r = ReadBytes(bytes.substr(0, length));  // only EZipKit may escape
    if (r.error == 0) {
      EXPECT_LE(r.dir.Entries.size(), 3u) << length;
    }
  }
}

// ---- archives made by the peers --------------------------------------------------

class PeerArchives : public ::testing::Test {
 protected:
  void SetUp() override {
    using testing_zip::WriteFile;
    // The name with the accents is written as two literals because the "e" would otherwise be read
    // as another digit of the escape before it. The binary data starts with a zero byte, so its
    // length of 10 is given.
    files_ = {
        {"plain.txt", std::string(5000, 'a') + "end"},
        {"empty.txt", ""},
        {"with blank.txt", "blank in the name"},
        {"gr\xC3\xBC\xC3\x9F" "e.txt", "utf-8 name"},
        {"sub/deeper/inner.bin", std::string("\0\1\2\3binary", 10)},
    };
    for (const auto& [name, data] : files_) WriteFile(src_ / name, data);
    // No file brings this folder along, so it has to be made here to give the archive an entry for
    // a folder alone.
    std::filesystem::create_directories(src_ / "empty folder");
  }

  // Reads the archive and checks every file's entry against the file.
  void ExpectListed(const std::string& archive, bool encrypted = false) {
    TFileStream in(archive, fmOpenRead | fmShareDenyWrite);
    ZipDirectory dir;
    ReadZipDirectory(in, {}, dir, {});
    // The pointers lead into dir.Entries, so dir must not change while the map is in use.
    std::map<std::string, const ZipDirEntry*> by_name;
    for (const ZipDirEntry& e : dir.Entries) by_name[e.FileName] = &e;
    for (const auto& [name, data] : files_) {
      std::string stored = name;
      std::replace(stored.begin(), stored.end(), '/', '\\');
      // Leaves this helper when the name is missing; otherwise the lookup below would add a null
      // pointer to the map and follow it. The calling test itself goes on with its next archive.
      ASSERT_TRUE(by_name.count(stored)) << archive << ": " << stored;
      const ZipDirEntry& e = *by_name[stored];
      EXPECT_EQ(e.UncompressedSize, data.size()) << stored;
      EXPECT_EQ(e.CRC32, testing_zip::Crc32(data)) << stored;
      EXPECT_EQ(e.Encrypted, encrypted) << stored;
    }
    EXPECT_GE(dir.DirOnlyCount, 1);  // at least "empty folder/"
  }

  // Two folders, because the peers pack everything under "." in the first; an archive written
  // there could end up inside itself.
  testing_zip::ScratchFolder src_;
  testing_zip::ScratchFolder out_;
  std::vector<std::pair<std::string, std::string>> files_;
};

TEST_F(PeerArchives, InfoZipDeflatedStoredAndEncryptedArchivesList) {
  if (!testing_zip::HavePeer("zip")) GTEST_SKIP() << "zip is not installed";
  // Four forms of one tree: deflated, stored (-0), encrypted with a password (-P) and with zip64
  // records forced (-fz). Each must list alike, except for the Encrypted mark.
  ASSERT_TRUE(testing_zip::RunIn(src_.Bare(), "zip -q -r '" + (out_ / "d.zip") + "' ."));
  ASSERT_TRUE(testing_zip::RunIn(src_.Bare(), "zip -q -0 -r '" + (out_ / "s.zip") + "' ."));
  ASSERT_TRUE(testing_zip::RunIn(src_.Bare(),
                               "zip -q -r -P secret '" + (out_ / "p.zip") + "' ."));
  ASSERT_TRUE(testing_zip::RunIn(src_.Bare(), "zip -q -r -fz '" + (out_ / "z64.zip") + "' ."));
  ExpectListed(out_ / "d.zip");
  ExpectListed(out_ / "s.zip");
  ExpectListed(out_ / "p.zip", /*encrypted=*/true);
  ExpectListed(out_ / "z64.zip");
}

TEST_F(PeerArchives, SevenZipArchivesList) {
  if (!testing_zip::HavePeer("7z")) GTEST_SKIP() << "7z is not installed";
  ASSERT_TRUE(testing_zip::RunIn(src_.Bare(), "7z a -tzip '" + (out_ / "7.zip") + "' ."));
  // The level -mx=0 stores the data without compressing it, which gives the reader the stored form
  // from this peer as well.
  ASSERT_TRUE(
      testing_zip::RunIn(src_.Bare(), "7z a -tzip -mx=0 '" + (out_ / "7s.zip") + "' ."));
  ExpectListed(out_ / "7.zip");
  ExpectListed(out_ / "7s.zip");
}

}  // namespace
}  // namespace quarno
