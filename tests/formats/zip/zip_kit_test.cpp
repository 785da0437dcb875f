/*
 * Drives a TZipKit against fake zip and unzip libraries and small archives built in a scratch
 * folder. A typical test scripts a fake, names an archive, fills FSpecArgs and starts an
 * operation. The fake plays its script as callbacks into the kit and logs both the record it was
 * handed and the answers that came back. The fixture collects the kit's messages in messages_, so
 * after the call a test can compare messages, events and library log with exact text. A script has
 * to be set before the operation that plays it, and event handlers before the call whose events
 * are counted.
 */
#include "formats/zip/zip_kit.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/zip/zip_messages.hpp"
#include "platform/base/dynamic_library.hpp"
#include "platform/base/message_box.hpp"
#include "tests/formats/zip/zip_test_archive.hpp"
#include "tests/formats/zip/zip_test_support.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno {
namespace {

using testing_zip::ScratchFolder;
using testing_zip::TestArchive;
using testing_zip::WriteFile;

// Used both to load the fakes directly and as the kit's DLLDirectory. The two must name the same
// files, so that the script set here and the log read here belong to the copy the kit calls.
const std::string kFakeLibs = std::string(QUARNO_BIN_DIR) + "/fake-zip-libs";

// Holds a fake library loaded for the test, so its log outlives the component's own
// load and unload around each operation.
class FakeLibrary {
 public:
  // The load is checked with EXPECT because gtest's ASSERT macros return from the function and
  // cannot be used in a constructor.
  explicit FakeLibrary(const std::string& design_name)
      : library_(DynamicLibrary::Load(kFakeLibs + "/" + design_name)) {
    EXPECT_TRUE(library_.IsLoaded()) << library_.Error();
    // Starts from an empty script and result 0: no callbacks, and nothing reported as processed.
    Script("", 0);
  }
  // Each script line is one callback, written code|number|second|text. For example
  // "8|0|20|dir/one.txt" is a password request (8) from the extract side (0) with repeat count 20
  // for that file. The result is what the library's run returns, which the kit then shows as
  // ProcessedCount.
  void Script(const std::string& script, int result) {
    // The function is looked up by name alone, so the pointer type written here has to match the
    // fake's export; the compiler cannot check it.
    library_.Function<void (*)(const char*, int)>("FakeSetScript")(script.c_str(), result);
  }
  // Returned as a std::string, so a test holds its own copy whatever the fake does with its buffer
  // afterwards.
  std::string Log() const { return library_.Function<const char* (*)()>("FakeLog")(); }

 private:
  DynamicLibrary library_;
};

// A component pointed at the fake libraries, recording its messages.
class ZipKitTest : public ::testing::Test {
 protected:
  ZipKitTest() {
    // The constructor writes the archive but does not hand its name to the kit. Tests do that
    // themselves, after hooking the events they want to count.
    kit_.SetDLLDirectory(kFakeLibs);
    // Keeps questions and message boxes away; tests about dialogs switch it off again.
    kit_.Unattended = true;
    // Also checks on every message that the kit passes itself as the sender.
    kit_.OnMessage = [this](TZipKit* sender, int code, const std::string& text) {
      EXPECT_EQ(sender, &kit_);
      messages_.push_back({code, text});
    };
    TestArchive a;
    a.entries.push_back(testing_zip::File("a.txt", "a"));
    WriteFile(archive_, a.Build());
  }

  // Drops the message codes, for tests that care only about the wording and the order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& m : messages_) texts.push_back(m.second);
    return texts;
  }

  // Has to stay ahead of archive_, whose initialiser uses it. Members are destroyed in reverse
  // order, so the folder also outlives the kit that works in it.
  ScratchFolder folder_;
  std::string archive_ = folder_ / "test.zip";
  TZipKit kit_;
  std::vector<std::pair<int, std::string>> messages_;
};

// ---- properties ---------------------------------------------------------------------------

TEST(ZipKitProperties, DefaultsAndAssignmentRules) {
  TZipKit kit;
  EXPECT_EQ(kit.AddCompLevel, 9);
  EXPECT_TRUE(kit.SFXOptions.test(SFXCheckSize));
  EXPECT_EQ(kit.SFXOptions.count(), 1u);
  // The same 17 suffixes, from .gif to .jar, appear in the record that
  // AddBuildsTheRecordFromOptionsAndPatternLines expects. EXE is not among them, so it has to be
  // switched on separately.
  EXPECT_EQ(kit.AddStoreSuffixes.count(), 17u);
  EXPECT_FALSE(kit.AddStoreSuffixes.test(assEXE));
  EXPECT_EQ(kit.SFXCaption, "Self-extracting Archive");
  EXPECT_EQ(kit.PasswordReqCount(), 1u);
  EXPECT_EQ(kit.MinFreeVolumeSize, 65536);
  EXPECT_EQ(kit.HowToDelete, htdAllowUndo);
  EXPECT_EQ(kit.VersionInfo(), "1.60 N");

  // The count is capped at 15, not refused: 40 is stored as 15.
  kit.SetPasswordReqCount(40);
  EXPECT_EQ(kit.PasswordReqCount(), 15u);
  // The two folder properties treat the final slash in opposite ways: DLLDirectory drops it,
  // RootDir adds one.
  kit.SetDLLDirectory("/opt/libs/");
  EXPECT_EQ(kit.DLLDirectory(), "/opt/libs");
  kit.SetRootDir("/home/u/src");
  EXPECT_EQ(kit.RootDir(), "/home/u/src/");
  // An empty root must stay empty. Adding the slash here as well would turn "no root" into the
  // root of the file system.
  kit.SetRootDir("");
  EXPECT_EQ(kit.RootDir(), "");
  EXPECT_EQ(kit.GetCount(), 0);
}

TEST(ZipKitMessages, TextsComeFromTheTableOrSayWhatIsMissing) {
  EXPECT_EQ(ZipMessageText(10204), "Warning - Garbage at the end of the zipfile!");
  EXPECT_EQ(ZipMessageText(10104), "Error - passwords do NOT match\nPassword ignored");
  bool found = true;
  // An unknown number still gives a text, with the number at its end, and the optional flag tells
  // the caller that it did not come from the table.
  EXPECT_EQ(ZipMessageText(10999, &found),
            "ZipMsgXX.res is probably not linked to the executable\nMissing String ID is: 10999");
  EXPECT_FALSE(found);
  // The number is put into the text as it is, with a fixed "th" after it, so 3 reads as "3th".
  EXPECT_EQ(EZipKit(11038, 3).Message(),
            "This is the 3th disk in a backup set,\nplease insert the last disk of this set");
  EXPECT_EQ(EZipKit(10304, 7).Message(), "Error 7 occurred during Auto SFX creation.");
  // This overload fills the placeholder with text where the one above takes a number.
  EXPECT_EQ(EZipKit(11004, std::string("/")).Message(), "Drive / is NOT defined");
}

// ---- listing ---------------------------------------------------------------------------------

TEST_F(ZipKitTest, SettingTheNameListsAndRaisesTheEvents) {
  int updates = 0;
  std::vector<int> numbers;
  kit_.OnDirUpdate = [&](TZipKit*) { ++updates; };
  // The event counts entries from 1 while DirEntry counts from 0, so entry 0 is announced as
  // number 1.
  kit_.OnNewName = [&](TZipKit*, int n, const ZipDirEntry&) { numbers.push_back(n); };
  kit_.SetZipFileName(archive_);
  EXPECT_EQ(kit_.GetCount(), 1);
  EXPECT_EQ(kit_.DirEntry(0).FileName, "a.txt");
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(numbers, std::vector<int>{1});

  // A name that does not exist yet lists nothing but stays (a new archive).
  kit_.SetZipFileName(folder_ / "new.zip");
  // The missing file replaces the earlier listing with an empty one and raises OnDirUpdate again,
  // without a message.
  EXPECT_EQ(kit_.GetCount(), 0);
  EXPECT_EQ(kit_.ZipFileName(), folder_ / "new.zip");
  EXPECT_EQ(updates, 2);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ZipKitTest, AFileThatIsNoZipIsDroppedWithItsMessage) {
  WriteFile(folder_ / "not.zip", "no archive here");
  // The comma expression sets the name first and then yields the length of what is left of it.
  // Length 0 means the kit dropped the name, unlike a file that does not exist, whose name stays.
  EXPECT_FALSE((kit_.SetZipFileName(folder_ / "not.zip"), kit_.ZipFileName().size()));
  EXPECT_EQ(kit_.GetCount(), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"This archive is not a valid Zip archive"});
  // The kit's own messages carry code 0; the number that identifies the error is kept in
  // LastErrorNumber.
  EXPECT_EQ(messages_[0].first, 0);
  EXPECT_EQ(kit_.LastErrorNumber(), 11036);
}

TEST_F(ZipKitTest, ListShowsAMessageBoxOnlyWhenAttended) {
  WriteFile(folder_ / "not.zip", "no archive here");
  // Stands in for the message box while in scope and records each question, so the attended half
  // of the test does not wait for a user.
  ScopedScriptedMessageBox boxes;
  kit_.SetZipFileName(folder_ / "not.zip");
  EXPECT_TRUE(boxes.Questions().empty());
  kit_.Unattended = false;
  kit_.SetZipFileName(folder_ / "not.zip");
  // Exactly one question after two identical failures: the unattended one added none.
  ASSERT_EQ(boxes.Questions().size(), 1u);
  EXPECT_EQ(boxes.Questions()[0].text, "This archive is not a valid Zip archive");
}

// A set spanned onto one drive: numbered files, the directory starting at the end of
// the first volume and going on in the second, which holds the end record.
TEST_F(ZipKitTest, ASpannedSetOnOneDriveListsFromItsLastVolume) {
  using testing_zip::AppendLe16;
  using testing_zip::AppendLe32;
  // Builds a local header followed by its data. The method is 0 (stored), so both size fields hold
  // the length of the data. Header, name and data of "a.txt" with "first" take 30 + 5 + 5 = 40
  // bytes.
  auto local = [](const std::string& name, const std::string& data) {
    std::string h;
    AppendLe32(h, 0x04034B50);
    AppendLe16(h, 20); AppendLe16(h, 0); AppendLe16(h, 0); AppendLe16(h, 0); AppendLe16(h, 0);
    AppendLe32(h, testing_zip::Crc32(data));
    AppendLe32(h, data.size()); AppendLe32(h, data.size());
    AppendLe16(h, name.size()); AppendLe16(h, 0);
    return h + name + data;
  };
  // Builds the matching directory record, 46 bytes and the name. The start disk is written as 0
  // because both files lie in the first volume, and the offset counts from the start of that
  // volume.
  auto central = [](const std::string& name, const std::string& data, uint32_t offset) {
    std::string h;
    AppendLe32(h, 0x02014B50);
    AppendLe16(h, 20); AppendLe16(h, 20); AppendLe16(h, 0); AppendLe16(h, 0); AppendLe16(h, 0); AppendLe16(h, 0);
    AppendLe32(h, testing_zip::Crc32(data));
    AppendLe32(h, data.size()); AppendLe32(h, data.size());
    AppendLe16(h, name.size()); AppendLe16(h, 0); AppendLe16(h, 0);
    AppendLe16(h, 0); AppendLe16(h, 0); AppendLe32(h, 0);
    AppendLe32(h, offset);
    return h + name;
  };
  std::string first;
  // This signature at the very start marks the first volume of a set. It also pushes the first
  // local header to offset 4, so the second lands at 4 + 40 = 44 and the directory at 44 + 41 =
  // 85.
  AppendLe32(first, 0x08074B50);
  const uint32_t a_offset = first.size();
  first += local("a.txt", "first");
  const uint32_t b_offset = first.size();
  first += local("b.txt", "second");
  const uint32_t directory = first.size();
  const std::string central_a = central("a.txt", "first", a_offset);
  const std::string central_b = central("b.txt", "second", b_offset);
  // The volume ends after the first directory record; a reader has to carry on in the next file to
  // find the second.
  first += central_a;
  std::string last = central_b;
  AppendLe32(last, 0x06054B50);
  // In order: this is disk 1, the directory starts on disk 0, one record lies on this disk, two in
  // the whole set.
  AppendLe16(last, 1); AppendLe16(last, 0); AppendLe16(last, 1); AppendLe16(last, 2);
  // The size covers both parts of the directory, 51 + 51 = 102 bytes, although only 51 of them are
  // in this volume.
  AppendLe32(last, central_a.size() + central_b.size());
  // Offset 85 counts within disk 0, where the directory begins, and not within the volume that
  // holds this record.
  AppendLe32(last, directory);
  AppendLe16(last, 0);
  WriteFile(folder_ / "set001.zip", first);
  WriteFile(folder_ / "set002.zip", last);

  kit_.SetZipFileName(folder_ / "set002.zip");
  EXPECT_TRUE(messages_.empty()) << ::testing::PrintToString(messages_);
  ASSERT_EQ(kit_.GetCount(), 2);
  EXPECT_EQ(kit_.DirEntry(1).FileName, "b.txt");
  EXPECT_TRUE(kit_.IsSpanned());
  // Disks count from 0, so the last one of a two-volume set is 1.
  EXPECT_EQ(kit_.LastDisk(), 1u);

  // Opened alone, the first volume says what it is.
  kit_.SetZipFileName(folder_ / "set001.zip");
  // This volume has no end record, so the kit has only the signature at its start to tell it from
  // a file that is no archive.
  EXPECT_EQ(Texts().back(),
            "This is the first file in a backup set,\nplease choose the last file of this set");
}

// ---- refusals -------------------------------------------------------------------------------------

TEST_F(ZipKitTest, RefusalsReportTheirNumberAndCallNoLibrary) {
  FakeLibrary zip("ZIPDLL.DLL");
  FakeLibrary unz("UNZDLL.DLL");
  // The setup may only prepare the kit. The loop expects exactly one message from setup and run
  // together, so a setup that reports something fails its case.
  struct Case {
    const char* what;
    std::function<void(TZipKit&)> setup;
    std::function<void(TZipKit&)> run;
    int expected;
  };
  const std::string archive = archive_;
  // One character over the limit: 80 is the longest password accepted.
  const std::string long_password(81, 'p');
  Case cases[] = {
      {"add without files", [](TZipKit&) {}, [](TZipKit& k) { k.AddFiles(); }, 10301},
      {"add without archive", [](TZipKit& k) { k.FSpecArgs.Add("x"); },
       [](TZipKit& k) { k.AddFiles(); }, 10102},
      {"unattended encryption without password",
       [&](TZipKit& k) {
         k.SetZipFileName(archive);
         k.FSpecArgs.Add("x");
         k.AddOptions.set(AddEncrypt);
       },
       [](TZipKit& k) { k.AddFiles(); }, 10302},
      {"password of 81 characters",
       [&](TZipKit& k) {
         k.SetZipFileName(archive);
         k.FSpecArgs.Add("x");
         k.AddOptions.set(AddEncrypt);
         k.Password = long_password;
       },
       [](TZipKit& k) { k.AddFiles(); }, 10305},
      {"line password of 81 characters",
       [&](TZipKit& k) {
         k.SetZipFileName(archive);
         // Text after "<" in a pattern line is that line's own password. It is held to the same
         // limit, here without AddEncrypt being set.
         k.FSpecArgs.Add("x<" + long_password);
       },
       [](TZipKit& k) { k.AddFiles(); }, 10305},
      {"span with update",
       [&](TZipKit& k) {
         k.SetZipFileName(archive);
         k.FSpecArgs.Add("x");
         k.AddOptions.set(AddDiskSpan).set(AddUpdate);
       },
       [](TZipKit& k) { k.AddFiles(); }, 10303},
      {"span of a self-extractor",
       [&](TZipKit& k) {
         // The name alone makes this a self-extractor; no such file has to exist for the refusal.
         k.SetZipFileName(archive + ".exe");
         k.FSpecArgs.Add("x");
         k.AddOptions.set(AddDiskSpan);
       },
       [](TZipKit& k) { k.AddFiles(); }, 11041},
      {"delete without files", [&](TZipKit& k) { k.SetZipFileName(archive); },
       [](TZipKit& k) { k.DeleteFiles(); }, 10401},
      {"delete from a missing archive",
       [&](TZipKit& k) {
         // Setting the name of a missing file is silent, so the one message seen comes from the
         // operation.
         k.SetZipFileName(archive + ".missing");
         k.FSpecArgs.Add("x");
       },
       [](TZipKit& k) { k.DeleteFiles(); }, 10102},
      {"extract from a missing archive",
       [&](TZipKit& k) { k.SetZipFileName(archive + ".missing"); },
       [](TZipKit& k) { k.ExtractFiles(); }, 10102},
  };
  for (const Case& c : cases) {
    // A new kit for each case, so options, patterns and the last error do not carry over into the
    // next.
    TZipKit kit;
    kit.SetDLLDirectory(kFakeLibs);
    kit.Unattended = true;
    std::vector<std::pair<int, std::string>> seen;
    kit.OnMessage = [&](TZipKit*, int code, const std::string& t) { seen.push_back({code, t}); };
    c.setup(kit);
    c.run(kit);
    ASSERT_EQ(seen.size(), 1u) << c.what;
    EXPECT_EQ(seen[0].first, 0) << c.what;
    EXPECT_EQ(seen[0].second, ZipMessageText(c.expected)) << c.what;
    EXPECT_EQ(kit.LastErrorNumber(), c.expected) << c.what;
    // A refused operation counts nothing as processed.
    EXPECT_EQ(kit.ProcessedCount(), 0) << c.what;
  }
  // The fakes write a line for a run even when their script is empty, so empty logs show that each
  // refusal came before the library was called.
  EXPECT_EQ(zip.Log(), "");
  EXPECT_EQ(unz.Log(), "");
}

// ---- loading the libraries ---------------------------------------------------------------------

TEST_F(ZipKitTest, LibrariesComeFromTheConfiguredFoldersOnly) {
  ScratchFolder empty;
  // The general library folder points at an empty one, so the first two calls can succeed only
  // through DLLDirectory.
  SetLibraryFolder(empty.Bare());
  // DLLDirectory holds them: found there.
  EXPECT_EQ(kit_.GetZipDllVersion(), 160);
  EXPECT_EQ(kit_.GetUnzDllVersion(), 160);

  // DLLDirectory without them falls back to the library folder.
  kit_.SetDLLDirectory(empty.Bare());
  // Now the other way round: DLLDirectory is the empty folder and the library folder holds the
  // fakes.
  SetLibraryFolder(kFakeLibs);
  EXPECT_EQ(kit_.GetZipDllVersion(), 160);

  // Nowhere configured, but present in the current folder: not loaded from there.
  SetLibraryFolder(empty.Bare());
  {
    // The current folder belongs to the whole process, so it is saved here and put back before
    // later tests run.
    auto saved = std::filesystem::current_path();
    std::filesystem::current_path(kFakeLibs);
    // A version of 0 stands for a library that could not be used.
    EXPECT_EQ(kit_.GetZipDllVersion(), 0);
    EXPECT_EQ(kit_.GetUnzDllVersion(), 0);
    std::filesystem::current_path(saved);
  }
  // The library folder is set by a free function and not on kit_, so the setting would outlive
  // this test if it were left.
  SetLibraryFolder("");
  // Just two messages, one for each failed search; the lookups that succeeded said nothing.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"ZIPDLL.DLL not found!", "UNZDLL.DLL not found!"}));
}

TEST_F(ZipKitTest, MissingEntryPointAndTraceAreReported) {
  kit_.SetDLLDirectory(kFakeLibs + "/broken");
  // Trace adds the "Loaded" line, which shows that the file itself was found and that only the
  // lookup of the function failed.
  kit_.Trace = true;
  EXPECT_EQ(kit_.GetZipDllVersion(), 0);
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "ZIP DLL Loaded",
                         "GetZipDllVersion function not found in ZIPDLL.DLL!"}));
}

// ---- what reaches the zip library ------------------------------------------------------------------

TEST_F(ZipKitTest, AddBuildsTheRecordFromOptionsAndPatternLines) {
  FakeLibrary zip("ZIPDLL.DLL");
  zip.Script("", 0);
  kit_.SetZipFileName(archive_);
  // AddFreshen and AddUpdate are both set on purpose: the record shows update=-1 and freshen=0, so
  // update wins.
  kit_.AddOptions.set(AddEncrypt).set(AddDirNames).set(AddFreshen).set(AddUpdate);
  kit_.Password = "global";
  kit_.SetRootDir(folder_.Bare());
  kit_.FSpecArgs.Add("plain.txt");
  // A leading ">" turns on recursion for this line alone, and "own" replaces the global password
  // for it.
  kit_.FSpecArgs.Add(">tree/*<own");
  // Nothing after "<" means no password for this line, and encryption goes off with it although
  // AddEncrypt is set.
  kit_.FSpecArgs.Add("|flat/*<");
  kit_.FSpecArgsExcl.Add("*.bak");
  kit_.AddFiles();
  // The root appears with the slash that SetRootDir adds.
  const std::string root = "\"" + folder_.Bare() + "/\"";
  EXPECT_EQ(zip.Log(),
            "zip version=160 check=7 password=\"global\" "
            "suffixes=\".gif:.png:.z:.zip:.zoo:.arc:.lzh:.arj:.taz:.tgz:.lha:.rar:.ace:.cab:"
            ".gz:.gzip:.jar\" encrypt=-1 hidden=0 nodirs=-1 verbose=0 quiet=-1 level=9 "
            "junk=0 recurse=0 grow=-1 dos=0 move=0 delete=0 update=-1 freshen=0 latest=0 "
            "argc=3 zip=\"" + archive_ + "\" temp=null comment=null undo=-1 codepage=0\n"
            "pattern \"plain.txt\" password=\"global\" encrypt=-1 recurse=0 root=" + root + "\n"
            "pattern \"tree/*\" password=\"own\" encrypt=65535 recurse=65535 root=" + root + "\n"
            "pattern \"flat/*\" password=null encrypt=0 recurse=0 root=" + root + "\n"
            "exclude \"*.bak\"\n");
  // An operation uses up both lists, so the next one has to fill them again.
  EXPECT_EQ(kit_.FSpecArgs.Count(), 0);
  EXPECT_EQ(kit_.FSpecArgsExcl.Count(), 0);
}

TEST_F(ZipKitTest, DirectoryIsReadAgainOnlyAfterSomethingWasProcessed) {
  FakeLibrary zip("ZIPDLL.DLL");
  kit_.SetZipFileName(archive_);
  int updates = 0;
  // Hooked after the name was set, so the first listing is not counted and the expected numbers
  // start from 0.
  kit_.OnDirUpdate = [&](TZipKit*) { ++updates; };
  kit_.FSpecArgs.Add("x");
  zip.Script("", 0);
  kit_.AddFiles();
  // The library reported 0 files, so the kit keeps the listing it has.
  EXPECT_EQ(updates, 0);
  kit_.FSpecArgs.Add("x");
  // A result of 2 is taken as two files processed, and that is enough to read the directory again.
  zip.Script("", 2);
  kit_.AddFiles();
  EXPECT_EQ(kit_.ProcessedCount(), 2);
  EXPECT_EQ(updates, 1);

  kit_.FSpecArgs.Add("a.txt");
  zip.Script("", 1);
  kit_.DeleteFiles();
  EXPECT_EQ(updates, 2);
  // Deleting goes through the zip library too, told apart by delete=-1 and grow=0; an add sends
  // grow=-1.
  EXPECT_NE(zip.Log().find("grow=0"), std::string::npos);
  EXPECT_NE(zip.Log().find("delete=-1"), std::string::npos);
  EXPECT_NE(zip.Log().find("pattern \"a.txt\" password=null"), std::string::npos);
}

TEST_F(ZipKitTest, UseZipFileReadsTheDirectoryAgainOnlyWhenSomethingChanged) {
  FakeLibrary zip("ZIPDLL.DLL");
  int updates = 0;
  kit_.OnDirUpdate = [&](TZipKit*) { ++updates; };
  // UseZipFile on a name not listed before reads the directory just as SetZipFileName does.
  kit_.UseZipFile(archive_);
  EXPECT_EQ(updates, 1);
  kit_.UseZipFile(archive_);  // the same file, unchanged
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(kit_.GetCount(), 1);

  TestArchive two;
  two.entries.push_back(testing_zip::File("a.txt", "a"));
  two.entries.push_back(testing_zip::File("b.txt", "b"));
  // Written from outside the kit and under the same name, so neither the name nor the kit's own
  // bookkeeping can reveal the change; the file itself has to be looked at.
  WriteFile(archive_, two.Build());
  kit_.UseZipFile(archive_);
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(kit_.GetCount(), 2);

  // The file is untouched here. The kept names were read under another code page, which alone
  // makes the listing stale.
  kit_.CodePage = cpOEM;  // names would read differently
  kit_.UseZipFile(archive_);
  EXPECT_EQ(updates, 3);

  // The component's own write drops what it read, even when it reports nothing done.
  kit_.FSpecArgs.Add("x");
  zip.Script("", 0);
  kit_.AddFiles();
  // No new listing straight after the add, because nothing was processed; it follows only when the
  // archive is asked for again.
  EXPECT_EQ(updates, 3);
  kit_.UseZipFile(archive_);
  EXPECT_EQ(updates, 4);

  WriteFile(folder_ / "other.zip", two.Build());
  kit_.UseZipFile(folder_ / "other.zip");
  EXPECT_EQ(updates, 5);
  EXPECT_EQ(kit_.ZipFileName(), folder_ / "other.zip");
}

TEST_F(ZipKitTest, WithoutKeptEntriesTheDirectoryGoesToTheEventsAlone) {
  TestArchive two;
  two.entries.push_back(testing_zip::File("a.txt", "a"));
  two.entries.push_back(testing_zip::File("dir/", ""));
  two.entries.push_back(testing_zip::File("dir/b.txt", "b"));
  WriteFile(archive_, two.Build());
  std::vector<size_t> counts;
  std::vector<std::pair<int, std::string>> names;
  kit_.OnDirCount = [&](TZipKit*, size_t count) { counts.push_back(count); };
  kit_.OnNewName = [&](TZipKit*, int n, const ZipDirEntry& e) { names.push_back({n, e.FileName}); };
  kit_.KeepDirEntries = false;
  kit_.SetZipFileName(archive_);
  // The count covers all three directory records, the folder included, before folders are sorted
  // out.
  EXPECT_EQ(counts, std::vector<size_t>{3});
  // Numbers run over the files alone, so dir/b.txt is 2 although its record is the third. Slashes
  // arrive as backslashes.
  EXPECT_EQ(names, (std::vector<std::pair<int, std::string>>{{1, "a.txt"}, {2, "dir\\b.txt"}}));
  EXPECT_EQ(kit_.GetCount(), 0);
  // The folder record is still counted when no entries are kept.
  EXPECT_EQ(kit_.DirOnlyCount(), 1);
  EXPECT_EQ(kit_.ZipFileName(), archive_);

  kit_.UseZipFile(archive_);  // unchanged, and still no entries wanted
  EXPECT_EQ(names.size(), 2u);
  kit_.KeepDirEntries = true;  // entries wanted now: read again
  kit_.UseZipFile(archive_);
  EXPECT_EQ(kit_.GetCount(), 2);
  // Two names from the first reading and two from the last; the UseZipFile call in between raised
  // none.
  EXPECT_EQ(names.size(), 4u);
}

// ---- callbacks ----------------------------------------------------------------------------------------

TEST_F(ZipKitTest, PasswordAnswersFollowTheProtocol) {
  FakeLibrary unz("UNZDLL.DLL");
  kit_.SetZipFileName(archive_);
  // One answer for each request in the script below, taken in order. The last must stay unused,
  // because the abort before it ends the run.
  std::vector<std::pair<std::string, TPasswordButton>> answers = {
      {"right", pwbOk},        // repeat 20 comes back as 15
      {"", pwbOk},             // no answer: number 0, count 0
      {"ignored", pwbCancel},  // Cancel empties the answer
      {std::string(100, 'x'), pwbOk},  // too long: refused, not cut
      {"", pwbCancelAll},      // clears the action code
      {"", pwbAbort},          // stops the library
      {"never asked", pwbOk},
  };
  size_t next = 0;
  std::vector<std::string> for_files;
  kit_.OnPasswordError = [&](TZipKit*, bool is_zip, std::string& password,
                             const std::string& for_file, uint32_t& repeat,
                             TPasswordButton& action) {
    EXPECT_FALSE(is_zip);
    // The handler starts from an empty password each time, so an earlier answer does not leak into
    // the next request.
    EXPECT_TRUE(password.empty());
    // Notes the count as the handler sees it: 20 for the first file, with the limit of 15 applied
    // only to what goes back.
    for_files.push_back(for_file + ":" + std::to_string(repeat));
    password = answers[next].first;
    action = answers[next].second;
    ++next;
  };
  unz.Script("8|0|20|dir/one.txt\n8|0|3|two\n8|0|3|three\n8|0|3|four\n"
             "8|0|3|five\n8|0|3|six\n8|0|3|seven\n", 1);
  kit_.ExtractFiles();
  std::string log = unz.Log();
  // Skips the record line at the start of the log, which has its own test.
  std::string callbacks = log.substr(log.find("cb "));
  // With a password, number is 1, second is the repeat count and text is the password. Without one
  // both are 0 and the text keeps the file name. Cancel all turns the code from 8 to 0, and Abort
  // returns -1, after which "seven" is not requested.
  EXPECT_EQ(callbacks,
            "cb 8 ret=0 number=1 second=15 text=right\n"
            "cb 8 ret=0 number=0 second=0 text=two\n"
            "cb 8 ret=0 number=0 second=0 text=three\n"
            "cb 8 ret=0 number=0 second=0 text=four\n"
            "cb 0 ret=0 number=0 second=0 text=five\n"
            "cb 8 ret=-1 number=0 second=0 text=six\n");
  EXPECT_EQ(for_files[0], "dir\\one.txt:20");
  EXPECT_EQ(Texts(), std::vector<std::string>{"Error - password longer than 80 characters"});
  EXPECT_EQ(kit_.Password, "");  // answers do not change the property
}

TEST_F(ZipKitTest, PasswordsWithoutAHandlerAreAskedThroughTheSeam) {
  FakeLibrary zip("ZIPDLL.DLL");
  FakeLibrary unz("UNZDLL.DLL");
  kit_.SetZipFileName(archive_);
  ScopedScriptedMessageBox boxes;

  // Unattended: nothing is asked, the missing password is reported.
  unz.Script("8|0|2|file\n", 0);
  kit_.Password = "given";  // keeps the unattended warning out
  kit_.ExtractFiles();
  EXPECT_EQ(Texts(), std::vector<std::string>{"Error - no extract password given"});
  EXPECT_TRUE(boxes.Questions().empty());

  // Attended add: asked twice; a confirmation that differs is refused.
  messages_.clear();
  kit_.Unattended = false;
  // Answers are used in the order they are queued. The first file takes "first", "other" and the
  // mismatch message; the second takes the two equal ones.
  boxes.AnswerPassword("first");
  boxes.AnswerPassword("other");
  boxes.Answer(mrOk);  // the mismatch message
  boxes.AnswerPassword("same");
  boxes.AnswerPassword("same");
  // The 1 after the code marks a request from the add side, which is what brings the second,
  // confirming question.
  zip.Script("8|1|1|a.txt\n8|1|1|b.txt\n", 0);
  kit_.FSpecArgs.Add("a.txt");
  kit_.AddFiles();
  std::string log = zip.Log();
  // After the mismatch the library gets no password for a.txt, and the run goes on to b.txt.
  EXPECT_NE(log.find("cb 8 ret=0 number=0 second=0 text=a.txt"), std::string::npos) << log;
  EXPECT_NE(log.find("cb 8 ret=0 number=1 second=1 text=same"), std::string::npos) << log;
  EXPECT_EQ(Texts(), std::vector<std::string>{"Error - passwords do NOT match\nPassword ignored"});
  ASSERT_EQ(boxes.Questions().size(), 5u);  // four passwords and the mismatch message
  EXPECT_EQ(boxes.Questions()[0].kind, ScriptedMessageBox::Kind::kPassword);
  EXPECT_EQ(boxes.Questions()[0].caption, "Password");
  EXPECT_EQ(boxes.Questions()[0].text, "Enter Password ");
  EXPECT_EQ(boxes.Questions()[0].buttons, mbOKCancel);
  EXPECT_EQ(boxes.Questions()[1].text, "Confirm Password ");
  EXPECT_EQ(boxes.Questions()[1].buttons, mbOKCancel);
}

// A seam whose password question is closed with Abort, as a dialog offering that
// button would be.
class AbortingBoxes : public ScopedScriptedMessageBox {
 protected:
  // Returns without writing a password or using up a queued answer; everything else behaves as in
  // the base.
  TModalResult DoPasswordQuery(const std::string&, const std::string&, std::string&,
                               TMsgDlgButtons) override {
    return mrAbort;
  }
};

TEST_F(ZipKitTest, PasswordQuestionButtonsGiveTheProtocolsAnswers) {
  FakeLibrary unz("UNZDLL.DLL");
  FakeLibrary zip("ZIPDLL.DLL");
  kit_.SetZipFileName(archive_);
  kit_.Unattended = false;
  kit_.Password = "given";  // keeps the unattended warning out
  {
    ScopedScriptedMessageBox boxes;
    boxes.AnswerPassword("right");               // OK: the password, count kept (at most 15)
    boxes.AnswerPassword("typed", mrCancel);     // Cancel: no password
    boxes.AnswerPassword("typed", mrNoToAll);    // Cancel all: the action code cleared
    // Four requests for three queued answers: the last shows what an unanswered question gives.
    unz.Script("8|0|20|one\n8|0|3|two\n8|0|3|three\n8|0|3|four\n", 1);
    kit_.ExtractFiles();
    const std::string log = unz.Log();
    EXPECT_EQ(log.substr(log.find("cb ")),
              "cb 8 ret=0 number=1 second=15 text=right\n"
              "cb 8 ret=0 number=0 second=0 text=two\n"
              "cb 0 ret=0 number=0 second=0 text=three\n"
              "cb 8 ret=0 number=0 second=0 text=four\n");  // no answer left: OK, empty
    ASSERT_EQ(boxes.Questions().size(), 4u);
    // Extracting offers Cancel all; Abort is not among the dialog's buttons.
    EXPECT_EQ(boxes.Questions()[0].buttons, (TMsgDlgButtons{mbOK, mbCancel, mbNoToAll}));
  }
  {
    // Cancel on the confirmation of an add gives no password either.
    ScopedScriptedMessageBox boxes;
    boxes.AnswerPassword("first");
    boxes.AnswerPassword("first", mrCancel);
    zip.Script("8|1|1|a.txt\n", 0);
    kit_.FSpecArgs.Add("a.txt");
    kit_.AddFiles();
    // The first entry was a valid password, but without its confirmation it is not used.
    EXPECT_NE(zip.Log().find("cb 8 ret=0 number=0 second=0 text=a.txt"), std::string::npos)
        << zip.Log();
  }
  {
    // Abort stops the library.
    AbortingBoxes boxes;
    unz.Script("8|0|3|five\n8|0|3|six\n", 1);
    kit_.ExtractFiles();
    const std::string log = unz.Log();
    EXPECT_NE(log.find("cb 8 ret=-1 number=0 second=0 text=five"), std::string::npos) << log;
    // The library stopped at "five", so the second request was not made.
    EXPECT_EQ(log.find("text=six"), std::string::npos) << log;
  }
}

TEST_F(ZipKitTest, OtherCallbacksReachTheirEvents) {
  FakeLibrary unz("UNZDLL.DLL");
  kit_.SetZipFileName(archive_);
  kit_.Password = "p";
  std::vector<std::string> seen;
  kit_.OnProgress = [&](TZipKit*, ProgressType type, const std::string& name, int64_t size) {
    seen.push_back("progress " + std::to_string(type) + " " + name + " " + std::to_string(size));
  };
  // Hands back the opposite of what it was offered, so the log shows whether the answer reached
  // the library.
  kit_.OnExtractOverwrite = [&](TZipKit*, const std::string& file, bool older, bool& overwrite,
                                int index) {
    seen.push_back("overwrite " + file + " " + std::to_string(older) + " " +
                   std::to_string(overwrite) + " " + std::to_string(index));
    overwrite = !overwrite;
  };
  kit_.OnExtractSkipped = [&](TZipKit*, const std::string& file, UnZipSkipTypes type, int error) {
    seen.push_back("skipped " + file + " " + std::to_string(type) + " " + std::to_string(error));
  };
  kit_.OnFileComment = [&](TZipKit*, const std::string& file, std::string& comment,
                           bool& changed) {
    seen.push_back("comment " + file + " " + comment);
    comment = "new comment";
    changed = true;
  };
  // The new text is taken together with the changed flag, which comes back to the library as
  // number=1.
  kit_.OnSetNewName = [&](TZipKit*, std::string& name, bool& changed) {
    name = "renamed/" + name;
    changed = true;
  };
  // For code 10 the number packs two values: 65543 is 65536 + 7, so a.txt is older and has index
  // 7, while 3 is index 3 and not older. The 5000000000 does not fit in 32 bits and has to survive
  // as it is. The blanks after "big file.bin" are there to be trimmed.
  unz.Script("5|0|2|\n6|0|5000000000|\n1|0|123|big file.bin   \n2|0|100|\n"
             "10|65543|1|a.txt\n10|3|0|b.txt\n9|17|34|c.txt\n11|82|5|d.txt\n"
             "12|0|0|e.txt\n7|0|0|f.txt\n4|7|0|library says\n13|0|4096|\n3|0|0|\n", 2);
  kit_.ExtractFiles();
  // Two spaces in a row mean an empty name. The skip type is one less than the script's value, 5
  // becoming 4. The requests with codes 9, 7, 4 and 13 leave no line here.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "progress 3  2", "progress 4  5000000000", "progress 0 big file.bin 123",
                      "progress 1  100", "overwrite a.txt 1 1 7", "overwrite b.txt 0 0 3",
                      "skipped d.txt 4 82", "comment e.txt old comment", "progress 2  0"}));
  std::string log = unz.Log();
  std::string callbacks = log.substr(log.find("cb "));
  EXPECT_NE(callbacks.find("cb 10 ret=0 number=65543 second=0 text=a.txt"), std::string::npos);
  EXPECT_NE(callbacks.find("cb 10 ret=0 number=3 second=1 text=b.txt"), std::string::npos);
  EXPECT_NE(callbacks.find("cb 9 ret=0 number=2 second=34"), std::string::npos);  // no handler
  // Here second is the length of the new text: "new comment" has 11 characters.
  EXPECT_NE(callbacks.find("cb 12 ret=0 number=1 second=11 text=new comment"), std::string::npos);
  EXPECT_NE(callbacks.find("cb 7 ret=0 number=1 second=0 text=renamed/f.txt"), std::string::npos);
  EXPECT_NE(callbacks.find("cb 13 ret=0 number=0 second=1"), std::string::npos);  // memory given
  EXPECT_EQ(messages_, (std::vector<std::pair<int, std::string>>{{7, "library says"}}));
  EXPECT_EQ(kit_.LastErrorNumber(), 7);  // the library's message came after the skip
  // The total comes from the callback with code 6, the processed count from the library's result.
  EXPECT_EQ(kit_.TotalSizeToProcess(), 5000000000);
  EXPECT_EQ(kit_.ProcessedCount(), 2);
}

TEST_F(ZipKitTest, AHandlerThatThrowsEndsTheOperationWithItsReport) {
  FakeLibrary unz("UNZDLL.DLL");
  kit_.SetZipFileName(archive_);
  kit_.Password = "p";
  // The exception must not travel through the library's own frames. The callback catches it and
  // answers -1, and the kit reports the failure once the library has returned.
  kit_.OnProgress = [](TZipKit*, ProgressType, const std::string&, int64_t) {
    throw std::runtime_error("handler failed");
  };
  unz.Script("1|0|1|a\n1|0|1|b\n", 1);
  kit_.ExtractFiles();
  std::string log = unz.Log();
  EXPECT_NE(log.find("cb 1 ret=-1"), std::string::npos);
  EXPECT_EQ(log.find("text=b"), std::string::npos);  // the library stopped
  // One general report; the text of the handler's own exception is not part of it.
  EXPECT_EQ(Texts(), std::vector<std::string>{"Fatal Error in UnzDLL.DLL: abort exception"});
  // The busy state has to be cleared on this way out as well as after a normal end.
  EXPECT_FALSE(kit_.Busy());
}

// ---- what reaches the unzip library ---------------------------------------------------------------

TEST_F(ZipKitTest, ExtractRunsInTheTargetFolderWithItsFlags) {
  FakeLibrary unz("UNZDLL.DLL");
  ScratchFolder target;
  kit_.SetZipFileName(archive_);
  kit_.ExtrBaseDir = target.Bare();
  // As with adding, update wins when freshen is set too: the log has update=-1 and freshen=0.
  kit_.ExtrOptions.set(ExtrDirNames).set(ExtrOverWrite).set(ExtrFreshen).set(ExtrUpdate);
  kit_.SetPasswordReqCount(3);
  kit_.FSpecArgs.Add("docs\\a.txt");
  // Extraction changes the current folder of the whole process while it runs, so the test checks
  // that it is put back.
  auto before = std::filesystem::current_path();
  kit_.ExtractFiles();
  EXPECT_EQ(std::filesystem::current_path(), before);
  const std::string folder = "\"" + target.Bare() + "\"";
  // The record's currentdir is the folder the kit names, cwd the one the fake really runs in; both
  // have to be the target. The reqcount is 0 although 3 was set, because nobody could answer a
  // request.
  EXPECT_EQ(unz.Log(), "unz version=160 check=7 password=\"\" test=0 quiet=-1 verbose=0 "
                       "update=-1 freshen=0 dirs=-1 overwrite=-1 argc=1 zip=\"" + archive_ +
                       "\" reqcount=0 currentdir=" + folder + " cwd=" + folder +
                       "\npattern \"docs\\a.txt\"\n");
  // Unattended without a password or handler: warned, and no password is asked.
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "Warning - Unattended Extract: possible not all files extracted"});
  // Only the record had its count set to 0; the property keeps its value for the next run.
  EXPECT_EQ(kit_.PasswordReqCount(), 3u);
  EXPECT_EQ(kit_.FSpecArgs.Count(), 0);
}

}  // namespace
}  // namespace quarno
