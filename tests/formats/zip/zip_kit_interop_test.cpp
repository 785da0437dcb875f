// The component end to end through the real zip and unzip libraries, checked both
// ways against Info-ZIP zip/unzip and 7z on the same machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "formats/zip/zip_kit.hpp"
#include "formats/zip/zip_messages.hpp"
#include "platform/base/files.hpp"
#include "tests/formats/zip/zip_test_archive.hpp"
#include "tests/formats/zip/zip_test_support.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing_zip::HavePeer;
using testing_zip::ReadFile;
using testing_zip::RunIn;
using testing_zip::ScratchFolder;
using testing_zip::WriteFile;

// Folder that has to hold zipdll.so and unzdll.so for these tests to run; the last test also looks
// here for ZIPSFX.BIN.
const std::string kBin = QUARNO_BIN_DIR;

// Every regular file under a folder, by relative path, with its bytes.
std::map<std::string, std::string> Tree(const std::string& root) {
  // Folders leave no trace in the result, so a test that cares about an empty folder has to check
  // for it separately. The map sorts by path, which makes two trees comparable whatever order the
  // iterator visits them in.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file())
      files[fs::relative(e.path(), root).string()] = ReadFile(e.path().string());
  return files;
}

// Gives each test a fresh source tree, an output folder and a kit that loads the built libraries.
// A test names an archive, adds from src_, and extracts into a further scratch folder whose Tree()
// is compared with Expected(). Options, password and events stay on kit_ between calls, so each
// step within a test has to account for what the step before left set.
class ZipKitInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp also keeps the test body from running, so no test goes on with a kit
    // that has no libraries to load.
    if (!fs::exists(kBin + "/zipdll.so") || !fs::exists(kBin + "/unzdll.so"))
      GTEST_SKIP() << "the zip libraries are not built";
    kit_.SetDLLDirectory(kBin);
    kit_.Unattended = true;
    // Messages are kept as "code: text", so a message with code 0 is compared as "0: Error - ...".
    // Most count and tree checks print this list when they fail.
    kit_.OnMessage = [this](TZipKit*, int code, const std::string& text) {
      messages_.push_back(std::to_string(code) + ": " + text);
    };
    // The order matters: tests refer to plain.txt as files_[0] and to inner.bin as files_[4]. The
    // set covers a long compressible file, an empty one, a blank and non-ASCII letters in names,
    // nested folders and binary data. inner.bin is built with an explicit length of 10 because its
    // first byte is NUL and would otherwise end the string at once. The literal for the third last
    // name is split before "e", which the hex escape would otherwise swallow.
    files_ = {
        {"plain.txt", std::string(20000, 'a') + "end"},
        {"empty.txt", ""},
        {"with blank.txt", "blank in the name"},
        {"gr\xC3\xBC\xC3\x9F" "e.txt", "utf-8 name"},
        {"sub/deeper/inner.bin", std::string("\0\1\2\3binary", 10)},
        {"sub/note.txt", "note"},
    };
    for (const auto& [name, data] : files_) WriteFile(src_ / name, data);
  }

  // Adds the whole source tree with folder names.
  void AddTree(const std::string& archive) {
    kit_.SetZipFileName(archive);
    kit_.SetRootDir(src_.Bare());
    // Options are added to those already set, so a caller can set AddEncrypt beforehand and have
    // it apply here. The reset at the end clears them all, the caller's included.
    kit_.AddOptions.set(AddDirNames).set(AddRecurseDirs);
    // Nothing here empties the list afterwards; the tests rely on the run having done so. After
    // this "*", the delete test adds two names and expects exactly two entries to be processed.
    kit_.FSpecArgs.Add("*");
    kit_.AddFiles();
    kit_.AddOptions.reset();
  }

  // Adds the files of the source tree that one pattern names, with the options as
  // they stand.
  void AddFromSource(const std::string& pattern) {
    // Neither the archive name nor the options are touched here, so SetZipFileName has to come
    // first. With no options set, entries are stored without folder names.
    kit_.SetRootDir(src_.Bare());
    kit_.FSpecArgs.Add(pattern);
    kit_.AddFiles();
  }

  std::map<std::string, std::string> Expected() const {
    return {files_.begin(), files_.end()};
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const ZipDirEntry& e : kit_.DirEntries()) names.push_back(e.FileName);
    // Sorted so that a test can state the names without depending on the order of entries in the
    // archive.
    std::sort(names.begin(), names.end());
    return names;
  }

  void ExtractAllTo(const std::string& target, bool folders = true) {
    kit_.ExtrBaseDir = target;
    // Starting from no options drops an ExtrTest left by an earlier step, which would otherwise
    // carry over into this extraction.
    kit_.ExtrOptions.reset();
    if (folders) kit_.ExtrOptions.set(ExtrDirNames);
    // Takes every entry only while FSpecArgs is empty. A test that fills the list before calling
    // this helper gets just the entries it named.
    kit_.ExtractFiles();
  }

  // Archives are written to out_ and never to src_, so that adding "*" or "." from the source tree
  // cannot pick up the archive being made.
  ScratchFolder src_;
  ScratchFolder out_;
  TZipKit kit_;
  std::vector<std::pair<std::string, std::string>> files_;
  std::vector<std::string> messages_;
};

TEST_F(ZipKitInterop, AddedTreePassesThePeersAndExtractsByteExact) {
  // The blank in the name is deliberate: it puts such a path through the library, and it is why
  // the shell commands below quote the archive.
  const std::string archive = out_ / "made here.zip";
  AddTree(archive);
  EXPECT_EQ(kit_.ProcessedCount(), static_cast<int>(files_.size())) << ::testing::PrintToString(messages_);
  // Six files give six entries, so the folders sub and sub/deeper are expected to get no entries
  // of their own.
  EXPECT_EQ(kit_.GetCount(), static_cast<int>(files_.size()));
  if (HavePeer("unzip")) {
    EXPECT_TRUE(RunIn(out_.Bare(), "unzip -tq '" + archive + "'"));
  }
  if (HavePeer("7z")) {
    EXPECT_TRUE(RunIn(out_.Bare(), "7z t '" + archive + "'"));
  }
  if (HavePeer("unzip")) {
    ScratchFolder peer;
    ASSERT_TRUE(RunIn(peer.Bare(), "unzip -q '" + archive + "'"));
    EXPECT_EQ(Tree(peer.Bare()), Expected());
  }
  ScratchFolder target;
  ExtractAllTo(target.Bare());
  EXPECT_EQ(Tree(target.Bare()), Expected()) << ::testing::PrintToString(messages_);
  EXPECT_EQ(kit_.ProcessedCount(), static_cast<int>(files_.size()));

  // Testing finds every entry good.
  kit_.ExtrOptions.reset().set(ExtrTest);
  // The name list is empty again after the extraction, so this run covers all entries, and the
  // processed count is expected to be the same six.
  kit_.ExtractFiles();
  EXPECT_EQ(kit_.ProcessedCount(), static_cast<int>(files_.size()));
}

TEST_F(ZipKitInterop, AddWithoutFolderNamesStoresBareNames) {
  kit_.SetZipFileName(out_ / "flat.zip");
  kit_.SetRootDir(src_.Bare());
  kit_.FSpecArgs.Add("sub/note.txt");
  kit_.FSpecArgs.Add("plain.txt");
  kit_.AddFiles();
  // "sub/note.txt" loses its folder because AddDirNames is not set, while "plain.txt" had none to
  // lose.
  EXPECT_EQ(Names(), (std::vector<std::string>{"note.txt", "plain.txt"}));
}

TEST_F(ZipKitInterop, PasswordSetHereIsAcceptedByUnzipAndAskedForOnExtract) {
  const std::string archive = out_ / "secret.zip";
  kit_.Password = "s3cret pass";
  // Password and option have to be in place before AddTree, which adds its own options to this one
  // and clears them all when it is done.
  kit_.AddOptions.set(AddEncrypt);
  AddTree(archive);
  ASSERT_EQ(kit_.ProcessedCount(), static_cast<int>(files_.size()));
  // This includes empty.txt: an entry without data is expected to be marked as encrypted too.
  for (const ZipDirEntry& e : kit_.DirEntries()) EXPECT_TRUE(e.Encrypted) << e.FileName;
  if (HavePeer("unzip")) {
    EXPECT_TRUE(RunIn(out_.Bare(), "unzip -tq -P 's3cret pass' '" + archive + "'"));
    EXPECT_FALSE(RunIn(out_.Bare(), "unzip -tq -P wrong '" + archive + "'"));
  }
  // Extract without the password: the password event is asked and its answer used.
  // (Only right answers here: a wrong one passes the cipher's check byte once in 256
  // times and then fails as a data error, which would make the outcome a matter of luck.)
  kit_.Password.clear();
  std::vector<std::string> asked;
  // The handler holds references to locals of this test, so it may be called only while the test
  // body runs.
  kit_.OnPasswordError = [&](TZipKit*, bool, std::string& password, const std::string& file,
                             uint32_t& repeat, TPasswordButton&) {
    asked.push_back(file);
    password = "s3cret pass";
    repeat = 0;
  };
  kit_.SetPasswordReqCount(3);
  ScratchFolder target;
  ExtractAllTo(target.Bare());
  // Only a lower bound is checked, since the test does not settle whether one answer serves for
  // later entries or each entry asks again. The extracted tree shows that the answers were used.
  EXPECT_GE(asked.size(), 1u);
  EXPECT_EQ(Tree(target.Bare()), Expected()) << ::testing::PrintToString(messages_);
}

TEST_F(ZipKitInterop, FreshenUpdateAndMoveModes) {
  const std::string archive = out_ / "modes.zip";
  AddTree(archive);
  ASSERT_EQ(kit_.GetCount(), static_cast<int>(files_.size()));
  // A newer plain.txt and a new file beside it.
  WriteFile(src_ / "plain.txt", "changed");
  // The day of the packed DOS date starts at bit 16, so adding 1 << 16 turns, say, the 14th into
  // the 15th. Without this step the rewritten file could carry the same stamp as the stored entry,
  // as DOS times count in steps of two seconds, and would not be newer.
  FileSetDate(src_ / "plain.txt", FileAge(src_ / "plain.txt") + (1 << 16));  // a day later
  WriteFile(src_ / "new.txt", "new");

  // Freshen: only what is in the archive already.
  kit_.SetRootDir(src_.Bare());
  kit_.AddOptions.set(AddDirNames).set(AddFreshen);
  kit_.FSpecArgs.Add("plain.txt");
  kit_.FSpecArgs.Add("new.txt");
  kit_.AddFiles();
  // The count stays at six: new.txt has no entry to freshen and is passed over, and plain.txt
  // replaces its old entry. That its new content went in is seen only in the extraction at the
  // end.
  EXPECT_EQ(kit_.GetCount(), static_cast<int>(files_.size()));

  // Update: new files too.
  kit_.SetRootDir(src_.Bare());
  // AddFiles is called directly here, without the reset that AddTree does, so the freshen option
  // has to be cleared before another mode is chosen.
  kit_.AddOptions.reset().set(AddDirNames).set(AddUpdate);
  kit_.FSpecArgs.Add("new.txt");
  kit_.AddFiles();
  EXPECT_EQ(kit_.GetCount(), static_cast<int>(files_.size()) + 1);

  // Move: the source goes once it is stored.
  WriteFile(src_ / "moved.txt", "moved");
  kit_.SetRootDir(src_.Bare());
  kit_.AddOptions.reset().set(AddDirNames).set(AddMove);
  kit_.FSpecArgs.Add("moved.txt");
  kit_.AddFiles();
  EXPECT_EQ(kit_.ProcessedCount(), 1);
  EXPECT_FALSE(FileExists(src_ / "moved.txt"));

  ScratchFolder target;
  ExtractAllTo(target.Bare());
  auto tree = Tree(target.Bare());
  // Indexing a map creates an empty string for a missing key, so a file that was not extracted
  // fails the comparison instead of breaking the test.
  EXPECT_EQ(tree["plain.txt"], "changed");
  EXPECT_EQ(tree["new.txt"], "new");
  EXPECT_EQ(tree["moved.txt"], "moved");
}

TEST_F(ZipKitInterop, OverwriteIsAskedThroughTheEvent) {
  const std::string archive = out_ / "over.zip";
  AddTree(archive);
  ScratchFolder target;
  WriteFile(target / "plain.txt", "keep me");
  WriteFile(target / "sub/note.txt", "replace me");
  std::vector<std::string> asked;
  kit_.OnExtractOverwrite = [&](TZipKit*, const std::string& file, bool, bool& overwrite, int) {
    asked.push_back(file);
    // Only names containing "note" are overwritten: sub/note.txt is replaced and plain.txt keeps
    // its old content, so both answers are tried in one run.
    overwrite = file.find("note") != std::string::npos;
  };
  ExtractAllTo(target.Bare());
  std::sort(asked.begin(), asked.end());
  // Of the six entries just these two already exist in the target, so the event must not be raised
  // for the other four.
  EXPECT_EQ(asked.size(), 2u);
  auto tree = Tree(target.Bare());
  EXPECT_EQ(tree["plain.txt"], "keep me");
  EXPECT_EQ(tree["sub/note.txt"], "note");
}

TEST_F(ZipKitInterop, ExtractWithoutFoldersAndOfChosenEntries) {
  AddTree(out_ / "pick.zip");
  // Entry names are given with backslashes, the form in which the directory lists them, though the
  // file was added from a path with slashes.
  kit_.FSpecArgs.Add("sub\\deeper\\inner.bin");
  kit_.FSpecArgs.Add("plain.txt");
  ScratchFolder target;
  ExtractAllTo(target.Bare(), /*folders=*/false);
  EXPECT_EQ(Tree(target.Bare()),
            (std::map<std::string, std::string>{{"inner.bin", files_[4].second},
                                                {"plain.txt", files_[0].second}}));
}

TEST_F(ZipKitInterop, DeleteRemovesEntriesAndTheArchiveStaysValid) {
  const std::string archive = out_ / "del.zip";
  AddTree(archive);
  kit_.FSpecArgs.Add("sub\\note.txt");
  kit_.FSpecArgs.Add("empty.txt");
  kit_.DeleteFiles();
  EXPECT_EQ(kit_.ProcessedCount(), 2);
  // Six entries less two leaves four; the kit's own directory has to show this without the archive
  // being opened again by the test.
  EXPECT_EQ(kit_.GetCount(), static_cast<int>(files_.size()) - 2);
  if (HavePeer("unzip")) {
    EXPECT_TRUE(RunIn(out_.Bare(), "unzip -tq '" + archive + "'"));
  }
}

// The comment is handed to the library as the directory reader shows it; an add must
// still leave the stored bytes of a comment in the DOS code page as they were.
TEST_F(ZipKitInterop, AnAddKeepsTheArchiveCommentBytes) {
  testing_zip::TestArchive a;
  a.entries.push_back(testing_zip::File("old.txt", "old"));
  // In this code page 0x81 is u umlaut and 0xE1 is sharp s, so the stored comment has five bytes.
  // The directory reader shows the same text in UTF-8, which takes seven.
  a.comment = "Gr\x81\xE1" "e";  // code page 437
  const std::string archive = out_ / "comment.zip";
  WriteFile(archive, a.Build());
  kit_.SetZipFileName(archive);
  ASSERT_EQ(kit_.ZipComment(), "Gr\xC3\xBC\xC3\x9F" "e");
  AddFromSource("plain.txt");
  ASSERT_EQ(kit_.ProcessedCount(), 1) << ::testing::PrintToString(messages_);
  const std::string bytes = ReadFile(archive);
  // A zip file ends with a two-byte little-endian comment length and then the comment: 05 00 and
  // five bytes, seven in all. Had the UTF-8 form been written back, the length would be 7 and
  // these last bytes would differ. The explicit 7 keeps the NUL inside the literal.
  EXPECT_EQ(bytes.substr(bytes.size() - 7), std::string("\x05\0Gr\x81\xE1" "e", 7));
  EXPECT_EQ(kit_.ZipComment(), "Gr\xC3\xBC\xC3\x9F" "e");
}

TEST_F(ZipKitInterop, AFailedAddLeavesTheArchiveAsItWas) {
  const std::string archive = out_ / "keep.zip";
  AddTree(archive);
  const std::string before = ReadFile(archive);
  AddFromSource("no such file.txt");
  EXPECT_EQ(kit_.ProcessedCount(), 0);
  EXPECT_EQ(ReadFile(archive), before);
}

TEST_F(ZipKitInterop, PeerArchivesExtractByteExact) {
  struct Peer {
    const char* program;
    const char* command;  // run in the source folder, "%s" the archive
    bool password;
  } peers[] = {
      {"zip", "zip -q -r '%s' .", false},
      {"zip", "zip -q -0 -r '%s' .", false},
      {"zip", "zip -q -r -P pw '%s' .", true},
      {"7z", "7z a -tzip '%s' .", false},
      {"7z", "7z a -tzip -mx=0 '%s' .", false},
  };
  // The peers store entries for folders, which lets the test check that a folder with nothing in
  // it is created on extraction.
  fs::create_directories(src_ / "empty folder");
  int n = 0;
  for (const Peer& p : peers) {
    if (!HavePeer(p.program)) continue;
    // Each command gets an archive name of its own, because zip and 7z add to an archive that
    // already exists instead of starting afresh.
    const std::string archive = out_ / ("peer" + std::to_string(n++) + ".zip");
    std::string command = p.command;
    // The placeholder is replaced as plain text, not by printf, so each command has to contain
    // "%s" exactly where the path belongs.
    command.replace(command.find("%s"), 2, archive);
    ASSERT_TRUE(RunIn(src_.Bare(), command)) << command;
    kit_.SetZipFileName(archive);
    // Still six, although the peers also store sub, sub/deeper and the empty folder: the count is
    // expected to leave folder entries out.
    ASSERT_EQ(kit_.GetCount(), static_cast<int>(files_.size())) << command;
    // Set on every round, so that "pw" from the encrypted archive does not carry over to the ones
    // after it.
    kit_.Password = p.password ? "pw" : "";
    ScratchFolder target;
    ExtractAllTo(target.Bare());
    EXPECT_EQ(Tree(target.Bare()), Expected()) << command << ::testing::PrintToString(messages_);
    // Checked by itself because Tree() lists regular files only and would not notice a missing
    // folder.
    EXPECT_TRUE(fs::is_directory(target / "empty folder")) << command;
  }
}

TEST_F(ZipKitInterop, AnOldDosNameListedHereIsWhatTheUnzipLibraryMatches) {
  testing_zip::TestArchive a;
  a.entries.push_back(testing_zip::File("m\x81ller/b\x84r.txt", "dos"));  // FAT host, code page 437
  a.entries.push_back(testing_zip::File("other.txt", "other"));
  const std::string archive = out_ / "dos.zip";
  WriteFile(archive, a.Build());
  kit_.SetZipFileName(archive);
  ASSERT_EQ(kit_.GetCount(), 2);
  const std::string listed = kit_.DirEntry(0).FileName;
  // The listed name is UTF-8 with a backslash, while the archive holds code page 437 bytes and a
  // slash. Handing this form back as the pattern must still find the entry.
  EXPECT_EQ(listed, "m\xC3\xBCller\\b\xC3\xA4r.txt");
  kit_.FSpecArgs.Add(listed);
  ScratchFolder target;
  ExtractAllTo(target.Bare());
  EXPECT_EQ(Tree(target.Bare()),
            (std::map<std::string, std::string>{{"m\xC3\xBCller/b\xC3\xA4r.txt", "dos"}}))
      << ::testing::PrintToString(messages_);
}

TEST_F(ZipKitInterop, NamesThatWouldLeaveTheTargetAreRefusedAndTheRestExtracted) {
  testing_zip::TestArchive a;
  a.entries.push_back(testing_zip::File("../escape.txt", "out"));
  a.entries.push_back(testing_zip::File("/etc/absolute.txt", "abs"));
  a.entries.push_back(testing_zip::File("good.txt", "good"));
  const std::string archive = out_ / "evil.zip";
  WriteFile(archive, a.Build());
  // The target lies one level down, so a "../" name that was followed would land in this scratch
  // folder, where the test can see it.
  ScratchFolder parent;
  const std::string target = parent / "target";
  fs::create_directories(target);
  kit_.SetZipFileName(archive);
  ExtractAllTo(target);
  EXPECT_FALSE(fs::exists(parent / "escape.txt"));
  EXPECT_FALSE(fs::exists(target + "/etc/absolute.txt"));
  EXPECT_EQ(ReadFile(target + "/good.txt"), "good");
  EXPECT_EQ(kit_.ProcessedCount(), 1);
  EXPECT_FALSE(messages_.empty());
}

TEST_F(ZipKitInterop, BadInputEndsInANumberedMessageAndNothingWritten) {
  const std::string archive = out_ / "good.zip";
  kit_.Password = "right";
  kit_.AddOptions.set(AddEncrypt);
  kit_.SetZipFileName(archive);
  AddFromSource("plain.txt");
  ASSERT_EQ(kit_.GetCount(), 1);

  // A wrong password: the entry is skipped, nothing is extracted. (The traditional
  // cipher's one check byte lets a wrong password through once in 256 times; the
  // data check then refuses the entry instead.)
  kit_.Password = "wrong";
  std::vector<UnZipSkipTypes> skips;
  kit_.OnExtractSkipped = [&](TZipKit*, const std::string&, UnZipSkipTypes type, int) {
    skips.push_back(type);
  };
  ScratchFolder target;
  ExtractAllTo(target.Bare());
  EXPECT_EQ(kit_.ProcessedCount(), 0);
  ASSERT_EQ(skips.size(), 1u);
  EXPECT_TRUE(skips[0] == stBadPassword || skips[0] == stDataError) << skips[0];
  auto tree = Tree(target.Bare());
  // Either nothing was written or what was written is not the real content; both results are
  // accepted, since a failed data check may come after output has begun.
  EXPECT_TRUE(tree.empty() || tree["plain.txt"] != files_[0].second);

  // A truncated archive and one whose entries overlap are not taken as archives:
  // an extract then refuses with "no zip file".
  const std::string whole = ReadFile(archive);
  testing_zip::TestArchive bomb;
  bomb.entries.push_back(testing_zip::File("one", std::string(1000, 'x')));
  bomb.entries.push_back(testing_zip::File("two", std::string(1000, 'y')));
  // Points the directory record of "two" at offset 0, where "one" begins, so that both entries
  // claim the same bytes.
  bomb.entries[1].central_offset = 0;
  // The refusal of overlapping entries names the entry that lies over another.
  const std::tuple<std::string, std::string, std::string> bad[] = {
      {"truncated", whole.substr(0, whole.size() / 2), "This archive is not a valid Zip archive"},
      {"overlapping", bomb.Build(),
       "two lies over an earlier entry: the archive is damaged or built to exhaust the disk"},
  };
  for (const auto& [what, bytes, said] : bad) {
    // Cleared on each round so that the size check below counts only what opening this archive
    // reports.
    messages_.clear();
    WriteFile(out_ / "bad.zip", bytes);
    kit_.SetZipFileName(out_ / "bad.zip");
    EXPECT_EQ(kit_.ZipFileName(), "") << what;
    EXPECT_EQ(kit_.GetCount(), 0) << what;
    ASSERT_EQ(messages_.size(), 1u) << what;
    EXPECT_EQ(messages_[0], "0: " + said) << what;
    // The refused archive left the file name empty, so the extraction has nothing to work on. Its
    // message comes after the one from opening, hence back().
    kit_.ExtractFiles();
    EXPECT_EQ(messages_.back(), "0: Error - no zip file specified!") << what;
  }
}

TEST_F(ZipKitInterop, ANewExeArchiveStartsWithTheConfiguredStub) {
  ScratchFolder stubs;
  const std::string stub = "#!/bin/sh\necho stub\nexit 0\n" + std::string(100, '\0');
  WriteFile(stubs / "zipsfx.bin", stub);
  kit_.SFXPath = stubs / "zipsfx.bin";
  kit_.SFXCaption = "Cap";
  const std::string archive = out_ / "self.exe";
  AddTree(archive);
  EXPECT_EQ(kit_.ProcessedCount(), static_cast<int>(files_.size()))
      << ::testing::PrintToString(messages_);
  const std::string bytes = ReadFile(archive);
  EXPECT_EQ(bytes.substr(0, stub.size()), stub);
  EXPECT_EQ(bytes.substr(stub.size(), 3), "MPV");
  // The stub is 27 bytes of script and 100 NULs, 127 in all. With the caption "Cap" the block that
  // starts with "MPV" takes 16 more, so the zip data is expected at 143.
  EXPECT_EQ(kit_.SfxOffset(), static_cast<int64_t>(stub.size() + 16));
  EXPECT_EQ(kit_.GetCount(), static_cast<int>(files_.size()));
  ScratchFolder target;
  ExtractAllTo(target.Bare());
  EXPECT_EQ(Tree(target.Bare()), Expected());
}

// A new self-extractor that nothing could be added to is not left behind as a bare
// stub; an existing one that an add fails on stays as it was.
TEST_F(ZipKitInterop, AFailedAddToANewSelfExtractorLeavesNoFile) {
  ScratchFolder stubs;
  WriteFile(stubs / "zipsfx.bin", "#!/bin/sh\nexit 0\n");
  kit_.SFXPath = stubs / "zipsfx.bin";
  const std::string archive = out_ / "new.exe";
  kit_.SetZipFileName(archive);
  AddFromSource("no such file");
  EXPECT_EQ(kit_.ProcessedCount(), 0);
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_EQ(kit_.GetCount(), 0);

  // The name is set again after the failed add, and this time the add succeeds, which provides the
  // existing self-extractor for the second half.
  kit_.SetZipFileName(archive);
  AddFromSource("plain.txt");
  ASSERT_EQ(kit_.ProcessedCount(), 1) << ::testing::PrintToString(messages_);
  const std::string made = ReadFile(archive);
  AddFromSource("no such file");
  EXPECT_EQ(kit_.ProcessedCount(), 0);
  EXPECT_EQ(ReadFile(archive), made);
  EXPECT_EQ(kit_.GetCount(), 1);
}

// The stub is looked for beside the program (where the build puts ours), never in
// the current folder.
TEST_F(ZipKitInterop, AStubInTheCurrentFolderIsNotUsed) {
  ScratchFolder here;
  // File names are case-sensitive on Linux, so a decoy is laid out in each spelling that a lookup
  // might try.
  WriteFile(here / "ZIPSFX.BIN", "stub");
  WriteFile(here / "zipsfx.bin", "stub");
  WriteFile(here / "ZipSFX.bin", "stub");
  WriteFile(here / "x", "x");
  auto saved = fs::current_path();
  // The current folder belongs to the whole process. It is put back before the first check, so
  // later tests are not left in a scratch folder that is gone.
  fs::current_path(here.Bare());
  kit_.SetZipFileName(out_ / "self.exe");
  kit_.FSpecArgs.Add("x");
  kit_.AddFiles();
  fs::current_path(saved);
  // The result depends on the build: with a stub beside the program the add works and SFXPath
  // shows which one was taken; without it no archive may appear, even though the decoys are at
  // hand.
  if (fs::exists(kBin + "/ZIPSFX.BIN")) {
    EXPECT_EQ(kit_.SFXPath, kBin + "/ZIPSFX.BIN");
    EXPECT_EQ(kit_.ProcessedCount(), 1) << ::testing::PrintToString(messages_);
    // A real Linux program starts with these four bytes, whereas an archive made from a decoy
    // would start with "stub".
    EXPECT_EQ(ReadFile(out_ / "self.exe").substr(0, 4), "\x7F" "ELF");
  } else {
    EXPECT_FALSE(fs::exists(out_ / "self.exe"));
    EXPECT_EQ(messages_, (std::vector<std::string>{
                             "0: Error - ZIPSFX.BIN not found!",
                             "0: Error -3 occurred during Auto SFX creation."}));
  }
}

}  // namespace
}  // namespace quarno
