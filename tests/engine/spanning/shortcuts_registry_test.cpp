// Desktop entries as shortcuts, and registry values exported as REGEDIT4.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ark_dir.hpp"
#include "engine/open_file.hpp"
#include "engine/registry_export.hpp"
#include "engine/registry_helpers.hpp"
#include "engine/shortcuts.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/registry.hpp"
#include "tests/engine/registry/desktop_sandbox.hpp"
#include "tests/support/small_disk.hpp"

namespace quarno {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::DesktopSandbox;
using testing::ReadFile;
using testing::WriteFile;

// Shared set-up for the shortcut tests. The target's name has two dots, so an expected entry such
// as report.final.txt.desktop shows that the suffix is added to the whole name and does not
// replace ".txt".
class ShortcutTest : public ::testing::Test {
 protected:
  ShortcutTest() {
    engine.OnCMessage = [this](TObject*, int, const std::string& text) { messages.push_back(text); };
    // The work folder has to exist before the target file can be written into it.
    ForceDirectories(sandbox.Work());
    file = sandbox.Work() + "report.final.txt";
    WriteFile(file, "x");
  }
  DesktopSandbox sandbox;
  TArkDir engine;
  std::string file;
  std::vector<std::string> messages;
};

TEST_F(ShortcutTest, PlacesMapToTheDesktopAndTheApplicationsMenu) {
  const std::string applications = sandbox.DataHome() + "applications/";
  struct Case {
    int location;
    std::string group;
    std::string entry;
  };
  // A group becomes a subfolder of the desktop or applications folder, and an empty one puts the
  // entry straight into that folder. For kShortcutOwnFolder the group text is itself the
  // destination folder.
  const Case cases[] = {
      {kShortcutDesktop, "", sandbox.Home() + "Desktop/report.final.txt.desktop"},
      {kShortcutDesktop, "Reports", sandbox.Home() + "Desktop/Reports/report.final.txt.desktop"},
      {kShortcutPrograms, "Quarno Group", applications + "Quarno Group/report.final.txt.desktop"},
      {kShortcutStartMenu, "", applications + "report.final.txt.desktop"},
      {kShortcutOwnFolder, sandbox.Work() + "links", sandbox.Work() + "links/report.final.txt.desktop"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(CreateShortcut(engine, file, c.location, c.group)) << c.entry;
    EXPECT_TRUE(FileExists(c.entry)) << c.entry;
  }
  // The first case is the desktop entry without a group. Its text is read back to check that the
  // label keeps the full file name and that the path is quoted.
  const std::string text = ReadFile(cases[0].entry);
  EXPECT_THAT(text, HasSubstr("[Desktop Entry]\nType=Application\nName=report.final.txt\n"));
  EXPECT_THAT(text, HasSubstr("Exec=xdg-open \"" + file + "\"\n"));
}

TEST_F(ShortcutTest, ExecLineQuotesWhatTheShellAndFieldCodesWouldTakeApart) {
  // Traced in two steps: "b" in quotes first becomes \"b\" and then \\"b\\", while $c becomes \$c
  // and then \\$c. The percent sign is only doubled, as no backslash is involved.
  const std::string text = DesktopEntryText("/w/a \"b\" $c 100%.txt");
  // Quoting rules first ("\"", "$" escaped, "%" doubled), then the string escapes
  // double every backslash.
  EXPECT_THAT(text, HasSubstr(R"(Exec=xdg-open "/w/a \\"b\\" \\$c 100%%.txt")" "\n"));
}

TEST_F(ShortcutTest, PlacesWithoutAFolderHereAndEscapingGroupsMakeNothing) {
  EXPECT_FALSE(CreateShortcut(engine, file, kShortcutQuickLaunch, ""));
  EXPECT_FALSE(CreateShortcut(engine, file, kShortcutSendTo, "x"));
  // Two steps up from the Desktop folder would leave the home folder, so the group is refused and
  // the folder must not turn up under the sandbox root either.
  EXPECT_FALSE(CreateShortcut(engine, file, kShortcutDesktop, "../../escaped"));
  EXPECT_FALSE(DirectoryExists(sandbox.Root() + "escaped"));
  EXPECT_FALSE(CreateShortcut(engine, file, kShortcutOwnFolder, ""));
  // The four refused calls above add up to exactly four messages, so the user is told of a refusal
  // as well as the caller.
  EXPECT_EQ(messages.size(), 4u);
}

class RegistryExportTest : public ::testing::Test {
 protected:
  DesktopSandbox sandbox;
  std::string Target() { return sandbox.Work() + "backup.reg"; }
};

TEST_F(RegistryExportTest, WholeKeyIsWrittenDepthFirstWithEscapesAndTypes) {
  ForceDirectories(sandbox.Work());
  // The data argument comes before the value name. Quotes and backslashes in the data are both
  // escaped with a backslash in the export.
  RegWriteString(HKEY_CURRENT_USER, "Software\\Test", "C:\\Program Files\\say \"hi\"", "Path");
  // An empty value name addresses the key's default value, which the export writes as "@" without
  // quotes.
  RegWriteString(HKEY_CURRENT_USER, "Software\\Test", "default", "");
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Test", true));
    reg.WriteInteger("Count", 0x1234ABCD);
    // The length is given because the data starts with a zero byte; built from a plain C string,
    // the value would be empty.
    reg.WriteBinaryData("Blob", std::string("\x00\x7f\xff", 3));
  }
  // A line break cannot stand inside a quoted text line, so this string is expected as hex(1)
  // bytes, with 0a between the two lines and no closing zero byte.
  RegWriteString(HKEY_CURRENT_USER, "Software\\Test\\Sub", "line one\nline two", "Note");

  // An empty value name asks for the whole key with its subkeys. Every value gets its own key
  // header and a blank line after it, and the values of a key come before those of its subkey.
  BackupReg(HKEY_CURRENT_USER, "Software\\Test", "", Target());
  EXPECT_EQ(ReadFile(Target()),
            "REGEDIT4\n\n"
            "[HKEY_CURRENT_USER\\Software\\Test]\n"
            "\"Path\"=\"C:\\\\Program Files\\\\say \\\"hi\\\"\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\Test]\n"
            "@=\"default\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\Test]\n"
            "\"Count\"=dword:1234abcd\n\n"
            "[HKEY_CURRENT_USER\\Software\\Test]\n"
            "\"Blob\"=hex:00,7f,ff\n\n"
            "[HKEY_CURRENT_USER\\Software\\Test\\Sub]\n"
            "\"Note\"=hex(1):6c,69,6e,65,20,6f,6e,65,0a,6c,69,6e,65,20,74,77,6f\n\n");
}

// A value that does not fit on the disk (a small tmpfs, mounted as root) raises
// with the system's reason.
TEST_F(RegistryExportTest, AFullDiskSaysWhy) {
  ForceDirectories(sandbox.Work());
  const std::string disk = sandbox.Work() + "disk";
  // The disk holds 8192 bytes. The value below has 20000, and each byte takes at least two hex
  // digits in the export, so the text cannot fit.
  const testing::SmallDisk small(disk, 8192);
  if (!small.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Test", true));
    reg.WriteBinaryData("Large", std::string(20000, '\x5a'));
  }
  // Stays empty if nothing is raised, which makes both checks below fail; no separate check for a
  // missing exception is needed.
  std::string said;
  try {
    BackupReg(HKEY_CURRENT_USER, "Software\\Test", "Large", disk + "/backup.reg");
  } catch (const Exception& e) {
    said = e.Message();
  }
  EXPECT_THAT(said, HasSubstr("No space left on device"));
  EXPECT_THAT(said, HasSubstr("backup.reg"));
}

TEST_F(RegistryExportTest, OneValueIsAppendedAndMissingOnesWriteNothing) {
  ForceDirectories(sandbox.Work());
  RegWriteString(HKEY_CURRENT_USER, "Software\\Test", "1", "A");
  RegWriteString(HKEY_CURRENT_USER, "Software\\Test", "2", "B");
  // B is exported before A, so the expected text shows that a second call appends in call order
  // and does not repeat the REGEDIT4 line.
  BackupReg(HKEY_CURRENT_USER, "Software\\Test", "B", Target());
  BackupReg(HKEY_CURRENT_USER, "Software\\Test", "A", Target());
  // From here three calls find nothing to export, and the file must stay as the first two left it.
  BackupReg(HKEY_CURRENT_USER, "Software\\Test", "Missing", Target());
  BackupReg(HKEY_CURRENT_USER, "Software\\Nothing", "", Target());
  BackupReg(HKEY_LOCAL_MACHINE, "Software", "", Target());
  EXPECT_EQ(ReadFile(Target()),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Test]\n\"B\"=\"2\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\Test]\n\"A\"=\"1\"\n\n");
  // With nothing to export, a new file is not even created, so no file with a bare REGEDIT4 line
  // is left behind.
  BackupReg(HKEY_CURRENT_USER, "Software\\Nothing", "", sandbox.Work() + "none.reg");
  EXPECT_FALSE(FileExists(sandbox.Work() + "none.reg"));
}

TEST_F(RegistryExportTest, ExportImportsBackUnchanged) {
  ForceDirectories(sandbox.Work());
  const std::string tricky = "a\\b \"q\" \\\\server\\share\\";
  RegWriteString(HKEY_CURRENT_USER, "Software\\Round", tricky, "Text");
  RegWriteString(HKEY_CURRENT_USER, "Software\\Round\\Deep", "x\r\ny", "Lines");
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Round", true));
    // A negative number checks that the sign survives the trip through the unsigned dword form.
    reg.WriteInteger("Number", -2);
  }
  BackupReg(HKEY_CURRENT_USER, "Software\\Round", "", Target());
  // The original keys go first, so whatever is read below can only have come from the import.
  RegDeleteKeyTree(HKEY_CURRENT_USER, "Software\\Round");

  ScopedScriptedMessageBox boxes;
  // The import asks for confirmation; the scripted answer must be in place before the call.
  boxes.Answer(IDYES);
  std::string why;
  ASSERT_TRUE(ImportRegFile(Target(), why)) << why;
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\Round", "Text"), tricky);
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\Round\\Deep", "Lines"), "x\r\ny");
  TRegistry reg;
  // Opened without creating, so this also proves that the import made the key.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Round", false));
  EXPECT_EQ(reg.ReadInteger("Number"), -2);
}

}  // namespace
}  // namespace quarno
