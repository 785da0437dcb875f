// Conversion between archive types, batch add and 8.3 names, on the path-keeping
// fake back-end.
#include "engine/conversion.hpp"

#include <filesystem>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ark_dir.hpp"
#include "engine/batch_add.hpp"
#include "engine/name_truncation.hpp"
#include "platform/base/dynamic_library.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "tests/engine/fake_archive.hpp"
#include "tests/engine/spanning/path_archive.hpp"

namespace quarno {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::PathArchiveMembers;
using testing::PathLog;
using testing::ReadFile;
using testing::ScopedPathArchive;
using testing::ScratchFolder;
using testing::WriteFakeArchive;
using testing::WriteFile;

// Conversions, batch adds and renames run on real files in a scratch folder, while the archive
// types are served by the fake back-end. What the engine reports lands in `messages` and what it
// asks in `boxes`, so a test can check both the files and what the user was told.
class ArchiveToolsTest : public ::testing::Test {
 protected:
  ArchiveToolsTest() {
    engine.OnCMessage = [this](TObject*, int, const std::string& text) { messages.push_back(text); };
  }
  // Declared before the engine, so the fake adapters are registered before it is built and go away
  // only after it is destroyed. A test that converts needs both its source and its target type in
  // this list.
  ScopedPathArchive fakes{_Zip, _Lha, _Cab, _Rar};
  ScopedScriptedMessageBox boxes;
  ScratchFolder folder;
  TArkDir engine;
  std::vector<std::string> messages;
};

// ---- conversion ---------------------------------------------------------------------

TEST_F(ArchiveToolsTest, ConversionKeepsMembersInFolders) {
  WriteFakeArchive(folder / "src.lzh", {{"docs\\a.txt", "A"}, {"docs\\sub\\b.txt", "B"},
                                         {"c.txt", "C"}, {"other\\a.txt", "second a"}});
  // The `true` keeps folder paths and the empty last argument means no password, which is why the
  // encrypt flag is expected off below.
  ASSERT_TRUE(ConvertArchive(engine, folder / "src.lzh", folder / "out.zip", true, ""));
  EXPECT_THAT(PathArchiveMembers(folder / "out.zip"),
              ElementsAre("c.txt=C", "docs\\a.txt=A", "docs\\sub\\b.txt=B",
                          "other\\a.txt=second a"));
  EXPECT_TRUE(PathLog().last_convert_flag);
  EXPECT_FALSE(PathLog().last_encrypted);
  EXPECT_THAT(PathArchiveMembers(folder / "src.lzh"), ::testing::SizeIs(4));  // source untouched
}

// Two members of one name can only become one file: the one left out is
// named, and a new archive without it would pass for the whole one, so none
// is made.
TEST_F(ArchiveToolsTest, ConversionNamesAMemberItCouldNotKeepApart) {
  // Both a.txt members extract to the same path, so the file on disk can stand for only one of
  // them. The sound b.txt does not save the conversion.
  WriteFakeArchive(folder / "src.lzh", {{"a.txt", "first"}, {"a.txt", "second"}, {"b.txt", "B"}});
  EXPECT_FALSE(ConvertArchive(engine, folder / "src.lzh", folder / "out.zip", true, ""));
  EXPECT_FALSE(std::filesystem::exists(folder / "out.zip"));
  EXPECT_THAT(messages, ::testing::Contains(HasSubstr("Not converted (another member of the "
                                                      "same name took its place): a.txt")));
}

// Nobody there to answer (a job without a terminal): the archive already there
// is kept and named, and the conversion fails.
TEST_F(ArchiveToolsTest, AnUnansweredConversionKeepsTheArchiveThere) {
  WriteFakeArchive(folder / "src.lzh", {{"new.txt", "N"}});
  WriteFakeArchive(folder / "out.zip", {{"old.txt", "O"}});
  std::ostringstream said;
  ConsoleMessageBox console(said);
  ScopedMessageBoxSeam seam(console);
  EXPECT_FALSE(ConvertArchive(engine, folder / "src.lzh", folder / "out.zip", true, ""));
  EXPECT_THAT(PathArchiveMembers(folder / "out.zip"), ElementsAre("old.txt=O"));
  EXPECT_THAT(said.str(), HasSubstr("exists already. Replace it?"));
  EXPECT_THAT(messages, ::testing::Contains(HasSubstr(folder / "out.zip" + " was left as it was")));
}

TEST_F(ArchiveToolsTest, ConversionKeepsTheOneFolderEveryMemberSitsIn) {
  WriteFakeArchive(folder / "src.lzh", {{"docs\\a.txt", "A"}, {"docs\\b.txt", "B"}});
  // The fake stores names relative to the add's base folder. Were that the deepest folder common
  // to all files, docs would be cut off too and the members would come out as a.txt and b.txt.
  ASSERT_TRUE(ConvertArchive(engine, folder / "src.lzh", folder / "out.cab", true, ""));
  EXPECT_THAT(PathArchiveMembers(folder / "out.cab"), ElementsAre("docs\\a.txt=A", "docs\\b.txt=B"));
}

TEST_F(ArchiveToolsTest, ConversionWithoutPathsStoresNamesAloneAndPassesThePassword) {
  WriteFakeArchive(folder / "src.lzh", {{"docs\\a.txt", "A"}, {"b.txt", "B"}});
  ASSERT_TRUE(ConvertArchive(engine, folder / "src.lzh", folder / "out.zip", false, "secret"));
  EXPECT_THAT(PathArchiveMembers(folder / "out.zip"), ElementsAre("a.txt=A", "b.txt=B"));
  // A password alone turns encryption on; no separate flag is passed.
  EXPECT_TRUE(PathLog().last_encrypted);
  EXPECT_EQ(PathLog().last_password, "secret");
}

TEST_F(ArchiveToolsTest, ConversionNeverAddsIntoAnExistingArchive) {
  WriteFakeArchive(folder / "src.lzh", {{"new.txt", "N"}});
  WriteFakeArchive(folder / "out.zip", {{"old.txt", "O"}});

  boxes.Answer(mrNo);
  EXPECT_FALSE(ConvertArchive(engine, folder / "src.lzh", folder / "out.zip", true, ""));
  EXPECT_THAT(PathArchiveMembers(folder / "out.zip"), ElementsAre("old.txt=O"));

  boxes.Answer(mrYes);
  ASSERT_TRUE(ConvertArchive(engine, folder / "src.lzh", folder / "out.zip", true, ""));
  // old.txt is gone: a Yes replaces the whole archive and does not merge the new members into it.
  EXPECT_THAT(PathArchiveMembers(folder / "out.zip"), ElementsAre("new.txt=N"));
  EXPECT_EQ(boxes.Questions().size(), 2u);
  // No half-built archive is left beside it.
  auto left = engine.FindFiles(folder / "*", false);
  // src.lzh and out.zip; a leftover working file in the folder would make it three.
  EXPECT_EQ(left->Count(), 2);
}

TEST_F(ArchiveToolsTest, ConvertToTypeChoosesAFreeNameAndKeepsFolders) {
  WriteFakeArchive(folder / "a.lzh", {{"d\\x.txt", "X"}});
  WriteFakeArchive(folder / "a.zip", {{"old.txt", "O"}});
  engine.SetArchiveName(folder / "a.lzh");
  // The 0 is the place of a.lzh in the engine's archive list. As a.zip is taken, a digit goes
  // behind the base name, giving a0.zip, and nobody is asked.
  const std::string made = ConvertToType(engine, 0, _Zip);
  EXPECT_EQ(made, folder / "a0.zip");
  EXPECT_THAT(PathArchiveMembers(folder / "a0.zip"), ElementsAre("d\\x.txt=X"));
  EXPECT_THAT(PathArchiveMembers(folder / "a.zip"), ElementsAre("old.txt=O"));
  EXPECT_THAT(boxes.Questions(), IsEmpty());
}

TEST_F(ArchiveToolsTest, SelfExtractorOfAnotherTypeConvertsThroughTheServiceFirst) {
  InstallArchiveToolServices();
  WriteFakeArchive(folder / "a.lzh", {{"d\\x.txt", "X"}});
  engine.SetArchiveName(folder / "a.lzh");
  // The fake makes no self-extractor; the conversion before it is what counts,
  // and the zip it made is not left behind.
  engine.MakeSfx();
  // The engine's entry now names the converted archive, and keeps that name although the file has
  // been removed again.
  EXPECT_EQ(engine.Archives[0].Name, folder / "a.zip");
  EXPECT_FALSE(FileExists(folder / "a.zip"));
  EXPECT_TRUE(FileExists(folder / "a.lzh"));
}

TEST_F(ArchiveToolsTest, ConversionOfAMissingOrEmptySourceFails) {
  EXPECT_FALSE(ConvertArchive(engine, folder / "none.lzh", folder / "out.zip", true, ""));
  // The fake lists an empty archive with success and a count of zero, so unlike the missing file
  // above it cannot be caught by the listing's result.
  WriteFakeArchive(folder / "empty.lzh", {});
  EXPECT_FALSE(ConvertArchive(engine, folder / "empty.lzh", folder / "out.zip", true, ""));
  EXPECT_FALSE(FileExists(folder / "out.zip"));
  EXPECT_EQ(messages.size() >= 2, true);
}

// ---- batch add -------------------------------------------------------------------------

TEST_F(ArchiveToolsTest, BatchAddMakesOneArchivePerFileAndSkipsArchivesOfTheType) {
  WriteFile(folder / "a.txt", "A");
  WriteFile(folder / "b.dat", "B");
  WriteFakeArchive(folder / "c.ZIP", {{"inner.txt", "I"}});
  TStringList files;
  files.Add(folder / "a.txt");
  files.Add(folder / "c.ZIP");
  files.Add(folder / "b.dat");
  files.Add(folder / "missing.txt");
  // Counts the archives made, a.zip and b.zip. c.ZIP is passed over although its extension differs
  // in case from the wanted one, and missing.txt adds nothing to the count.
  EXPECT_EQ(BatchAdd(engine, files, ".zip"), 2);
  EXPECT_THAT(PathArchiveMembers(folder / "a.zip"), ElementsAre("a.txt=A"));
  EXPECT_THAT(PathArchiveMembers(folder / "b.zip"), ElementsAre("b.dat=B"));
  EXPECT_THAT(PathArchiveMembers(folder / "c.ZIP"), ElementsAre("inner.txt=I"));
  EXPECT_EQ(PathLog().adds, 2);
}

// An archive of the wanted name is never added to: neither the user's own nor
// the one made for an earlier file of the same name.
TEST_F(ArchiveToolsTest, BatchAddLeavesExistingArchivesAlone) {
  WriteFakeArchive(folder / "d.zip", {{"d.txt", "old"}});
  WriteFile(folder / "d.txt", "new");
  WriteFile(folder / "e.txt", "text");
  WriteFile(folder / "e.dat", "data");
  TStringList files;
  files.Add(folder / "d.txt");
  files.Add(folder / "e.txt");
  files.Add(folder / "e.dat");
  // d.zip is taken by the user's archive, so d.txt goes to d0.zip. e.txt gets e.zip, which is then
  // taken when e.dat comes, so that one goes to e0.zip.
  EXPECT_EQ(BatchAdd(engine, files, ".zip"), 3);
  EXPECT_THAT(PathArchiveMembers(folder / "d.zip"), ElementsAre("d.txt=old"));
  EXPECT_THAT(PathArchiveMembers(folder / "d0.zip"), ElementsAre("d.txt=new"));
  EXPECT_THAT(PathArchiveMembers(folder / "e.zip"), ElementsAre("e.txt=text"));
  EXPECT_THAT(PathArchiveMembers(folder / "e0.zip"), ElementsAre("e.dat=data"));
}

// ---- 8.3 names --------------------------------------------------------------------------

TEST(Truncate83, CutsBaseAndExtension) {
  struct Case {
    const char* name;
    int counter;
    const char* expected;
  };
  // A base over eight characters is cut to make room for the tilde and the counter:
  // LongDocumentName keeps six characters before ~1 but five before ~12. The extension is what
  // follows the last dot, cut to three characters, so archive.tar.gz has the base archive.tar. A
  // base that fits gets no counter, even when its extension is cut, as in short.html. Spaces
  // around the name are dropped.
  const Case cases[] = {
      {"LongDocumentName.html", 1, "LongDo~1.htm"},
      {"LongDocumentName.html", 12, "LongD~12.htm"},
      {"Program Files\\LongDocumentName.html", 1, "Program Files\\LongDo~1.htm"},
      {"readme.txt", 1, "readme.txt"},
      {"  readme.txt  ", 1, "readme.txt"},
      {"short.html", 1, "short.htm"},
      {"averyverylongname", 3, "averyv~3"},
      {"archive.tar.gz", 1, "archiv~1.gz"},
      {".htaccess", 1, ".hta"},
      {"", 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Truncate83(c.name, c.counter), c.expected) << c.name;
  // Truncate83 leaves the folder part alone; this one cuts the folder names too.
  EXPECT_EQ(Truncate83Path("Program Files\\LongDocumentName.html"), "Progra~1\\LongDo~1.htm");
  EXPECT_EQ(Truncate83Path("a\\b\\"), "a\\b\\");
}

TEST(T83NameMaker, KeepsNamesUniqueAndFoldersConsistent) {
  T83NameMaker maker;
  // Reserved names count as taken, so the first long name below gets ~2 instead of ~1.
  maker.Reserve("longdo~1.htm");
  maker.Reserve("readme.txt");
  EXPECT_EQ(maker.Make("longdocumentname.html"), "longdo~2.htm");
  EXPECT_EQ(maker.Make("longdocumentnamf.html"), "longdo~3.htm");
  // Reserved already, yet returned as it is: the name fits 8.3, and its own reservation does not
  // push it to a counter.
  EXPECT_EQ(maker.Make("readme.txt"), "readme.txt");
  EXPECT_EQ(maker.Make("a.html"), "a.htm");
  // Cutting the extension gives a.htm again, which the name before took, so even this short base
  // gets a counter.
  EXPECT_EQ(maker.Make("a.htmx"), "a~1.htm");
  EXPECT_EQ(maker.Make("program files\\one.txt"), "progra~1\\one.txt");
  EXPECT_EQ(maker.Make("program data\\two.txt"), "progra~2\\two.txt");
  // The folder is recognised despite its case and gets the same progra~1 as before. Names are
  // unique per folder: longdo~1.htm is reserved at the top but free in here.
  EXPECT_EQ(maker.Make("Program Files\\longdocumentname.html"), "progra~1\\longdo~1.htm");
}

TEST_F(ArchiveToolsTest, TruncationRenamesInPlaceToUniqueNames) {
  if (!LibraryPresent("ZIPDLL.DLL")) GTEST_SKIP() << "zipdll.so is not built beside the test";
  // The first two names differ only in the last letter of the base, so both are cut to longdo and
  // need different counters. Setup Program keeps its space as the sixth character, giving "setup
  // ~1.exe".
  WriteFakeArchive(folder / "t.zip", {{"LongDocumentName.html", "1"},
                                       {"LongDocumentNamf.html", "2"},
                                       {"Program Files\\Setup Program.exe", "3"},
                                       {"readme.txt", "4"}});
  TruncateFileNames(engine, folder / "t.zip");
  EXPECT_THAT(PathArchiveMembers(folder / "t.zip"),
              ElementsAre("longdo~1.htm=1", "longdo~2.htm=2", "progra~1\\setup ~1.exe=3",
                          "readme.txt=4"));
  ASSERT_EQ(boxes.Questions().size(), 1u);
  EXPECT_EQ(boxes.Questions()[0].text, "Finished truncated");
}

TEST_F(ArchiveToolsTest, TruncationOfOtherTypesAddsBeforeItDeletes) {
  if (!LibraryPresent("ZIPDLL.DLL")) GTEST_SKIP() << "zipdll.so is not built beside the test";
  // Without an in-place renamer a type renames by adding and deleting.
  RegisterMemberRenamer(_Zip, nullptr);
  WriteFakeArchive(folder / "t.zip", {{"LongDocumentName.html", "1"},
                                       {"LongDocumentNamf.html", "2"},
                                       {"folder\\LongDocumentName.html", "3"}});
  boxes.Answer(mrYes);  // delete the first old name
  boxes.Answer(mrNo);   // keep the second
  TruncateFileNames(engine, folder / "t.zip");
  // The No leaves the second member under both names, as its renamed copy is added before the old
  // one is up for deletion. The member in the folder keeps its long name and uses up no answer.
  EXPECT_THAT(PathArchiveMembers(folder / "t.zip"),
              ElementsAre("LongDocumentNamf.html=2", "folder\\LongDocumentName.html=3",
                          "longdo~1.htm=1", "longdo~2.htm=2"));
  EXPECT_EQ(boxes.Questions().back().text, "Finished truncated");
}

// An archive that cannot be listed, or whose kind cannot replace members,
// is told as a failure, not as a finished truncation.
TEST_F(ArchiveToolsTest, TruncationThatCannotRunSaysSoAndFails) {
  // The fixture registers a fake adapter and renamer for _Rar too, so the refusal does not come
  // from a missing back-end.
  WriteFakeArchive(folder / "t.rar", {{"LongDocumentName.html", "1"}});
  const struct {
    std::string archive;
    const char* says;
  } cases[] = {{folder / "gone.zip", "it could not be listed"},
               {folder / "t.rar", "its members cannot be replaced here"}};
  for (const auto& c : cases) {
    messages.clear();
    boxes.Clear();
    EXPECT_FALSE(TruncateFileNames(engine, c.archive)) << c.archive;
    EXPECT_THAT(messages, ::testing::Contains(HasSubstr(c.says))) << c.archive;
    for (const auto& box : boxes.Questions()) EXPECT_NE(box.text, "Finished truncated") << c.archive;
  }
}

}  // namespace
}  // namespace quarno
