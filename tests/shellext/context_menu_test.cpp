// The handler as the file manager meets it: the menu a selection gets, and what
// a pick hands to the program (argument vector and parameter file).
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/shellext/extension_fixture.hpp"

namespace quarno::test {
namespace {

using Texts = std::vector<std::string>;

// Top to bottom this is the reverse of the order in which WriteProgramMenus stores the values:
// "Extract here" is stored first and stands lowest, just above the host's own item. "pack" is
// fixed in the text, so the list fits only selections with that stem.
const Texts kArchiveItems = {"Open with Quarno", "E-mail archive", "Extract to...",
                             "Extract to pack/", "Extract here", kHostItem};

Texts AddItems(const std::string& base) {
  return {"Add to...", "Add to \"" + base + ".lha\"", "Add to \"" + base + ".cab\"",
          "Add to \"" + base + ".zip\"", kHostItem};
}

class ContextMenuTest : public ExtensionTest {
 protected:
  // The handler lives only as long as this call, so none is left alive for TearDown's idle check.
  // A missing handler comes back as a text that no expected list holds, and the caller's
  // comparison fails.
  Texts MenuFor(const std::vector<std::string>& selection, std::uint32_t flags = CMF_NORMAL) {
    ComRef<IContextMenu> handler = NewHandler(selection);
    if (!handler) return {"<no handler>"};
    const BuiltMenu built = BuildMenu(handler.get(), flags);
    const Texts texts = built.Texts();
    // The handler must return the number of items it added, and the host's item is not one of
    // them: six texts for an archive mean a result of 5, and a menu left alone means 0.
    EXPECT_EQ(built.result, static_cast<HRESULT>(texts.size() - 1));
    return texts;
  }
};

// The archive menu needs every selected name to be a file with a listed extension, in upper or
// lower case. One plain file or folder turns it into the add menu, named after whichever entry
// comes first: {zip, text} gives "pack", {docs, zip, text} gives "docs".
TEST_F(ContextMenuTest, SelectionKindPicksTheMenu) {
  const std::string zip = MakeFile("pack.zip");
  const std::string upper = MakeFile("pack.ZIP");
  const std::string rar = MakeFile("pack.rar");
  const std::string text = MakeFile("report.txt");
  const std::string bare = MakeFile("README");
  const std::string not_listed = MakeFile("pack.ip");  // ".IP" is a part of ".ZIP" only
  const std::string docs = MakeFolder("docs");
  // Being a folder outweighs the listed extension, yet the extension is still cut from the name,
  // so the add items say "set" and not "set.zip".
  const std::string folder_like_archive = MakeFolder("pack.zip.d/set.zip");

  struct Case {
    const char* what;
    std::vector<std::string> selection;
    Texts expected;
  };
  const std::vector<Case> cases = {
      {"one archive", {zip}, kArchiveItems},
      {"upper-case extension", {upper}, kArchiveItems},
      {"archives of two listed types", {zip, rar}, kArchiveItems},
      {"plain file", {text}, AddItems("report")},
      {"file without extension", {bare}, AddItems("README")},
      {"extension only inside a listed one", {not_listed}, AddItems("pack")},
      {"archive and plain file", {zip, text}, AddItems("pack")},
      {"plain file, then a folder", {text, docs}, AddItems("report")},
      {"folder", {docs}, AddItems("docs")},
      {"folder, then files", {docs, zip, text}, AddItems("docs")},
      {"folder named like an archive", {folder_like_archive}, AddItems("set")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MenuFor(c.selection), c.expected) << c.what;
  }
}

TEST_F(ContextMenuTest, SupportListComesFromTheRegistry) {
  const std::string zip = MakeFile("pack.zip");
  const std::string lzh = MakeFile("pack.lzh");
  EXPECT_EQ(MenuFor({lzh}), AddItems("pack"));
  // This replaces the whole list, so .zip stops being an archive in the same step that makes .lzh
  // one. MenuFor makes a new handler per call, and that handler must see the list as it stands
  // now.
  WriteCommon(FakeProgram(), ".LZH");
  EXPECT_EQ(MenuFor({lzh}), kArchiveItems);
  EXPECT_EQ(MenuFor({zip}), AddItems("pack"));
  // A "Common" key without the list: nothing is an archive.
  WriteCommon(FakeProgram(), std::nullopt);
  EXPECT_EQ(MenuFor({zip}), AddItems("pack"));
}

TEST_F(ContextMenuTest, MenuKindsOfTheFileManager) {
  const std::string zip = MakeFile("pack.zip");
  EXPECT_EQ(MenuFor({zip}, CMF_NORMAL), kArchiveItems);
  EXPECT_EQ(MenuFor({zip}, CMF_EXPLORE), kArchiveItems);
  // CMF_EXPLORE wins when both flags are set, so the handler cannot turn the menu away on seeing
  // CMF_DEFAULTONLY alone.
  EXPECT_EQ(MenuFor({zip}, CMF_EXPLORE | CMF_DEFAULTONLY), kArchiveItems);
  EXPECT_EQ(MenuFor({zip}, CMF_DEFAULTONLY), Texts{kHostItem});
  EXPECT_EQ(MenuFor({zip}, CMF_VERBSONLY), Texts{kHostItem});
  EXPECT_EQ(MenuFor({zip}, CMF_NOVERBS), Texts{kHostItem});
}

TEST_F(ContextMenuTest, ItemsGoOnTopInReverseOrderAndPickTheirOwnValue) {
  // The fixture stored its five items under "archive" in lower case. Deleting "Archive" has to hit
  // that same key, so that just the three values below are left.
  DeleteKey("\\Software\\Quarno\\ShellExtension\\Archive");
  WriteMenuValue("Archive", "first", "/t one");
  WriteMenuValue("Archive", "second", "/t two");
  WriteMenuValue("Archive", "third", "/t three");
  const std::string zip = MakeFile("x.zip");

  ComRef<IContextMenu> handler = NewHandler({zip});
  const BuiltMenu built = BuildMenu(handler.get());
  ASSERT_EQ(built.result, 3);
  ASSERT_EQ(built.Texts(), (Texts{"third", "second", "first", kHostItem}));
  // Ids follow the stored order and not the place on screen: "third" stands on top but has offset
  // 2, and "first" has offset 0. A pick passes that offset, here (kFirstId + 2) - kFirstId = 2.
  EXPECT_EQ(built.menu.Items()[0].id, kFirstId + 2);
  EXPECT_EQ(built.menu.Items()[2].id, kFirstId);

  EXPECT_EQ(InvokeItem(handler.get(), static_cast<std::uint16_t>(built.menu.Items()[0].id -
                                                                   kFirstId)),
            S_OK);
  handler.Reset();
  const auto runs = TakeRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].argv, (Texts{FakeProgram(), "/t", "three"}));
}

TEST_F(ContextMenuTest, ArchiveItemsStartTheProgramWithTheirCommands) {
  const std::string zip = MakeFile("pack.zip", "PK");
  const std::string in = Root() + "/in/";
  // One full path per line, each ended by CR LF, the last one too. "/f" and "/m" carry no name in
  // their arguments, so for them this file alone tells the program what was selected.
  const std::string param = zip + "\r\n";
  struct Case {
    const char* caption;
    Texts arguments;
  };
  const std::vector<Case> cases = {
      {"Extract here", {"/e", in}},
      {"Extract to pack/", {"/e", in + "pack/"}},
      {"Extract to...", {"/f"}},
      {"E-mail archive", {"/m"}},
      {"Open with Quarno", {zip}},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunItem({zip}, c.caption);
    Texts expected = {FakeProgram()};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(run.argv, expected) << c.caption;
    EXPECT_EQ(run.param, param) << c.caption;
    // Marked, so a failing job tells the user in a window, not on the file
    // manager's standard error.
    EXPECT_EQ(run.started_from_menu, "1") << c.caption;
  }
}

TEST_F(ContextMenuTest, AddItemsNameTheArchiveAfterTheFirstSelected) {
  // The space in the folder name shows whether a quoted placeholder stays one argument; split
  // there, the path would arrive as two.
  const std::string text = MakeFile("My Data/report.txt");
  const std::string zip = MakeFile("My Data/old.zip");
  const std::string docs = MakeFolder("My Data/docs");
  const std::string stem = Root() + "/in/My Data/report";
  const std::string param = text + "\r\n" + zip + "\r\n" + docs + "/*.*\r\n";
  struct Case {
    const char* caption;
    Texts arguments;
  };
  const std::vector<Case> cases = {
      {"Add to \"report.zip\"", {"/a", stem + ".zip"}},
      {"Add to \"report.cab\"", {"/a", stem + ".cab"}},
      {"Add to \"report.lha\"", {"/a", stem + ".lha"}},
      {"Add to...", {"/d"}},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunItem({text, zip, docs}, c.caption);
    Texts expected = {FakeProgram()};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(run.argv, expected) << c.caption;
    EXPECT_EQ(run.param, param) << c.caption;
  }
}

TEST_F(ContextMenuTest, FolderSelectionIsWrittenAsMasks) {
  const std::string docs = MakeFolder("docs");
  const std::string notes = MakeFile("notes.txt");
  const std::string gone = Root() + "/in/gone";  // no longer there: taken as a folder
  // Links that lead nowhere, or round in a loop, are no folders: each goes as
  // itself, for the job to name.
  const std::string dangling = Root() + "/in/dangling.txt";
  const std::string loop = Root() + "/in/loop";
  // A link target is relative to the folder that holds the link, so "loop" points at itself.
  // Following fails for the missing name and for both links alike; the difference is that the
  // links themselves still exist, so a failed stat alone must not lead to a mask.
  ASSERT_EQ(::symlink("nowhere.txt", dangling.c_str()), 0);
  ASSERT_EQ(::symlink("loop", loop.c_str()), 0);
  const ProgramRun run = RunItem({docs, notes, gone, dangling, loop}, "Add to \"docs.zip\"");
  EXPECT_EQ(run.argv, (Texts{FakeProgram(), "/a", Root() + "/in/docs.zip"}));
  EXPECT_EQ(run.param, docs + "/*.*\r\n" + notes + "\r\n" + gone + "/*.*\r\n" + dangling +
                           "\r\n" + loop + "\r\n");
}

TEST_F(ContextMenuTest, PlaceholdersAreExpandedOnceAndNeverInsideNames) {
  // Names that hold placeholder-like text stay as they are.
  const std::string odd = MakeFile("100%zip% and %f%/50%ad%.zip");
  // These three values come after the fixture's five in the same key, so they are added last and
  // stand on top, the last one highest. "%ab%" is no known placeholder, and the single "%" in
  // "10%" opens none.
  WriteMenuValue("archive", "Test %ad% %f%", "/t \"%f%\" \"%d%\" 10%");
  WriteMenuValue("archive", "Twice %zip% %zip%", "/a \"%zip%\" \"%cab%\"");
  WriteMenuValue("archive", "Only %ab%", "/x 5%ab%");

  ComRef<IContextMenu> handler = NewHandler({odd});
  const BuiltMenu built = BuildMenu(handler.get());
  const Texts texts = built.Texts();
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[0], "Only %ab%");
  // Only the first "%zip%" is replaced, by the name "50%ad%.zip"; the "%ad%" that this brings in
  // is not expanded in turn.
  EXPECT_EQ(texts[1], "Twice 50%ad%.zip %zip%");
  // In a caption "%ad%" is the short folder name with its slash, while the commands get the full
  // path for it. "%f%" is the full path in both.
  EXPECT_EQ(texts[2], "Test 50%ad%/ " + odd);
  handler.Reset();

  const std::string folder = Root() + "/in/100%zip% and %f%/";
  const std::string stem = folder + "50%ad%";
  EXPECT_EQ(RunItem({odd}, texts[2]).argv, (Texts{FakeProgram(), "/t", odd, folder, "10%"}));
  // Once "%zip%" has been filled in, "%cab%" in the same command stays as written.
  EXPECT_EQ(RunItem({odd}, texts[1]).argv,
            (Texts{FakeProgram(), "/a", stem + ".zip", "%cab%"}));
  EXPECT_EQ(RunItem({odd}, texts[0]).argv, (Texts{FakeProgram(), "/x", "5%ab%"}));
}

TEST_F(ContextMenuTest, NamesThatAreAllExtensionKeepThemAsTheirStem) {
  // An empty stem would give every dotfile of a folder the same hidden ".zip",
  // and extract ".zip" into the folder itself, over the files it came from.
  const std::string in = Root() + "/in/";
  struct Case {
    std::string name;
    std::string item;
    Texts arguments;
  };
  // The extension starts at the last dot, unless nothing or only dots stand before it. Cutting
  // "..zip" would leave "." and cutting "...zip" would leave "..", so extraction would land in the
  // file's own folder or the one above. ".bashrc.zip" has a real stem and loses ".zip"; in
  // "dot.d/.zip" the folder's dot must not count.
  const std::vector<Case> cases = {
      {".bashrc", "Add to \".bashrc.zip\"", {"/a", in + ".bashrc.zip"}},
      {".bashrc", "Add to \".bashrc.lha\"", {"/a", in + ".bashrc.lha"}},
      {".zip", "Extract to .zip/", {"/e", in + ".zip/"}},
      {".bashrc.zip", "Extract to .bashrc/", {"/e", in + ".bashrc/"}},
      {"dot.d/.zip", "Extract to .zip/", {"/e", in + "dot.d/.zip/"}},
      {"..zip", "Extract to ..zip/", {"/e", in + "..zip/"}},
      {"...zip", "Extract to ...zip/", {"/e", in + "...zip/"}},
      {"...bashrc", "Add to \"...bashrc.zip\"", {"/a", in + "...bashrc.zip"}},
  };
  for (const Case& c : cases) {
    const std::string path = MakeFile(c.name, "PK");
    Texts expected = {FakeProgram()};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(RunItem({path}, c.item).argv, expected) << c.name << ": " << c.item;
  }
}

TEST_F(ContextMenuTest, LongPathsAreNotCut) {
  std::string deep;
  // Twelve folders of 40 letters and a slash make 492 characters, and the file name's 28 bring
  // that to 520 before the scratch folder is counted, so the length check below holds wherever
  // that folder lies.
  for (int i = 0; i < 12; ++i) deep += std::string(40, static_cast<char>('a' + i)) + "/";
  const std::string zip = MakeFile(deep + "archive-with-a-long-name.zip");
  ASSERT_GT(zip.size(), 520u);
  const ProgramRun run = RunItem({zip}, "Open with Quarno");
  EXPECT_EQ(run.argv, (Texts{FakeProgram(), zip}));
  EXPECT_EQ(run.param, zip + "\r\n");
  EXPECT_EQ(RunItem({zip}, "Extract to archive-with-a-long-name/").argv,
            (Texts{FakeProgram(), "/e", Root() + "/in/" + deep + "archive-with-a-long-name/"}));
}

TEST_F(ContextMenuTest, NamesWithShellCharactersArriveAsTheyAre) {
  // No shell stands between the handler and the program: nothing here is run.
  const std::string marker = "quarnocm-shell-ran";
  const std::string zip =
      MakeFile("it's a;b | $(touch " + marker + ") `touch " + marker + "` & *.zip", "PK");
  const ProgramRun run = RunItem({zip}, "Open with Quarno");
  EXPECT_EQ(run.argv, (Texts{FakeProgram(), zip}));
  EXPECT_EQ(run.param, zip + "\r\n");
  // touch gets a relative name, so a shell would leave the marker in its working folder; the
  // test's own and the selection's are both checked.
  EXPECT_FALSE(PathExists(marker));
  EXPECT_FALSE(PathExists(Root() + "/in/" + marker));
}

// A double quote is part of a name like any other character: the items are
// offered, and the name reaches the program whole, as an argument and in the
// parameter file.
TEST_F(ContextMenuTest, NamesWithDoubleQuotesArriveAsTheyAre) {
  const std::string quoted = MakeFile("say \"hi\"/the \"best\" one.zip", "PK");
  const std::string text = MakeFile("say \"hi\"/a \"b.txt");
  const std::string folder = Root() + "/in/say \"hi\"/";
  EXPECT_EQ(MenuFor({quoted}),
            (Texts{"Open with Quarno", "E-mail archive", "Extract to...",
                   "Extract to the \"best\" one/", "Extract here", kHostItem}));
  // The stored command has "%f%" in quotes. If it were split with the name already in it, the
  // name's first quote would end the argument early, so the split must not take the name's quotes
  // for its own.
  EXPECT_EQ(RunItem({quoted}, "Open with Quarno").argv, (Texts{FakeProgram(), quoted}));
  EXPECT_EQ(RunItem({quoted}, "Extract here").argv, (Texts{FakeProgram(), "/e", folder}));
  const ProgramRun run = RunItem({text, quoted}, "Add to \"a \"b.zip\"");
  EXPECT_EQ(run.argv, (Texts{FakeProgram(), "/a", folder + "a \"b.zip"}));
  EXPECT_EQ(run.param, text + "\r\n" + quoted + "\r\n");
}

TEST_F(ContextMenuTest, ManyFilesAllReachTheParameterFile) {
  std::vector<std::string> selection;
  std::string param;
  // The names come to over 100,000 bytes. They must arrive complete and in selection order, which
  // differs from a sort by text, where file10 precedes file2.
  for (int i = 0; i < 5000; ++i) {
    selection.push_back(MakeFile("many/file" + std::to_string(i) + ".txt"));
    param += selection.back() + "\r\n";
  }
  const ProgramRun run = RunItem(selection, "Add to...");
  EXPECT_EQ(run.argv, (Texts{FakeProgram(), "/d"}));
  EXPECT_EQ(run.param, param);
}

TEST_F(ContextMenuTest, EachHandlerKeepsItsOwnSelection) {
  const std::string zip = MakeFile("pack.zip");
  const std::string text = MakeFile("report.txt");
  ComRef<IContextMenu> archive_menu = NewHandler({zip});
  const BuiltMenu archive_built = BuildMenu(archive_menu.get());
  // A second menu in the same process, built before the first one is used.
  ComRef<IContextMenu> file_menu = NewHandler({text});
  const BuiltMenu file_built = BuildMenu(file_menu.get());
  EXPECT_EQ(file_built.Texts(), AddItems("report"));

  // A selection shared by the whole process would by now be report.txt, and this pick would run
  // with the wrong file.
  EXPECT_EQ(Pick(archive_menu.get(), archive_built, "Open with Quarno"), S_OK);
  archive_menu.Reset();
  file_menu.Reset();
  const auto runs = TakeRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].argv, (Texts{FakeProgram(), zip}));
  EXPECT_EQ(runs[0].param, zip + "\r\n");
}

// The file manager asks for the items when the selection changes, long before
// a pick; the options may change in between. An item runs the command it was
// offered with, never the one that now stands at its place in the settings.
TEST_F(ContextMenuTest, AnItemRunsTheCommandItWasOfferedWith) {
  const std::string zip = MakeFile("pack.zip");
  const std::string text = MakeFile("report.txt");
  const std::string stem = Root() + "/in/report";
  struct Case {
    const char* what;
    std::vector<std::string> selection;
    std::function<void()> change;
    const char* picked;
    Texts arguments;
  };
  // The change runs between building the menu and the pick. In the second case the "%zip%" item
  // was stored first; afterwards the "%cab%" item is, so looking up the pick by position would run
  // "/a" with report.cab. In the third case the key is gone and nothing is left to look up.
  const std::vector<Case> cases = {
      {"command changed", {zip},
       [this] { WriteMenuValue("archive", "Extract here", "/e \"%ad%\""); },
       "Extract here", {"/e", Root() + "/in/"}},
      {"an item before it removed", {text},
       [this] {
         DeleteKey("\\Software\\Quarno\\ShellExtension\\File");
         WriteMenuValue("file", "Add to \"%cab%\"", "/a \"%cab%\"");
         WriteMenuValue("file", "Add to...", "/d");
       },
       "Add to \"report.zip\"", {"/a", stem + ".zip"}},
      {"the item itself removed", {text},
       [this] { DeleteKey("\\Software\\Quarno\\ShellExtension\\File"); }, "Add to...",
       {"/d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts back what the previous case changed or deleted, before the next handler reads it.
    WriteProgramMenus();
    ComRef<IContextMenu> handler = NewHandler(c.selection);
    const BuiltMenu built = BuildMenu(handler.get());
    c.change();
    EXPECT_EQ(Pick(handler.get(), built, c.picked), S_OK);
    handler.Reset();
    const auto runs = TakeRuns();
    ASSERT_EQ(runs.size(), 1u);
    Texts expected = {FakeProgram()};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(runs[0].argv, expected);
  }
}

TEST_F(ContextMenuTest, CommandStringsAndVerbTexts) {
  const std::string zip = MakeFile("pack.zip");
  ComRef<IContextMenu> handler = NewHandler({zip});
  BuildMenu(handler.get());
  // Filled beforehand, so that the empty string below proves the call wrote to the buffer.
  char buffer[16] = "unchanged";
  EXPECT_EQ(handler->GetCommandString(0, GCS_HELPTEXTA, nullptr, buffer, sizeof buffer), S_OK);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(handler->GetCommandString(1, GCS_HELPTEXTA, nullptr, buffer, sizeof buffer),
            E_INVALIDARG);

  CMINVOKECOMMANDINFO info{};
  info.cbSize = sizeof info;
  // lpVerb carries either an item offset in its low word or a pointer to a verb name. This is a
  // name, which the handler does not accept, so the call fails and starts nothing.
  info.lpVerb = "open";
  EXPECT_EQ(handler->InvokeCommand(&info), E_FAIL);
  EXPECT_EQ(handler->InvokeCommand(nullptr), E_INVALIDARG);
  handler.Reset();
  EXPECT_TRUE(TakeRuns().empty());
}

}  // namespace
}  // namespace quarno::test
