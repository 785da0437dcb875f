// The stand-in libraries through the component: the tar library's type probe and
// memory extraction, content detection, listing records, and progress messages
// from a real library.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "formats/archiver-libs/archive_file.hpp"
#include "platform/base/dynamic_library.hpp"
#include "platform/base/files.hpp"
#include "platform/base/process.hpp"
#include "platform/base/temp_folder.hpp"

namespace quarno {
namespace {

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLibraryFolder(QUARNO_BIN_DIR);
    folder_ = CreateUniqueTempFolder("standin");
    WriteFile(folder_ + "a.txt", "alpha");
    WriteFile(folder_ + "b.txt", std::string(5000, 'b'));
  }
  void TearDown() override {
    SetLibraryFolder("");
    RemoveFolderTree(folder_, PrivateTempBase());
  }
  bool Make(const std::string& program, const std::vector<std::string>& arguments) {
    ProcessOptions options;
    options.working_folder = folder_;
    return RunProcess(program, arguments, options).Succeeded();
  }
  std::string folder_;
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

}  // namespace
}  // namespace quarno
