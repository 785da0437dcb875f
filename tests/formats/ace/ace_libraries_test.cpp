// The listing component over unace.so and the routines over unacev2.so, which
// runs Debian's `unace`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "formats/ace/ace_archive.hpp"
#include "formats/ace/unace_v2.hpp"
#include "platform/base/files.hpp"
#include "platform/base/process.hpp"
#include "tests/formats/ace/ace_fixture.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

using testing::ReadFile;
using testing::ScratchFolder;
using testing::WriteFile;

using namespace ace_test;

// The listing must come through complete even though one entry is locked: the password handler is
// asked once for that entry and not for the two plain ones.
TEST(AceArchive, ListsEveryEntryThroughTheLibrary) {
  ScratchFolder folder("acetest");
  WriteFile(folder / "a.ace", Archive({{"one.txt", "1"},
                                       {"sub\\two.txt", "22"},
                                       {"locked.txt", "333", kAceFlagPassword}}));
  TAceArchive ace;
  // This is the folder to search for the library, not the path of the library itself.
  ace.Path2UnAceDll = QUARNO_BIN_DIR;
  ace.Archivefilename = folder / "a.ace";
  std::vector<std::string> listed;
  std::vector<int> errors;
  int password_requests = 0;
  // Each entry becomes name:size, so "22" in sub\two.txt gives "sub\two.txt:2". An entry that
  // arrives with ok false would gain a "!" and fail the comparison below.
  ace.OnList = [&](TAceArchive*, const AceHeaderRecord& h, bool ok) {
    listed.push_back(std::string(h.FileName) + ":" + std::to_string(h.UnpSize) +
                     (ok ? "" : "!"));
  };
  ace.OnError = [&](TAceArchive*, int code) { errors.push_back(code); };
  ace.OnReqPassword = [&](TAceArchive*, const AceHeaderRecord&, std::string& password) {
    ++password_requests;
    password = "pw";
  };
  // Reaching the end is the normal result, and the same code also goes to OnError, so a handler
  // must not take every code it gets for a failure.
  EXPECT_EQ(ace.ListArchive(), kAceEndOfArchive);
  EXPECT_EQ(listed, (std::vector<std::string>{"one.txt:1", "sub\\two.txt:2", "locked.txt:3"}));
  EXPECT_EQ(errors, std::vector<int>{kAceEndOfArchive});
  EXPECT_EQ(password_requests, 1);
}

TEST(AceArchive, FailuresComeBackAsCodes) {
  ScratchFolder folder("acetest");
  WriteFile(folder / "text.ace", "not an archive");
  std::string broken = Archive({{"one.txt", "1"}, {"two.txt", "2"}});
  // Losing the last byte damages the end of the archive only, so one entry is still listed before
  // the break is found.
  broken.resize(broken.size() - 1);
  WriteFile(folder / "broken.ace", broken);
  // The 300-character name is reported and passed over. The listing goes on to ok.txt, which is
  // why that row expects one entry, two codes and a normal end.
  WriteFile(folder / "long.ace", Archive({{std::string(300, 'n'), "1"}, {"ok.txt", "2"}}));

  // The returned code and the codes sent to OnError are kept apart because they can differ: the
  // broken archive returns kAceEndOfLoop while the handler gets kAceBrokenArchive.
  struct Case {
    // The first row points library_folder at the scratch folder, which has no library, and its
    // a.ace is never written. Getting kAceLibraryMissing instead of kAceCannotOpen shows that the
    // library is looked for first.
    std::string archive, library_folder;
    int result;
    std::vector<int> errors;
    size_t listed;
  } cases[] = {
      {folder / "a.ace", folder.Path(), kAceLibraryMissing, {kAceLibraryMissing}, 0},
      {folder / "missing.ace", QUARNO_BIN_DIR, kAceCannotOpen, {kAceCannotOpen}, 0},
      {folder / "text.ace", QUARNO_BIN_DIR, kAceNotAnArchive, {kAceNotAnArchive}, 0},
      {folder / "broken.ace", QUARNO_BIN_DIR, kAceEndOfLoop, {kAceBrokenArchive}, 1},
      {folder / "long.ace", QUARNO_BIN_DIR, kAceEndOfArchive,
       {kAceNameTooLong, kAceEndOfArchive}, 1},
  };
  for (const Case& c : cases) {
    TAceArchive ace;
    ace.Path2UnAceDll = c.library_folder;
    ace.Archivefilename = c.archive;
    std::vector<int> errors;
    size_t listed = 0;
    ace.OnError = [&](TAceArchive*, int code) { errors.push_back(code); };
    ace.OnList = [&](TAceArchive*, const AceHeaderRecord&, bool) { ++listed; };
    EXPECT_EQ(ace.ListArchive(), c.result) << c.archive;
    EXPECT_EQ(errors, c.errors) << c.archive;
    EXPECT_EQ(listed, c.listed) << c.archive;
  }
}

TEST(AceArchive, StopEndsTheListing) {
  ScratchFolder folder("acetest");
  WriteFile(folder / "a.ace", Archive({{"one.txt", "1"}, {"two.txt", "2"}}));
  TAceArchive ace;
  ace.Path2UnAceDll = QUARNO_BIN_DIR;
  ace.Archivefilename = folder / "a.ace";
  int listed = 0;
  ace.OnList = [&](TAceArchive* sender, const AceHeaderRecord&, bool) {
    ++listed;
    // The flag is set from inside the callback, so it has to be noticed between two entries: the
    // second one must not be listed.
    sender->Stop = true;
  };
  EXPECT_EQ(ace.ListArchive(), kAceStopped);
  EXPECT_EQ(listed, 1);
  // The run leaves the flag cleared, so the caller does not have to reset it.
  EXPECT_FALSE(ace.Stop);
}

// ---- the second library ---------------------------------------------------------

struct Recorded {
  std::vector<std::string> events;
  // Answer to the overwrite question: 0 replaces the existing file, 1 keeps it.
  int overwrite_answer = 0;
  int password_answer = 1;
};

// The callbacks are plain functions with no access to the fixture, so they share this one record
// with the tests. It outlives each test and has to be reset in SetUp.
Recorded& Record() {
  static Recorded recorded;
  return recorded;
}

// Builds the text the tests compare, such as "request 832 one.txt". File may be null when a
// message concerns no member; the text then ends after the code, as in "error 559".
std::string Describe(const char* kind, AceCallbackRecord* r) {
  std::string text = std::string(kind) + " " + std::to_string(r->Code);
  if (r->File) text += " " + std::string(r->File->Name);
  return text;
}

// Information messages are not recorded, so they cannot upset the tests that compare the whole
// event list.
int OnInfo(AceCallbackRecord*) { return 0; }
int OnError(AceCallbackRecord* r) {
  Record().events.push_back(Describe("error", r));
  return 0;
}
// The request is recorded before it is answered, so an unexpected question, which gets 2, still
// shows up in the events.
int OnRequest(AceCallbackRecord* r) {
  Record().events.push_back(Describe("request", r));
  if (r->Code == kAceRequestOverwrite) return Record().overwrite_answer;
  if (r->Code == kAceRequestPassword) return Record().password_answer;
  return 2;
}
// Kind decides which fields are read: CrcOk for a checksum result, Operation for the rest. Other
// state codes are dropped to keep the event lists short and exact.
int OnState(AceCallbackRecord* r) {
  if (r->Kind == kAceCallbackCrc) {
    Record().events.push_back(Describe(r->CrcOk ? "crc-ok" : "crc-bad", r));
  } else if (r->Code == kAceStateStartFile) {
    // The temporary string behind c_str() lives until the end of this statement, long enough for
    // Describe to copy it.
    Record().events.push_back(Describe(("state" + std::to_string(r->Operation)).c_str(), r));
  }
  return 0;
}

// Loads the library and installs the recording callbacks before each test.
class UnAceV2Library : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the program the library cannot do its work, so the test is skipped instead of
    // failed.
    if (FindProgram("unace").empty()) GTEST_SKIP() << "unace is not installed";
    ASSERT_TRUE(LoadUnAceV2Dll(QUARNO_BIN_DIR));
    // The empty braces zero every field that is not set below.
    AceInitDllRecord init{};
    init.GlobalData.InfoCallbackProc = OnInfo;
    init.GlobalData.ErrorCallbackProc = OnError;
    init.GlobalData.RequestCallbackProc = OnRequest;
    init.GlobalData.StateCallbackProc = OnState;
    ASSERT_EQ(UnAceV2InitDll()(&init), 0);
    // Clearing comes last, so events from an earlier test or from the initialisation do not count.
    Record() = Recorded{};
  }
  ScratchFolder folder{"acetest"};
};

TEST_F(UnAceV2Library, TestsAndExtractsStoredMembers) {
  WriteFile(folder / "a.ace", Archive({{"one.txt", "first\n"}, {"sub\\two.txt", "second\n"}}));
  EXPECT_EQ(UnAceV2Test(folder / "a.ace"), 0);
  // The order matters: both members are announced before the first checksum result arrives.
  EXPECT_EQ(Record().events,
            (std::vector<std::string>{"state1 1040 one.txt", "state1 1040 sub\\two.txt",
                                      "crc-ok 1072 one.txt", "crc-ok 1072 sub\\two.txt"}));

  ForceDirectories(folder / "out");
  // With false the stored folder is kept below the target, giving out/sub/two.txt; with true,
  // further down, only the last part of the name is used.
  EXPECT_EQ(UnAceV2Extract(folder / "a.ace", "sub\\two.txt", folder / "out", false), 0);
  EXPECT_EQ(ReadFile(folder / "out/sub/two.txt"), "second\n");
  EXPECT_FALSE(FileExists(folder / "out/one.txt"));
  // The name is matched without regard to case, and the file still gets the archive's spelling.
  // The folder "flat" does not exist before this call.
  EXPECT_EQ(UnAceV2Extract(folder / "a.ace", "SUB\\TWO.TXT", folder / "flat", true), 0);
  EXPECT_EQ(ReadFile(folder / "flat/two.txt"), "second\n");
}

TEST_F(UnAceV2Library, CrcErrorsAreReported) {
  AceMember bad{"one.txt", "first\n"};
  // Replaces the member's checksum with one that does not fit its data.
  bad.crc = 0x12345678u;
  WriteFile(folder / "bad.ace", Archive({bad}));
  EXPECT_EQ(UnAceV2Test(folder / "bad.ace"), kUnAceCrcError);
  EXPECT_EQ(Record().events.back(), "crc-bad 1072 one.txt");
  EXPECT_EQ(UnAceV2Extract(folder / "bad.ace", "one.txt", folder / "out", false),
            kUnAceCrcError);
  EXPECT_FALSE(FileExists(folder / "out/one.txt"));
}

TEST_F(UnAceV2Library, SecondVersionArchivesAreListedButNotUnpacked) {
  WriteFile(folder / "v2.ace", Archive({{"one.txt", "1", 0, kAceMethodBlocked}}, 20));
  EXPECT_EQ(UnAceV2Test(folder / "v2.ace"), kUnAceOtherError);
  // The single error is the whole list: no start of a member is recorded before the refusal.
  EXPECT_EQ(Record().events, std::vector<std::string>{"error 586 one.txt"});
  EXPECT_EQ(UnAceV2Extract(folder / "v2.ace", "one.txt", folder / "out", false),
            kUnAceOtherError);
  EXPECT_FALSE(FileExists(folder / "out/one.txt"));
}

TEST_F(UnAceV2Library, EncryptedMembersAskOnceAndAreNotWritten) {
  WriteFile(folder / "e.ace", Archive({{"locked.txt", "xxx", kAceFlagPassword}}));
  Record().password_answer = 0;
  EXPECT_EQ(UnAceV2Extract(folder / "e.ace", "locked.txt", folder / "out", false),
            kUnAceOtherError);
  // Comparing the full list proves that the question is not repeated after the answer.
  EXPECT_EQ(Record().events,
            (std::vector<std::string>{"request 835 locked.txt", "error 591 locked.txt"}));
  EXPECT_FALSE(FileExists(folder / "out/locked.txt"));
}

// A name that would leave the target refuses that member alone, told once when it is
// asked for; the program never sees it, so the good members still come out.
TEST_F(UnAceV2Library, NamesThatLeaveTheTargetAreRefusedAndTheOthersExtracted) {
  // The target lies two levels down, so "..\..\evil.txt" would land in the scratch folder itself.
  // Both levels above the target are checked below.
  ForceDirectories(folder / "in/out");
  WriteFile(folder / "evil.ace", Archive({{"..\\..\\evil.txt", "bad"}, {"ok.txt", "ok"}}));
  EXPECT_EQ(UnAceV2Extract(folder / "evil.ace", "ok.txt", folder / "in/out", false), 0);
  EXPECT_EQ(ReadFile(folder / "in/out/ok.txt"), "ok");
  EXPECT_EQ(std::count_if(Record().events.begin(), Record().events.end(),
                          [](const std::string& e) { return e.starts_with("error"); }),
            0);

  EXPECT_EQ(UnAceV2Extract(folder / "evil.ace", "..\\..\\evil.txt", folder / "in/out", false),
            kUnAceOtherError);
  // Events add up over both calls, so a count of one also shows that the first call said nothing
  // about this name.
  EXPECT_EQ(std::count(Record().events.begin(), Record().events.end(),
                       "error 590 ..\\..\\evil.txt"),
            1);
  EXPECT_FALSE(FileExists(folder / "evil.txt"));
  EXPECT_FALSE(FileExists(folder / "in/evil.txt"));

  // A solid archive cannot be cut: nothing of it is unpacked.
  WriteFile(folder / "solid.ace",
            Archive({{"..\\..\\evil.txt", "bad"}, {"ok.txt", "ok"}}, 10, kAceFlagSolid));
  ForceDirectories(folder / "solid");
  EXPECT_EQ(UnAceV2Extract(folder / "solid.ace", "ok.txt", folder / "solid", false),
            kUnAceOtherError);
  EXPECT_FALSE(FileExists(folder / "solid/ok.txt"));
}

TEST_F(UnAceV2Library, AnExistingFileIsReplacedOnlyWhenTheAnswerIsYes) {
  WriteFile(folder / "a.ace", Archive({{"one.txt", "new\n"}}));
  ForceDirectories(folder / "out");
  WriteFile(folder / "out/one.txt", "old\n");
  Record().overwrite_answer = 1;
  EXPECT_EQ(UnAceV2Extract(folder / "a.ace", "one.txt", folder / "out", false),
            kUnAceFileExists);
  EXPECT_EQ(ReadFile(folder / "out/one.txt"), "old\n");
  // Only the answer changes between the two calls. The events are not cleared, which is why two
  // requests are counted below.
  Record().overwrite_answer = 0;
  EXPECT_EQ(UnAceV2Extract(folder / "a.ace", "one.txt", folder / "out", false), 0);
  EXPECT_EQ(ReadFile(folder / "out/one.txt"), "new\n");
  EXPECT_EQ(std::count(Record().events.begin(), Record().events.end(), "request 832 one.txt"),
            2);
  // The replacement is brought in beside the old file and renamed over it:
  // nothing of that step stays behind.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "out")) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"one.txt"});
}

TEST_F(UnAceV2Library, BadRequestsAreRefusedWithoutCutting) {
  WriteFile(folder / "a.ace", Archive({{"one.txt", "1"}}));
  // The target folder's 300-character name is refused as a bad command line, although archive and
  // member are both fine.
  EXPECT_EQ(UnAceV2Extract(folder / "a.ace", "one.txt", folder / std::string(300, 'd'), false),
            kUnAceBadCommandLine);
  EXPECT_EQ(UnAceV2Extract(folder / "a.ace", "nothing.txt", folder / "out", false),
            kUnAceNoFiles);
  EXPECT_EQ(UnAceV2Test(folder / "missing.ace"), kUnAceArchiveNotFound);
  WriteFile(folder / "text.ace", "plain text");
  EXPECT_EQ(UnAceV2Test(folder / "text.ace"), kUnAceOtherError);
  // No member is involved when the file is not an archive, so the event carries no name.
  EXPECT_EQ(Record().events.back(), "error 559");
}

}  // namespace
}  // namespace quarno
