/*
 * Calls the shell helper functions directly and compares their results: the text form of id lists,
 * number and path formatting, desktop lookup, special folders and file wiping. Tests that touch
 * the disk create a ShellSandbox first and take their paths from it, so it must exist before the
 * helper under test runs. Id lists returned by the helpers go into PidlPtr, which frees them even
 * when an assertion ends the test early.
 */
#include "shell/shell_utils.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/exceptions.hpp"
#include "shell/shell_pidl_manager.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/shell_sandbox.hpp"

namespace quarno {
namespace {

using testing::ShellSandbox;

TEST(ShellUtils, IdentifierTextRoundTripsAndBadTextIsRefused) {
  // The length 6 is passed because the bytes contain zeros. 04 00 is the item's size, low byte
  // first and counting itself; 41 42 is its content, and the last 00 00 ends the list. Each byte
  // becomes '#' and its decimal value.
  PidlPtr one(ILFromBytes(std::string("\x04\x00\x41\x42\x00\x00", 6)));
  EXPECT_EQ(PIDLToText(one.get()), "#4#0#65#66#0#0");
  PidlPtr back(StringToPIDL("#4#0#65#66#0#0"));
  ASSERT_TRUE(back);
  EXPECT_TRUE(ILIsSameBytes(back.get(), one.get()));
  PidlPtr desktop(StringToPIDL(""));
  EXPECT_TRUE(IsDesktopPIDL(desktop.get()));
  EXPECT_EQ(PIDLToText(desktop.get()), "");
  EXPECT_EQ(PIDLToText(nullptr), "");
  // A count that runs past the text, a missing terminator, a number that is
  // no byte, or no digits at all: refused.
  for (const char* bad : {"#9#0#65#66#0#0", "#4#0#65#66", "#4#0#65#300#0#0", "#4#0##66#0#0",
                          "#4#0#6x#66#0#0", "junk"}) {
    EXPECT_EQ(StringToPIDL(bad), nullptr) << bad;
  }
}

TEST(ShellUtils, NumbersAndPaths) {
  struct Case {
    const char* digits;
    const char* shown;
  };
  // Groups are counted from the right, and a full leading group gets no separator: "123456" gives
  // "123,456", not ",123,456".
  for (const Case& c : {Case{"1234567", "1,234,567"}, Case{"123", "123"}, Case{"1234", "1,234"},
                        Case{"123456", "123,456"}, Case{"", ""}}) {
    EXPECT_EQ(InsertThousandSeparators(c.digits, ','), c.shown) << c.digits;
  }
  EXPECT_EQ(MakeRelativePath("/desk", "/desk/Report.txt"), "Report.txt");
  EXPECT_THROW(MakeRelativePath("/desk/long", "/desk"), EConvertError);
  EXPECT_EQ(AddBackslash("/a"), "/a/");
  EXPECT_EQ(AddBackslash("/a/"), "/a/");
  EXPECT_EQ(AddBackslash(""), "");
  EXPECT_TRUE(IsDriveReady('a'));
  EXPECT_TRUE(IsDriveReady('Z'));
  EXPECT_THROW(IsDriveReady('1'), EConvertError);
  EXPECT_EQ(RootFolderToCSIDL(rBitBucket), 10);
  EXPECT_EQ(RootFolderToCSIDL(rHistory), 34);
  EXPECT_EQ(RootFolderToCSIDL(rCustom), -1);
}

TEST(ShellUtils, DesktopMatchingTakesOnlyEntriesOfTheDesktopFolder) {
  ShellSandbox box;
  box.Write("/home/Desktop/Report.txt", "r");
  box.Write("/home/Home", "not on the desktop");
  // The lookup ignores case, yet the id list found carries the name as it is on disk.
  PidlPtr found(GetFilePIDLOnDesktop("report.TXT"));
  ASSERT_TRUE(found);
  EXPECT_EQ(PIDLToString(found.get()), box.Desktop() + "/Report.txt");
  // "Home" is a desktop item too, but it lies outside the desktop folder: it
  // neither matches nor makes the search fail.
  EXPECT_EQ(GetFilePIDLOnDesktop("Home"), nullptr);
  EXPECT_EQ(GetFilePIDLOnDesktop("absent"), nullptr);
}

TEST(ShellUtils, PlacesAndValidity) {
  ShellSandbox box;
  std::string file = box.Write("/vol/f.txt", "f");
  PidlPtr pidl(IDListFromPath(file));
  EXPECT_TRUE(isValidPIDL(pidl.get()));
  EXPECT_EQ(GetPIDLDisplayName(pidl.get()), "f.txt");
  EXPECT_GE(GetPIDLIconIndex(pidl.get(), false), 0);
  // A folder directly below the sandbox root counts as a drive.
  EXPECT_TRUE(IsDriveRoot(PidlPtr(IDListFromPath(box.Root() + "/vol")).get()));
  EXPECT_FALSE(IsDriveRoot(pidl.get()));
  EXPECT_TRUE(isRecycleBin(PidlPtr(SpecialFolderLocation(kCsidlBitBucket)).get()));
  std::string path;
  ASSERT_TRUE(GetSpecialFolderPath(kCsidlPersonal, path));
  EXPECT_EQ(path, box.Home() + "/Documents");
  EXPECT_FALSE(GetSpecialFolderPath(kCsidlDrives, path));
  ::unlink(file.c_str());
  // The same id list was valid above, so validity depends on what is on disk at the time of the
  // call.
  EXPECT_FALSE(isValidPIDL(pidl.get()));
  EXPECT_TRUE(ShellDirectoryExists(box.Root()));
  EXPECT_FALSE(ShellDirectoryExists(file));
}

TEST(ShellUtils, WipeOverwritesOnlyRegularFilesAndNeverFollowsLinks) {
  ShellSandbox box;
  std::string target = box.Write("/vol/keep.txt", "precious");
  std::string link = box.Root() + "/vol/link";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_THROW(WipeFile(link), EInOutError);
  EXPECT_EQ(ShellSandbox::Read(target), "precious");

  std::string fifo = box.Root() + "/vol/pipe";
  // Nobody reads this pipe. A plain blocking open for writing would wait for a reader, so the wipe
  // would hang instead of throwing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_THROW(WipeFile(fifo), EInOutError);  // no regular file
  EXPECT_THROW(WipeFile(box.Root() + "/vol/absent"), EInOutError);

  std::string victim = box.Write("/vol/secret.txt", std::string(200000, 's'));
  // A second name for the same data shows what was written before the delete.
  std::string witness = box.Root() + "/vol/witness";
  ASSERT_EQ(::link(victim.c_str(), witness.c_str()), 0);
  WipeFile(victim);
  EXPECT_FALSE(ShellDirectoryExists(victim));
  EXPECT_EQ(::access(victim.c_str(), F_OK), -1);
  // The length is compared too: the overwrite must cover all 200000 bytes and add none.
  EXPECT_EQ(ShellSandbox::Read(witness), std::string(200000, 'X'));
}

}  // namespace
}  // namespace quarno
