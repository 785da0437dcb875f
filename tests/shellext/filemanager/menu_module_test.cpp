// The file manager's menu module as the file manager meets it: loaded, its types
// listed, its menu provider asked for the items of real files, an item picked.
// Behind it the registered quarnocm starts a recording fake of the program (or
// the real one).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/process.hpp"
#include "platform/base/registry_store.hpp"
#include "tests/shellext/extension_fixture.hpp"
#include "tests/shellext/filemanager/file_manager_host.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno::test {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

constexpr const char* kClassId = "{5E1B7C42-9A3D-4F60-8C21-D7E4A0B39F15}";

Texts Lines(const std::string& text) {
  Texts lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Inspect(const std::string& tool, const Texts& arguments) {
  std::vector<std::string> all = arguments;
  all.push_back(::quarno::testing::ProgramFile(QUARNO_FILEMANAGER_MODULE_NAME));
  ProcessOptions options;
  options.output = OutputMode::kCapture;
  const ProcessResult result = RunProcess(FindProgram(tool), all, options);
  EXPECT_TRUE(result.Succeeded()) << tool << ": " << result.standard_error;
  return result.standard_output;
}

TEST(MenuModuleTest, ListsOneMenuProviderAndShowsOnlyTheModuleEntryPoints) {
  const std::vector<GType> types = ModuleTypes();
  ASSERT_EQ(types.size(), 1u);
  EXPECT_TRUE(g_type_is_a(types[0], NAUTILUS_TYPE_MENU_PROVIDER));
  EXPECT_TRUE(NAUTILUS_IS_MENU_PROVIDER(MenuProvider()));

  if (FindProgram("nm").empty() || FindProgram("readelf").empty()) {
    GTEST_SKIP() << "binutils are not installed";
  }
  Texts exported;
  for (const std::string& line : Lines(Inspect("nm", {"-D", "--defined-only"}))) {
    std::istringstream fields(line);
    std::string address, kind, name;
    if (fields >> address >> kind >> name) exported.push_back(name);
  }
  std::sort(exported.begin(), exported.end());
  EXPECT_EQ(exported, (Texts{"nautilus_module_initialize", "nautilus_module_list_types",
                             "nautilus_module_shutdown"}));
  // The handlers are loaded at run time, never linked; no window toolkit of ours.
  for (const std::string& line : Lines(Inspect("readelf", {"-d", "-W"}))) {
    if (line.find("(NEEDED)") == std::string::npos) continue;
    EXPECT_EQ(line.find("quarno"), std::string::npos) << line;
    EXPECT_EQ(line.find("Qt"), std::string::npos) << line;
  }
}

class FileManagerMenuTest : public ExtensionTest {
 protected:
  void SetUp() override {
    ExtensionTest::SetUp();
    ASSERT_EQ(Library().register_server(), S_OK);
  }

  // Changes the classes root of the store.
  void EditClasses(const std::function<void(RegistryKeyNode&)>& edit) {
    RegistryStore store(ConfigFolder());
    store.Update(HKEY_CLASSES_ROOT, [&](RegistryKeyNode& root) {
      edit(root);
      return true;
    });
  }
};

Texts AddItems(const std::string& base) {
  return {"Add to...", "Add to \"" + base + ".lha\"", "Add to \"" + base + ".cab\"",
          "Add to \"" + base + ".zip\""};
}

TEST_F(FileManagerMenuTest, OffersTheHandlersItemsInItsOrder) {
  const std::string text = MakeFile("report.txt", "words");
  const std::string zip = MakeFile("pack.zip", "PK");
  const std::string docs = MakeFolder("docs");
  struct Case {
    Texts selection;
    Texts labels;
  };
  const std::vector<Case> cases = {
      {{text}, AddItems("report")},
      {{zip},
       {"Open with Quarno", "E-mail archive", "Extract to...", "Extract to pack/",
        "Extract here"}},
      {{docs}, AddItems("docs")},
      // Named by the first path; a mixed selection is no archive selection.
      {{zip, text}, AddItems("pack")},
      {{docs, zip}, AddItems("docs")},
  };
  for (const Case& c : cases) {
    const MenuItems items(c.selection);
    EXPECT_EQ(items.Labels(), c.labels) << c.selection.front();
  }
}

TEST_F(FileManagerMenuTest, PickingAnItemStartsTheProgramWithTheWholeSelection) {
  const std::string first = MakeFile("in folder/b.zip", "PK");
  const std::string second = MakeFile("in folder/a.zip", "PK");
  const std::string docs = MakeFolder("docs");
  const std::string notes = MakeFile("notes.txt", "n");
  {
    const MenuItems items({first, second});
    ASSERT_TRUE(items.Activate("Extract here"));
  }
  std::vector<ProgramRun> runs = TakeRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].argv, (Texts{FakeProgram(), "/e", Root() + "/in/in folder/"}));
  EXPECT_EQ(runs[0].param, first + "\r\n" + second + "\r\n");

  {
    const MenuItems items({docs, notes});
    ASSERT_TRUE(items.Activate("Add to \"docs.zip\""));
  }
  runs = TakeRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].argv, (Texts{FakeProgram(), "/a", Root() + "/in/docs.zip"}));
  EXPECT_EQ(runs[0].param, docs + "/*.*\r\n" + notes + "\r\n");
}

TEST_F(FileManagerMenuTest, EachMenuPicksFromItsOwnSelection) {
  const std::string one = MakeFile("one.zip", "PK");
  const std::string two = MakeFile("two.txt", "t");
  // The file manager may ask again (a new selection) before the first menu goes.
  MenuItems first({one});
  MenuItems second({two});
  ASSERT_TRUE(first.Activate("Open with Quarno"));
  first.Free();
  second.Free();
  const std::vector<ProgramRun> runs = TakeRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].argv, (Texts{FakeProgram(), one}));
  EXPECT_EQ(runs[0].param, one + "\r\n");
}

TEST_F(FileManagerMenuTest, RegistrationDecidesWhichSelectionsGetItems) {
  const std::string text = MakeFile("report.txt", "words");
  const std::string docs = MakeFolder("docs");
  const std::string handlers = "shellex\\ContextMenuHandlers";
  const auto remove = [](const std::string& path) {
    return [path](RegistryKeyNode& root) {
      std::vector<std::string> parts = SplitRegistryPath(path);
      const std::string last = parts.back();
      parts.pop_back();
      if (RegistryKeyNode* parent = root.Find(parts)) parent->RemoveSubkey(last);
    };
  };
  const auto set_default = [](const std::string& path, const std::string& data) {
    return [path, data](RegistryKeyNode& root) {
      root.FindOrCreate(SplitRegistryPath(path)).SetValue("", REG_SZ, data);
    };
  };
  const std::string server = std::string("CLSID\\") + kClassId + "\\InprocServer32";
  const std::string other_class = "{0A1B2C3D-0000-4000-8000-00000000C0DE}";
  struct Case {
    const char* what;
    std::function<void(RegistryKeyNode&)> edit;
    bool file_items;
    bool folder_items;
    std::string said;  // part of the message on standard error
  };
  const std::vector<Case> cases = {
      {"as registered", [](RegistryKeyNode&) {}, true, true, ""},
      {"for folders only", remove("*\\" + handlers + "\\Quarno"), false, true, ""},
      {"for files only", remove("Folder\\" + handlers + "\\Quarno"), true, false, ""},
      {"class without a server", remove(server), false, false, ""},
      {"server that is no library", set_default(server, Root() + "/in/report.txt"), false,
       false, "\"Quarno\" (" + Root() + "/in/report.txt): cannot load the library"},
      {"server that is missing", set_default(server, Root() + "/gone.so"), false, false,
       Root() + "/gone.so): cannot load the library"},
      {"library without the entry point", set_default(server, ::quarno::testing::ProgramFile(QUARNO_FILEMANAGER_MODULE_NAME)),
       false, false, "the library has no DllGetClassObject"},
      {"class id that does not parse",
       set_default("*\\" + handlers + "\\Quarno", "{5E1B7C42}"), false, true, ""},
      {"class the library does not serve",
       [&](RegistryKeyNode& root) {
         set_default("*\\" + handlers + "\\Quarno", other_class)(root);
         set_default("CLSID\\" + other_class + "\\InprocServer32", ::quarno::testing::ProgramFile(QUARNOCM_LIBRARY_NAME))(root);
       },
       false, true, "no class object (0x80040111)"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Library().unregister_server(), S_OK);
    ASSERT_EQ(Library().register_server(), S_OK);
    EditClasses(c.edit);
    StderrCapture messages;
    EXPECT_EQ(MenuItems({text}).Labels().size(), c.file_items ? 4u : 0u) << c.what;
    EXPECT_EQ(MenuItems({docs}).Labels().size(), c.folder_items ? 4u : 0u) << c.what;
    const std::string said = messages.Text();
    if (c.said.empty()) {
      EXPECT_EQ(said, "") << c.what;
    } else {
      EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
    }
  }
  // A damaged store gives no items, and the next menu finds the fresh one.
  WriteFile(ConfigFolder() + "/classes_root.reg", "not a registry file\n");
  EXPECT_TRUE(MenuItems({text}).Labels().empty());
  ASSERT_EQ(Library().register_server(), S_OK);
  EXPECT_EQ(MenuItems({text}).Labels(), AddItems("report"));
}

// The module is a host for any registered handler, not for quarnocm alone.
TEST_F(FileManagerMenuTest, EveryRegisteredHandlerGetsItsOwnItemsAndPicks) {
  const std::string text = MakeFile("report.txt", "words");
  const std::string zip = MakeFile("pack.zip", "PK");
  const std::string log = Root() + "/fake-picks.log";
  setenv("QUARNO_FAKE_HANDLER_LOG", log.c_str(), 1);
  const std::string fake_class = "{0F4C3A2B-6D5E-4F70-9A81-B2C3D4E5F607}";
  EditClasses([&](RegistryKeyNode& root) {
    root.FindOrCreate(SplitRegistryPath("*\\shellex\\ContextMenuHandlers\\Fake"))
        .SetValue("", REG_SZ, fake_class);
    root.FindOrCreate(SplitRegistryPath("CLSID\\" + fake_class + "\\InprocServer32"))
        .SetValue("", REG_SZ, ::quarno::testing::ProgramFile(FAKE_HANDLER_LIBRARY_NAME));
  });

  {
    const MenuItems items({text, zip});
    Texts expected = AddItems("report");
    // Separators and items beyond the identifiers a handler claims are left out.
    expected.insert(expected.end(), {"Fake first", "Fake greyed", "Fake second"});
    EXPECT_EQ(items.Labels(), expected);
    EXPECT_EQ(items.InsensitiveLabels(), Texts{"Fake greyed"});
    // The handler's help text is the item's tooltip.
    // (The handler filled all the room it was given, without an end.)
    std::string help;
    while (help.size() < 259) help += "Packs it";
    help.resize(259);
    EXPECT_EQ(items.Tip("Fake second"), help);
    EXPECT_EQ(items.Tip("Fake first"), "");
    EXPECT_EQ(items.Tip("Add to \"report.zip\""), "");
    ASSERT_TRUE(items.Activate("Fake second"));
    ASSERT_TRUE(items.Activate("Fake first"));
    ASSERT_TRUE(items.Activate("Add to \"report.cab\""));
  }
  unsetenv("QUARNO_FAKE_HANDLER_LOG");
  EXPECT_EQ(ReadFile(log), "2 " + text + " " + zip + "\n0 " + text + " " + zip + "\n");
  const std::vector<ProgramRun> runs = TakeRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].argv, (Texts{FakeProgram(), "/a", Root() + "/in/report.cab"}));

  // Folders are not for a handler registered under "*" alone.
  EXPECT_EQ(MenuItems({MakeFolder("docs")}).Labels(), AddItems("docs"));
}

TEST_F(FileManagerMenuTest, SelectionsOutsideTheLocalFilesGetNoItems) {
  const std::string text = MakeFile("report.txt", "words");
  GFile* local = g_file_new_for_path(text.c_str());
  char* local_uri = g_file_get_uri(local);
  const std::string uri = local_uri;
  g_free(local_uri);
  g_object_unref(local);

  EXPECT_EQ(MenuItems::ForUris({uri}).Labels(), AddItems("report"));
  EXPECT_TRUE(MenuItems::ForUris({"http://example.invalid/a.zip"}).Labels().empty());
  EXPECT_TRUE(MenuItems::ForUris({uri, "http://example.invalid/a.zip"}).Labels().empty());
  EXPECT_TRUE(MenuItems::ForUris({}).Labels().empty());
}

TEST_F(FileManagerMenuTest, NoItemsWhenTheProgramIsNotKnown) {
  const std::string text = MakeFile("report.txt", "words");
  WriteCommon(std::nullopt, ".ZIP");
  EXPECT_TRUE(MenuItems({text}).Labels().empty());
}

// The file manager asks for the items when the selection changes; the options
// may change before the user picks one. The pick runs what its item showed.
TEST_F(FileManagerMenuTest, AnItemBuiltBeforeTheOptionsChangedRunsWhatItShowed) {
  const std::string text = MakeFile("report.txt", "words");
  MenuItems items({text});
  ASSERT_EQ(items.Labels(), AddItems("report"));
  // The options window's OK with only Cab and "Add to..." left ticked.
  DeleteKey("\\Software\\Quarno\\ShellExtension\\file");
  WriteMenuValue("file", "Add to \"%cab%\"", "/a \"%cab%\"");
  WriteMenuValue("file", "Add to...", "/d");
  ASSERT_TRUE(items.Activate("Add to \"report.zip\""));
  ASSERT_TRUE(items.Activate("Add to..."));
  items.Free();
  std::vector<Texts> started;
  for (const ProgramRun& run : TakeRuns()) started.push_back(run.argv);
  std::sort(started.begin(), started.end());
  EXPECT_EQ(started, (std::vector<Texts>{{FakeProgram(), "/a", Root() + "/in/report.zip"},
                                         {FakeProgram(), "/d"}}));
}

// Names are shown and passed as they are: an underscore is no key mark of the
// file manager's menu, a double quote no end of an argument. A name that is not
// UTF-8 is shown readably (the file manager shows no other text) and passed in
// its own bytes.
TEST_F(FileManagerMenuTest, OddNamesAreShownReadablyAndPassedWhole) {
  const std::string underscored = MakeFile("my_file.txt", "words");
  const std::string quoted = MakeFile("say \"hi\".txt", "words");
  const std::string latin = MakeFile("caf\xE9.txt", "words");
  struct Case {
    std::string path;
    std::string label_base;  // as the file manager must be given it
    std::string archive;
  };
  const std::vector<Case> cases = {
      {underscored, "my__file", Root() + "/in/my_file.zip"},
      {quoted, "say \"hi\"", Root() + "/in/say \"hi\".zip"},
      {latin, "caf\uFFFD", Root() + "/in/caf\xE9.zip"},
  };
  for (const Case& c : cases) {
    {
      const MenuItems items({c.path});
      EXPECT_EQ(items.Labels(), AddItems(c.label_base)) << c.path;
      ASSERT_TRUE(items.Activate("Add to \"" + c.label_base + ".zip\""));
    }
    const std::vector<ProgramRun> runs = TakeRuns();
    ASSERT_EQ(runs.size(), 1u) << c.path;
    EXPECT_EQ(runs[0].argv, (Texts{FakeProgram(), "/a", c.archive}));
    EXPECT_EQ(runs[0].param, c.path + "\r\n");
  }
}

// A pick that cannot start anything tells the user why in the file manager's
// window (written to standard error where the file manager has no windows, as
// here), not only in the handler's line on standard error.
TEST_F(FileManagerMenuTest, APickThatFailsIsToldInTheFileManagersWindow) {
  const std::string text = MakeFile("report.txt", "words");
  const std::string missing = Root() + "/moved/quarno";
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::string told;
  };
  const std::vector<Case> cases = {
      {"program moved", [&] { WriteCommon(missing, ".ZIP"); },
       "quarno-filemanager-menu: Error: Error executing Shell Command. Cannot start " + missing +
           ": No such file or directory."},
      {"parameter file blocked", [&] { fs::create_directories(ConfigFolder() + "/Param"); },
       "quarno-filemanager-menu: Error: Cannot pass the selection to Quarno. "},
  };
  for (const Case& c : cases) {
    c.damage();
    std::string said;
    {
      const MenuItems items({text});
      StderrCapture messages;
      ASSERT_TRUE(items.Activate("Add to \"report.zip\"")) << c.what;
      said = messages.Text();
    }
    EXPECT_NE(said.find(c.told), std::string::npos) << c.what << ": " << said;
    EXPECT_TRUE(TakeRuns().empty()) << c.what;
  }
}

// A new user: the menu is registered and quarno started once, as the README
// says; the options window was never opened. The items work.
TEST_F(FileManagerMenuTest, AfterTheFirstStartOfQuarnoTheMenuHasItsItems) {
  const std::string program = std::string(QUARNO_BIN_DIR) + "/quarno";
  if (!PathExists(program)) GTEST_SKIP() << "quarno is not built in " << QUARNO_BIN_DIR;
  const std::string text = MakeFile("report.txt", "words");
  const std::string zip = MakeFile("pack.zip", "PK");
  const std::string tgz = MakeFile("pack.tgz", "gz");
  fs::remove_all(ConfigFolder());
  ASSERT_EQ(Library().register_server(), S_OK);
  const auto start_quarno = [&] {
    ProcessOptions options;
    options.output = OutputMode::kCapture;
    RunProcess(program, {"/t", Root() + "/none.zip"}, options);
  };
  start_quarno();
  const Texts archive_items = {"Open with Quarno", "E-mail archive", "Extract to...",
                               "Extract to pack/", "Extract here"};
  const Texts add_items = {"Add to...", "Add to \"report.lha\"", "Add to \"report.cab\"",
                           "Add to \"report.zip\""};
  EXPECT_EQ(MenuItems({text}).Labels(), add_items);
  EXPECT_EQ(MenuItems({zip}).Labels(), archive_items);
  // The archives the options window's "Default" lists get the archive items.
  EXPECT_EQ(MenuItems({tgz}).Labels(), archive_items);

  // The user's own choice stays: every item unticked and OK pressed, then
  // quarno started again.
  RegistryStore store(ConfigFolder());
  store.Update(HKEY_CURRENT_USER, [](RegistryKeyNode& root) {
    for (const char* box : {"ExtractD", "ExtractAD", "ExtractC", "Email", "OwVek", "Comp2Zip",
                            "Comp2Cab", "Comp2Lha", "Compto"}) {
      root.FindOrCreate(SplitRegistryPath("Software\\Quarno\\Config"))
          .SetValue(std::string(box) + "_Checked", REG_SZ, "False");
    }
    for (const char* kind : {"archive", "file", "folder"}) {
      root.FindOrCreate(SplitRegistryPath(std::string("Software\\Quarno\\ShellExtension\\") +
                                          kind))
          .values.clear();
    }
    return true;
  });
  start_quarno();
  EXPECT_TRUE(MenuItems({text}).Labels().empty());
  EXPECT_TRUE(MenuItems({zip}).Labels().empty());
}

// The whole road with the real program: a pick of Add to "notes.zip" makes the
// archive beside the file.
TEST_F(FileManagerMenuTest, RealProgramAddsTheSelectionToAnArchive) {
  const std::string program = std::string(QUARNO_BIN_DIR) + "/quarno";
  if (!PathExists(program)) GTEST_SKIP() << "quarno is not built in " << QUARNO_BIN_DIR;
  if (FindProgram("unzip").empty()) GTEST_SKIP() << "unzip is not installed";
  WriteCommon(program, ".ZIP .CAB");
  const std::string notes = MakeFile("Some Place/notes.txt", "the notes\n");
  const std::string more = MakeFile("Some Place/more.txt", "more notes\n");
  {
    const MenuItems items({notes, more});
    ASSERT_TRUE(items.Activate("Add to \"notes.zip\""));
  }
  EXPECT_TRUE(TakeRuns().empty());  // the real program ran, not the fake
  const std::string archive = Root() + "/in/Some Place/notes.zip";
  ASSERT_TRUE(PathExists(archive));
  ProcessOptions options;
  options.output = OutputMode::kCapture;
  const ProcessResult listed = RunProcess(FindProgram("unzip"), {"-Z1", archive}, options);
  ASSERT_TRUE(listed.Succeeded()) << listed.standard_error;
  Texts names = Lines(listed.standard_output);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Texts{"more.txt", "notes.txt"}));
  EXPECT_FALSE(PathExists(ConfigFolder() + "/Param"));
}

}  // namespace
}  // namespace quarno::test
