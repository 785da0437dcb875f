// The external-archiver adapter through TArkDir: an extension script names a
// small shell archiver that logs how it is called; listing fills the member
// list from its output, and each operation calls it as often and with the
// names the engine's selection and add list ask for.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/adapters/ext_adapter.hpp"
#include "engine/ark_dir.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/string_list.hpp"
#include "platform/base/process.hpp"
#include "tests/engine/adapters/archive_fixtures.hpp"
#include "tests/engine/unzip_definition.hpp"

namespace quarno::testing {
namespace {

// The archiver: appends its arguments, one call per line, to calls.log; "l"
// prints a listing of fixed columns; "fail" as the member name exits 3.
const char kArchiver[] =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "echo \"$*\" >> \"$here/calls.log\"\n"
    "case \"$1\" in\n"
    "  l) echo 'header line'\n"
    "     echo 'docs/readme.txt     1000      250'\n"
    "     echo 'top.txt              400      400'\n"
    "     echo 'empty.txt              0        0'\n"
    "     echo 'footer line';;\n"
    "  *) for a in \"$@\"; do [ \"$a\" = fail ] && { echo 'it failed'; exit 3; }; done;\n"
    "     echo \"did $1\";;\n"
    "esac\n"
    "exit 0\n";

class ExtAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    archiver_ = folder_ / "qarc.sh";
    WriteFile(archiver_, kArchiver);
    chmod(archiver_.c_str(), 0755);
    WriteFile(folder_ / "QQ.INI",
              "[Features]\nLIST=1\nEXTRACT=1\nTEST=1\nADD=1\nDELETE=1\n"
              "[Commands]\nLIST=%EXEPATH% l %ARCHIVE-NAME%%ARCHIVE-EXT%\n"
              "EXTRACT=%EXEPATH% x %ARCHIVE-NAME%%ARCHIVE-EXT% %FILE2EXTR% %EXTRACTTO%\n"
              "TEST=%EXEPATH% t %ARCHIVE-NAME%%ARCHIVE-EXT%\n"
              "ADD=%EXEPATH% a %ARCHIVE-NAME%%ARCHIVE-EXT% %ADDFILE%\n"
              "DELETE=%EXEPATH% d %ARCHIVE-NAME%%ARCHIVE-EXT% %FILE2DEL%\n"
              "[Paths]\nEXEPATH=" + archiver_ +
                  "\n[List]\nLINESTART=1\nLINESTOP=-1\nFILENAME-START=1\nFILENAME-STOP=20\n"
                  "FILESIZE-START=20\nFILESIZE-STOP=26\nFILEPACKEDSIZE-START=27\n"
                  "FILEPACKEDSIZE-STOP=35\n");
    archive_ = folder_ / "box.qq";
    WriteFile(archive_, "");
    run_.engine.SetArkExtScriptPath(folder_.Path());
    run_.engine.SetArchiveName(archive_);
  }

  std::vector<std::string> Calls() const {
    TStringList lines;
    if (FileExists(folder_ / "calls.log")) lines.LoadFromFile(folder_ / "calls.log");
    std::vector<std::string> calls;
    for (int i = 0; i < lines.Count(); ++i) calls.push_back(lines[i]);
    return calls;
  }

  void ListAndForgetCalls() {
    ASSERT_TRUE(run_.engine.List(0, 0)) << ::testing::PrintToString(run_.messages);
    DeleteFile(folder_ / "calls.log");
  }

  ScopedScriptedMessageBox boxes_;
  ScratchFolder folder_;
  EngineUnderTest run_;
  std::string archiver_;
  std::string archive_;
};

TEST_F(ExtAdapterTest, ListingFillsTheMembersFromTheArchiversOutput) {
  // Folders of an archive listed before do not stay in the tree.
  run_.engine.FolderList.Add("stale\\");
  ASSERT_TRUE(run_.engine.List(0, 0)) << ::testing::PrintToString(run_.messages);
  TArkDir& engine = run_.engine;
  ASSERT_EQ(engine.ContentCount, 3);
  const ContentType& readme = engine.Contents[0];
  EXPECT_EQ(readme.Name, "readme.txt");
  EXPECT_EQ(readme.Path, "docs\\");
  EXPECT_EQ(readme.Size, 1000);
  EXPECT_EQ(readme.PackedSize, 250);
  EXPECT_EQ(readme.Ratio, 25);
  EXPECT_EQ(readme.CRC, "000000");
  EXPECT_EQ(readme.Archive, archive_);
  EXPECT_GT(readme.DateTime, 0);
  EXPECT_EQ(engine.Contents[2].Name, "empty.txt");
  EXPECT_EQ(engine.Contents[2].Ratio, 100);
  EXPECT_EQ(engine.FolderList.Count(), 1);
  EXPECT_EQ(engine.FolderList[0], "docs\\");
  // The archiver's output reaches the owner, with its exit code.
  EXPECT_TRUE(run_.Said("header line"));
  EXPECT_TRUE(run_.Said("Exitcode = 0"));
}

// The archive the adapter works on is the start of the range, not archive 0.
TEST_F(ExtAdapterTest, WorksOnTheArchiveAtTheStartOfTheRange) {
  const std::string first = folder_ / "first.qq";
  WriteFile(first, "");
  run_.engine.SetArchiveName(first);
  run_.engine.AddArchive(archive_);
  ASSERT_TRUE(run_.engine.List(1, 1)) << ::testing::PrintToString(run_.messages);
  ASSERT_EQ(run_.engine.ContentCount, 3);
  EXPECT_EQ(run_.engine.Contents[0].Archive, archive_);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"l " + archive_}));
}

TEST_F(ExtAdapterTest, ExtractingEveryMemberIsOneRunForAll) {
  ListAndForgetCalls();
  run_.engine.SetExtractTo(folder_ / "out/");
  run_.engine.SelectAll();
  EXPECT_TRUE(run_.engine.Extract());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"x " + archive_ + " *.* " + folder_ / "out/"}));

  // Every member of a list narrowed to one folder is that folder, not the archive.
  ListAndForgetCalls();
  run_.engine.FilterByMask("docs\\*", true);
  ASSERT_EQ(run_.engine.ContentCount, 1);
  run_.engine.SelectAll();
  EXPECT_TRUE(run_.engine.Extract());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"x " + archive_ + " docs/readme.txt " + folder_ / "out/"}));
}

TEST_F(ExtAdapterTest, ExtractingSomeMembersIsOneRunForEach) {
  ListAndForgetCalls();
  run_.engine.SetExtractTo(folder_ / "out/");
  run_.engine.SelectByName("docs\\readme.txt", archive_);
  run_.engine.SelectByName("empty.txt", archive_);
  EXPECT_TRUE(run_.engine.Extract());
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "x " + archive_ + " docs/readme.txt " + folder_ / "out/",
                         "x " + archive_ + " empty.txt " + folder_ / "out/"}));
}

TEST_F(ExtAdapterTest, AddRunsOncePerFileAndDeleteNamesEachSelectedMember) {
  ListAndForgetCalls();
  run_.engine.AddFiles().Add(folder_ / "one.txt");
  run_.engine.AddFiles().Add(folder_ / "two.txt");
  EXPECT_TRUE(run_.engine.Add());
  run_.engine.SelectByName("top.txt", archive_);
  EXPECT_TRUE(run_.engine.Process(_Delete));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"a " + archive_ + " " + folder_ / "one.txt",
                                               "a " + archive_ + " " + folder_ / "two.txt",
                                               "d " + archive_ + " top.txt"}));
  EXPECT_TRUE(run_.Said("did a"));
}

TEST_F(ExtAdapterTest, TheArchiversFailureIsTheResult) {
  ListAndForgetCalls();
  run_.messages.clear();
  run_.engine.AddFiles().Add("fail");
  EXPECT_FALSE(run_.engine.Add());
  EXPECT_TRUE(run_.Said("it failed"));
  EXPECT_TRUE(run_.Said("Exitcode = 3"));
  // An operation the script does not offer is not run at all.
  EXPECT_FALSE(run_.engine.Process(_Sfx));
  EXPECT_EQ(Calls().size(), 1u);
}

// The real unzip through a definition, on a zip made by zip -r: its folder
// lines are folders of the tree, never members without a name, and extracting
// every member brings the tree back.
TEST(ExtAdapterPeer, FolderLinesOfTheListingAreFolders) {
  const std::string unzip = FindProgram("unzip");
  if (unzip.empty() || FindProgram("zip").empty()) GTEST_SKIP() << "zip and unzip are not installed";
  ScopedScriptedMessageBox boxes;
  ScratchFolder folder;
  ForceDirectories(folder / "src/sub/deeper");
  WriteFile(folder / "src/a.txt", "alpha");
  WriteFile(folder / "src/sub/b.txt", "beta");
  ProcessOptions in_src;
  in_src.working_folder = folder / "src";
  ASSERT_TRUE(RunProcess("zip", {"-qr", folder / "t.uzp", "."}, in_src).Succeeded());
  WriteFile(folder / "UZP.INI", UnzipDefinition(unzip));
  EngineUnderTest run;
  run.engine.SetArkExtScriptPath(folder.Path());
  run.engine.SetArchiveName(folder / "t.uzp");

  ASSERT_TRUE(run.engine.List(0, 0)) << ::testing::PrintToString(run.messages);
  std::vector<std::string> members = run.Names();
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members, (std::vector<std::string>{"a.txt", "sub\\b.txt"}));
  std::vector<std::string> folders;
  for (int i = 0; i < run.engine.FolderList.Count(); ++i) folders.push_back(run.engine.FolderList[i]);
  EXPECT_EQ(folders, (std::vector<std::string>{"sub\\", "sub\\deeper\\"}));

  run.engine.SetExtractTo(folder / "out/");
  run.engine.SelectAll();
  EXPECT_TRUE(run.engine.Extract()) << ::testing::PrintToString(run.messages);
  EXPECT_EQ(ReadFile(folder / "out/a.txt"), "alpha");
  EXPECT_EQ(ReadFile(folder / "out/sub/b.txt"), "beta");
}

}  // namespace
}  // namespace quarno::testing
