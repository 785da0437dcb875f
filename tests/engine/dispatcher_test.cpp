// The dispatcher through TArkDir, with fake back-ends registered in the adapter
// registry the way real adapters register.
#include <gtest/gtest.h>

#include "engine/ark_dir.hpp"
#include "engine/engine_globals.hpp"
#include "platform/base/dynamic_library.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "tests/engine/fake_archive.hpp"

namespace quarno {
namespace {

using testing::FakeArchiveText;
using testing::FakeCalls;
using testing::ReadFile;
using testing::ScopedFakeAdapter;
using testing::ScratchFolder;
using testing::WriteFakeArchive;
using testing::WriteFile;

// Collects the text of each message an engine sends and drops the sender and number that come with
// it. Tests search it with Has, or read texts directly where the order of messages matters.
struct MessageLog {
  std::vector<std::string> texts;
  // The returned closure captures this, so the log must stay where it is and outlive any engine
  // that holds the handler.
  TCMsgEvent Handler() {
    return [this](TObject*, int, const std::string& text) { texts.push_back(text); };
  }
  // Matches a substring, so a test need only quote the telling part of a message. An empty log
  // gives false.
  bool Has(const std::string& text) const {
    for (const auto& t : texts) {
      if (t.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

// Each test gets its own scratch folders and an engine wired to log. Tests name one or more
// archives, run an operation, then check its result against the recorded fake calls, the messages
// and the files on disk.
class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The call record is shared by the whole process, not held by the fixture, so calls left by an
    // earlier test would otherwise be counted here.
    FakeCalls().clear();
    // No archiver libraries unless a test puts one there.
    SetLibraryFolder(libraries.Path());
    engine.OnCMessage = log.Handler();
  }
  // The library folder is also set outside the fixture, so it must not go on pointing at this
  // test's scratch folder after that folder is gone.
  void TearDown() override { SetLibraryFolder(""); }

  // Members are destroyed in reverse order: the engine goes first, while the log its handler
  // writes to and both folders still exist.
  ScratchFolder folder;
  ScratchFolder libraries;
  MessageLog log;
  TArkDir engine;
};

TEST_F(DispatcherTest, UnsetRangeReturnsFalseWithoutMessage) {
  ScopedFakeAdapter zip("fake-zip", {_Zip});
  engine.SetArchiveName(folder / "a.zip");
  // Process is called directly with neither RangeStart nor RangeEnd set, unlike List, which takes
  // the range as arguments.
  EXPECT_FALSE(engine.Process(_Extract));
  EXPECT_TRUE(log.texts.empty());
  EXPECT_TRUE(FakeCalls().empty());
}

TEST_F(DispatcherTest, RangeOutsideTheListIsRefused) {
  ScopedFakeAdapter zip("fake-zip", {_Zip});
  engine.SetArchiveName(folder / "a.zip");
  engine.RangeStart = 0;
  // With one archive named, 0 is the only valid index. The range is refused as a whole: the empty
  // call record shows that not even archive 0 was handed to the back-end.
  engine.RangeEnd = 3;
  EXPECT_FALSE(engine.Process(_List));
  EXPECT_TRUE(FakeCalls().empty());
}

TEST_F(DispatcherTest, RecentArchivesKeepEachNameOnceMostRecentFirst) {
  ScopedFakeAdapter zip("fake-zip", {_Zip});
  // Ten archives are one more than the recent list keeps, so listing them all must push one name
  // out.
  for (int i = 0; i < 10; ++i) WriteFakeArchive(folder / ("n" + std::to_string(i) + ".zip"), {});
  engine.SetArchiveName(folder / "n0.zip");
  engine.List(0, 0);
  // Listing the same archive again must not add a second entry, hence the count of 1 below.
  engine.List(0, 0);
  ASSERT_EQ(engine.RecentArchives.Count(), 1);
  for (int i = 1; i < 10; ++i) {
    engine.SetArchiveName(folder / ("n" + std::to_string(i) + ".zip"));
    engine.List(0, 0);
  }
  // After n0 to n9 the list runs from n9 down to n1, which makes nine names. n0, the oldest, has
  // dropped out, so its index is -1.
  ASSERT_EQ(engine.RecentArchives.Count(), 9);
  EXPECT_EQ(engine.RecentArchives[0], folder / "n9.zip");
  EXPECT_EQ(engine.RecentArchives.IndexOf(folder / "n0.zip"), -1);
}

TEST_F(DispatcherTest, MissingArchiveWarnsAndStatusTextsAreSent) {
  ScopedFakeAdapter zip("fake-zip", {_Zip});
  engine.SetArchiveName(folder / "gone.zip");
  engine.SetExtractTo(folder / "out");
  EXPECT_FALSE(engine.List(0, 0));
  EXPECT_TRUE(log.Has("Warning, gone.zip not found"));
  // Drops the messages from List so that the indexes below count from the first message of
  // Extract.
  log.texts.clear();
  engine.Extract();
  // Fatal on purpose: the next two checks index the vector and would read past its end if messages
  // were absent.
  ASSERT_GE(log.texts.size(), 2u);
  EXPECT_EQ(log.texts[0], "Warning, gone.zip not found");
  EXPECT_EQ(log.texts[1], "Extracting archive");
  // Nothing was deleted or made besides the target folder.
  EXPECT_FALSE(FileExists(folder / "gone.zip"));
}

TEST_F(DispatcherTest, ListFillsFullContentsSizesAndCleansUp) {
  ScopedFakeAdapter zip("fake-zip", {_Zip});
  // The member name is docs\y.txt. It is split after the last backslash, so Path keeps the
  // trailing separator and Name holds the rest.
  WriteFakeArchive(folder / "a.zip", {{"x.txt", "1"}, {"docs\\y.txt", "22"}});
  const std::int64_t archive_size = FileSize(folder / "a.zip");
  // This file and the _files folder below begin with the archive's own name and count towards its
  // size, while b.zip does not.
  WriteFile(folder / "a.zip.bak", "0123456789");
  ForceDirectories(folder / "a.zip_files/sub");
  WriteFile(folder / "a.zip_files/sub/f", "12345");
  WriteFile(folder / "b.zip", "not counted");

  std::int64_t progress_total = -1;
  // Keeps only the last value reported, so the check at the end sees the final progress call of
  // the listing.
  engine.OnCProgress = [&](TObject*, const std::string&, std::int64_t, std::int64_t completed) {
    progress_total = completed;
  };
  // Engine() is state shared beyond this one TArkDir. It is seeded with leftovers here: the byte
  // total must come back in the last progress report, and the overwrite answer must return to
  // asking.
  Engine().byte_total = 77;
  Engine().overwrite_answer = kOverwriteNoToAll;
  engine.SetArchiveName(folder / "a.zip");
  // A file waiting to be added must not survive the operation; the count is checked to be 0 after
  // the listing.
  engine.AddFiles().Add("/some/file");
  EXPECT_TRUE(engine.List(0, 0));

  ASSERT_EQ(engine.ContentCount, 2);
  EXPECT_EQ(engine.FullContentCount, 2);
  EXPECT_EQ(engine.FullContents[1].Name, "y.txt");
  EXPECT_EQ(engine.FullContents[1].Path, "docs\\");
  // The archive itself, plus 10 bytes of a.zip.bak, plus 5 bytes of the file nested under
  // a.zip_files.
  EXPECT_EQ(engine.Archives[0].Size, archive_size + 10 + 5);
  EXPECT_EQ(engine.AddFiles().Count(), 0);
  EXPECT_EQ(Engine().overwrite_answer, kOverwriteAsk);
  EXPECT_EQ(progress_total, 77);
  // Put back because the shared state outlives this test.
  Engine().byte_total = 0;
}

TEST_F(DispatcherTest, MixedRangeGoesToEachArchivesOwnBackEnd) {
  ScopedFakeAdapter zip("fake-zip", {_Zip});
  ScopedFakeAdapter cab("fake-cab", {_Cab});
  WriteFakeArchive(folder / "a.zip", {{"a1", "x"}});
  WriteFakeArchive(folder / "b.zip", {{"d\\b1", "x"}});
  WriteFakeArchive(folder / "c.cab", {{"e\\c1", "x"}});
  WriteFakeArchive(folder / "d.zip", {{"d1", "x"}});
  engine.SetArchiveName(folder / "a.zip");
  engine.AddArchive(folder / "b.zip");
  engine.AddArchive(folder / "c.cab");
  engine.AddArchive(folder / "d.zip");

  // Neighbours of the same type share one call: zip for 0 to 1, cab for 2, zip for 3. That makes
  // three calls for four archives. d.zip is not pulled forward to join the first two, so members
  // stay in archive order.
  EXPECT_TRUE(engine.List(0, 3));
  ASSERT_EQ(FakeCalls().size(), 3u);
  EXPECT_EQ(FakeCalls()[0].adapter, "fake-zip");
  EXPECT_EQ(FakeCalls()[0].range_start, 0);
  EXPECT_EQ(FakeCalls()[0].range_end, 1);
  EXPECT_EQ(FakeCalls()[1].adapter, "fake-cab");
  EXPECT_EQ(FakeCalls()[1].range_start, 2);
  EXPECT_EQ(FakeCalls()[2].adapter, "fake-zip");
  EXPECT_EQ(FakeCalls()[2].range_start, 3);
  // Every archive's members are listed, and the range is as the caller set it.
  ASSERT_EQ(engine.ContentCount, 4);
  EXPECT_EQ(engine.Contents[0].Name, "a1");
  EXPECT_EQ(engine.Contents[2].Name, "c1");
  EXPECT_EQ(engine.Contents[3].Name, "d1");
  // Only b1 and c1 lie in folders, d and e; a1 and d1 have none.
  EXPECT_EQ(engine.FolderList.Count(), 2);
  // Each back-end call saw a narrower range than the caller gave, so the original bounds have to
  // be restored afterwards.
  EXPECT_EQ(engine.RangeStart, 0);
  EXPECT_EQ(engine.RangeEnd, 3);

  FakeCalls().clear();
  // Selects members of all four archives, so extraction needs the same three calls as the listing.
  engine.SelectAll();
  engine.SetExtractTo(folder / "out");
  engine.SetExtractUsepath(true);
  EXPECT_TRUE(engine.Extract());
  EXPECT_EQ(FakeCalls().size(), 3u);
  // With paths in use, the backslash in e\c1 becomes a real folder below the target.
  EXPECT_TRUE(FileExists(folder / "out/e/c1"));
  EXPECT_TRUE(FileExists(folder / "out/d1"));
}

TEST_F(DispatcherTest, AnArchiveOfAMixedRangeThatCannotBeListedAddsNoMembers) {
  ScopedFakeAdapter zip("fake-zip", {_Zip});
  WriteFakeArchive(folder / "a.zip", {{"a1", "x"}});
  WriteFakeArchive(folder / "b.lzh", {{"b1", "x"}});  // no back-end for _Lha
  WriteFakeArchive(folder / "c.zip", {{"c1", "x"}});
  engine.SetArchiveName(folder / "a.zip");
  engine.AddArchive(folder / "b.lzh");
  engine.AddArchive(folder / "c.zip");
  // One archive that can't be listed makes the whole range false, yet c.zip after it is still
  // listed.
  EXPECT_FALSE(engine.List(0, 2));
  EXPECT_TRUE(log.Has("No back-end for b.lzh"));
  // Each member once: the unlisted archive does not repeat its neighbour's.
  ASSERT_EQ(engine.ContentCount, 2);
  EXPECT_EQ(engine.Contents[0].Name, "a1");
  EXPECT_EQ(engine.Contents[1].Name, "c1");
  EXPECT_EQ(engine.FullContentCount, 2);
}

TEST_F(DispatcherTest, FailuresAndMissingBackEndsGiveFalseAndAMessage) {
  // This fake is found and run but reports failure, so the first List below shows that a
  // back-end's false reaches the caller.
  ScopedFakeAdapter failing("fake-zip", {_Zip}, /*result=*/false);
  WriteFakeArchive(folder / "a.zip", {{"a1", "x"}});
  WriteFakeArchive(folder / "b.lzh", {{"b1", "x"}});
  engine.SetArchiveName(folder / "a.zip");
  EXPECT_FALSE(engine.List(0, 0));

  engine.SetArchiveName(folder / "b.lzh");  // no back-end registered for _Lha
  EXPECT_FALSE(engine.List(0, 0));
  EXPECT_TRUE(log.Has("No back-end for b.lzh"));

  // Unknown types stay silent.
  log.texts.clear();
  WriteFile(folder / "c.qqq", "x");
  engine.SetArchiveName(folder / "c.qqq");
  EXPECT_FALSE(engine.List(0, 0));
  EXPECT_TRUE(log.texts.empty());
}

TEST_F(DispatcherTest, AnAdapterThatThrowsEndsWithAMessage) {
  // The exception must not escape from List: it is turned into a false result, with its text sent
  // as a message.
  ScopedAdapterRegistration throwing("throwing", {_Zip}, [](TArkDir&) {
    struct Thrower : TArchiveAdapter {
      bool Run(TArkDir&, OperationType) override { throw EReadError("Stream read error"); }
    };
    return std::make_unique<Thrower>();
  });
  WriteFakeArchive(folder / "a.zip", {});
  engine.SetArchiveName(folder / "a.zip");
  EXPECT_FALSE(engine.List(0, 0));
  EXPECT_TRUE(log.Has("Stream read error"));
}

TEST_F(DispatcherTest, OneAdapterInstancePerEngineAndStopReachesIt) {
  int made = 0;
  int cancelled = 0;
  // The counter is reached through a pointer to a local of the test. The engine is a fixture
  // member and outlives that local, so Cancel must not run after the test body returns.
  struct Counting : TArchiveAdapter {
    int* cancelled;
    explicit Counting(int* c) : cancelled(c) {}
    bool Run(TArkDir&, OperationType) override { return true; }
    void Cancel() override { ++*cancelled; }
  };
  // One registration covers two types. Listing a zip and then a rar must therefore call the
  // factory once and reuse the adapter, which leaves made at 1.
  ScopedAdapterRegistration registration("counting", {_Zip, _Rar}, [&](TArkDir&) {
    ++made;
    return std::make_unique<Counting>(&cancelled);
  });
  WriteFakeArchive(folder / "a.zip", {});
  WriteFakeArchive(folder / "a.rar", {});
  engine.SetArchiveName(folder / "a.zip");
  engine.List(0, 0);
  engine.SetArchiveName(folder / "a.rar");
  engine.List(0, 0);
  EXPECT_EQ(made, 1);
  // A stop request has to show in three places: the engine's own Stop, the shared flag that other
  // code can poll, and Cancel on the adapter already created.
  engine.SetStop(true);
  EXPECT_TRUE(engine.Stop());
  EXPECT_TRUE(Engine().stop.load());
  EXPECT_EQ(cancelled, 1);
  // The shared flag would otherwise stay set for later tests.
  engine.SetStop(false);
  EXPECT_FALSE(Engine().stop.load());
}

TEST_F(DispatcherTest, CanDoOperationFollowsLibrariesTableAndDefinitions) {
  EXPECT_TRUE(engine.CanDoOperation(_Zip, _List));  // "ZIP" is found inside "CZIP"
  EXPECT_FALSE(engine.CanDoOperation(_Zip, _Add));  // no zip library
  EXPECT_FALSE(engine.CanDoOperation(_Cab, _Delete));  // in the add list, not in the table
  EXPECT_FALSE(engine.CanDoOperation(_Lha, _Add));  // in the table, library missing
  EXPECT_FALSE(engine.CanDoOperation(_Bza, _Delete));  // rewriting needs the writing library
  EXPECT_FALSE(engine.CanDoOperation(_Zip, _Delete));
  EXPECT_TRUE(engine.CanDoOperation(_Cab, _Extract));
  EXPECT_TRUE(engine.CanDoOperation(_Zip, _Test));  // only the table counts for test
  EXPECT_FALSE(engine.CanDoOperation(_Rar, _List));
  EXPECT_FALSE(engine.CanDoOperation(_WIT, _List));
  EXPECT_FALSE(engine.CanDoOperation(_Rs, _Test));

  // Empty files are enough, so these checks go by a library's presence in the folder and do not
  // load it. The same engine sees them at once, which means the earlier answers were not cached.
  WriteFile(libraries / "unrar32.so", "");
  WriteFile(libraries / "zipdll.so", "");
  WriteFile(libraries / "unlha32.so", "");
  // The LHA library both reads and writes.
  EXPECT_TRUE(engine.CanDoOperation(_Lha, _Extract));
  EXPECT_TRUE(engine.CanDoOperation(_Lha, _Add));
  EXPECT_TRUE(engine.CanDoOperation(_Lha, _Delete));
  EXPECT_TRUE(engine.CanDoOperation(_Zip, _Delete));
  EXPECT_TRUE(engine.CanDoOperation(_Rar, _List));
  // The library that makes reading possible does not make writing possible.
  EXPECT_FALSE(engine.CanDoOperation(_Rar, _Add));
  EXPECT_TRUE(engine.CanDoOperation(_Zip, _Add));
  EXPECT_NE(engine.AvailableExtractTypes().find(",RAR,R00"), std::string::npos);
  // RS files are written by the program itself: no library needed.
  EXPECT_NE(engine.AvailableAddTypes().find(",RS"), std::string::npos);

  ScratchFolder scripts;
  // The definition claims only ADD for this type, so adding becomes possible while deleting stays
  // refused.
  WriteFile(scripts / "RAR.INI", "[Features]\nADD=1\n");
  engine.SetArkExtScriptPath(scripts.Path());
  EXPECT_TRUE(engine.CanDoOperation(_Rar, _Add));
  EXPECT_FALSE(engine.CanDoOperation(_Rar, _Delete));
}

TEST_F(DispatcherTest, ExternalDefinitionsAreAskedFirstAndTheirResultKept) {
  ScopedFakeAdapter zip("fake-zip", {_Zip});
  // Returns false so that its result can be told apart from the true of the zip fake.
  ScopedFakeAdapter external("fake-ext", {_Ext}, /*result=*/false);
  ScratchFolder scripts;
  // Only LIST is claimed, so List must go to the external handler and the later TestRange to the
  // zip one.
  WriteFile(scripts / "zip.ini", "[Features]\nLIST=1\n");
  engine.SetArkExtScriptPath(scripts.Path());
  EXPECT_EQ(engine.ExtFormats, " .zip");
  WriteFakeArchive(folder / "a.zip", {{"m", "x"}});
  engine.SetArchiveName(folder / "a.zip");
  EXPECT_EQ(engine.ArchiveType(), _Zip);  // the built-in list wins for the type

  EXPECT_FALSE(engine.List(0, 0));  // the external handler's false, not the zip's true
  ASSERT_EQ(FakeCalls().size(), 1u);
  EXPECT_EQ(FakeCalls()[0].adapter, "fake-ext");

  // Operations the definition does not claim go to the built-in back-end.
  FakeCalls().clear();
  EXPECT_TRUE(engine.TestRange(0, 0));
  ASSERT_EQ(FakeCalls().size(), 1u);
  EXPECT_EQ(FakeCalls()[0].adapter, "fake-zip");
}

TEST_F(DispatcherTest, ExternalResultTrueIsReported) {
  ScopedFakeAdapter external("fake-ext", {_Ext}, /*result=*/true);
  ScratchFolder scripts;
  // The upper-case file name still serves a.xyz, so letter case does not matter in the match.
  WriteFile(scripts / "XYZ.INI", "[Features]\nTEST=1\n");
  engine.SetArkExtScriptPath(scripts.Path());
  WriteFile(folder / "a.xyz", "x");
  engine.SetArchiveName(folder / "a.xyz");
  EXPECT_EQ(engine.ArchiveType(), _Ext);
  EXPECT_TRUE(engine.Test());
}

TEST_F(DispatcherTest, ScriptsRunOnlyWhenOpenedAsScripts) {
  // An interpreter is registered so that a script dispatched by mistake would show up in the call
  // record instead of failing for want of a back-end.
  ScopedFakeAdapter interpreter("fake-script", {_Aks});
  WriteFile(folder / "run.aks", "MSG \"hello\"\n");
  engine.SetArchiveName(folder / "run.aks");
  EXPECT_FALSE(engine.List(0, 0));
  engine.SetExtractTo(folder / "out");
  EXPECT_FALSE(engine.Extract());
  EXPECT_FALSE(engine.Test());
  EXPECT_TRUE(FakeCalls().empty());
  EXPECT_TRUE(log.Has("run.aks is a script"));

  // This is the way in that does run the script; it reaches the interpreter as a _List operation.
  EXPECT_TRUE(engine.OpenScript());
  ASSERT_EQ(FakeCalls().size(), 1u);
  EXPECT_EQ(FakeCalls()[0].adapter, "fake-script");
  EXPECT_EQ(FakeCalls()[0].operation, _List);
}

// ---- nested extraction -----------------------------------------------------

class NestedExtractionTest : public DispatcherTest {
 protected:
  // The base SetUp comes first, because it clears the call record and connects the log before the
  // listing here. The archives nest three deep: outer.zip holds inner.zip, which holds deep.zip,
  // which holds x.txt.
  void SetUp() override {
    DispatcherTest::SetUp();
    const std::string deep = FakeArchiveText({{"x.txt", "deep"}});
    const std::string inner = FakeArchiveText({{"deep.zip", deep}, {"y.txt", "inner"}});
    // setup.exe has the same bytes as inner.zip, so its content could be unpacked; only its type
    // keeps it closed.
    WriteFakeArchive(folder / "outer.zip", {{"inner.zip", inner},
                                            {"setup.exe", inner},
                                            {"run.aks", "MSG \"x\""},
                                            {"docs\\notes.txt", "n"}});
    engine.SetArchiveName(folder / "outer.zip");
    // Selection works on listed members, so the listing must precede it. A fatal failure here also
    // keeps the test body from running.
    ASSERT_TRUE(engine.List(0, 0));
    engine.SetExtractTo(folder / "out");
    engine.SetExtractUsepath(true);
    engine.ExtractOptions.ExtractNested = true;
  }
  // Members, not locals of SetUp, so that the registrations exist before SetUp runs and last
  // through the whole test body.
  ScopedFakeAdapter zip_{"fake-zip", {_Zip}};
  ScopedFakeAdapter script_{"fake-script", {_Aks}};
};

TEST_F(NestedExtractionTest, UnpacksNestedArchivesButNotProgramsOrScripts) {
  engine.SelectAll();
  // Removes the call recorded by the listing in SetUp.
  FakeCalls().clear();
  ASSERT_TRUE(engine.Extract());
  // A nested archive stays in the target after it has been unpacked, and by default its members
  // land beside it.
  EXPECT_TRUE(FileExists(folder / "out/inner.zip"));
  EXPECT_EQ(ReadFile(folder / "out/y.txt"), "inner");
  EXPECT_EQ(ReadFile(folder / "out/x.txt"), "deep");
  EXPECT_TRUE(FileExists(folder / "out/setup.exe"));
  EXPECT_TRUE(FileExists(folder / "out/run.aks"));
  for (const auto& call : FakeCalls()) EXPECT_NE(call.adapter, "fake-script");
}

TEST_F(NestedExtractionTest, IntoFoldersNamedAfterTheMember) {
  engine.ExtractOptions.NestedToFolders = true;
  engine.SelectAll();
  ASSERT_TRUE(engine.Extract());
  // Each nested archive gets a folder named after it with _files added. The rule repeats at every
  // level, so deep.zip, itself extracted into inner.zip_files, gets its own folder there.
  EXPECT_EQ(ReadFile(folder / "out/inner.zip_files/y.txt"), "inner");
  EXPECT_EQ(ReadFile(folder / "out/inner.zip_files/deep.zip_files/x.txt"), "deep");
  EXPECT_FALSE(FileExists(folder / "out/y.txt"));
}

TEST_F(NestedExtractionTest, OnlyTheSelectedMembersAreUnpacked) {
  // An inner.zip left in the target by an earlier run is not one of this run's
  // members and stays packed.
  ForceDirectories(folder / "out");
  WriteFakeArchive(folder / "out/inner.zip", {{"old.txt", "old"}});
  // Selects by member path together with the archive that holds it. The nested step must follow
  // this selection and not scan the target folder, or the old inner.zip would be opened.
  engine.SelectByName("docs\\notes.txt", folder / "outer.zip");
  ASSERT_TRUE(engine.Extract());
  EXPECT_TRUE(FileExists(folder / "out/docs/notes.txt"));
  EXPECT_FALSE(FileExists(folder / "out/old.txt"));
  EXPECT_EQ(engine.SelectedCount(), 0);  // the marks are cleared afterwards
}

TEST_F(NestedExtractionTest, MembersOfExternallyDefinedTypesUseTheSameDefinitions) {
  // A member only an extension script serves is unpacked with that script, as
  // the outer engine judged it could be.
  ScopedFakeAdapter external("fake-ext", {_Ext});
  ScratchFolder scripts;
  // Both operations are claimed, so the script can serve listing as well as extraction of
  // inner.qq.
  WriteFile(scripts / "QQ.INI", "[Features]\nLIST=1\nEXTRACT=1\n");
  engine.SetArkExtScriptPath(scripts.Path());
  WriteFakeArchive(folder / "holder.zip",
                   {{"inner.qq", FakeArchiveText({{"from-qq.txt", "qq"}})}});
  engine.SetArchiveName(folder / "holder.zip");
  ASSERT_TRUE(engine.List(0, 0));
  engine.SetExtractTo(folder / "ext-out");
  engine.SelectAll();
  FakeCalls().clear();
  ASSERT_TRUE(engine.Extract());
  EXPECT_EQ(ReadFile(folder / "ext-out/from-qq.txt"), "qq");
  bool external_ran = false;
  // The extracted file alone would not show which back-end wrote it, so the calls are searched for
  // the external one.
  for (const auto& call : FakeCalls()) external_ran = external_ran || call.adapter == "fake-ext";
  EXPECT_TRUE(external_ran);
}

TEST_F(NestedExtractionTest, AStopRequestEndsTheUnpackingOfFurtherArchives) {
  WriteFakeArchive(folder / "two.zip", {{"first.zip", FakeArchiveText({{"f.txt", "1"}})},
                                        {"second.zip", FakeArchiveText({{"s.txt", "2"}})}});
  engine.SetArchiveName(folder / "two.zip");
  ASSERT_TRUE(engine.List(0, 0));
  engine.SetExtractTo(folder / "two");
  engine.SelectAll();
  // The user stops while the first nested archive is being unpacked.
  int extracting = 0;
  // Replaces the log's handler. The text arrives once for two.zip and again for first.zip, so the
  // second time marks the start of the first nested archive. Other messages do not advance the
  // counter.
  engine.OnCMessage = [&](TObject*, int, const std::string& text) {
    if (text == "Extracting archive" && ++extracting == 2) engine.SetStop(true);
  };
  engine.Extract();
  // Cleared only after Extract has returned, since the request must hold through the nested runs.
  engine.SetStop(false);
  // The request holds for the run: the nested archive being unpacked stops
  // too, and the next one is never opened.
  EXPECT_FALSE(FileExists(folder / "two/f.txt"));
  EXPECT_FALSE(FileExists(folder / "two/s.txt"));
  // The outer archive's members were already written, so second.zip is there but still packed.
  EXPECT_TRUE(FileExists(folder / "two/second.zip"));
}

TEST_F(NestedExtractionTest, StopsAtTheDepthLimitWithAMessage) {
  // Each level holds the next one: deeper than the limit.
  std::string text = FakeArchiveText({{"leaf.txt", "leaf"}});
  // Builds the chain from the inside out, so the last archive wrapped is l1.zip. If the limit were
  // 3, chain.zip would hold l1.zip and so on down to l5.zip, which holds leaf.txt.
  for (int level = TArkDir::MaxNestingDepth + 2; level > 0; --level) {
    text = FakeArchiveText({{"l" + std::to_string(level) + ".zip", text}});
  }
  WriteFile(folder / "chain.zip", text);
  engine.SetArchiveName(folder / "chain.zip");
  ASSERT_TRUE(engine.List(0, 0));
  engine.SetExtractTo(folder / "chain");
  engine.SelectAll();
  // Reaching the limit does not count as a failure: the result stays true and only the message
  // tells of it.
  ASSERT_TRUE(engine.Extract());
  EXPECT_FALSE(FileExists(folder / "chain/leaf.txt"));
  EXPECT_TRUE(log.Has("Nested archives deeper than"));
  // The outer levels are still unpacked; only what lies beyond the limit is left closed.
  EXPECT_TRUE(FileExists(folder / "chain/l1.zip"));
}

}  // namespace
}  // namespace quarno
