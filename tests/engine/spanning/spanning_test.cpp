// Cutting files into pieces and joining them again, by the engine and by the
// joining shell script.
#include "engine/spanning.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/ark_dir.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/process.hpp"
#include "platform/base/string_list.hpp"
#include "tests/engine/fake_archive.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::NoiseBytes;
using testing::ReadFile;
using testing::ScratchFolder;
using testing::WriteFile;

// Gives the lines of a text file as a vector, so that a whole piece list can be compared with
// ElementsAre in one check.
std::vector<std::string> Lines(const std::string& file) {
  TStringList list;
  list.LoadFromFile(file);
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

// Each test gets its own scratch folder and engine. The engine's messages are collected, as
// refusals are checked by their text or number as well as by the return value.
class SpanningTest : public ::testing::Test {
 protected:
  SpanningTest() {
    engine.OnCMessage = [this](TObject*, int, const std::string& text) { messages.push_back(text); };
  }
  ScratchFolder folder;
  TArkDir engine;
  std::vector<std::string> messages;
};

TEST_F(SpanningTest, CutsIntoNumberedPiecesWithListAndJoinsByteExact) {
  const std::string data = NoiseBytes(2500000);
  WriteFile(folder / "data.bin", data);
  // The flag asks for the list (out.x) and the joining script (out.sh) besides the pieces. 2500000
  // bytes cut at 1000000 give two full pieces and a last one of 500000.
  ASSERT_TRUE(WriteDiskSpan(engine, folder / "data.bin", folder / "out", true, 1000000));

  EXPECT_EQ(FileSize(folder / "out.1"), 1000000);
  EXPECT_EQ(FileSize(folder / "out.2"), 1000000);
  EXPECT_EQ(FileSize(folder / "out.3"), 500000);
  EXPECT_FALSE(FileExists(folder / "out.4"));
  // The first line of the list names the file to rebuild and the others name the pieces in joining
  // order, without folders.
  EXPECT_THAT(Lines(folder / "out.x"), ElementsAre("data.bin", "out.1", "out.2", "out.3"));
  // With /dev/null at the end, cat has a file to read even when there are no pieces, and so never
  // waits on standard input. The output goes to a partial file first, not to the target.
  EXPECT_THAT(ReadFile(folder / "out.sh"),
              HasSubstr("cat -- 'out.1' 'out.2' 'out.3' /dev/null > \"$partial\""));

  // The source is removed so that the comparison below reads the joined file and not the original.
  DeleteFile(folder / "data.bin");
  ASSERT_TRUE(ReadDiskSpan(engine, folder / "out.x"));
  // Compared inside EXPECT_TRUE, so a failure does not print megabytes of noise.
  EXPECT_TRUE(ReadFile(folder / "data.bin") == data);
}

TEST_F(SpanningTest, PieceSizeThatDividesTheFileMakesNoEmptyPiece) {
  WriteFile(folder / "d", "abcdef");
  // Six bytes cut at three end exactly on a piece border, so a third, empty piece must not appear.
  // Without the flag no script is written.
  ASSERT_TRUE(WriteDiskSpan(engine, folder / "d", folder / "p", false, 3));
  EXPECT_EQ(ReadFile(folder / "p.1"), "abc");
  EXPECT_EQ(ReadFile(folder / "p.2"), "def");
  EXPECT_FALSE(FileExists(folder / "p.3"));
  EXPECT_FALSE(FileExists(folder / "p.sh"));
}

TEST_F(SpanningTest, PieceSizeOfZeroOrLessIsRefused) {
  WriteFile(folder / "d", "abc");
  for (std::int64_t size : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-1024000}}) {
    // Cleared on each pass, so that ElementsAre sees just the one message of the current size.
    messages.clear();
    EXPECT_FALSE(WriteDiskSpan(engine, folder / "d", folder / "p", true, size)) << size;
    EXPECT_THAT(messages, ElementsAre(HasSubstr("piece size"))) << size;
    EXPECT_FALSE(FileExists(folder / "p.1"));
    EXPECT_FALSE(FileExists(folder / "p.x"));
  }
}

TEST_F(SpanningTest, EmptyFileGivesAListWithoutPiecesThatJoinsToAnEmptyFile) {
  WriteFile(folder / "empty", "");
  // No pieces are cut from an empty file, but the list still names it, and that is enough to make
  // it again.
  ASSERT_TRUE(WriteDiskSpan(engine, folder / "empty", folder / "e", true, 10));
  EXPECT_THAT(Lines(folder / "e.x"), ElementsAre("empty"));
  DeleteFile(folder / "empty");
  ASSERT_TRUE(ReadDiskSpan(engine, folder / "e.x"));
  EXPECT_TRUE(FileExists(folder / "empty"));
  EXPECT_EQ(FileSize(folder / "empty"), 0);
}

TEST_F(SpanningTest, NothingMadeMayReplaceTheSource) {
  WriteFile(folder / "a.x", "precious");
  // With "a" as the base name the list would be a.x, which is the source itself.
  EXPECT_FALSE(WriteDiskSpan(engine, folder / "a.x", folder / "a", true, 3));
  EXPECT_EQ(ReadFile(folder / "a.x"), "precious");
  WriteFile(folder / "b.2", "precious too");
  // Twelve bytes cut at four make b.1, b.2 and b.3, so the second piece would overwrite the
  // source. No list is asked for, so the clash is with a piece name alone.
  EXPECT_FALSE(WriteDiskSpan(engine, folder / "b.2", folder / "b", false, 4));
  EXPECT_EQ(ReadFile(folder / "b.2"), "precious too");
}

TEST_F(SpanningTest, MissingSourceRaises) {
  // A source that cannot be opened raises, while the refusals tested above return false with the
  // source untouched.
  EXPECT_THROW(WriteDiskSpan(engine, folder / "none", folder / "p", true, 10), EFOpenError);
}

TEST_F(SpanningTest, JoiningTakesOnlyNamesInTheListsOwnFolder) {
  ForceDirectories(folder / "sub");
  // The piece exists, so a list that names it is refused for its bad name and not for a missing
  // piece.
  WriteFile(folder / "sub/p.1", "abc");
  WriteFile(folder / "outside", "keep me");
  WriteFile(folder / "sub/victim", "keep me too");
  // Each list breaks the rule in one place: the joined file or a piece lies outside the list's
  // folder, or the joined name is empty. A backslash counts as a separator too, so "..\" is no way
  // out.
  const std::vector<std::string> bad_lists = {
      "../outside\np.1\n",      // joined file outside the folder
      "/tmp/anywhere\np.1\n",   // absolute joined file
      "victim\n../outside\n",   // piece outside the folder
      "victim\n" + folder.Path() + "outside\n",
      "..\\outside\np.1\n",
      "\np.1\n",                // no name for the joined file
  };
  for (const std::string& list : bad_lists) {
    messages.clear();
    WriteFile(folder / "sub/list.x", list);
    EXPECT_FALSE(ReadDiskSpan(engine, folder / "sub/list.x")) << list;
    EXPECT_FALSE(messages.empty()) << list;
  }
  // Neither the file outside nor the existing target inside may have been touched by the refused
  // lists.
  EXPECT_EQ(ReadFile(folder / "outside"), "keep me");
  EXPECT_EQ(ReadFile(folder / "sub/victim"), "keep me too");
}

TEST_F(SpanningTest, JoiningWithAMissingPieceLeavesTheTargetAsItWas) {
  WriteFile(folder / "p.1", "abc");
  WriteFile(folder / "whole", "old contents");
  // The list names p.2, which was never written. The first piece is good, so the join must not
  // start on the target before it knows that the rest is there.
  WriteFile(folder / "p.x", "whole\np.1\np.2\n");
  EXPECT_FALSE(ReadDiskSpan(engine, folder / "p.x"));
  EXPECT_THAT(messages, ElementsAre(HasSubstr("p.2 is missing")));
  EXPECT_EQ(ReadFile(folder / "whole"), "old contents");
}

TEST_F(SpanningTest, JoiningAcceptsWindowsLineEndsFromAnOldList) {
  WriteFile(folder / "p.1", "ab");
  WriteFile(folder / "p.2", "cd");
  // The carriage return must be dropped from each line, or the join would look for a piece whose
  // name ends in it.
  WriteFile(folder / "p.x", "whole\r\np.1\r\np.2\r\n");
  ASSERT_TRUE(ReadDiskSpan(engine, folder / "p.x"));
  EXPECT_EQ(ReadFile(folder / "whole"), "abcd");
}

TEST_F(SpanningTest, JoiningScriptRebuildsTheFileWithAndWithoutAuto) {
  const std::string data = NoiseBytes(70000);
  // A name the shell must not take apart.
  const std::string name = "it's $HOME `x`.bin";
  WriteFile(folder / name, data);
  // 70000 bytes cut at 30000 make pieces of 30000, 30000 and 10000.
  ASSERT_TRUE(WriteDiskSpan(engine, folder / name, folder / "piece", true, 30000));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{folder / "piece.sh", "/auto"},
        std::vector<std::string>{folder / "piece.sh"}}) {
    // Removed before each run, so that a file left by the source or by the earlier run cannot pass
    // for a rebuilt one.
    DeleteFile(folder / name);
    ProcessOptions options;
    // The script names its pieces without a folder. Started from "/", it can only find them by
    // going to its own folder.
    options.working_folder = "/";
    const ProcessResult result = RunProcess("/bin/sh", arguments, options);
    EXPECT_TRUE(result.Succeeded()) << result.standard_error;
    EXPECT_THAT(result.standard_output, HasSubstr("Reconstructing archive, please wait....."));
    EXPECT_THAT(result.standard_output, HasSubstr("....done"));
    EXPECT_THAT(result.standard_output, HasSubstr("Press any key to exit..."));
    EXPECT_TRUE(ReadFile(folder / name) == data);
  }
  // A further run without /auto, checked only for the question it asks.
  const ProcessResult asked = RunProcess("/bin/sh", {folder / "piece.sh"});
  EXPECT_THAT(asked.standard_output,
              HasSubstr("Reconstruct archive [will default to Yes in 3 secs]?"));
}

// The script checks every piece before it writes, and the joined file takes
// the target's place only when whole: a piece that is missing, or is a folder,
// leaves a good earlier copy as it was and no partial file behind.
TEST_F(SpanningTest, JoiningScriptLeavesTheTargetAloneWhenAPieceIsBad) {
  const std::string data = NoiseBytes(70000);
  // A line break in the name must not turn the script's comment into a command.
  const std::string name = "good\ntouch injected";
  WriteFile(folder / name, data);
  ASSERT_TRUE(WriteDiskSpan(engine, folder / name, folder / "piece", true, 30000));
  // Each case damages one piece and then restores it. The restored bytes must be the original
  // slices, such as 30000 to 60000 for the second piece, as the last run joins them all.
  const struct {
    const char* what;
    std::function<void()> spoil;
    std::function<void()> mend;
  } cases[] = {
      {"missing last piece", [&] { DeleteFile(folder / "piece.3"); },
       [&] { WriteFile(folder / "piece.3", data.substr(60000)); }},
      {"missing first piece", [&] { RenameFile(folder / "piece.1", folder / "kept.1"); },
       [&] { RenameFile(folder / "kept.1", folder / "piece.1"); }},
      {"piece is a folder",
       [&] {
         // The file has to go first, since a folder cannot be made under a name that is in use.
         DeleteFile(folder / "piece.2");
         ForceDirectories(folder / "piece.2");
       },
       [&] {
         RemoveDir(folder / "piece.2");
         WriteFile(folder / "piece.2", data.substr(30000, 30000));
       }},
  };
  for (const auto& c : cases) {
    // The target gets known contents before each run, so any write by a failing script shows.
    WriteFile(folder / name, "a good earlier copy");
    c.spoil();
    const ProcessResult result = RunProcess("/bin/sh", {folder / "piece.sh", "/auto"});
    EXPECT_FALSE(result.Succeeded()) << c.what;
    EXPECT_THAT(result.standard_output, HasSubstr("Reconstructing failed.")) << c.what;
    EXPECT_EQ(ReadFile(folder / name), "a good earlier copy") << c.what;
    c.mend();
  }
  // The name's second line would have made this file if the shell had run it as a command.
  EXPECT_FALSE(FileExists(folder / "injected"));
  // Mended, the same script rebuilds the file over the old copy, and only the
  // pieces, the list, the script and the file remain.
  const ProcessResult result = RunProcess("/bin/sh", {folder / "piece.sh", "/auto"});
  EXPECT_TRUE(result.Succeeded()) << result.standard_output;
  EXPECT_TRUE(ReadFile(folder / name) == data);
  auto found = engine.FindFiles(folder / "*", false);
  // Three pieces, the list, the script and the rebuilt file make six.
  EXPECT_EQ(found->Count(), 6);
}

// For tests that plug their own functions into ZipSpanServices, which is shared between tests. The
// destructor resets it, so that no function holding references to a finished test's locals stays
// installed.
class ZipSpanTest : public SpanningTest {
 protected:
  ~ZipSpanTest() override { ZipSpanServices() = TZipSpanServices{}; }
  // Names in the scratch folder, sorted so that the checks do not depend on the order in which the
  // search finds them.
  std::vector<std::string> Files() {
    auto found = engine.FindFiles(folder / "*", false);
    std::vector<std::string> names;
    for (int i = 0; i < found->Count(); ++i) names.push_back(ExtractFileName((*found)[i]));
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ZipSpanTest, WithoutTheZipBackEndNothingHappens) {
  WriteFile(folder / "a.exe", "SFX");
  std::string joined;
  // Relies on no service being installed. Each of the three calls fails with one message, and the
  // folder check below shows that they leave no backup copy or piece behind.
  EXPECT_FALSE(WriteZipSpan(engine, folder / "a.exe", folder / "v", 1000, 0, 0));
  EXPECT_FALSE(ReadZipSpan(engine, folder / "a.exe", joined));
  EXPECT_FALSE(SfxToZip(engine, folder / "a.exe"));
  EXPECT_EQ(messages.size(), 3u);
  EXPECT_THAT(Files(), ElementsAre("a.exe"));
}

TEST_F(ZipSpanTest, SpanCallsCarryTheirSettings) {
  std::vector<std::int64_t> seen;
  // Keeps the three numbers as received. They all differ, so two swapped on the way through would
  // show.
  ZipSpanServices().WriteSpan = [&](TArkDir&, const std::string&, const std::string&,
                                    std::int64_t a, std::int64_t b, std::int64_t c) {
    seen = {a, b, c};
    return true;
  };
  ZipSpanServices().ReadSpan = [&](TArkDir&, const std::string&, std::string& target) {
    target = "joined.zip";
    return true;
  };
  WriteFile(folder / "a.zip", "Z");
  EXPECT_TRUE(WriteZipSpan(engine, folder / "a.zip", folder / "v", 1457664, 65536, 10));
  EXPECT_THAT(seen, ElementsAre(1457664, 65536, 10));
  std::string joined;
  EXPECT_TRUE(ReadZipSpan(engine, folder / "a.zip", joined));
  EXPECT_EQ(joined, "joined.zip");
}

TEST_F(ZipSpanTest, SelfExtractorComesBackBesideTheNewZip) {
  // This converter cuts the three bytes "SFX" off the front and deletes its input. If a.exe is
  // there afterwards, SfxToZip itself has brought it back.
  ZipSpanServices().SfxToZip = [](TArkDir&, const std::string& sfx) {
    WriteFile(ChangeFileExt(sfx, ".zip"), ReadFile(sfx).substr(3));
    DeleteFile(sfx);
    return true;
  };
  WriteFile(folder / "a.exe", "SFXzipdata");
  EXPECT_TRUE(SfxToZip(engine, folder / "a.exe"));
  EXPECT_THAT(Files(), ElementsAre("a.exe", "a.zip"));
  EXPECT_EQ(ReadFile(folder / "a.exe"), "SFXzipdata");
  EXPECT_EQ(ReadFile(folder / "a.zip"), "zipdata");
}

TEST_F(ZipSpanTest, FailedConversionPutsTheSelfExtractorBack) {
  ZipSpanServices().SfxToZip = [](TArkDir&, const std::string& sfx) {
    DeleteFile(sfx);  // gone half-way
    return false;
  };
  WriteFile(folder / "a.exe", "SFX");
  // A file with this name may already belong to the user, so the conversion must neither overwrite
  // it nor remove it while it saves and restores a.exe.
  WriteFile(folder / "a.exe^", "an old copy lying about");
  EXPECT_FALSE(SfxToZip(engine, folder / "a.exe"));
  EXPECT_EQ(ReadFile(folder / "a.exe"), "SFX");
  EXPECT_EQ(ReadFile(folder / "a.exe^"), "an old copy lying about");
  EXPECT_THAT(Files(), ElementsAre("a.exe", "a.exe^"));
}

}  // namespace
}  // namespace quarno
