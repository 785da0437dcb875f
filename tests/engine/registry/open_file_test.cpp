/*
 * Drives the opening of files and folders against a sandboxed desktop. The extension decides the
 * path: ordinary files go to xdg-open, .inf files are refused, and .reg files are imported after a
 * question. The outcome is read from the return value, the recorded xdg-open calls, the boxes
 * asked and the messages that the fixture collects from the engine.
 */
#include "engine/open_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ark_dir.hpp"
#include "engine/registry_helpers.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/registry.hpp"
#include "tests/engine/registry/desktop_sandbox.hpp"

namespace quarno {
namespace {

using testing::DesktopSandbox;
using ::testing::HasSubstr;
using testing::WriteFile;

class OpenFile : public ::testing::Test {
 protected:
  OpenFile() {
    engine_.OnCMessage = [this](TObject*, int, const std::string& text) {
      messages_.push_back(text);
    };
  }
  // Members are built in this order, so the sandbox stands before the engine is made and outlives
  // it.
  DesktopSandbox sandbox_;
  ScopedScriptedMessageBox boxes_;
  TArkDir engine_;
  std::vector<std::string> messages_;
};

TEST_F(OpenFile, OrdinaryFilesGoToTheDesktopOpener) {
  const std::string file = sandbox_.Work() + "-read me.txt";
  WriteFile(file, "x");
  EXPECT_TRUE(OpenFileWithTool(engine_, file, "--ignored"));
  EXPECT_TRUE(OpenFolderWithTool(engine_, sandbox_.Work()));
  const auto calls = sandbox_.Calls("xdg-open");
  ASSERT_EQ(calls.size(), 2u);
  // The file is the only argument: the tool parameters "--ignored" do not reach xdg-open.
  EXPECT_EQ(calls[0], std::vector<std::string>{file});
  EXPECT_EQ(calls[1], std::vector<std::string>{sandbox_.Work()});
  EXPECT_TRUE(boxes_.Questions().empty());
}

TEST_F(OpenFile, OpenerFailureIsReported) {
  sandbox_.SetExitStatus("xdg-open", 4);
  EXPECT_FALSE(OpenFileWithTool(engine_, sandbox_.Work() + "a.txt", ""));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_THAT(messages_[0], HasSubstr("Cannot open " + sandbox_.Work() + "a.txt"));
}

TEST_F(OpenFile, InfFilesAreNotInstalledHere) {
  const std::string file = sandbox_.Work() + "setup.INF";
  WriteFile(file, "[DefaultInstall]\n");
  EXPECT_FALSE(OpenFileWithTool(engine_, file, ""));
  // InstallInf takes no engine and reports by its result 0, so the single message below comes from
  // OpenFileWithTool. The upper-case extension is recognised too.
  EXPECT_EQ(InstallInf(file, ".ntx86"), 0);
  // The reason goes to the engine's messages; the window shows it once.
  EXPECT_TRUE(boxes_.Questions().empty());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_THAT(messages_[0], HasSubstr("Cannot install setup.INF: installing setup-information (INF) files is not available on this system"));
  EXPECT_TRUE(sandbox_.Calls("xdg-open").empty());
}

TEST_F(OpenFile, RegFilesAreImportedOnlyWhenTheUserAgrees) {
  const std::string file = sandbox_.Work() + "settings.reg";
  WriteFile(file,
                "REGEDIT4\r\n\r\n"
                "[HKEY_CURRENT_USER\\Software\\Quarno\\Imported]\r\n"
                "\"Name\"=\"Value\"\r\n"
                "\"Count\"=dword:00000010\r\n"
                "\r\n"
                "[HKEY_CLASSES_ROOT\\.pak]\r\n"
                "@=\"Quarno.pak\"\r\n");
  // The default answer is No: nothing is imported.
  EXPECT_FALSE(OpenFileWithTool(engine_, file, ""));
  ASSERT_EQ(boxes_.Questions().size(), 1u);
  EXPECT_EQ(boxes_.Questions()[0].flags & MB_TYPEMASK, MB_YESNO);
  // In a Yes/No box the second button is No, so a careless Enter imports nothing.
  EXPECT_EQ(boxes_.Questions()[0].flags & MB_DEFMASK, MB_DEFBUTTON2);
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\Quarno\\Imported", "Name"), "");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_THAT(messages_[0], HasSubstr("were not imported"));

  // ImportRegFile asks for itself, so the direct call needs its own Yes.
  boxes_.Answer(IDYES);
  std::string why;
  EXPECT_TRUE(ImportRegFile(file, why)) << why;
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\Quarno\\Imported", "Name"), "Value");
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Quarno\\Imported"));
  // A dword in a .reg file is hexadecimal: 00000010 is 16.
  EXPECT_EQ(registry.ReadInteger("Count"), 16);
  // The "@" line sets the key's default value, which is read back with an empty name.
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, ".pak", ""), "Quarno.pak");
  EXPECT_TRUE(sandbox_.Calls("xdg-open").empty());
}

TEST_F(OpenFile, BadRegFilesImportNothing) {
  // In "other root" and "bad value" a good X line comes before the fault. X must still be absent
  // afterwards, so an import has to check the whole file before it writes anything.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"other root",
       "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\A]\n\"X\"=\"1\"\n"
       "[HKEY_LOCAL_MACHINE\\Software\\B]\n\"Y\"=\"2\"\n"},
      {"no signature", "[HKEY_CURRENT_USER\\Software\\A]\n\"X\"=\"1\"\n"},
      {"value first", "REGEDIT4\n\"X\"=\"1\"\n[HKEY_CURRENT_USER\\Software\\A]\n"},
      {"bad value", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\A]\n\"X\"=\"1\"\nrubbish\n"},
      {"empty", ""},
  };
  for (const auto& [label, text] : cases) {
    const std::string file = sandbox_.Work() + "bad.reg";
    WriteFile(file, text);
    boxes_.Clear();
    // The user agrees each time, so the refusal can only come from the file's content.
    boxes_.Answer(IDYES);
    std::string why;
    EXPECT_FALSE(ImportRegFile(file, why)) << label;
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\A", "X"), "") << label;
    // Only the question was asked; the reason is for the caller to show.
    EXPECT_EQ(boxes_.Questions().size(), 1u) << label;
    EXPECT_THAT(why, HasSubstr("Cannot import " + file)) << label;
  }
  boxes_.Clear();
  std::string why;
  EXPECT_FALSE(ImportRegFile(sandbox_.Work() + "missing.reg", why));
  // A missing file is refused before the user is asked, unlike a file with bad content, which
  // costs one question.
  EXPECT_TRUE(boxes_.Questions().empty());
  EXPECT_THAT(why, HasSubstr("does not exist"));
}

}  // namespace
}  // namespace quarno
