// What the handler does with selections and settings it cannot work with: no
// items, nothing started, a message where the user picked something, and never a
// crash of the file manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/shellext/extension_fixture.hpp"

namespace quarno::test {
namespace {

using Texts = std::vector<std::string>;

// Adds nothing to the shared fixture; it groups these tests under a name of their own.
class BadInputTest : public ExtensionTest {};

TEST_F(BadInputTest, MissingSettingsGiveNoItemsAndStartNothing) {
  const std::string zip = MakeFile("pack.zip");
  struct Case {
    const char* what;
    // Breaks one part of settings that were complete just before, so a failure points at that
    // part.
    std::function<void()> damage;
  };
  const std::vector<Case> cases = {
      {"no program path", [this] { WriteCommon(std::nullopt, ".ZIP"); }},
      {"empty program path", [this] { WriteCommon("", ".ZIP"); }},
      {"no Common key", [this] { DeleteKey("\\Software\\Quarno\\Common"); }},
      {"no menu keys",
       [this] { DeleteKey("\\Software\\Quarno\\ShellExtension"); }},
      {"no Archive key",
       [this] { DeleteKey("\\Software\\Quarno\\ShellExtension\\Archive"); }},
      {"no settings at all",
       [this] { std::filesystem::remove_all(ConfigFolder()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last case removes this folder. Folder and settings are written anew for each case, so
    // that damage does not add up from one to the next.
    std::filesystem::create_directories(ConfigFolder());
    WriteCommon(FakeProgram(), ".ZIP");
    WriteProgramMenus();
    c.damage();
    {
      ComRef<IContextMenu> handler = NewHandler({zip});
      ASSERT_TRUE(handler);
      const BuiltMenu built = BuildMenu(handler.get());
      // The result is the number of items added. With none added, the host's own item is all the
      // menu holds.
      EXPECT_EQ(built.result, 0);
      EXPECT_EQ(built.Texts(), Texts{kHostItem});
      // A host that invokes an item anyway starts nothing.
      StderrCapture messages;
      InvokeItem(handler.get(), 0);
      const std::string text = messages.Text();
      // Silence is accepted as well, but if something is said it must be the message about the
      // failed command.
      if (!text.empty()) {
        EXPECT_NE(text.find("Error executing Shell Command."), std::string::npos) << text;
      }
    }
    // Checked after the inner block has released the handler, so a program started or a file left
    // behind during the release would be noticed too.
    EXPECT_TRUE(TakeRuns().empty());
    EXPECT_FALSE(PathExists(ConfigFolder() + "/Param"));
  }
}

TEST_F(BadInputTest, UnreadableSelections) {
  struct Case {
    const char* what;
    ComRef<IDataObject> selection;
    // What Initialize must return. A data object's own error code is passed on unchanged, while a
    // block that arrives but yields no names still counts as success.
    HRESULT initialized;
  };
  std::vector<Case> cases;
  cases.push_back({"no data object", ComRef<IDataObject>(), E_INVALIDARG});
  cases.push_back({"data object refuses", HostDataObject::Failing(E_FAIL), E_FAIL});
  cases.push_back(
      {"no file-drop format", HostDataObject::Failing(DV_E_FORMATETC), DV_E_FORMATETC});
  cases.push_back({"empty selection", NewSelection({}), S_OK});
  // A name that runs to the end of the block without its closing zero.
  DROPFILES unended{sizeof(DROPFILES), sizeof(DROPFILES) + 10};
  // The string is built from the raw header bytes and the ten characters of "/tmp/x.zip", the 10
  // in the header's size above. No zero is appended, so a reader that looks for one would run past
  // the block.
  std::string block(reinterpret_cast<const char*>(&unended), sizeof unended);
  block += "/tmp/x.zip";
  cases.push_back({"name without its end", HostDataObject::WithBlock(block), S_OK});
  // The names are said to start at byte 64, but the block ends with the header.
  DROPFILES short_header{64, 8};
  cases.push_back({"offset past the block",
                   HostDataObject::WithBlock(std::string(
                       reinterpret_cast<const char*>(&short_header), sizeof short_header)),
                   S_OK});

  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // No case expects S_FALSE, so a value that was never written cannot pass for a result.
      HRESULT initialized = S_FALSE;
      ComRef<IContextMenu> handler = NewHandler(c.selection.get(), &initialized);
      ASSERT_TRUE(handler);
      EXPECT_EQ(initialized, c.initialized);
      const BuiltMenu built = BuildMenu(handler.get());
      EXPECT_EQ(built.result, 0);
      EXPECT_EQ(built.Texts(), Texts{kHostItem});
      // With no usable selection there is no item 0, so the call is refused as a bad argument.
      EXPECT_EQ(InvokeItem(handler.get(), 0), E_INVALIDARG);
    }
    EXPECT_TRUE(TakeRuns().empty());
    EXPECT_FALSE(PathExists(ConfigFolder() + "/Param"));
  }
}

TEST_F(BadInputTest, AFailedInitializeDropsTheEarlierSelection) {
  const std::string zip = MakeFile("pack.zip");
  ComRef<IContextMenu> handler = NewHandler({zip});
  // Another interface of the same object, so the second Initialize meets the selection taken in by
  // the first.
  ComRef<IShellExtInit> init = handler.Query<IShellExtInit>(IID_IShellExtInit);
  ASSERT_TRUE(init);
  ComRef<IDataObject> failing = HostDataObject::Failing(E_FAIL);
  EXPECT_EQ(init->Initialize(nullptr, failing.get(), 0), E_FAIL);
  // Had the earlier selection survived, pack.zip would bring its items back; alone it gives five
  // in the tests below.
  EXPECT_EQ(BuildMenu(handler.get()).result, 0);
}

// The parameter file holds a name a line: a name with a line break cannot be
// handed over. Its items are offered still; a pick says why in the host's
// window and starts nothing.
TEST_F(BadInputTest, NamesWithLineBreaksAreRefusedAtThePickWithAMessage) {
  // Goes along with the bad name to show that one such name refuses the whole pick instead of
  // being left out silently.
  const std::string good = MakeFile("good.zip");
  // Both line feed and carriage return count as line breaks.
  for (const std::string name : {"two\nlines.zip", "carriage\rreturn.zip"}) {
    SCOPED_TRACE(name);
    const std::string bad = MakeFile(name);
    {
      HRESULT initialized = E_FAIL;
      ComRef<IContextMenu> handler = NewHandler({good, bad}, &initialized);
      EXPECT_EQ(initialized, S_OK);
      ASSERT_TRUE(handler);
      const BuiltMenu built = BuildMenu(handler.get());
      // The full menu is built: the names are judged at the pick, not while the menu is made.
      EXPECT_EQ(built.result, 5);
      HostMessages window;
      StderrCapture messages;
      EXPECT_EQ(Pick(handler.get(), built, "Extract here", window.Owner()), E_FAIL);
      const std::string text = messages.Text();
      EXPECT_NE(text.find("quarnocm: Error: Cannot hand the selection to Quarno"),
                std::string::npos)
          << text;
      // One message for the whole selection, even though two files were picked.
      ASSERT_EQ(window.Shown().size(), 1u);
      EXPECT_NE(window.Shown()[0].find("Error: Cannot hand the selection to Quarno: the name"),
                std::string::npos)
          << window.Shown()[0];
      EXPECT_NE(window.Shown()[0].find("contains a line break."), std::string::npos);
    }
    EXPECT_TRUE(TakeRuns().empty());
    EXPECT_FALSE(PathExists(ConfigFolder() + "/Param"));
  }
}

TEST_F(BadInputTest, UnwritableParameterFileIsReportedAndNothingStarts) {
  const std::string zip = MakeFile("pack.zip");
  // A folder where the file should go: no write can replace it.
  std::filesystem::create_directories(ConfigFolder() + "/Param");
  {
    ComRef<IContextMenu> handler = NewHandler({zip});
    const BuiltMenu built = BuildMenu(handler.get());
    HostMessages window;
    StderrCapture messages;
    // The pick itself fails here because the selection could not be passed on; compare the next
    // test, where only the start fails.
    EXPECT_EQ(Pick(handler.get(), built, "Extract here", window.Owner()), E_FAIL);
    const std::string text = messages.Text();
    EXPECT_NE(text.find("quarnocm: Error: Cannot pass the selection to Quarno."),
              std::string::npos)
        << text;
    // The message names the path, so the user can find what is in the way.
    EXPECT_NE(text.find(ConfigFolder() + "/Param"), std::string::npos) << text;
    // The user is told in the host's window, with the same words.
    ASSERT_EQ(window.Shown().size(), 1u);
    EXPECT_NE(window.Shown()[0].find("Error: Cannot pass the selection to Quarno."),
              std::string::npos);
    EXPECT_NE(window.Shown()[0].find(ConfigFolder() + "/Param"), std::string::npos);
  }
  // Whether Param exists is not asked here, since the test itself made a folder of that name.
  EXPECT_TRUE(TakeRuns().empty());
}

TEST_F(BadInputTest, ProgramThatCannotStartIsReportedAndLeavesNoParameterFile) {
  const std::string zip = MakeFile("pack.zip");
  struct Case {
    std::string program;
    std::string why;
  };
  // The reasons are the system's own error texts for a missing file and for one that may not be
  // run.
  const std::vector<Case> cases = {
      {Root() + "/bin/missing", "No such file or directory"},
      {Root() + "/in", "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    WriteCommon(c.program, ".ZIP");
    // The window shows this text on two lines, while the error stream gets it on one.
    const std::string said =
        "Error executing Shell Command.\nCannot start " + c.program + ": " + c.why + ".";
    {
      ComRef<IContextMenu> handler = NewHandler({zip});
      const BuiltMenu built = BuildMenu(handler.get());
      HostMessages window;
      StderrCapture messages;
      // A program that does not start still counts as a handled pick: the host gets S_OK and the
      // user learns of the failure from the message.
      EXPECT_EQ(Pick(handler.get(), built, "Extract here", window.Owner()), S_OK);
      std::string line = said;
      // Only the first line break is replaced, and the text has just that one, so each error stays
      // a single line in the stream.
      line[line.find('\n')] = ' ';
      EXPECT_EQ(messages.Text(), "quarnocm: Error: " + line + "\n");
      EXPECT_EQ(window.Shown(), Texts{"Error: " + said});
    }
    EXPECT_TRUE(TakeRuns().empty());
    // With no program running to read it, the parameter file must not stay behind.
    EXPECT_FALSE(PathExists(ConfigFolder() + "/Param"));
  }
}

TEST_F(BadInputTest, ItemNumbersPastTheMenuStartNothing) {
  const std::string zip = MakeFile("pack.zip");
  {
    ComRef<IContextMenu> handler = NewHandler({zip});
    // The five items are numbered 0 to 4, which makes 5 the first number past the end.
    ASSERT_EQ(BuildMenu(handler.get()).result, 5);
    EXPECT_EQ(InvokeItem(handler.get(), 5), E_INVALIDARG);
    EXPECT_EQ(InvokeItem(handler.get(), 0xFFFF), E_INVALIDARG);
  }
  {
    // Invoked without a menu ever built: no kind of selection, no item.
    ComRef<IContextMenu> handler = NewHandler({zip});
    // Number 0 would be valid after BuildMenu. Item numbers get their meaning when the menu is
    // built, so invoking before that is refused.
    EXPECT_EQ(InvokeItem(handler.get(), 0), E_INVALIDARG);
  }
  EXPECT_TRUE(TakeRuns().empty());
}

TEST_F(BadInputTest, ANullMenuIsRefused) {
  const std::string zip = MakeFile("pack.zip");
  ComRef<IContextMenu> handler = NewHandler({zip});
  // The selection and the id range are usable, which leaves the null menu as the only ground for
  // refusal.
  EXPECT_EQ(handler->QueryContextMenu(nullptr, 0, kFirstId, kFirstId + 10, CMF_NORMAL),
            E_INVALIDARG);
}

}  // namespace
}  // namespace quarno::test
