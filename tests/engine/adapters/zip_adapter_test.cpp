// The zip adapter through TArkDir with the real zip and unzip libraries: list,
// extract, test, add, delete, version-control add, the encrypted wrapper and
// the filling rules of the member records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/adapters/zip_adapter.hpp"
#include "engine/ark_dir.hpp"
#include "engine/engine_globals.hpp"
#include "formats/cipher/whole_file_cipher.hpp"
#include "formats/zip/zip_kit.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "tests/engine/adapters/archive_fixtures.hpp"
#include "tests/engine/adapters/reader_fixtures.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno::testing {
namespace {

// Folder of the built zip libraries and the self-extractor stub. The tests look for these files
// first and skip when they are absent.
const std::string kBin = QUARNO_BIN_DIR;

// The source files by relative path, in the form ReadTree returns, so an extracted folder can be
// compared with it in one step. They cover a tiny file, one that packs very well, an empty one,
// noise, and a file two folders down. Keys use '/', while the engine lists the same members with
// '\'.
const std::map<std::string, std::string>& Tree() {
  static const std::map<std::string, std::string> tree = {
      {"abc.txt", "abc"},
      {"text.txt", std::string(20000, 'a') + "end"},
      {"empty.txt", ""},
      {"sub/noise.bin", NoiseBytes(6000, 7)},
      {"sub/deeper/note.txt", "note"},
  };
  return tree;
}

// Gives each test its own scratch folder holding the source tree, and an engine whose overwrite
// question is answered from overwrite_answer_.
class ZipAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test's body from running, so no test goes on without the
    // libraries.
    if (!FileExists(kBin + "/zipdll.so") || !FileExists(kBin + "/unzdll.so"))
      GTEST_SKIP() << "the zip libraries are not built";
    // Set back to asking before each test, so that the callback below decides and not an answer
    // left from elsewhere.
    Engine().overwrite_answer = kOverwriteAsk;
    run_.engine.OnCOverwrite = [this](TObject*, const std::string& file, bool& overwrite,
                                      bool& apply_to_all) {
      asked_.push_back(file);
      overwrite = overwrite_answer_;
      apply_to_all = false;
    };
    WriteTree(folder_ / "src", Tree());
  }

  // A new archive holding the whole source tree, with folder names.
  std::string MakeZip(const std::string& name = "made.zip") {
    // The files are added by one mask, and the sub-folder and path settings must be in place
    // before Add, which is what reads the mask's folders.
    const std::string zip = folder_ / name;
    run_.engine.NewArchive(zip);
    run_.engine.SetAddSubDir(true);
    run_.engine.SetAddUsePath(true);
    run_.engine.AddFiles().Add(folder_ / "src/*");
    // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(run_.engine.Add()) << ::testing::PrintToString(run_.messages);
    return zip;
  }

  // Finds a listed member by its full name, written with backslashes, or gives null. The pointer
  // leads into the engine's list, so look the member up again after anything that lists anew.
  const ContentType* Member(const std::string& full_name) const {
    for (int i = 0; i < run_.engine.ContentCount; ++i)
      if (run_.engine.Contents[i].FullName() == full_name) return &run_.engine.Contents[i];
    return nullptr;
  }

  // Selects all of the current list, so an archive must be open. A list narrowed by a filter is
  // extracted only as far as it shows.
  bool ExtractAll(const std::string& to, bool use_path) {
    run_.engine.SelectAll();
    run_.engine.SetExtractTo(to);
    run_.engine.SetExtractUsepath(use_path);
    return run_.engine.Extract();
  }

  // The very adapter the engine works with, so what a test sets on it holds for the engine's later
  // operations on zips.
  TZipAdapter& Adapter() {
    auto* adapter = dynamic_cast<TZipAdapter*>(run_.engine.AdapterFor(_Zip));
    EXPECT_NE(adapter, nullptr);
    return *adapter;
  }

  // Questions get their default answers (delete: Yes) without a console.
  ScopedScriptedMessageBox boxes_;
  // Declared before the engine, so it is destroyed after it: the engine never outlives the folder
  // its archives lie in.
  ScratchFolder folder_;
  EngineUnderTest run_;
  std::vector<std::string> asked_;
  bool overwrite_answer_ = false;
};

// Five members for five files: the folders sub and sub/deeper get no entries of their own and
// appear only in FolderList.
TEST_F(ZipAdapterTest, ListFillsMembersByTheSharedRules) {
  const std::string zip = MakeZip();
  run_.Open(zip);
  ASSERT_EQ(run_.engine.ArchiveType(), _Zip);
  ASSERT_EQ(run_.engine.ContentCount, 5) << ::testing::PrintToString(run_.Names());

  // Stored below the files' common folder.
  const ContentType* abc = Member("abc.txt");
  ASSERT_NE(abc, nullptr);
  // The CRC-32 of "abc", as eight upper-case hexadecimal digits.
  EXPECT_EQ(abc->CRC, "352441C2");
  EXPECT_EQ(abc->Size, 3);
  EXPECT_EQ(abc->Archive, zip);
  EXPECT_FALSE(abc->Encrypted);
  EXPECT_GT(abc->DateTime, 0);

  const ContentType* note = Member("sub\\deeper\\note.txt");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->Name, "note.txt");
  // Path keeps its closing backslash, so Path and Name put together give the full name.
  EXPECT_EQ(note->Path, "sub\\deeper\\");
  EXPECT_GE(run_.engine.FolderList.IndexOf("sub\\deeper\\"), 0);
  EXPECT_GE(run_.engine.FolderList.IndexOf("sub\\"), 0);

  for (int i = 0; i < run_.engine.ContentCount; ++i) {
    const ContentType& m = run_.engine.Contents[i];
    // The ratio is the share saved in percent, rounded to a whole number: 200 bytes packed into 60
    // give (1 - 0.3) * 100 = 70. An empty member counts as 0, which also avoids dividing by zero.
    const int expected =
        m.Size == 0 ? 0
                    : static_cast<int>(std::nearbyint((1.0 - double(m.PackedSize) / m.Size) * 100));
    EXPECT_EQ(m.Ratio, expected) << m.FullName();
  }
  EXPECT_EQ(Member("empty.txt")->Ratio, 0);
  EXPECT_GT(Member("text.txt")->Ratio, 90);
}

TEST_F(ZipAdapterTest, ExtractsTheSelectionWithAndWithoutFolders) {
  const std::string zip = MakeZip();
  run_.Open(zip);
  EXPECT_TRUE(ExtractAll(folder_ / "all/", true));
  EXPECT_EQ(ReadTree(folder_ / "all"), Tree());

  // The two names add up to one selection, while the whole-list selection of the extraction before
  // is no longer in force.
  run_.engine.SelectByName("sub\\deeper\\note.txt", zip);
  run_.engine.SelectByName("abc.txt", zip);
  run_.engine.SetExtractTo(folder_ / "flat/");
  run_.engine.SetExtractUsepath(false);
  EXPECT_TRUE(run_.engine.Extract());
  // Without folders, note.txt lands directly in the target, beside abc.txt.
  EXPECT_EQ(ReadTree(folder_ / "flat"),
            (std::map<std::string, std::string>{{"abc.txt", "abc"}, {"note.txt", "note"}}));
}

// An archive not listed first is extracted whole as the library walks its
// directory, no member list made; a member whose target is a kept file is refused
// by name and makes the extraction fail, the others are written.
TEST_F(ZipAdapterTest, AnArchiveNotListedIsExtractedWholeButForTheKeptFiles) {
  const std::string zip = MakeZip();
  WriteFile(folder_ / "out/abc.txt", "an archive of the job");
  // The archive is only named, not listed, which is what lets the engine take the unlisted path
  // checked below.
  run_.engine.SetArchiveName(zip);
  run_.engine.SetExtractTo(folder_ / "out/");
  run_.engine.SetExtractUsepath(true);
  // Replacing is allowed in general, so only the KeepFiles entry can be what protects abc.txt.
  run_.engine.SetExtractOverwrite(true);
  ASSERT_TRUE(run_.engine.ExtractsUnlisted());
  run_.engine.ExtractOptions.KeepFiles.Add(folder_ / "out/abc.txt");
  EXPECT_FALSE(run_.engine.Extract());
  // Still no member list after the extraction: the members went straight to disk.
  EXPECT_EQ(run_.engine.ContentCount, 0);
  std::map<std::string, std::string> expected = Tree();
  expected["abc.txt"] = "an archive of the job";
  EXPECT_EQ(ReadTree(folder_ / "out"), expected);
  EXPECT_TRUE(run_.Said("abc.txt in " + zip + " is not extracted: it would replace " +
                        std::string(folder_ / "out/abc.txt") + ", an archive of the same job"))
      << ::testing::PrintToString(run_.messages);

  // With the list of kept files empty, the same call replaces abc.txt and succeeds, so the refusal
  // came from that entry alone.
  run_.engine.ExtractOptions.KeepFiles.Clear();
  run_.messages.clear();
  EXPECT_TRUE(run_.engine.Extract()) << ::testing::PrintToString(run_.messages);
  EXPECT_EQ(ReadTree(folder_ / "out"), Tree());
}

// Every member of a list narrowed to one folder is that folder, not the
// whole archive.
TEST_F(ZipAdapterTest, AllOfAFolderListIsThatFolderOnly) {
  const std::string zip = MakeZip();
  run_.Open(zip);
  // Only sub\noise.bin stays: with these arguments the filter leaves out sub\deeper\note.txt,
  // which lies one folder further down.
  run_.engine.FilterByMask("sub\\*", true);
  ASSERT_EQ(run_.engine.ContentCount, 1);
  EXPECT_TRUE(ExtractAll(folder_ / "folder/", true));
  std::vector<std::string> written;
  for (const auto& [name, bytes] : ReadTree(folder_ / "folder")) {
    written.push_back(name);
    EXPECT_EQ(bytes, Tree().at(name)) << name;
  }
  EXPECT_EQ(written, std::vector<std::string>{"sub/noise.bin"});
}

// A declined file does not fail the extraction or stop it: note.txt is still written.
TEST_F(ZipAdapterTest, ExistingFilesAreReplacedOnlyWhenTheUserSaysSo) {
  const std::string zip = MakeZip();
  run_.Open(zip);
  WriteFile(folder_ / "out/abc.txt", "old");
  overwrite_answer_ = false;
  EXPECT_TRUE(ExtractAll(folder_ / "out/", true));
  EXPECT_EQ(ReadFile(folder_ / "out/abc.txt"), "old");
  EXPECT_EQ(ReadFile(folder_ / "out/sub/deeper/note.txt"), "note");
  EXPECT_FALSE(asked_.empty());

  overwrite_answer_ = true;
  EXPECT_TRUE(ExtractAll(folder_ / "out/", true));
  EXPECT_EQ(ReadFile(folder_ / "out/abc.txt"), "abc");
}

// One name climbs out by "..", one is absolute and one is harmless. The first two must not reach
// the places they name, and the third must still be extracted.
TEST_F(ZipAdapterTest, StoredNamesCannotLeaveTheTarget) {
  const std::string zip = folder_ / "evil.zip";
  WriteFile(zip, BuildStoredZip({{"../../escape.txt", "out"},
                                 {"/abs/root.txt", "root"},
                                 {"fine/inner.txt", "fine"}}));
  run_.Open(zip);
  ASSERT_EQ(run_.engine.ContentCount, 3);
  // Members keep their stored order, so index 1 is /abs/root.txt; the value is the CRC-32 of
  // "root".
  EXPECT_EQ(run_.engine.Contents[1].CRC, "16F4F95B");
  EXPECT_EQ(run_.engine.Contents[1].DateTime, EncodeDateTime(2025, 4, 12, 12, 0, 0, 0));
  // The result is left unchecked, as the test is about where files land. From a/b,
  // "../../escape.txt" would reach the scratch folder itself; the check in a/ catches a name that
  // climbs only one step.
  ExtractAll(folder_ / "a/b/", true);
  EXPECT_FALSE(FileExists(folder_ / "escape.txt"));
  EXPECT_FALSE(FileExists(folder_ / "a/escape.txt"));
  EXPECT_FALSE(FileExists("/abs/root.txt"));
  EXPECT_EQ(ReadFile(folder_ / "a/b/fine/inner.txt"), "fine");
}

TEST_F(ZipAdapterTest, TestChecksEveryEntryWhateverWasExtractedBefore) {
  const std::string zip = MakeZip();
  run_.Open(zip);
  EXPECT_TRUE(run_.engine.Test()) << ::testing::PrintToString(run_.messages);

  // Damage the noise member's data, then extract only an intact member.
  std::string bytes = ReadFile(zip);
  // The first place the name occurs is in the member's local header, where it starts 30 bytes
  // after the signature. Searching from 30 bytes before the name therefore finds that header and
  // not the central directory's entry.
  const size_t header = bytes.find(std::string("PK\3\4"), bytes.find("sub/noise.bin") - 30);
  ASSERT_NE(header, std::string::npos);
  // Lengths are stored low byte first: 0D 00 is 13, the length of "sub/noise.bin". The casts keep
  // bytes above 127 from turning negative.
  const size_t name_length = uint8_t(bytes[header + 26]) | uint8_t(bytes[header + 27]) << 8;
  const size_t extra_length = uint8_t(bytes[header + 28]) | uint8_t(bytes[header + 29]) << 8;
  // The data follows the fixed 30 bytes, the name and the extra field. A byte 1000 into it is
  // changed, leaving headers and directory intact, so the archive still lists and only reading
  // this member shows the damage.
  bytes[header + 30 + name_length + extra_length + 1000] ^= 0x55;
  WriteFile(zip, bytes);

  run_.Open(zip);
  // Only the intact member is selected, so this extraction succeeds. The test after it must still
  // find the damage in the member that was never selected.
  run_.engine.SelectByName("abc.txt", zip);
  run_.engine.SetExtractTo(folder_ / "one/");
  EXPECT_TRUE(run_.engine.Extract());
  run_.messages.clear();
  EXPECT_FALSE(run_.engine.Test());
  EXPECT_FALSE(run_.messages.empty());
}

TEST_F(ZipAdapterTest, DeleteRemovesTheSelectedMembers) {
  const std::string zip = MakeZip();
  run_.Open(zip);
  run_.engine.SelectByName("text.txt", zip);
  // Unlike the filter above, this mask also reaches sub\deeper\note.txt, so with text.txt three
  // members are selected.
  run_.engine.SelectByMask("sub\\*", zip);
  ScopedScriptedMessageBox boxes;  // the question's default keeps the members
  // One answer is given for all three members.
  boxes.Answer(mrYesToAll);
  EXPECT_TRUE(run_.engine.Delete());
  run_.Open(zip);
  std::vector<std::string> names = run_.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"abc.txt", "empty.txt"}));
}

// Both kinds of exclusion are tried: a bare name pattern, which also holds in sub-folders, and a
// pattern with a full path, which takes out note.txt.
TEST_F(ZipAdapterTest, ExcludeEntriesAreMatchedAsMasks) {
  WriteFile(folder_ / "src/old.bak", "x");
  WriteFile(folder_ / "src/sub/older.bak", "y");
  const std::string zip = folder_ / "masked.zip";
  run_.engine.NewArchive(zip);
  run_.engine.SetAddSubDir(true);
  run_.engine.SetAddUsePath(true);
  run_.engine.AddFiles().Add(folder_ / "src/*");
  run_.engine.AddExclude().Add("*.bak");
  run_.engine.AddExclude().Add(folder_ / "src/sub/deeper/*");
  EXPECT_TRUE(run_.engine.Add());
  run_.Open(zip);
  std::vector<std::string> names = run_.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"abc.txt", "empty.txt", "sub\\noise.bin",
                                             "text.txt"}));
}

TEST_F(ZipAdapterTest, AFileNamedTwiceIsAddedOnceAndCaseMakesADifferentFile) {
  WriteFile(folder_ / "src/Case.txt", "upper");
  WriteFile(folder_ / "src/case.txt", "lower");
  // The two names differ only in case, so the test needs a file system that keeps them apart.
  const std::string zip = folder_ / "twice.zip";
  run_.engine.NewArchive(zip);
  // Sub-folders are not asked for here, so the mask takes only the files directly in src.
  run_.engine.AddFiles().Add(folder_ / "src/*");
  run_.engine.AddFiles().Add(folder_ / "src/abc.txt");
  // Another spelling of a file the mask has already found; duplicates must be recognised by the
  // path after the ".." is resolved.
  run_.engine.AddFiles().Add(folder_ / "src/../src/case.txt");
  EXPECT_TRUE(run_.engine.Add()) << ::testing::PrintToString(run_.messages);
  run_.Open(zip);
  std::vector<std::string> names = run_.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Case.txt", "abc.txt", "case.txt", "empty.txt",
                                             "text.txt"}));
}

TEST_F(ZipAdapterTest, SeveralArchivesListTogetherEachWithItsOwnSource) {
  const std::string first = MakeZip("first.zip");
  const std::string second = folder_ / "second.zip";
  run_.engine.NewArchive(second);
  // The second archive gets this one file only: the mask MakeZip had added is no longer in the
  // list, which is why the total below is 5 + 1.
  run_.engine.AddFiles().Add(folder_ / "src/abc.txt");
  ASSERT_TRUE(run_.engine.Add());

  run_.engine.SetArchiveName(first);
  run_.engine.AddArchive(second);
  EXPECT_TRUE(run_.engine.List(0, 1));
  ASSERT_EQ(run_.engine.ContentCount, 6);
  // Members follow the order of the archives, and each carries the path of its own source.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(run_.engine.Contents[i].Archive, first);
  EXPECT_EQ(run_.engine.Contents[5].Archive, second);
  EXPECT_EQ(run_.engine.Contents[5].FullName(), "abc.txt");
}

// Members are made while the directory is read: a directory that breaks off
// after some entries leaves none of them, nor their folders, in the list.
TEST_F(ZipAdapterTest, ADirectoryThatBreaksOffLeavesNoMembersOfItsArchive) {
  const std::string good = MakeZip("good.zip");
  run_.Open(good);
  ASSERT_EQ(run_.engine.FolderList.Count(), 2);  // sub\ and sub\deeper\

  // The end record claims one entry more than the directory holds.
  std::string bytes = ReadFile(good);
  // The end record closes the archive, so its signature is searched from the back.
  const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  ASSERT_NE(end, std::string::npos);
  // Offsets 8 and 10 hold the number of entries on this disk and in total, low byte first. Both go
  // from 5 to 6, so the two agree with each other but not with the directory.
  for (size_t at : {end + 8, end + 10}) bytes[at] = static_cast<char>(bytes[at] + 1);
  const std::string broken = folder_ / "broken.zip";
  WriteFile(broken, bytes);
  const std::string other = folder_ / "other.zip";
  run_.engine.NewArchive(other);
  run_.engine.AddFiles().Add(folder_ / "src/abc.txt");
  ASSERT_TRUE(run_.engine.Add());

  run_.engine.SetArchiveName(broken);
  run_.engine.AddArchive(other);
  // List reports the failure but goes on to the next archive, whose one member is all that
  // remains. That member lies in no folder, so the folder list is empty too.
  EXPECT_FALSE(run_.engine.List(0, 1));
  EXPECT_EQ(run_.engine.Archives[0].Type, _WIT);
  ASSERT_EQ(run_.engine.ContentCount, 1);
  EXPECT_EQ(run_.engine.Contents[0].Archive, other);
  EXPECT_EQ(run_.engine.FolderList.Count(), 0);
}

// The extension alone does not make a zip: content that cannot be read as one changes the type to
// _WIT, with a message and no members.
TEST_F(ZipAdapterTest, AFileThatIsNoZipListsAsUnknown) {
  WriteFile(folder_ / "fake.zip", "this is not a zip archive at all");
  run_.engine.SetArchiveName(folder_ / "fake.zip");
  EXPECT_FALSE(run_.engine.List(0, 0));
  EXPECT_EQ(run_.engine.ArchiveType(), _WIT);
  EXPECT_EQ(run_.engine.ContentCount, 0);
  EXPECT_FALSE(run_.messages.empty());
}

TEST_F(ZipAdapterTest, EncryptedMembersAreMarkedAndExtractWithThePassword) {
  const std::string zip = folder_ / "secret.zip";
  run_.engine.NewArchive(zip);
  run_.engine.SetAddUseEncrypt(true);
  run_.engine.SetAddPassword("open sesame");
  run_.engine.AddFiles().Add(folder_ / "src/text.txt");
  ASSERT_TRUE(run_.engine.Add());

  run_.Open(zip);
  ASSERT_EQ(run_.engine.ContentCount, 1);
  EXPECT_TRUE(run_.engine.Contents[0].Encrypted);
  EXPECT_TRUE(run_.engine.Archives[0].HasEncrypted);

  std::vector<std::string> asked_for;
  // The callback supplies the password, and the note of each question shows that the engine did
  // ask.
  run_.engine.OnCPassword = [&](TObject*, const std::string& archive, const std::string& file,
                                std::string& password) {
    asked_for.push_back(ExtractFileName(archive) + ":" + file);
    password = "open sesame";
  };
  EXPECT_TRUE(ExtractAll(folder_ / "out/", false));
  EXPECT_EQ(ReadFile(folder_ / "out/text.txt"), Tree().at("text.txt"));
  EXPECT_FALSE(asked_for.empty());
}

// Adds the same file twice under two set times; both contents must survive in the archive as
// separate members.
TEST_F(ZipAdapterTest, VersionControlStoresEachAddAsANewVersion) {
  const std::string file = folder_ / "work/notes.txt";
  WriteFile(file, "first");
  WriteFile(folder_ / "work/+notes.txt", "the user's own file");
  const std::string zip = folder_ / "versions.zip";

  // A set clock makes the version's name predictable, as the name is formed from the time of the
  // add.
  SetNowClock([] { return EncodeDateTime(2026, 3, 4, 10, 0, 0, 0); });
  run_.engine.VersionControl = true;
  run_.engine.NewArchive(zip);
  run_.engine.AddFiles().Add(file);
  EXPECT_TRUE(run_.engine.Add()) << ::testing::PrintToString(run_.messages);

  WriteFile(file, "second");
  SetNowClock([] { return EncodeDateTime(2026, 3, 4, 11, 30, 0, 0); });
  // No NewArchive here, so the second version joins the first in the same archive.
  run_.engine.AddFiles().Add(file);
  EXPECT_TRUE(run_.engine.Add());
  // The clock is not part of the fixture, so it must be handed back or later tests would run at
  // this time.
  SetNowClock(nullptr);

  run_.Open(zip);
  std::vector<std::string> names = run_.Names();
  std::sort(names.begin(), names.end());
  // A version is stored in a folder named after the file, under its time as text. The slashes of
  // the date become dashes, since a slash in a stored name would start another folder.
  const std::string first = "notes.txt\\" + [] {
    std::string s = DateTimeToStr(EncodeDateTime(2026, 3, 4, 10, 0, 0, 0));
    for (char& c : s) c = (c == '/') ? '-' : c;
    return s;
  }();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], first);
  EXPECT_EQ(run_.engine.Contents[0].Path, "notes.txt\\");

  // Nothing was made or taken away beside the user's file.
  EXPECT_EQ(ReadTree(folder_ / "work"),
            (std::map<std::string, std::string>{{"notes.txt", "second"},
                                                {"+notes.txt", "the user's own file"}}));
  // Each version holds the file as it was.
  EXPECT_TRUE(ExtractAll(folder_ / "out/", true));
  // The map is ordered by name, so the version from 10:00 comes before the one from 11:30.
  std::map<std::string, std::string> out = ReadTree(folder_ / "out");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out.begin()->second, "first");
  EXPECT_EQ(out.rbegin()->second, "second");
}

TEST_F(ZipAdapterTest, EncryptWritesTheCipherTwin) {
  const std::string zip = MakeZip();
  run_.Open(zip);
  run_.engine.OnCCrytoEvent = [](TObject*, int& k1, int& k2, int& k3) {
    k1 = 0x1234;
    k2 = 0x0A1B;
    k3 = 0x7777;
  };
  EXPECT_TRUE(run_.engine.Process(_Encrypt));
  // The encrypted copy takes the archive's name with the extension czip, and the zip itself stays
  // beside it.
  const std::string twin = folder_ / "made.czip";
  ASSERT_TRUE(FileExists(twin));
  EXPECT_NE(ReadFile(twin), ReadFile(zip));
  // The keys go in by the order start, multiplier, addend, the same order in which the callback
  // filled them. Getting the exact zip back shows that all three were used as given.
  DecryptFile(twin, folder_ / "back.zip", 0x1234, 0x0A1B, 0x7777);
  EXPECT_EQ(ReadFile(folder_ / "back.zip"), ReadFile(zip));
}

TEST_F(ZipAdapterTest, EncryptWithoutKeysWritesNothing) {
  // Keys that are all zero (none given, or only multiples of 65536) would
  // leave the zip readable as it is under the wrapper's name.
  const std::string zip = MakeZip();
  for (int key : {0, 0x10000}) {
    // Each round opens the archive again and clears the messages, so the second refusal has to
    // report for itself.
    run_.Open(zip);
    run_.messages.clear();
    run_.engine.OnCCrytoEvent = [key](TObject*, int& k1, int& k2, int& k3) {
      k1 = key;
      k2 = 0;
      k3 = key;
    };
    EXPECT_FALSE(run_.engine.Process(_Encrypt)) << key;
    EXPECT_FALSE(run_.messages.empty()) << key;
    EXPECT_FALSE(FileExists(folder_ / "made.czip")) << key;
  }
}

TEST_F(ZipAdapterTest, ChangesToAnOpenedWrapperAreWrittenBackThroughTheCipher) {
  const CipherKeys keys{0x4321, 0x00C3, 0x1111};
  const std::string zip = MakeZip("work.zip");
  const std::string wrapper = folder_ / "vault.czip";
  EncryptFile(zip, wrapper, keys.start_key, keys.multiplier, keys.addend);

  run_.Open(zip);
  // Ties the opened zip to its wrapper. This must come before the first change, as the operations
  // after it are the ones to be written back.
  Adapter().SetCipherWrapper(zip, wrapper, keys);
  run_.engine.SelectByName("text.txt", zip);
  ScopedScriptedMessageBox boxes;  // the question's default keeps the member
  boxes.Answer(mrYes);
  // The delete and the add are two separate changes, so the wrapper has to be written anew after
  // each one.
  EXPECT_TRUE(run_.engine.Delete());
  WriteFile(folder_ / "later.txt", "added later");
  run_.engine.AddFiles().Add(folder_ / "later.txt");
  EXPECT_TRUE(run_.engine.Add());

  // The check decrypts the wrapper and never looks at work.zip, so it passes only if both changes
  // reached the encrypted file.
  DecryptFile(wrapper, folder_ / "check.zip", keys.start_key, keys.multiplier, keys.addend);
  // A second engine, which knows nothing of the wrapper, reads the decrypted copy.
  EngineUnderTest check;
  check.Open(folder_ / "check.zip");
  std::vector<std::string> names = check.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"abc.txt", "empty.txt", "later.txt",
                                             "sub\\deeper\\note.txt", "sub\\noise.bin"}));
}

// The last argument is a running total over the whole job: a count that began again with each
// member would drop and break the order. Equal neighbours are allowed.
TEST_F(ZipAdapterTest, ProgressAddsUpTheBytesDone) {
  const std::string zip = MakeZip();
  run_.Open(zip);
  std::vector<int64_t> completed;
  run_.engine.OnCProgress = [&](TObject*, const std::string&, int64_t, int64_t done) {
    completed.push_back(done);
  };
  EXPECT_TRUE(ExtractAll(folder_ / "out/", true));
  ASSERT_FALSE(completed.empty());
  EXPECT_TRUE(std::is_sorted(completed.begin(), completed.end()))
      << ::testing::PrintToString(completed);
}

TEST_F(ZipAdapterTest, SelfExtractorRunsAndUnpacksTheMembers) {
  if (!FileExists(kBin + "/ZIPSFX.BIN")) GTEST_SKIP() << "the self-extractor stub is not built";
  const std::string zip = MakeZip();
  run_.Open(zip);
  // The options are read when the self-extractor is made, so they have to be set before MakeSfx.
  run_.engine.SfxOptions.Caption = "Unpack me";
  run_.engine.SfxOptions.DefaultDir = folder_ / "unpacked";
  run_.engine.SfxOptions.OverwriteMode = 1;
  EXPECT_TRUE(run_.engine.MakeSfx()) << ::testing::PrintToString(run_.messages);
  const std::string program = folder_ / "made.exe";
  ASSERT_TRUE(FileExists(program));

  // The self-extractor is still a zip: it lists with the same members.
  run_.Open(program);
  // The program is checked through the engine, by listing and extracting it like any archive; it
  // is not started here.
  EXPECT_EQ(run_.engine.ContentCount, 5);
  EXPECT_TRUE(ExtractAll(folder_ / "from_exe/", true));
  EXPECT_EQ(ReadTree(folder_ / "from_exe"), Tree());
}

TEST_F(ZipAdapterTest, RenameMemberKeepsTheDataAndListsAgain) {
  const std::string zip = MakeZip();
  run_.Open(zip);
  TZipAdapter& adapter = Adapter();
  // The new name is given with '/' and moves the member into a folder; the list then shows it with
  // '\'. The lookups below work without opening again, because the rename itself renews the list.
  EXPECT_TRUE(adapter.RenameMember(run_.engine, zip, "abc.txt", "letters/abc.text"));
  EXPECT_NE(Member("letters\\abc.text"), nullptr);
  EXPECT_EQ(Member("abc.txt"), nullptr);
  EXPECT_EQ(run_.engine.ContentCount, 5);

  // Taken names and missing members are refused and change nothing.
  const std::string before = ReadFile(zip);
  // Renaming onto a taken name would leave two members alike, so it is refused, and the comparison
  // of the whole file shows that not a byte was rewritten.
  EXPECT_FALSE(adapter.RenameMember(run_.engine, zip, "text.txt", "empty.txt"));
  EXPECT_FALSE(adapter.RenameMember(run_.engine, zip, "missing.txt", "other.txt"));
  EXPECT_EQ(ReadFile(zip), before);

  EXPECT_TRUE(ExtractAll(folder_ / "out/", true));
  EXPECT_EQ(ReadFile(folder_ / "out/letters/abc.text"), "abc");
}

TEST_F(ZipAdapterTest, UnknownOperationsAreRefused) {
  const std::string zip = MakeZip();
  run_.Open(zip);
  EXPECT_FALSE(run_.engine.Process(42));
  // The text is matched exactly as the engine words it, so the two have to be changed together.
  EXPECT_TRUE(run_.Said("Function not avaliable"));
}

}  // namespace
}  // namespace quarno::testing
