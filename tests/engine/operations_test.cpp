// The front-end operations that ask questions or keep copies: delete with its
// confirmations, self-extractor backups, hot edit, the overwrite question.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "engine/ark_dir.hpp"
#include "engine/ark_ext.hpp"
#include "engine/engine_globals.hpp"
#include "engine/engine_services.hpp"
#include "platform/base/file_find.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "tests/engine/fake_archive.hpp"

namespace quarno {
namespace {

using testing::FakeCalls;
using testing::ReadFakeArchive;
using testing::ReadFile;
using testing::ScopedFakeAdapter;
using testing::ScratchFolder;
using testing::WriteFakeArchive;
using testing::WriteFile;

// Returns the names in the order the search yields them, so a caller that expects more than one
// sorts them first. The folder must end in a separator, because the mask is appended to it
// directly. A first search that finds nothing gives an empty list.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  TSearchRec rec;
  int status = FindFirst(folder + "*", faAnyFile, rec);
  while (status == 0) {
    if (rec.Name != "." && rec.Name != "..") names.push_back(rec.Name);
    status = FindNext(rec);
  }
  FindClose(rec);
  return names;
}

// The engine is declared after the adapters and the scratch folder, so it is built when both exist
// and destroyed before either goes away. Keep that order when adding members.
class OperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record of back-end calls outlives a single test. Clearing it here lets the tests below
    // compare absolute counts.
    FakeCalls().clear();
    engine.OnCMessage = [this](TObject*, int, const std::string& text) {
      messages.push_back(text);
    };
  }
  // Leaves exactly one entry in FakeCalls, the listing, and later checks for a count of 1 build on
  // that. The assertion returns only from this helper, so a test whose listing failed is marked as
  // failed but still runs on.
  void OpenArchive(const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& members) {
    WriteFakeArchive(folder / name, members);
    engine.SetArchiveName(folder / name);
    ASSERT_TRUE(engine.List(0, 0));
  }

  ScopedFakeAdapter zip{"fake-zip", {_Zip}};
  ScopedFakeAdapter lha{"fake-lha", {_Lha}};
  ScratchFolder folder;
  TArkDir engine;
  std::vector<std::string> messages;
  ScopedScriptedMessageBox boxes;
};

TEST_F(OperationsTest, DeleteAsksForEachMarkedMember) {
  OpenArchive("a.zip", {{"one", "1"}, {"two", "2"}, {"three", "3"}});
  engine.SelectAll();
  // Answers are used up in the order of the questions: No for "one", Yes for "two", No for
  // "three". The archive therefore ends with "one" and "three", and Delete still returns true
  // although two members were refused.
  boxes.Answer(mrNo);
  boxes.Answer(mrYes);
  boxes.Answer(mrNo);
  EXPECT_TRUE(engine.Delete());
  ASSERT_EQ(boxes.Questions().size(), 3u);
  EXPECT_EQ(boxes.Questions()[0].text, "Are you sure want to delete one from " + folder / "a.zip" + "?");
  EXPECT_TRUE(boxes.Questions()[0].buttons.Contains(mbYesToAll));
  // A delete cannot be undone: Enter keeps the member.
  EXPECT_EQ(MessageDlgDefault(boxes.Questions()[0].buttons), mbNo);
  auto left = ReadFakeArchive(folder / "a.zip");
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].first, "one");
  EXPECT_EQ(left[1].first, "three");
}

TEST_F(OperationsTest, DeleteCancelDeletesNothingAndYesToAllStopsAsking) {
  OpenArchive("a.zip", {{"one", "1"}, {"two", "2"}, {"three", "3"}});
  engine.SelectAll();
  // Cancel at the first question ends the whole operation. Delete returns false, all three members
  // stay and the call count remains 1, so the back-end was not started for a delete at all.
  boxes.Answer(mrCancel);
  EXPECT_FALSE(engine.Delete());
  EXPECT_EQ(ReadFakeArchive(folder / "a.zip").size(), 3u);
  EXPECT_TRUE(FakeCalls().size() == 1u);  // only the listing

  // Marking again keeps the second half independent of what a cancelled delete does to the marks.
  // Clear drops the question recorded above, so the count of 1 below means one question for three
  // members.
  engine.SelectAll();
  boxes.Clear();
  boxes.Answer(mrYesToAll);
  EXPECT_TRUE(engine.Delete());
  EXPECT_EQ(boxes.Questions().size(), 1u);
  EXPECT_TRUE(ReadFakeArchive(folder / "a.zip").empty());
}

TEST_F(OperationsTest, MakeSfxUsesAFreshBackupNotAStaleOne) {
  OpenArchive("a.zip", {{"one", "fresh"}});
  const std::string original = ReadFile(folder / "a.zip");
  // This name is the one a backup of a.zip would naturally take. If MakeSfx restored the archive
  // from it, a.zip would come back holding this text instead of its own bytes.
  WriteFile(folder / "a.zip^", "stale copy from long ago");
  engine.SfxOptions.ArchiveIndex = 0;

  EXPECT_TRUE(engine.MakeSfx());
  // The fake back-end builds the program as "STUB" followed by the archive's bytes, so this
  // comparison also shows that the current a.zip was the source.
  EXPECT_EQ(ReadFile(folder / "a.exe"), "STUB" + original);
  // The zip, erased by the making, is back with its own contents.
  EXPECT_EQ(ReadFile(folder / "a.zip"), original);
  // The exact list matters more than the single files: a further name would be a working backup
  // that was not removed. Sorting is needed because a folder search promises no order.
  std::vector<std::string> names = FolderNames(folder.Path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.exe", "a.zip", "a.zip^"}));
  EXPECT_EQ(ReadFile(folder / "a.zip^"), "stale copy from long ago");
}

TEST_F(OperationsTest, FailedSfxRestoresTheArchiveAndLeavesNoCopy) {
  // Registered for _Zip while the fixture's adapter still is. The test relies on this later
  // registration being the one used, so that the back-end reports failure.
  ScopedFakeAdapter failing("fake-zip-failing", {_Zip}, /*result=*/false);
  TArkDir other;
  WriteFakeArchive(folder / "b.zip", {{"one", "1"}});
  const std::string original = ReadFile(folder / "b.zip");
  other.SetArchiveName(folder / "b.zip");
  other.SfxOptions.ArchiveIndex = 0;
  EXPECT_FALSE(other.MakeSfx());
  EXPECT_EQ(ReadFile(folder / "b.zip"), original);
  // With b.zip as the only name left, neither a half-made b.exe nor a backup has survived the
  // failure.
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"b.zip"});
}

TEST_F(OperationsTest, MakeSfxOfAnotherTypeNeedsConversion) {
  OpenArchive("a.lzh", {{"one", "1"}});
  // Index 0 asks for a zip self-extractor, as the type check in the hook below shows, while a.lzh
  // is an _Lha archive. MakeSfx then turns to the Convert service, and with none set it returns
  // false with the message checked here.
  engine.SfxOptions.ArchiveIndex = 0;
  EXPECT_FALSE(engine.MakeSfx());
  EXPECT_EQ(messages.back(), "Converting archives is not available.");

  // The replacement converter writes a.zip itself and returns its path. The engine must then
  // switch to that archive before making the program, which is why its type and name are checked
  // afterwards.
  EngineServices().Convert = [&](TArkDir&, int, SupportType type) {
    EXPECT_EQ(type, _Zip);
    WriteFakeArchive(folder / "a.zip", {{"one", "1"}});
    return folder / "a.zip";
  };
  EXPECT_TRUE(engine.MakeSfx());
  // The services are shared by the whole process and this lambda refers to locals of the test, so
  // it has to be taken out before they go out of scope.
  EngineServices().Convert = nullptr;
  EXPECT_EQ(engine.ArchiveType(), _Zip);
  EXPECT_EQ(engine.ArchiveName(), folder / "a.zip");
  EXPECT_TRUE(FileExists(folder / "a.exe"));
}

TEST_F(OperationsTest, OverwriteQueryByEventAndByMessageBox) {
  int asked = 0;
  // Setting overwrite to false together with all to true means "no to all". The first query raises
  // asked to 1, and the second is answered from the remembered reply without calling the handler.
  engine.OnCOverwrite = [&](TObject*, const std::string&, bool& overwrite, bool& all) {
    ++asked;
    overwrite = false;
    all = true;
  };
  EXPECT_FALSE(engine.OverwriteQuery("/x/a"));
  EXPECT_FALSE(engine.OverwriteQuery("/x/b"));  // no to all, not asked again
  EXPECT_EQ(asked, 1);
  // The extract option outranks both the remembered "no to all" and the handler, which would also
  // refuse: the query for /x/c returns true.
  engine.SetExtractOverwrite(true);
  EXPECT_TRUE(engine.OverwriteQuery("/x/c"));
  engine.SetExtractOverwrite(false);

  // The remembered answer lives in the global engine state, not in the TArkDir, so it is reset by
  // hand between the two halves and once more at the end for the tests that follow. Without a
  // handler the query falls back to a message box.
  Engine().overwrite_answer = kOverwriteAsk;
  engine.OnCOverwrite = nullptr;
  boxes.Answer(mrYesToAll);
  EXPECT_TRUE(engine.OverwriteQuery("/x/d"));
  EXPECT_TRUE(engine.OverwriteQuery("/x/e"));
  ASSERT_EQ(boxes.Questions().size(), 1u);
  EXPECT_EQ(boxes.Questions()[0].text, "Overite /x/d?");
  // A file overwritten is gone: Enter keeps it.
  EXPECT_EQ(MessageDlgDefault(boxes.Questions()[0].buttons), mbNo);
  Engine().overwrite_answer = kOverwriteAsk;
}

TEST_F(OperationsTest, ExtractAsksBeforeOverwritingAndForgetsTheAnswerAfterwards) {
  OpenArchive("a.zip", {{"one", "new"}, {"two", "new"}});
  ForceDirectories(folder / "out");
  // Both targets exist beforehand with "old" while the members hold "new", so the contents
  // afterwards tell whether anything was written.
  WriteFile(folder / "out/one", "old");
  WriteFile(folder / "out/two", "old");
  engine.SetExtractTo(folder / "out");
  engine.SelectAll();
  boxes.Answer(mrNoToAll);
  // Refusing every file is a valid answer and not a failure, so Extract returns true even though
  // it replaced nothing.
  EXPECT_TRUE(engine.Extract());
  EXPECT_EQ(ReadFile(folder / "out/one"), "old");
  EXPECT_EQ(ReadFile(folder / "out/two"), "old");
  EXPECT_EQ(boxes.Questions().size(), 1u);
  // Direct calls of OverwriteQuery keep an "all" answer, as the previous test shows. An extraction
  // puts it back to kOverwriteAsk when it ends, so the next one asks anew.
  EXPECT_EQ(Engine().overwrite_answer, kOverwriteAsk);
}

TEST_F(OperationsTest, HotEditRefusesMembersInFolders) {
  OpenArchive("a.zip", {{"docs\\readme.txt", "r"}});
  // The refusal comes before any work: the only back-end call is still the listing and no question
  // was shown.
  engine.HotEdit("docs\\readme.txt", 0);
  EXPECT_EQ(messages.back(), "File with path, cannot HotEdit");
  EXPECT_EQ(FakeCalls().size(), 1u);
  EXPECT_TRUE(boxes.Questions().empty());
}

TEST_F(OperationsTest, HotEditAddsTheEditedFileBackOnOk) {
  OpenArchive("a.zip", {{"readme.txt", "r"}});
  std::string opened;
  // This hook takes the place of the file manager. It notes the folder that HotEdit hands over and
  // returns true to report that it could be opened.
  EngineServices().OpenFolder = [&](TArkDir&, const std::string& f) {
    opened = f;
    return true;
  };
  boxes.Answer(mrOk);
  engine.HotEdit("readme.txt", 0);
  EngineServices().OpenFolder = nullptr;

  EXPECT_EQ(opened, engine.TempFolder + "HotEdit/");
  ASSERT_EQ(boxes.Questions().size(), 1u);
  // Searching backwards from position 0 can match only at position 0, so this is a test for the
  // prefix; any other text gives npos.
  EXPECT_EQ(boxes.Questions()[0].text.rfind("Hot Edit\r\n", 0), 0u);
  auto members = ReadFakeArchive(folder / "a.zip");
  ASSERT_EQ(members.size(), 2u);  // the fake back-end appends what is added
  EXPECT_EQ(members[1].first, "readme.txt");
  // The path handed to the hook ends in a separator, so the name can be appended directly. Both
  // the working copy and its folder must be gone once the member has been added back.
  EXPECT_FALSE(FileExists(opened + "readme.txt"));
  EXPECT_FALSE(DirectoryExists(opened));
}

TEST_F(OperationsTest, HotEditCancelLeavesTheArchive) {
  OpenArchive("a.zip", {{"readme.txt", "r"}});
  EngineServices().OpenFolder = [](TArkDir&, const std::string&) { return true; };
  // Only the first of the two boxes gets a prepared answer. The second is the notice that the
  // update was abandoned, and the member count of 1 confirms that nothing was appended.
  boxes.Answer(mrCancel);
  engine.HotEdit("readme.txt", 0);
  EngineServices().OpenFolder = nullptr;
  ASSERT_EQ(boxes.Questions().size(), 2u);
  EXPECT_NE(boxes.Questions()[1].text.find("is deleted, update ABORT"), std::string::npos);
  EXPECT_EQ(ReadFakeArchive(folder / "a.zip").size(), 1u);
}

TEST_F(OperationsTest, ExtractToTempFolderUsesANewFolderWithPaths) {
  OpenArchive("a.zip", {{"d\\f.txt", "x"}});
  // The member name uses a backslash, yet the file is found under d/ on disk, so the stored
  // separator is translated. The new folder is also entered in TempFolders, at index 0 because it
  // is this engine's first.
  const std::string temp = engine.ExtractToTempFolder(0, false);
  EXPECT_EQ(temp.rfind(engine.TempFolder, 0), 0u);
  EXPECT_EQ(ReadFile(temp + "d/f.txt"), "x");
  EXPECT_EQ(engine.TempFolders.IndexOf(temp), 0);
}

TEST_F(OperationsTest, EmptyListMakesOperationsDoNothing) {
  // With no archive name and no listing, each operation must return false before it reaches the
  // back-end or a message box.
  TArkDir empty;
  EXPECT_FALSE(empty.List(0, 0));
  EXPECT_FALSE(empty.Extract());
  EXPECT_FALSE(empty.Test());
  EXPECT_FALSE(empty.Add());
  EXPECT_FALSE(empty.Delete());
  EXPECT_FALSE(empty.MakeSfx());
  EXPECT_TRUE(FakeCalls().empty() || FakeCalls().size() == 0u);
  EXPECT_TRUE(boxes.Questions().empty());
}

TEST_F(OperationsTest, ExtractWithoutATargetFolderWritesNothing) {
  // An unset target must not become "/" or the current folder.
  OpenArchive("a.zip", {{"one", "1"}});
  // Removes the entry made by the listing, so an empty record below proves that Extract stopped
  // before calling the back-end.
  FakeCalls().clear();
  engine.SetExtractTo("");
  engine.SelectAll();
  EXPECT_FALSE(engine.Extract());
  EXPECT_TRUE(FakeCalls().empty());
  EXPECT_EQ(messages.back(), "No folder to extract to is set.");
}

}  // namespace
}  // namespace quarno

namespace quarno {
namespace {


// Counts clearing without emptying the list of requests, so requests made before and after a
// rebuild add up: three extensions asked for twice give 6.
class RecordingIcons : public TIconProvider {
 public:
  std::vector<std::string> added;
  int cleared = 0;
  std::string AddIcons(const std::string& extension) override {
    added.push_back(extension);
    return "type of " + extension;
  }
  void ClearIcons() override { ++cleared; }
};

TEST(IconCache, OneEntryPerExtensionAndRebuildKeepsIndexes) {
  auto icons = std::make_shared<RecordingIcons>();
  SetIconProviderFactory([icons] { return icons; });
  TArkDir engine;
  // The engine takes its provider when it is constructed. Resetting the factory straight away
  // leaves this engine with the recorder and gives later engines none.
  SetIconProviderFactory(nullptr);
  // Indexes are handed out in order of first request: .txt is 0, .doc is 1 and the empty extension
  // is 2. A name without an extension thus has an entry of its own.
  EXPECT_EQ(engine.GetIconIndex("a.txt"), 0);
  EXPECT_EQ(engine.GetIconIndex("docs\\b.doc"), 1);
  EXPECT_EQ(engine.GetIconIndex("C.TXT"), 0);  // found without regard to case
  EXPECT_EQ(engine.GetIconIndex("noext"), 2);
  EXPECT_EQ(engine.TypeNames[1], "type of .doc");
  EXPECT_EQ(icons->added, (std::vector<std::string>{".txt", ".doc", ""}));

  // Indexes given out earlier must stay valid, so the rebuild has to request the extensions in
  // their old order; .doc is still 1 afterwards.
  engine.RebuildIconCache();
  EXPECT_EQ(icons->cleared, 1);
  EXPECT_EQ(icons->added.size(), 6u);
  EXPECT_EQ(engine.TypeNames[1], "type of .doc");
  EXPECT_EQ(engine.GetIconIndex("x.doc"), 1);

  TArkDir without_provider;  // tests and the command line: empty type names
  EXPECT_EQ(without_provider.GetIconIndex("a.txt"), 0);
  EXPECT_EQ(without_provider.TypeNames[0], "");
}

// The icon goes by the extension of the name's last part; the same extension
// asked for again in another case is the same entry.
TEST(IconCache, TheExtensionIsThatOfTheLastPart) {
  auto icons = std::make_shared<RecordingIcons>();
  SetIconProviderFactory([icons] { return icons; });
  TArkDir engine;
  SetIconProviderFactory(nullptr);
  // Eight names make five entries. B.TXT shares .txt. Both dir.x names and "c:ab.cd:ef" have no
  // dot after their last separator, the colon counting as one, so they share the empty extension.
  // The last three give .gz, .profile and a lone dot.
  const char* const names[] = {"a.txt",       "B.TXT",   "dir.x\\file", "dir.x/file",
                               "c:ab.cd:ef", "arc.tar.gz", ".profile",   "trailing."};
  for (const char* name : names) engine.GetIconIndex(name);
  EXPECT_EQ(icons->added,
            (std::vector<std::string>{".txt", "", ".gz", ".profile", "."}));
  EXPECT_EQ(engine.GetIconIndex("b.txt"), 0);
  EXPECT_EQ(engine.GetIconIndex("b.Txt"), 0);
}

TEST(CheckOut, ExtractsFlatAndMakesShortcutsUpToTheLimit) {
  testing::FakeCalls().clear();
  testing::ScopedFakeAdapter zip("fake-zip", {_Zip});
  ScratchFolder folder;
  ScratchFolder data_home;
  const char* old = std::getenv("XDG_DATA_HOME");
  // The value is copied because setenv may invalidate the pointer returned by getenv. The pointer
  // itself is used later only to tell "unset" from "set".
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", data_home.Path().c_str(), 1);

  testing::WriteFakeArchive(folder / "a.zip",
                            {{"d\\one.txt", "1"}, {"two.doc", "2"}, {"three.txt", "3"}});
  TArkDir engine;
  engine.SetArchiveName(folder / "a.zip");
  ASSERT_TRUE(engine.List(0, 0));

  std::vector<std::string> shortcuts;
  std::string opened;
  TEngineServices& services = EngineServices();
  // Only .txt counts as registered, so two.doc is extracted but gets no shortcut. Both text files
  // get one although the limit is 0, so 0 does not mean "none".
  services.IsRegisteredFileType = [](const std::string& ext) { return ext == ".txt"; };
  services.CreateShortcut = [&](TArkDir&, const std::string& target, int location,
                                const std::string& group) {
    EXPECT_EQ(location, 4);
    EXPECT_EQ(group, "My Group");
    shortcuts.push_back(target);
    return true;
  };
  services.OpenFolder = [&](TArkDir&, const std::string& f) {
    opened = f;
    return true;
  };
  engine.CheckOut(0, 4, /*only_registered=*/true, /*limit=*/0, "My Group", folder / "out");
  services = TEngineServices{};
  if (old) {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }

  EXPECT_TRUE(FileExists(folder / "out/one.txt"));  // without folders
  EXPECT_TRUE(FileExists(folder / "out/two.doc"));
  std::sort(shortcuts.begin(), shortcuts.end());
  EXPECT_EQ(shortcuts, (std::vector<std::string>{folder / "out/one.txt",
                                                 folder / "out/three.txt"}));
  EXPECT_EQ(opened, data_home / "applications/My Group/");
  EXPECT_TRUE(DirectoryExists(opened));
}

// TArkExt behind the dispatcher: a minimal external handler of the kind the
// engine's adapters provide, driving the fake archiver of a definition.
TEST(ExternalThroughTheEngine, ListingAndResultComeFromTheArchiver) {
  // Passes the operation to TArkExt, which runs the archiver named in the definition. After a
  // listing it copies the entries into the engine, and it forwards the output as messages, which
  // is how the exit code line reaches the test.
  class ExternalHandler : public TArchiveAdapter {
   public:
    bool Run(TArkDir& engine, OperationType operation) override {
      TArkExt& ext = engine.ArkExt();
      const bool ok = ext.Process(engine.Archives[engine.RangeStart].Name, operation);
      if (operation == _List) {
        engine.Contents.clear();
        for (const TExtListEntry& entry : ext.ListEntries) {
          ContentType member;
          member.Name = entry.Name;
          member.Archive = entry.Archive;
          member.Size = entry.Size;
          engine.Contents.push_back(member);
        }
        // The count is kept separately from the vector, so it must be set whenever Contents is
        // refilled.
        engine.ContentCount = static_cast<int>(engine.Contents.size());
      }
      for (int i = 0; i < ext.Output.Count(); ++i) engine.Message(ext.Output[i]);
      return ok;
    }
  };
  ScopedAdapterRegistration registration("test-external", {_Ext}, [](TArkDir&) {
    return std::make_unique<ExternalHandler>();
  });
  ScratchFolder folder;
  const std::string archiver = folder / "arc.sh";
  // Called with l, the script prints two names and exits with 0. Called with t, it complains on
  // standard error and exits with 2, which the engine reports as "Exitcode = 2".
  WriteFile(archiver,
                 "#!/bin/sh\n[ \"$1\" = l ] || { echo \"cannot $1\" >&2; exit 2; }\n"
                 "echo one.txt; echo two.txt\n");
  chmod(archiver.c_str(), 0755);
  WriteFile(folder / "QQ.INI",
                 "[Features]\nLIST=1\nTEST=1\n[Commands]\nLIST=%EXEPATH% l\nTEST=%EXEPATH% t\n"
                 "[Paths]\nEXEPATH=" + archiver +
                     "\n[List]\nLINESTART=0\nLINESTOP=0\nFILENAME-START=1\nFILENAME-STOP=20\n");
  // The archive itself is empty, so both listed members can only have come from the script's
  // output.
  WriteFile(folder / "a.qq", "");

  TArkDir engine;
  std::vector<std::string> messages;
  engine.OnCMessage = [&](TObject*, int, const std::string& m) { messages.push_back(m); };
  engine.SetArkExtScriptPath(folder.Path());
  engine.SetArchiveName(folder / "a.qq");
  ASSERT_EQ(engine.ArchiveType(), _Ext);
  EXPECT_TRUE(engine.List(0, 0));
  ASSERT_EQ(engine.FullContentCount, 2);
  EXPECT_EQ(engine.FullContents[1].Name, "two.txt");
  EXPECT_FALSE(engine.Test());
  EXPECT_EQ(messages.back(), "Exitcode = 2");
  EXPECT_TRUE(FileExists(folder / "a.qq"));
}

}  // namespace
}  // namespace quarno

namespace quarno {
namespace {

TEST(Install, OpensTheSetupWatchesAndOpensTheLog) {
  testing::ScopedFakeAdapter zip("fake-zip", {_Zip});
  testing::ScratchFolder folder;
  testing::WriteFakeArchive(folder / "setup.zip", {{"setup.inf", "[Version]"}});
  TArkDir engine;
  engine.SetArchiveName(folder / "setup.zip");
  ASSERT_TRUE(engine.List(0, 0));

  std::vector<std::string> opened;
  std::vector<std::string> steps;
  TEngineServices& services = EngineServices();
  services.OpenFile = [&](TArkDir&, const std::string& file, const std::string&) {
    opened.push_back(file);
    return true;
  };
  // The two monitor hooks only note their order, and the finishing one also writes the log file
  // that Install opens afterwards.
  services.StartInstallMonitor = [&] { steps.push_back("start"); };
  services.FinishInstallMonitor = [&](const std::string& log) {
    steps.push_back("finish");
    testing::WriteFile(log, "End Logging\n");
  };
  ScopedScriptedMessageBox boxes;
  engine.Install("setup.inf", 0);

  std::vector<std::string> refused;
  // Set only after the first Install, so refused holds nothing but the messages of the second
  // call.
  engine.OnCMessage = [&](TObject*, int, const std::string& m) { refused.push_back(m); };
  engine.Install("../../etc/passwd", 0);  // a name that leaves the folder is not opened
  services = TEngineServices{};

  // Two files for two calls: setup.inf and then log.txt, both from the first Install and in the
  // same folder. The refused name added neither an opened file nor another monitor step.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(ExtractFileName(opened[0]), "setup.inf");
  EXPECT_EQ(ExtractFileName(opened[1]), "log.txt");
  EXPECT_EQ(ExtractFilePath(opened[0]), ExtractFilePath(opened[1]));
  EXPECT_EQ(steps, (std::vector<std::string>{"start", "finish"}));
  ASSERT_EQ(boxes.Questions().size(), 1u);
  EXPECT_EQ(boxes.Questions()[0].text, "Press <OK> when completed install");
  EXPECT_FALSE(refused.empty());
}

}  // namespace
}  // namespace quarno
