// The stand-in libraries through the component: the tar library's type probe and
// memory extraction, content detection, listing records, and progress messages
// from a real library.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/archiver-libs/archive_file.hpp"
#include "platform/base/dynamic_library.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/process.hpp"
#include "platform/base/string_list.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/noise_bytes.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// The names of the files in a folder, sorted.
std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLibraryFolder(QUARNO_BIN_DIR);
    WriteFile(folder_ + "a.txt", "alpha");
    WriteFile(folder_ + "b.txt", std::string(5000, 'b'));
  }
  void TearDown() override {
    SetLibraryFolder("");
  }
  bool Make(const std::string& program, const std::vector<std::string>& arguments) {
    ProcessOptions options;
    options.working_folder = folder_;
    return RunProcess(program, arguments, options).Succeeded();
  }
  testing::ScratchFolder scratch_{"standin"};
  std::string folder_ = scratch_.Path();
};

TEST_F(StandInTest, TarTypesAndContentDetection) {
  ASSERT_TRUE(Make("tar", {"-cf", "p.tar", "a.txt"}));
  ASSERT_TRUE(Make("tar", {"-czf", "p.tgz", "a.txt"}));
  ASSERT_TRUE(Make("tar", {"-cjf", "p.tbz", "a.txt"}));
  ASSERT_TRUE(Make("sh", {"-c", "gzip -c b.txt > b.gz && bzip2 -c b.txt > b.bz2"}));
  ASSERT_TRUE(Make("arj", {"a", "-y", "p.arj", "a.txt"}));
  struct Case {
    const char* file;
    int kind;
    TArchiverType by_content;
  };
  for (const Case& c : {Case{"p.tar", 1, AtTar}, Case{"p.tgz", 2, AtTgz}, Case{"p.tbz", 6, AtBZ2},
                        Case{"b.gz", 4, AtTgz}, Case{"b.bz2", 7, AtBZ2}, Case{"a.txt", 0, AtNone},
                        Case{"p.arj", 0, AtArj}}) {
    EXPECT_EQ(TTar32::ArchiveKind(folder_ + c.file), c.kind) << c.file;
    EXPECT_EQ(ArchiverTypeByName(folder_ + c.file, false), c.by_content) << c.file;
  }
}

TEST_F(StandInTest, ListingRecordAndMemoryExtraction) {
  ASSERT_TRUE(Make("tar", {"-czf", "p.tgz", "a.txt", "b.txt"}));
  TArchiveFile file;
  file.SetFileName(folder_ + "p.tgz");
  ASSERT_FALSE(file.OpenArchive(0, 0));
  ArcMemberRecord record;
  ASSERT_EQ(file.FindFirst("b*", record), 0);
  EXPECT_STREQ(record.FileName, "b.txt");
  EXPECT_EQ(record.OriginalSize, 5000u);
  EXPECT_NE(record.DosDate, 0);
  EXPECT_EQ(file.FindNext(record), -1);
  file.CloseArchive();

  char buffer[16] = {};
  std::uint32_t written = 0;
  EXPECT_EQ(file.Archiver()->UnpackToMem(0, folder_ + "p.tgz", file.Options(), "a.txt", buffer,
                                         sizeof buffer, written),
            0);
  EXPECT_EQ(std::string(buffer, written), "alpha");
}

TEST_F(StandInTest, ProgressMessagesFromTheLibrary) {
  ASSERT_TRUE(Make("tar", {"-cf", "p.tar", "a.txt", "b.txt"}));
  TArchiveFile file;
  file.SetFileName(folder_ + "p.tar");
  std::vector<std::string> begun;
  file.OnProgress = [&](TArchiveFile*, int state, ArcExtractingInfo* info, bool& abort) {
    if (state == kArcStateBegin) begun.push_back(info->SourceFileName);
    abort = begun.size() == 1 && state == kArcStateProgress;
  };
  // The handler stops after the first file: the second is not written.
  EXPECT_EQ(file.UnpackFiles(0, nullptr, folder_ + "out", {}), 0x8020);
  EXPECT_EQ(begun, (std::vector<std::string>{"a.txt"}));
  EXPECT_TRUE(FileExists(folder_ + "out/a.txt"));
  EXPECT_FALSE(FileExists(folder_ + "out/b.txt"));
}

// A compressed tarball is decoded to be listed, checked, or to reach a member
// behind others: the library tells how far it has read the file while no member's
// bytes tell it, before the member, and a stop asked there ends the job there.
// Listed to its end without a stop, the reports stay within the file's size.
TEST_F(StandInTest, ReadingACompressedTarballReportsTheFileReadAndStops) {
  WriteFile(folder_ + "noise.bin", testing::NoiseBytes(std::size_t{2} << 20));
  WriteFile(folder_ + "last.txt", "last");
  ASSERT_TRUE(Make("tar", {"-czf", "p.tgz", "noise.bin", "last.txt"}));
  ASSERT_TRUE(Make("tar", {"-cjf", "p.tbz", "noise.bin", "last.txt"}));
  struct Reports {
    std::vector<std::uint32_t> read;  // WriteSize of each reading report
    std::uint32_t size = 0;           // the FileSize they gave
    bool member_begun = false;        // a member began before the stop
  };
  const auto watch = [](TArchiveFile& file, Reports& reports, bool stop) {
    file.OnProgress = [&reports, stop](TArchiveFile*, int state, ArcExtractingInfo* info, bool& abort) {
      if (state == kArcStateBegin) reports.member_begun = true;
      if (state != kArcStateReading) return;
      reports.read.push_back(info->WriteSize);
      reports.size = info->FileSize;
      abort = stop && info->WriteSize > 0;
    };
  };
  for (const char* name : {"p.tgz", "p.tbz"}) {
    SCOPED_TRACE(name);
    const std::string archive = folder_ + name;
    const auto file_size = static_cast<std::uint32_t>(FileSize(archive));
    {
      TArchiveFile file;
      file.SetFileName(archive);
      Reports reports;
      watch(file, reports, false);
      ASSERT_FALSE(file.OpenArchive(0, 0));
      ArcMemberRecord record;
      EXPECT_EQ(file.FindFirst("*", record), 0);
      EXPECT_EQ(file.FindNext(record), 0);
      EXPECT_EQ(file.FindNext(record), -1);
      file.CloseArchive();
      ASSERT_GT(reports.read.size(), 2u);
      EXPECT_EQ(reports.size, file_size);
      EXPECT_TRUE(std::is_sorted(reports.read.begin(), reports.read.end()));
      EXPECT_LE(reports.read.back(), file_size);
    }
    {
      TArchiveFile file;
      file.SetFileName(archive);
      Reports reports;
      watch(file, reports, true);
      ASSERT_FALSE(file.OpenArchive(0, 0));
      ArcMemberRecord record;
      int code = file.FindFirst("*", record);
      while (code == 0) code = file.FindNext(record);
      file.CloseArchive();
      EXPECT_EQ(code, 0x8020) << "the listing was not stopped";
      EXPECT_FALSE(reports.read.empty());
    }
    {
      TArchiveFile file;
      file.SetFileName(archive);
      Reports reports;
      watch(file, reports, true);
      EXPECT_EQ(file.CheckArchive(2, 0), 0);
      EXPECT_FALSE(reports.read.empty()) << "the check told nothing";
      EXPECT_FALSE(reports.member_begun);
    }
    {
      TArchiveFile file;
      file.SetFileName(archive);
      Reports reports;
      watch(file, reports, true);
      TStringList last;
      last.Add("last.txt");
      EXPECT_EQ(file.UnpackFiles(0, nullptr, folder_ + "out", {static_cast<const TStrings*>(&last)}), 0x8020);
      EXPECT_FALSE(reports.read.empty());
      EXPECT_FALSE(reports.member_begun);
      EXPECT_FALSE(FileExists(folder_ + "out/last.txt"));
    }
    {
      // A delete reads the old tarball to copy what it keeps: stopped there, it is
      // stopped (not damage found), and the archive stays as it was.
      const std::string before = ReadFile(archive);
      TArchiveFile file;
      file.SetFileName(archive);
      Reports reports;
      watch(file, reports, true);
      EXPECT_EQ(file.RemoveItems(0, nullptr, "", {std::string("last.txt")}), 0x8020);
      EXPECT_FALSE(reports.read.empty());
      EXPECT_TRUE(ReadFile(archive) == before) << "the archive changed";
    }
  }
}

// An add stopped inside a big file gives its new tarball up there: the member in
// hand is not finished (padded to the size its header announced, through the
// compressor) into a copy that is only removed. What the copy held when the stop
// was asked is all it ever holds; the archive is as it was.
TEST_F(StandInTest, AnAddStoppedInsideAFileWritesNoMoreOfIt) {
  constexpr std::uintmax_t kBig = std::uintmax_t{64} << 20;
  { std::ofstream(folder_ + "big.bin"); }
  std::filesystem::resize_file(folder_ + "big.bin", kBig);  // sparse zeros
  for (const char* name : {"p.tar", "p.tbz"}) {
    SCOPED_TRACE(name);
    const std::string archive = folder_ + name;
    const std::vector<std::string> before = FolderFiles(folder_);
    const std::string held = folder_ + "held";  // a second name of the copy when the stop came
    std::uintmax_t size_then = 0;
    TArchiveFile file;
    file.SetFileName(archive);
    file.Options().PackFilter = PfArchiver;
    file.OnProgress = [&](TArchiveFile*, int state, ArcExtractingInfo* info, bool& abort) {
      if (abort || state != kArcStateProgress || !info || info->WriteSize == 0) return;
      for (const std::string& entry : FolderFiles(folder_)) {
        if (std::find(before.begin(), before.end(), entry) != before.end()) continue;
        std::filesystem::create_hard_link(folder_ + entry, held);
        size_then = std::filesystem::file_size(held);
      }
      abort = true;
    };
    EXPECT_EQ(file.PackFiles(0, nullptr, folder_, {std::string("big.bin")}), 0x8020);
    ASSERT_TRUE(FileExists(held)) << "no copy was being written";
    EXPECT_EQ(std::filesystem::file_size(held), size_then);
    std::filesystem::remove(held);
    EXPECT_EQ(FolderFiles(folder_), before);
  }
}

// A delete copies the members it keeps into a new archive: each kept member
// begins and moves by its own bytes, and a stop inside it leaves the archive byte
// for byte and nothing beside it. Left to run, the delete is done.
TEST_F(StandInTest, ADeleteReportsTheKeptMembersItCopiesAndStops) {
  constexpr std::uint32_t kKept = 1u << 20;  // several of the libraries' blocks
  WriteFile(folder_ + "n.bin", testing::NoiseBytes(kKept));
  ASSERT_TRUE(Make("tar", {"-czf", "p.tgz", "a.txt", "n.bin"}));
  {
    TArchiveFile lzh;
    lzh.SetFileName(folder_ + "p.lzh");
    lzh.Options().PackFilter = PfArchiver;
    lzh.Options().UserOptions = "-z";  // stored: the copy moves every byte of it
    ASSERT_EQ(lzh.PackFiles(0, nullptr, folder_, {std::string("a.txt"), std::string("n.bin")}), 0);
  }
  for (const char* name : {"p.tgz", "p.lzh"}) {
    SCOPED_TRACE(name);
    const std::string archive = folder_ + name;
    const std::string before = ReadFile(archive);
    const std::vector<std::string> beside = FolderFiles(folder_);
    for (const bool stop : {true, false}) {
      TArchiveFile file;
      file.SetFileName(archive);
      std::vector<std::uint32_t> kept_written;  // n.bin's bytes, message by message
      file.OnProgress = [&](TArchiveFile*, int state, ArcExtractingInfo* info, bool& abort) {
        if (!info || std::string(info->SourceFileName) != "n.bin") return;
        EXPECT_EQ(info->FileSize, kKept);
        if (state == kArcStateProgress) kept_written.push_back(info->WriteSize);
        abort = stop && state == kArcStateProgress;
      };
      const int code = file.RemoveItems(0, nullptr, "", {std::string("a.txt")});
      if (stop) {
        EXPECT_EQ(code, 0x8020);
        ASSERT_EQ(kept_written.size(), 1u);
        EXPECT_GT(kept_written[0], 0u);
        EXPECT_LT(kept_written[0], kKept);
        EXPECT_TRUE(ReadFile(archive) == before) << "the archive changed";
        EXPECT_EQ(FolderFiles(folder_), beside);
      } else {
        EXPECT_EQ(code, 0);
        ASSERT_GT(kept_written.size(), 1u);
        EXPECT_TRUE(std::is_sorted(kept_written.begin(), kept_written.end()));
        EXPECT_EQ(kept_written.back(), kKept);
        ASSERT_FALSE(file.OpenArchive(0, 0));
        ArcMemberRecord record;
        std::vector<std::string> left;
        for (int r = file.FindFirst("*", record); r == 0; r = file.FindNext(record)) {
          left.push_back(record.FileName);
        }
        file.CloseArchive();
        EXPECT_EQ(left, (std::vector<std::string>{"n.bin"}));
      }
    }
  }
}

TEST_F(StandInTest, CabinetsThroughTheCabinetLibrary) {
  if (FindProgram("gcab").empty()) GTEST_SKIP() << "gcab is not installed";
  ASSERT_TRUE(Make("gcab", {"-c", "p.cab", "a.txt", "b.txt"}));
  TArchiveFile file;
  file.SetFileName(folder_ + "p.cab");
  EXPECT_EQ(file.ArchiverType(), AtCab);
  ASSERT_FALSE(file.OpenArchive(0, 0));
  ArcMemberRecord record;
  int found = 0;
  for (int r = file.FindFirst("*", record); r == 0; r = file.FindNext(record)) ++found;
  EXPECT_EQ(found, 2);
  file.CloseArchive();
  EXPECT_EQ(file.UnpackFiles(0, nullptr, folder_ + "out", {std::string("b.txt")}), 0);
  EXPECT_FALSE(FileExists(folder_ + "out/a.txt"));
  EXPECT_EQ(FileSize(folder_ + "out/b.txt"), 5000);
  EXPECT_NE(file.CheckArchive(2, 0), 0);
  // Packing is not offered by this library.
  EXPECT_EQ(file.PackFiles(0, nullptr, folder_, {std::string("a.txt")}), 0x801C);
}

TEST_F(StandInTest, BadCommandLinesGiveCodes) {
  ASSERT_TRUE(Make("tar", {"-cf", "p.tar", "a.txt"}));
  TArchiveFile file;
  file.SetFileName(folder_ + "p.tar");
  file.Options().UserFileList = "\"unclosed";
  EXPECT_EQ(file.UnpackFiles(0, nullptr, folder_ + "out", {}), 0x801C);
  file.Options().UserFileList = "\"@" + folder_ + "no-such-list\"";
  EXPECT_EQ(file.UnpackFiles(0, nullptr, folder_ + "out", {}), 0x802A);
  file.Options().UserFileList = "";
  file.SetFileName(folder_ + "none.tar");
  EXPECT_EQ(file.UnpackFiles(0, nullptr, folder_ + "out", {}), 0x8029);
}

// Flips one byte of a file, `from_end` bytes before its end.
void Damage(const std::string& path, size_t from_end) {
  std::string bytes = ReadFile(path);
  ASSERT_GT(bytes.size(), from_end);
  bytes[bytes.size() - from_end] ^= 0x55;
  WriteFile(path, bytes);
}

// A member whose check value fails is not success, is named, and never replaces the
// file already under its name; the other members are still written.
TEST_F(StandInTest, AFailedCheckValueFailsTheMemberAndKeepsTheOldFile) {
  struct Case {
    const char* program;
    std::vector<std::string> make;
    const char* archive;
  } cases[] = {
      {"lha", {"aq", "p.lzh", "a.txt", "c.bin"}, "p.lzh"},
      {"arj", {"a", "-y", "p.arj", "a.txt", "c.bin"}, "p.arj"},
  };
  // Data that does not compress, so that the damage lands inside it.
  WriteFile(folder_ + "c.bin", testing::NoiseBytes(4000, 1));
  for (const Case& c : cases) {
    if (FindProgram(c.program).empty()) continue;
    ASSERT_TRUE(Make(c.program, c.make)) << c.program;
    // c.bin is the last member: its packed data ends just before the archive's end.
    Damage(folder_ + c.archive, 1000);
    const std::string out = folder_ + "out-" + c.program + "/";
    ForceDirectories(out);
    WriteFile(out + "c.bin", "old");
    TArchiveFile file;
    file.SetFileName(folder_ + c.archive);
    file.SetOutputSize(4096);
    EXPECT_EQ(file.UnpackFiles(0, nullptr, out, {}), kArcErrorCrc) << c.program;
    EXPECT_STREQ(file.Output().c_str(), (std::to_string(kArcErrorCrc) + " c.bin\n").c_str())
        << c.program;
    EXPECT_EQ(ReadFile(out + "c.bin"), "old") << c.program;
    EXPECT_EQ(ReadFile(out + "a.txt"), "alpha") << c.program;
    EXPECT_EQ(file.CheckArchive(2, 0), 0) << c.program;
  }
}

// Members asked for by name: a name cut to the record's length still finds its
// member, a hard link asked for alone gets its data, and a name that is not in the
// archive is a failure naming it.
TEST_F(StandInTest, NamedMembersAreFoundOrReported) {
  const std::string deep = std::string(200, 'd') + "/" + std::string(200, 'e') + "/" +
                           std::string(200, 'f') + "/long.txt";
  ForceDirectories(folder_ + ExtractFileDir(deep));
  WriteFile(folder_ + deep, "deep");
  ASSERT_TRUE(Make("ln", {"b.txt", "linked.txt"}));
  ASSERT_TRUE(Make("tar", {"-cf", "p.tar", "b.txt", "linked.txt", deep}));
  TArchiveFile file;
  file.SetFileName(folder_ + "p.tar");
  file.SetOutputSize(4096);
  ASSERT_FALSE(file.OpenArchive(0, 0));
  ArcMemberRecord record;
  std::string cut;
  for (int r = file.FindFirst("*", record); r == 0; r = file.FindNext(record)) {
    if (std::string(record.FileName).starts_with("ddd")) cut = record.FileName;
  }
  file.CloseArchive();
  ASSERT_EQ(cut.size(), static_cast<size_t>(kArcNameMax));

  const std::string out = folder_ + "out/";
  EXPECT_EQ(file.UnpackFiles(0, nullptr, out, {std::string("linked.txt"), cut}), 0);
  EXPECT_EQ(FileSize(out + "linked.txt"), 5000);
  EXPECT_EQ(ReadFile(out + deep), "deep");
  EXPECT_FALSE(FileExists(out + "b.txt"));

  EXPECT_EQ(file.UnpackFiles(0, nullptr, out, {std::string("b.txt"), std::string("gone.txt")}),
            kArcErrorFileNotExist);
  EXPECT_STREQ(file.Output().c_str(),
               (std::to_string(kArcErrorFileNotExist) + " gone.txt\n").c_str());
  EXPECT_EQ(FileSize(out + "b.txt"), 5000);
}

// Tarballs written here carry the pax record of the names' charset only when a name
// needs it: tar programs warn on it otherwise.
TEST_F(StandInTest, TarballsOfPlainNamesHaveNoCharsetRecord) {
  WriteFile(folder_ + "\xC3\xA9t\xC3\xA9.txt", "summer");
  struct Case {
    const char* archive;
    const char* file;
    bool charset;
  } cases[] = {{"plain.tar", "a.txt", false}, {"accented.tar", "\xC3\xA9t\xC3\xA9.txt", true}};
  for (const Case& c : cases) {
    TArchiveFile file;
    file.SetFileName(folder_ + c.archive);
    ASSERT_EQ(file.PackFiles(0, nullptr, folder_, {std::string(c.file)}), 0) << c.archive;
    const std::string bytes = ReadFile(folder_ + c.archive);
    EXPECT_EQ(bytes.find("hdrcharset") != std::string::npos, c.charset) << c.archive;
    EXPECT_NE(bytes.find(c.file), std::string::npos) << c.archive;
  }
}

}  // namespace
}  // namespace quarno
