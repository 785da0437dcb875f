// The wrappers and TArchiveFile against the fake library, built under every library
// file name in a folder of its own: command lines, the choice of wrapper, the listing
// calls, the progress protocol and the errors.
#include <gtest/gtest.h>

#include "formats/archiver-libs/archive_file.hpp"
#include "formats/archiver-libs/archiver.hpp"
#include "formats/archiver-libs/window_messages.hpp"
#include "platform/base/dynamic_library.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/small_disk.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// The fake's record of what it was asked, read from the loaded copy of one library.
struct FakeView {
  // The wrapper and this view must work on the same loaded copy, because the record lives inside
  // the library. Each accessor looks up its function and calls it anew, so it shows the state at
  // that moment.
  explicit FakeView(const char* library) : lib(DynamicLibrary::Load(library)) {}
  std::string Command() const { return lib.Function<const char* (*)()>("FakeLastCommand")(); }
  std::string Entry() const { return lib.Function<const char* (*)()>("FakeLastEntry")(); }
  ArcWindow Owner() const { return lib.Function<ArcWindow (*)()>("FakeOwner")(); }
  int ProgressAnswer() const { return lib.Function<int (*)()>("FakeProgressAnswer")(); }
  int Calls() const { return lib.Function<int (*)()>("FakeCalls")(); }
  DynamicLibrary lib;
};

// Points the library search at the folder of fakes before each test and clears it afterwards. The
// setting is global, so without the reset it would reach tests outside this fixture.
class WrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLibraryFolder(std::string(QUARNO_BIN_DIR) + "/fake-archiver-libs");
  }
  void TearDown() override {
    SetLibraryFolder("");
  }
  testing::ScratchFolder scratch_{"wrappers"};
  std::string folder_ = scratch_.Path();
};

TEST_F(WrapperTest, LhaExtractCommandLine) {
  TArchiveFile file;
  file.SetFileName("/a.lzh");
  EXPECT_EQ(file.ArchiverType(), AtLha);
  EXPECT_EQ(file.UnpackFiles(0, nullptr, "/out", {}), 0);
  // The comparison is exact: the doubled blank after the switches and the one at the very end are
  // part of the expected text.
  EXPECT_EQ(file.CommandLine(), "x -+ -a1  \"/a.lzh\" \"/out/\" ");
  FakeView fake("UNLHA32.DLL");
  EXPECT_EQ(fake.Command(), file.CommandLine());

  // With a progress handler the owner window is registered and "-n1" follows "-a1".
  int messages = 0;
  // Stands in for a user who cancels at the first message. The request travels back through the
  // `abort` reference and shows up as the library's progress answer of 1; the fake still returns 0
  // from the call.
  file.OnProgress = [&](TArchiveFile* sender, int state, ArcExtractingInfo* info, bool& abort) {
    EXPECT_EQ(sender, &file);
    EXPECT_EQ(state, 0);
    EXPECT_STREQ(info->SourceFileName, "dir/file.txt");
    ++messages;
    abort = true;
  };
  EXPECT_EQ(file.UnpackFiles(0, nullptr, "/out", {}), 0);
  EXPECT_EQ(file.CommandLine(), "x -+ -a1 -n1  \"/a.lzh\" \"/out/\" ");
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(fake.ProgressAnswer(), 1);  // the abort reached the library
  EXPECT_EQ(fake.Owner(), 0u);          // and the window was unregistered afterwards
  // The component keeps its own window after the call; only the library's registration is gone.
  EXPECT_NE(file.ProgressWindow(), 0u);
}

TEST_F(WrapperTest, NoHandlerNoWindow) {
  TArchiveFile file;
  file.SetFileName("/a.tar");
  file.UnpackFiles(0, nullptr, "/o", {});
  EXPECT_EQ(file.ProgressWindow(), 0u);
}

TEST_F(WrapperTest, TarCommandLines) {
  TArchiveFile file;
  file.SetFileName("a.tar");
  EXPECT_EQ(file.ArchiverType(), AtTar);
  file.UnpackFiles(0, nullptr, "/o", {});
  EXPECT_EQ(file.CommandLine(), "x  -f \"a.tar\" -o \"/o/\" ");
  // The extension is matched without regard to case, and the switch from .tar to .TGZ adds "-z" to
  // the command.
  file.SetFileName("a.TGZ");
  EXPECT_EQ(file.ArchiverType(), AtTgz);
  EXPECT_NE(dynamic_cast<TTgz32*>(file.Archiver()), nullptr);
  file.UnpackFiles(0, nullptr, "/o", {});
  EXPECT_EQ(file.CommandLine(), "x -z  -f \"a.TGZ\" -o \"/o/\" ");
  // Options belong to the component and survive a change of file name. Here A = 1 appears as -AH,
  // X = 0 as --use-directory=0 and Jm = 9 as -B9.
  file.Options().Jm = 9;
  file.Options().X = 0;
  file.Options().A = 1;
  file.SetFileName("a.tbz");
  file.UnpackFiles(0, nullptr, "/o", {std::string("d\\e.txt")});
  EXPECT_EQ(file.CommandLine(),
            "x -AH --use-directory=0 -B9  -f \"a.tbz\" -o \"/o/\" \"d\\e.txt\" ");
}

TEST_F(WrapperTest, ZipNamesAndSelfExtractorPath) {
  TArchiveFile file;
  file.SetFileName("/z/a.zip");
  file.UnpackFiles(0, nullptr, "", {std::string("dir\\[x].txt")});
  // The ZIP wrapper rewrites member names: the backslash becomes a slash, and "[" becomes "[[]", a
  // set holding just the bracket, so it matches literally. The empty folder leaves out the folder
  // argument.
  EXPECT_EQ(file.CommandLine(), "-x  \"/z/a.zip\" \"dir/[[]x].txt\" ");

  // The self-extractor's output path is quoted: it may hold blanks.
  const std::string stubs = folder_ + "stubs";
  ForceDirectories(stubs);
  WriteFile(stubs + "/sfx16.dat", "STUB");
  const std::string archive = folder_ + "my archive.zip";
  WriteFile(archive, "ZIPDATA");
  const char* old_path = std::getenv("PATH");
  // Copied before setenv runs, because changing the environment may invalidate the pointer that
  // getenv returned.
  const std::string saved = old_path ? old_path : "";
  // The stub is found through PATH, so PATH is narrowed to the one folder holding it and restored
  // straight after the call.
  setenv("PATH", stubs.c_str(), 1);
  file.SetFileName(archive);
  EXPECT_EQ(file.MakeSfx(0, nullptr, ""), 0);
  setenv("PATH", saved.c_str(), 1);
  const std::string sfx = folder_ + "my archive.EXE";
  // The self-extractor is the stub followed directly by the archive; the "-A" command then runs on
  // that joined file.
  EXPECT_EQ(ReadFile(sfx), "STUBZIPDATA");
  EXPECT_EQ(file.CommandLine(), "-A \"" + sfx + "\"");
}

// A self-extractor that does not fit on its disk (a small tmpfs, mounted as root)
// fails with the system's reason, and no part of it is left.
TEST_F(WrapperTest, ASelfExtractorOnAFullDiskSaysWhyAndLeavesNothing) {
  const std::string disk = folder_ + "disk";
  // The disk holds 65536 bytes and the archive alone has 300000, so the copy must run out of room
  // partway.
  const testing::SmallDisk small(disk, 65536);
  if (!small.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
  const std::string stubs = folder_ + "stubs";
  ForceDirectories(stubs);
  WriteFile(stubs + "/kmtarsef.exe", "STUB");
  const std::string archive = folder_ + "a.tar";
  WriteFile(archive, std::string(300000, 'x'));
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", stubs.c_str(), 1);
  TArchiveFile file;
  file.SetFileName(archive);
  // The message is kept and checked later, so that PATH is restored first. If nothing is thrown it
  // stays empty and both searches below fail.
  std::string said;
  try {
    file.MakeSfx(0, nullptr, disk);
  } catch (const EArchiver& e) {
    said = e.Message();
  }
  setenv("PATH", saved.c_str(), 1);
  EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
  EXPECT_NE(said.find(disk), std::string::npos) << said;
  EXPECT_FALSE(FileExists(disk + "/a.EXE"));
}

TEST_F(WrapperTest, OtherBuilders) {
  TArchiveFile file;
  file.SetFileName("/g.gca");
  file.UnpackFiles(0, nullptr, "/o", {});
  EXPECT_EQ(file.CommandLine(), "e  \"/g.gca\" \"/o/\" ");
  file.UnpackFiles(0, nullptr, "/o", {std::string("f")});
  // Naming a member changes the command word from "e" to "ex".
  EXPECT_EQ(file.CommandLine(), "ex  \"/g.gca\" \"/o/\" \"f\" ");

  file.SetFileName("/r.rar");
  file.UnpackFiles(0, nullptr, "/o", {});
  EXPECT_EQ(file.CommandLine(), "-x -u  \"/r.rar\" \"/o/\" ");
  // X = 0 turns "-x" into "-e" for RAR. It stays set until it is put back to -1 below, ahead of
  // the BGA and YZ1 checks.
  file.Options().X = 0;
  file.UnpackFiles(0, nullptr, "/o", {});
  EXPECT_EQ(file.CommandLine(), "-e -u  \"/r.rar\" \"/o/\" ");
  file.Options().PackFilter = PfArchiver;
  EXPECT_THROW(
      {
        try {
          // EXPECT_THROW looks only at the type, so the inner handler checks the text and throws
          // again for the outer check to see.
          file.PackFiles(0, nullptr, "/", {std::string("x")});
        } catch (const EArchiver& e) {
          EXPECT_EQ(e.Message(), "PackFiles Exception");
          throw;
        }
      },
      EArchiver);
  file.Options().X = -1;

  file.SetFileName("/b.bza");
  EXPECT_EQ(file.ArchiverType(), AtBga);
  file.UnpackFiles(0, nullptr, "", {});
  EXPECT_EQ(file.CommandLine(), "x -n -j  \"/b.bza\" ");

  file.SetFileName("/y.yz1");
  file.Options().M = 0;
  file.UnpackFiles(0, nullptr, "", {});
  EXPECT_EQ(file.CommandLine(), "x -+ -c2 -y2  \"/y.yz1\" ");
}

TEST_F(WrapperTest, Yz1SelfExtractorEndsWithTheLength) {
  const std::string stubs = folder_ + "stubs";
  ForceDirectories(stubs);
  WriteFile(stubs + "/yzdos16.sfx", "S");
  const std::string archive = folder_ + "a.yz1";
  WriteFile(archive, std::string(1000, 'x'));
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", stubs.c_str(), 1);
  TArchiveFile file;
  file.SetFileName(archive);
  EXPECT_EQ(file.MakeSfx(0, nullptr, ""), 0);
  setenv("PATH", saved.c_str(), 1);
  const std::string sfx = ReadFile(folder_ + "a.exe");
  // 1 stub byte, 1000 archive bytes and 4 for the length. It must stop here on a wrong size, since
  // substr throws when its start lies past the end.
  ASSERT_EQ(sfx.size(), 1005u);
  // The archive length is stored with the high byte first: 1000 is 0x3E8, giving 00 00 03 E8. The
  // explicit count of 4 keeps the leading zero bytes in the expected string.
  EXPECT_EQ(sfx.substr(1001), std::string("\x00\x00\x03\xE8", 4));
}

TEST_F(WrapperTest, SwitchesThatDoNotFitRaiseMessages) {
  TArchiveFile file;
  file.SetFileName("/a.lzh");
  file.Options().Jse = 1;
  EXPECT_THROW(file.UnpackFiles(0, nullptr, "", {}), EArchiver);
  // Taken back to "not given", so that the second exception can only come from Jso.
  file.Options().Jse = -1;
  file.Options().Jso = 1;
  EXPECT_THROW(file.UnpackFiles(0, nullptr, "", {}), EArchiver);
}

TEST_F(WrapperTest, ChoosingTheWrapper) {
  TArchiveFile file;
  // Before a file name is set there is no wrapper, and the type still reads as automatic.
  EXPECT_EQ(file.ArchiverType(), AtAutoDetect);
  EXPECT_EQ(file.Archiver(), nullptr);
  file.SetFileName("a.lzs");
  EXPECT_NE(dynamic_cast<TLha32*>(file.Archiver()), nullptr);
  TArchiver* lha = file.Archiver();
  // An unknown extension leaves the wrapper in place: the same object is returned, not a new one
  // of the same kind. Setting AtNone or AtAutoDetect does not disturb it either.
  file.SetFileName("a.xyz");
  EXPECT_EQ(file.Archiver(), lha);
  EXPECT_EQ(file.ArchiverType(), AtLha);
  file.SetArchiverType(AtNone);
  EXPECT_EQ(file.ArchiverType(), AtLha);
  file.SetArchiverType(AtAutoDetect);
  EXPECT_EQ(file.Archiver(), lha);
  // A number that stands for no wrapper raises an error instead of being ignored.
  EXPECT_THROW(file.SetArchiverType(static_cast<TArchiverType>(20)), EArchiver);

  // A file every probe accepts ends as LHA, the last one asked.
  const std::string exe = folder_ + "setup.exe";
  WriteFile(exe, "FAKE");
  EXPECT_EQ(ArchiverTypeByName(exe, true), AtLha);
  const std::string none = folder_ + "other.exe";
  // No probe accepts this content, so the answer is AtNone.
  WriteFile(none, "MZ");
  EXPECT_EQ(ArchiverTypeByName(none, true), AtNone);
  const std::string tgz = folder_ + "data.bin";
  WriteFile(tgz, "FAKETGZ");
  EXPECT_EQ(ArchiverTypeByName(tgz, false), AtLha);  // the fake's LHA accepts it too
}

TEST_F(WrapperTest, ListingThroughTheComponent) {
  const std::string archive = folder_ + "a.lzh";
  WriteFile(archive, "FAKE");
  TArchiveFile file;
  file.SetFileName(archive);
  // The result reads the other way round from what one may expect: false means the archive was
  // opened, and true, as with the "NOPE" content below, means it was refused.
  EXPECT_FALSE(file.OpenArchive(0, 0));
  ArcMemberRecord record;
  ASSERT_EQ(file.FindFirst("*", record), 0);
  EXPECT_STREQ(record.FileName, "docs/readme.txt");
  EXPECT_EQ(DosDateTimeToDateTime(record.DosDate, record.DosTime),
            EncodeDate(2000, 1, 1) + EncodeTime(12, 0, 0, 0));
  // The fake lists two members, so the second FindNext reports the end with -1.
  ASSERT_EQ(file.FindNext(record), 0);
  EXPECT_EQ(file.FindNext(record), -1);
  EXPECT_EQ(file.CloseArchive(), 0);

  WriteFile(archive, "NOPE");
  EXPECT_TRUE(file.OpenArchive(0, 0));
  // Mode 2 and extra mode 16 are added, so the fake records 18.
  EXPECT_EQ(file.CheckArchive(2, 16), 0);
  FakeView fake("UNLHA32.DLL");
  EXPECT_EQ(fake.Entry(), "UnlhaCheckArchive:18");  // LHA passes mode + extra mode
  EXPECT_EQ(DosDateTimeToDateTime(0, 0), 0);
  // 0x2821 is a valid date, 1 January 2000 (year 20 after 1980, month 1, day 1), but 0xFFFF means
  // hour 31 and minute 63. A bad time makes the whole result 0, not just its time part.
  EXPECT_EQ(DosDateTimeToDateTime(0x2821, 0xFFFF), 0);
}

// The entries every single-library wrapper passes straight through: which library and
// entry each reaches, the check mode it passes and whether it has owner-window entries.
TEST_F(WrapperTest, SingleLibraryEntries) {
  struct Case {
    TArchiverType type;
    const char* library;
    const char* prefix;
    // LHA and ARJ add the extra mode, 2 + 16 = 18; the others pass on the plain mode 2.
    int check_mode;  // for CheckArchive(mode 2, extra mode 16)
    bool owner_entries;
    bool unpacks_to_memory;
  };
  const Case cases[] = {
      {AtLha, "UNLHA32.DLL", "Unlha", 18, true, true},
      {AtArj, "UNARJ32J.DLL", "Unarj", 18, true, false},
      {AtTar, "tar32.dll", "Tar", 2, true, true},
      {AtCab, "CAB32.DLL", "Cab", 2, true, true},
      {AtRar, "UNRAR32.DLL", "Unrar", 2, true, true},
      {AtBga, "BGA32.DLL", "Bga", 2, true, false},
      {AtYz1, "YZ1.DLL", "Yz1", 2, true, false},
      {AtGCA, "UNGCA32.DLL", "UnGCA", 2, false, false},
  };
  for (const Case& c : cases) {
    // Names the wrapper in each failure of this round, as the checks themselves are alike for
    // every case.
    SCOPED_TRACE(c.prefix);
    std::unique_ptr<TArchiver> archiver = CreateArchiver(c.type);
    ASSERT_NE(archiver, nullptr);
    FakeView fake(c.library);
    archiver->CheckArchive("/a.arc", 2, 16);
    EXPECT_EQ(fake.Entry(),
              std::string(c.prefix) + "CheckArchive:" + std::to_string(c.check_mode));

    // Without owner-window entries the call returns false, yet the wrapper still remembers the
    // handle: OwnerWindow gives 5 while the library's own owner stays 0. KillOwnerWindow clears
    // the remembered handle in both cases.
    EXPECT_EQ(archiver->SetOwnerWindow(5, nullptr), c.owner_entries);
    EXPECT_EQ(archiver->OwnerWindow(), 5u);
    EXPECT_EQ(fake.Owner(), c.owner_entries ? 5u : 0u);
    EXPECT_EQ(archiver->KillOwnerWindow(5), c.owner_entries);
    EXPECT_EQ(archiver->OwnerWindow(), 0u);
    EXPECT_EQ(fake.Owner(), 0u);

    if (c.unpacks_to_memory) {
      char buffer[4] = {};
      std::uint32_t written = 0;
      EXPECT_EQ(archiver->UnpackToMem(0, "/a.arc", TArchiverOptions(), "m.txt", buffer,
                                      sizeof buffer, written),
                0);
      EXPECT_EQ(fake.Entry(), std::string(c.prefix) + "ExtractMem");
      EXPECT_EQ(fake.Command(), archiver->LastCommandLine());
      // Built from the reported count, so the check does not rely on a terminating zero in the
      // buffer.
      EXPECT_EQ(std::string(buffer, written), "hi");
    }
  }
}

TEST_F(WrapperTest, PackingBuildsTheListFirst) {
  WriteFile(folder_ + "one.txt", "1");
  WriteFile(folder_ + "two.txt", "2");
  TArchiveFile file;
  file.SetFileName(folder_ + "new.tar");
  std::vector<std::string> found;
  file.OnProgress = [&](TArchiveFile*, int state, ArcExtractingInfo* info, bool&) {
    // 2053 marks a file found while the list is built. Messages with another state are passed
    // over, so only the names from that stage are collected.
    if (state == 2053) found.push_back(info->SourceFileName);
  };
  EXPECT_EQ(file.PackFiles(0, nullptr, folder_, {std::string("*.txt")}), 0);
  EXPECT_EQ(found, (std::vector<std::string>{"one.txt", "two.txt"}));
  // The library gets the finished list rather than the pattern: names relative to the folder,
  // which is itself given with "-o".
  EXPECT_EQ(file.CommandLine(),
            "c --check-all-path=1  -f \"" + folder_ + "new.tar\" -o \"" + folder_ + "\" \"one.txt\" \"two.txt\" ");

  // Files outside the date range: nothing to pack, the library is not called.
  FakeView fake("tar32.dll");
  // Taken after the successful pack, so an unchanged count proves that neither of the next two
  // attempts reached the library.
  const int calls = fake.Calls();
  file.Options().Jo = "19900101";
  file.Options().Job = "19900102";
  file.SetOutputSize(16);
  EXPECT_EQ(file.PackFiles(0, nullptr, folder_, {std::string("*.txt")}), 0);
  EXPECT_EQ(fake.Calls(), calls);
  // The output holds an empty text, since no library ran to write one.
  EXPECT_EQ(file.Output()[0], '\0');
  // An abort while the list is built stops before the library.
  file.Options().Jo = kNotGiven;
  file.Options().Job = kNotGiven;
  file.OnProgress = [](TArchiveFile*, int, ArcExtractingInfo*, bool& abort) { abort = true; };
  // An abort returns 0x8020, unlike the empty list above, which counts as success with 0.
  EXPECT_EQ(file.PackFiles(0, nullptr, folder_, {std::string("*.txt")}), 0x8020);
  EXPECT_EQ(fake.Calls(), calls);
}

TEST_F(WrapperTest, OutputBufferAndReturnCodes) {
  TArchiveFile file;
  file.SetFileName("/a.lzh");
  file.SetOutputSize(64);
  EXPECT_EQ(file.OutputSize(), 64);
  // The fake fails for this folder, and its code reaches the caller unchanged instead of becoming
  // an exception.
  EXPECT_EQ(file.UnpackFiles(0, nullptr, "/FAIL", {}), 0x800C);
  // The library's text is delivered on failure too. Comparing through c_str() stops at the first
  // zero byte, whatever the 64-byte buffer holds after it.
  EXPECT_STREQ(file.Output().c_str(), "ran Unlha");
}

TEST(WrapperMissingTest, MissingLibrariesRaiseTheirTexts) {
  const testing::ScratchFolder no_libraries("nolibs");
  const std::string& empty = no_libraries.Path();
  struct Case {
    const char* name;
    const char* text;
  };
  // Each round loads the wrapper from the fakes, unloads its library, moves the search to an empty
  // folder and sets the same name again. Only that last step may throw; an exception from the
  // first SetFileName would end the test, as it lies outside the try.
  for (const Case& c : {Case{"a.gca", "UnGCA UNGCA32.DLL Exception"},
                        Case{"a.bel", "Unbel UNBEL32.DLL Exception"},
                        Case{"a.yz1", "Yz1 LoadDll Exception"},
                        Case{"a.gza", "Bga BGA32.DLL Exception"},
                        Case{"a.tgz", "tar/tgz/taz/bz2 tar32.dll"}}) {
    // Libraries stay loaded for the run once loaded: unload this one first.
    SetLibraryFolder(std::string(QUARNO_BIN_DIR) + "/fake-archiver-libs");
    TArchiveFile file;
    file.SetFileName(c.name);
    file.Archiver()->FreeDLL();
    SetLibraryFolder(empty);
    try {
      file.SetFileName(c.name);
      // Reached only when no exception came; without it a library that loads after all would pass
      // unnoticed.
      ADD_FAILURE() << c.name;
    } catch (const EArchiver& e) {
      EXPECT_EQ(e.Message(), c.text);
    }
  }
  // This test has no fixture to clean up after it, so it resets the global library folder itself.
  SetLibraryFolder("");
  TArchiveFile no_wrapper;
  // With no file name set there is no wrapper to ask, and this too is reported as EArchiver.
  EXPECT_THROW(no_wrapper.UnpackFiles(0, nullptr, "", {}), EArchiver);
}

TEST(WindowMessagesTest, RegisteredNamesAndWindows) {
  // Registering a name that differs only in case gives the same message number, while another name
  // gives another number.
  EXPECT_EQ(RegisterWindowMessage("wm_arcextract"), RegisterWindowMessage("WM_ARCEXTRACT"));
  EXPECT_NE(RegisterWindowMessage("wm_arcextract"), RegisterWindowMessage("other"));
  // The handler doubles its first parameter, so an answer of 42 for 21 shows that both the
  // argument and the result pass through.
  const ArcWindow window = CreateMessageWindow(
      [](std::uint32_t, std::uintptr_t wparam, std::intptr_t) { return std::intptr_t(wparam * 2); });
  EXPECT_EQ(QuarnoSendWindowMessage(window, 1, 21, 0), 42);
  DestroyMessageWindow(window);
  // The old handle is used on purpose: after the window is destroyed a message to it gives 0, and
  // the handler no longer answers.
  EXPECT_EQ(SendWindowMessage(window, 1, 21, 0), 0);
}

}  // namespace
}  // namespace quarno
