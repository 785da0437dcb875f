// The archive format and its manager: creating, opening, adding, listing and
// extracting, the questions asked, and damaged or hostile archives.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "formats/blocksort/archive_manager.hpp"
#include "formats/blocksort/block_format.hpp"
#include "formats/blocksort/blocksort_errors.hpp"
#include "formats/blocksort/col_data_extr.hpp"
#include "formats/blocksort/resource.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/string_list.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;

using testing::ReadFile;
using testing::WriteFile;

// The seed fixes the whole sequence, so a test can call this again with the same arguments to get
// the expected bytes, as the CRC test does with (3000, 4).
std::string RandomText(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, ' ');
  // The literal holds 12 characters before its terminating NUL, so the index 0 to 11 never picks
  // the NUL.
  for (auto& c : s) c = "abcdefghij \n"[rng() % 12];
  return s;
}

// Sentences of words drawn from a made-up vocabulary, the frequent words far
// more often than the rare ones, as in prose: what the codec is made for.
std::string WordText(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> words(3000);
  std::vector<double> rising;  // cumulative weights, word i weighing 1 / (i + 1)
  double sum = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    // The first 101 words, which are also the likeliest, get 2 to 5 letters; later ones get up to
    // 4 more, so at most 9.
    const size_t length = 2 + rng() % 4 + (i > 100 ? rng() % 5 : 0);
    for (size_t k = 0; k < length; ++k) words[i] += static_cast<char>('a' + rng() % 26);
    sum += 1.0 / static_cast<double>(i + 1);
    rising.push_back(sum);
  }
  std::string s;
  size_t in_sentence = 0;
  while (s.size() < n) {
    // The draw is divided by 2^32, which puts pick in [0, sum). The first cumulative weight not
    // below it names the word: the table starts 1, 1.5, 1.83, so a pick of 1.2 gives word 1, and
    // word 0 is chosen twice as often as word 1.
    const double pick = static_cast<double>(rng()) / 4294967296.0 * sum;
    const auto at = std::lower_bound(rising.begin(), rising.end(), pick);
    // This takes a copy, so the capital put on it below does not reach the vocabulary. The min
    // keeps the index in the table even if the search returned the end.
    std::string word = words[std::min(static_cast<size_t>(at - rising.begin()), words.size() - 1)];
    if (in_sentence == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    s += word;
    // The limit is drawn anew after each word. A sentence can end at its 7th word, when the draw
    // is 0, and must end by its 16th, since 16 exceeds the largest limit of 15.
    if (++in_sentence > 6 + rng() % 10) {
      s += rng() % 4 == 0 ? ".\n" : ". ";
      in_sentence = 0;
    } else {
      s += rng() % 9 == 0 ? ", " : " ";
    }
  }
  // The loop stops at or beyond n, so this cuts the overshoot, perhaps inside a word, to give
  // exactly n bytes.
  s.resize(n);
  return s;
}

// Gives each test a manager, a scratch folder with a source and a target folder, scripted answers
// for message boxes, and a record of the manager's events. The order of the fields matters: dir_
// is initialised from scratch_, so scratch_ must stay declared before it.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Paths are built throughout by plain concatenation, so both folder names carry their closing
    // slash.
    src_ = dir_ + "src/";
    out_ = dir_ + "out/";
    ForceDirectories(src_);
    ForceDirectories(out_);
    manager_.OnAddLog = [this](TArchiveManager*, const std::string& text) { log_.push_back(text); };
    manager_.OnProgress = [this](TArchiveManager*, int percent) { progress_.push_back(percent); };
    manager_.OnCentralDirChange = [this](TArchiveManager*) { ++dir_changes_; };
  }

  // Writes the file and hands its name back, so that a call can stand directly inside the list
  // given to Add.
  std::string Source(const std::string& name, const std::string& data) {
    WriteFile(src_ + name, data);
    return name;
  }
  // Returns the manager's count of files added. Names are relative to src_ and need not exist,
  // which the test for missing files relies on.
  int Add(std::initializer_list<std::string> names) {
    TStringList list;
    for (const auto& n : names) list.Add(n);
    return manager_.AddFiles(list, src_);
  }
  // The pointers are borrowed from the headers the open directory owns. The list is therefore
  // built afresh for each extraction and not kept across a reopening.
  std::vector<TCentralFileHeader*> All() {
    std::vector<TCentralFileHeader*> list;
    for (auto& h : manager_.CentralDir()->Headers) list.push_back(h.get());
    return list;
  }
  // The result and count tell different things: a member the user declines to overwrite lowers
  // count but leaves the result true, while a member that fails makes the result false.
  bool ExtractAll(int& count) {
    int64_t total = 0;
    manager_.DestFolder = out_;
    return manager_.ExtractFiles(All(), count, total);
  }
  // Matches a whole log line, prefix included. LoggedStart is for lines whose tail is not known
  // beforehand, such as a compressed size.
  bool Logged(const std::string& text) const {
    for (const auto& line : log_)
      if (line == "ArchiveMan: " + text) return true;
    return false;
  }
  bool LoggedStart(const std::string& text) const {
    for (const auto& line : log_)
      if (line.rfind("ArchiveMan: " + text, 0) == 0) return true;
    return false;
  }
  // Rewrites the archive's directory in place with `edit` applied to it.
  void EditDirectory(const std::string& archive, const std::function<void(TCentralDir&)>& edit) {
    // Callers close the archive in the manager before this and reopen it afterwards, so that the
    // manager loads the edited directory. The inner scope closes the reading stream before the
    // file is opened again for writing.
    TCentralDir dir;
    {
      TFileStream in(archive, fmOpenRead);
      dir.Load(in, in.Size());
    }
    edit(dir);
    TFileStream out(archive, fmOpenReadWrite);
    // EndOffset is where the blocks end and the directory begins. Cutting the file there drops the
    // old directory whole, so an edit may make names longer or shorter without leaving stale bytes
    // behind, and the blocks stay as they were.
    out.SetSize(dir.EndOffset);
    out.Seek(dir.EndOffset, soFromBeginning);
    dir.Store(out);
  }

  ScopedScriptedMessageBox boxes_;
  TArchiveManager manager_;
  testing::ScratchFolder scratch_{"blocksort"};
  std::string dir_ = scratch_.Path();
  std::string src_, out_;
  std::vector<std::string> log_;
  std::vector<int> progress_;
  int dir_changes_ = 0;
};

TEST_F(ArchiveTest, NewArchiveIsSignatureAndEmptyDirectory) {
  manager_.OpenArchive(dir_ + "new.rs", false);
  const std::string bytes = ReadFile(dir_ + "new.rs");
  // The length 16 is given because the text contains NUL bytes, at which a plain literal would be
  // cut off. Read as little-endian numbers, the last two groups are 0x00064000 = 409600, the same
  // value as the block size, and 4, the directory's offset right after the signature.
  const std::string expected("QZBW" "ECDR" "\x00\x40\x06\x00" "\x04\x00\x00\x00", 16);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(manager_.CentralDir()->Count(), 0);
  EXPECT_EQ(dir_changes_, 1);
  EXPECT_TRUE(Logged("Archive Opened - " + dir_ + "new.rs"));
  EXPECT_TRUE(Logged("CentralDir Loaded"));
  EXPECT_TRUE(boxes_.Questions().empty());
}

TEST_F(ArchiveTest, ArchiveNamesGetTheirExtension) {
  // The cases in turn: no extension gets one, a bare trailing dot is completed rather than
  // doubled, an existing extension stays, and a dot in a folder name does not count as an
  // extension.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain.rs"}, {"dotted.", "dotted.rs"}, {"kept.dat", "kept.dat"}, {"a.b/c", "a.b/c.rs"}};
  ForceDirectories(dir_ + "a.b");
  for (const auto& [given, expected] : cases) {
    manager_.OpenArchive(dir_ + given, false);
    EXPECT_EQ(manager_.ArchiveName(), dir_ + expected);
    EXPECT_TRUE(FileExists(dir_ + expected)) << expected;
  }
}

TEST_F(ArchiveTest, CreatingAsksWhenToldToAndOnlyYesCreates) {
  // No and Cancel have the same outcome here: the opening is abandoned by an exception and no file
  // appears.
  for (int answer : {IDNO, IDCANCEL}) {
    boxes_.Answer(answer);
    EXPECT_THROW(manager_.OpenArchive(dir_ + "asked.rs", true), EUserCancel);
    EXPECT_FALSE(FileExists(dir_ + "asked.rs"));
  }
  boxes_.Answer(IDYES);
  manager_.OpenArchive(dir_ + "asked.rs", true);
  EXPECT_TRUE(FileExists(dir_ + "asked.rs"));
  // One question for each of the three attempts, so a refusal is not remembered.
  ASSERT_EQ(boxes_.Questions().size(), 3u);
  EXPECT_EQ(boxes_.Questions()[0].caption, "Create new archive?");
  EXPECT_EQ(boxes_.Questions()[0].text, "The archive file " + dir_ +
                                            "asked.rs does not exist. Do you want to create a new file?");
}

TEST_F(ArchiveTest, AddsListsAndExtractsMembersOfEverySize) {
  // The sizes sit on the edges of the block split: 0, 19, 409600 and 409601 bytes, which must give
  // 0, 1, 1 and 2 blocks.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"empty.txt", ""},
      {"small.txt", "hello, hello, hello"},
      {"exact.bin", RandomText(kBlockSize, 1)},
      {"over.bin", RandomText(kBlockSize + 1, 2)},
  };
  manager_.OpenArchive(dir_ + "a.rs", false);
  TStringList names;
  for (const auto& [name, data] : files) names.Add(Source(name, data));
  EXPECT_EQ(manager_.AddFiles(names, src_), 4);

  TCentralDir& dir = *manager_.CentralDir();
  ASSERT_EQ(dir.Count(), 4);
  const std::vector<uint32_t> blocks = {0, 1, 1, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(dir[i].Name(), files[i].first);
    EXPECT_EQ(dir[i].UncompressedSize, files[i].second.size());
    EXPECT_EQ(dir[i].Blocks, blocks[i]) << files[i].first;
    // The directory keeps the full source path with backslashes, while Name() gives only its last
    // part.
    EXPECT_EQ(dir[i].FileName, SlashesToBackslashes(src_ + files[i].first));
  }
  // Members follow one another; an empty one starts where its blocks would.
  EXPECT_EQ(dir[0].FirstBlockOffset, 4u);
  EXPECT_EQ(dir[1].FirstBlockOffset, 4u);
  // PackedSize counts the compressed streams alone, so each block's 20-byte header is added
  // separately. The empty member took no room, which is why the second one also starts at 4.
  EXPECT_EQ(dir[2].FirstBlockOffset, 4u + 20 + dir[1].PackedSize);
  EXPECT_EQ(dir[3].FirstBlockOffset, dir[2].FirstBlockOffset + 20 + dir[2].PackedSize);
  // The last member has two blocks and so two headers before the directory begins.
  EXPECT_EQ(dir.EndOffset, dir[3].FirstBlockOffset + 2 * 20 + dir[3].PackedSize);
  EXPECT_TRUE(Logged("File size = 409601 bytes  (Num blocks=2)"));
  // Blocks are numbered from 0 in the log, so Block 1 is the second block of over.bin, holding the
  // single byte past the boundary.
  EXPECT_TRUE(LoggedStart("Block 1 OK, (Raw size=1 Compressed= "));
  EXPECT_TRUE(Logged("Adding file - over.bin"));

  int count = 0;
  EXPECT_TRUE(ExtractAll(count));
  EXPECT_EQ(count, 4);
  for (const auto& [name, data] : files) EXPECT_EQ(ReadFile(out_ + name), data) << name;
  EXPECT_TRUE(FileExists(out_ + "empty.txt"));
  EXPECT_TRUE(Logged("Block 1 Expand and CRC32 Check OK."));
  EXPECT_EQ(progress_.back(), 100);
  EXPECT_TRUE(boxes_.Questions().empty());
}

// Every shape of data through one archive, read back by a manager of its own,
// with each member's packed size within what its shape allows: nothing at all
// for an empty file, a few bytes a block for runs, about a bit a byte for two
// letters, little above the raw size for random bytes (there is no stored
// block), and prose well below a third of its size over several blocks.
TEST_F(ArchiveTest, EveryShapeRoundTripsWithSaneSizes) {
  std::mt19937 rng(9);
  // Calls byte_at once for each index in rising order, so shapes drawing from the shared generator
  // come out the same on every run. The cast keeps the low byte of a wider draw.
  auto make = [&](size_t n, auto byte_at) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(byte_at(i));
    return s;
  };
  std::string period(997, '\0');
  for (auto& c : period) c = static_cast<char>(rng());
  struct Shape {
    std::string name, data;
    double most;  // packed size / size at most (blocks of runs: bytes a block)
  };
  // The bounds work out as follows. The runs take 820200 bytes, so 3 blocks and at most 192 packed
  // bytes, with the letter changing 7 bytes into the second block. Two equally likely letters need
  // one bit of eight, 0.125 of the size, and 0.15 leaves room for tables. The periodic data
  // repeats 997 random bytes.
  const std::vector<Shape> shapes = {
      {"empty", "", 0},
      {"one_byte", "x", 16},
      {"runs", make(2 * kBlockSize + 1000, [](size_t i) { return i < kBlockSize + 7 ? 'a' : 0; }), 64},
      {"two_letters", make(kBlockSize + 5000, [&](size_t) { return 'a' + rng() % 2; }), 0.15},
      {"periodic", make(kBlockSize * 3 / 2, [&](size_t i) { return period[i % period.size()]; }), 0.02},
      {"random", make(kBlockSize + 12345, [&](size_t) { return rng(); }), 1.01},
      {"prose", WordText(3 * kBlockSize + 4321, 5), 0.30},
  };
  manager_.OpenArchive(dir_ + "shapes.rs", false);
  TStringList names;
  for (const Shape& s : shapes) names.Add(Source(s.name, s.data));
  ASSERT_EQ(manager_.AddFiles(names, src_), static_cast<int>(shapes.size()));
  // Closed first, so that the second manager works only from what is in the file.
  manager_.CloseArchive();

  TArchiveManager reader;
  reader.OpenArchive(dir_ + "shapes.rs", false);
  TCentralDir& dir = *reader.CentralDir();
  ASSERT_EQ(dir.Count(), static_cast<int>(shapes.size()));
  // The file is its signature, each block's record and stream, the directory
  // and its end record: nothing else takes room.
  uint64_t expected_file = 4 + kCentralEndSize;
  std::vector<TCentralFileHeader*> all;
  for (int i = 0; i < dir.Count(); ++i) {
    const TCentralFileHeader& h = dir[i];
    const Shape& s = shapes[static_cast<size_t>(i)];
    const double size = static_cast<double>(s.data.size());
    const double packed = h.PackedSize;
    EXPECT_EQ(h.UncompressedSize, s.data.size()) << s.name;
    // Division rounded up: 614400 bytes give (614400 + 409599) / 409600 = 2 blocks, and an empty
    // file gives 0.
    EXPECT_EQ(h.Blocks, (s.data.size() + kBlockSize - 1) / kBlockSize) << s.name;
    if (s.name == "empty") {
      EXPECT_EQ(h.PackedSize, 0u);
    } else if (s.name == "one_byte" || s.name == "runs") {
      // For runs the packed size depends on the number of blocks and hardly on the length, so the
      // bound is per block instead of a share of the size.
      EXPECT_LE(packed, s.most * h.Blocks) << s.name;
    } else {
      EXPECT_LE(packed, s.most * size) << s.name;
    }
    if (s.name == "random") EXPECT_GE(packed, size) << "random bytes cannot shrink";
    // The -1 and +1 cancel out: a directory record takes kCentralFileMinSize plus the length of
    // its stored name. Since names are full paths, the total depends on where the scratch folder
    // lies.
    expected_file += kDataBlockHeaderSize * h.Blocks + h.PackedSize + kCentralFileMinSize - 1 +
                     h.FileName.size() + 1;
    all.push_back(&dir[i]);
  }
  EXPECT_EQ(fs::file_size(dir_ + "shapes.rs"), expected_file);

  reader.DestFolder = out_;
  int count = 0;
  int64_t total = 0;
  EXPECT_TRUE(reader.ExtractFiles(all, count, total));
  EXPECT_EQ(count, static_cast<int>(shapes.size()));
  for (const Shape& s : shapes) EXPECT_EQ(ReadFile(out_ + s.name), s.data) << s.name;
}

TEST_F(ArchiveTest, ReopenedArchiveListsTheSameAndKeepsDates) {
  manager_.OpenArchive(dir_ + "a.rs", false);
  Source("dated.txt", "some text");
  // The date must be set before the add, which records it. The value is in packed DOS form: in the
  // lower half, 0x6B20 >> 11 gives hour 13 and the next six bits give minute 25. Seconds are kept
  // in steps of two, so an even value survives the round trip exactly.
  FileSetDate(src_ + "dated.txt", static_cast<int32_t>(0x5A8C6B20));  // 2025-04-12 13:25:00
  Add({"dated.txt"});
  manager_.CloseArchive();
  EXPECT_TRUE(Logged("Archive Closed - " + dir_ + "a.rs"));

  TArchiveManager again;
  again.OpenArchive(dir_ + "a.rs", false);
  ASSERT_EQ(again.CentralDir()->Count(), 1);
  EXPECT_EQ((*again.CentralDir())[0].DateTime, 0x5A8C6B20u);
  again.DestFolder = out_;
  int count = 0;
  int64_t total = 0;
  again.ExtractFiles({&(*again.CentralDir())[0]}, count, total);
  // The total counts unpacked bytes: "some text" is 9 long.
  EXPECT_EQ(total, 9);
  EXPECT_EQ(FileAge(out_ + "dated.txt"), static_cast<int32_t>(0x5A8C6B20));
}

TEST_F(ArchiveTest, SameNameAsksAndYesAddsASecondMember) {
  manager_.OpenArchive(dir_ + "a.rs", false);
  Add({Source("twice.txt", "first")});
  // Names on this system differ by case: another file, added without a question.
  EXPECT_EQ(Add({Source("TWICE.TXT", "other")}), 1);
  EXPECT_TRUE(boxes_.Questions().empty());
  boxes_.Answer(IDNO);
  // No only leaves the file out: the add returns 0 and does not throw, unlike a refusal to create
  // an archive.
  EXPECT_EQ(Add({"twice.txt"}), 0);
  boxes_.Answer(IDYES);
  EXPECT_EQ(Add({"twice.txt"}), 1);
  // The first twice.txt, TWICE.TXT and the second twice.txt: the confirmed add does not replace
  // the earlier member.
  EXPECT_EQ(manager_.CentralDir()->Count(), 3);
  ASSERT_EQ(boxes_.Questions().size(), 2u);
  EXPECT_EQ(boxes_.Questions()[1].caption, "Confirmation");
  EXPECT_EQ(boxes_.Questions()[1].text,
            "A file of name 'twice.txt' already exists in the archive. Do you still want to add the file?");
}

TEST_F(ArchiveTest, FoldersAndMissingFilesAreSkippedWithAMessage) {
  manager_.OpenArchive(dir_ + "a.rs", false);
  ForceDirectories(src_ + "sub");
  EXPECT_EQ(Add({"sub", "missing.txt", Source("ok.txt", "fine")}), 1);
  // No answers were queued: plain messages are recorded among the questions too, in the order of
  // the names.
  ASSERT_EQ(boxes_.Questions().size(), 2u);
  EXPECT_EQ(boxes_.Questions()[0].text, "Could not add: 'sub'. Adding of folders is not supported.");
  EXPECT_EQ(boxes_.Questions()[1].caption, " Error");
  EXPECT_EQ(boxes_.Questions()[1].text, "Cannot open file: 'missing.txt'.\rIt will not be added.");
  EXPECT_EQ(manager_.CentralDir()->Count(), 1);
}

TEST_F(ArchiveTest, AFailedAddLeavesTheOriginalUntouched) {
  manager_.OpenArchive(dir_ + "a.rs", false);
  Add({Source("one.txt", RandomText(5000, 3))});
  const std::string before = ReadFile(dir_ + "a.rs");
  Source("two.txt", "second");
  // The duplicate question gets an answer of the wrong kind: the scripted seam
  // throws in the middle of the add, after the temp file was begun.
  boxes_.AnswerInput("nonsense");
  // The order of names matters: two.txt raises no question and is handled first, so the exception
  // for one.txt comes when the add already has work to undo.
  EXPECT_THROW(Add({"two.txt", "one.txt"}), std::logic_error);
  EXPECT_EQ(ReadFile(dir_ + "a.rs"), before);
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_FALSE(entry.path().filename().string().rfind("QZB", 0) == 0) << "temp file left";
  // Still open and usable.
  EXPECT_EQ(manager_.CentralDir()->Count(), 1);
  // The directory no longer knows two.txt after the failed add, so this one goes through without a
  // question.
  EXPECT_EQ(Add({"two.txt"}), 1);
}

TEST_F(ArchiveTest, AddingKeepsTheArchivesPermissions) {
  // Adding works through a temp file, so the mode set here would be lost if it were not carried
  // over to the new archive.
  manager_.OpenArchive(dir_ + "a.rs", false);
  ::chmod((dir_ + "a.rs").c_str(), 0640);
  Add({Source("x.txt", "x")});
  struct stat st;
  ASSERT_EQ(::stat((dir_ + "a.rs").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ArchiveTest, OverwriteQuestionNoSkipsCancelStopsYesReplaces) {
  manager_.OpenArchive(dir_ + "a.rs", false);
  Add({Source("f1.txt", "new one"), Source("f2.txt", "new two")});
  WriteFile(out_ + "f1.txt", "old one");
  WriteFile(out_ + "f2.txt", "old two");

  // Answers are used in the order queued: No goes to f1.txt and Yes to f2.txt.
  boxes_.Answer(IDNO);
  boxes_.Answer(IDYES);
  int count = 0;
  EXPECT_TRUE(ExtractAll(count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ReadFile(out_ + "f1.txt"), "old one");
  EXPECT_EQ(ReadFile(out_ + "f2.txt"), "new two");
  EXPECT_EQ(boxes_.Questions()[0].caption, "Warning");
  EXPECT_EQ(boxes_.Questions()[0].text,
            "The file " + out_ + "f1.txt exists. Do you want to overwrite the file?");

  // One answer is enough, because both files now exist and Cancel on the first question ends the
  // whole extraction.
  boxes_.Answer(IDCANCEL);
  EXPECT_THROW(ExtractAll(count), EUserCancel);
}

TEST_F(ArchiveTest, ExtractionWithFoldersStaysInsideTheTarget) {
  manager_.OpenArchive(dir_ + "a.rs", false);
  Add({Source("a.txt", "A"), Source("b.txt", "B"), Source("c.txt", "C")});
  manager_.CloseArchive();
  // Adding stores the real source path, so names like these can only be had by rewriting the
  // directory.
  EditDirectory(dir_ + "a.rs", [](TCentralDir& dir) {
    dir[0].FileName = "docs\\a.txt";
    dir[1].FileName = "..\\..\\escape\\b.txt";     // climbs out: refused
    dir[2].FileName = "\\abs\\path\\c.txt";        // absolute: refused, not re-rooted
  });
  manager_.OpenArchive(dir_ + "a.rs", false);
  manager_.UsePaths = true;
  int count = 0;
  // Each refused member is reported and the next one is still tried, hence a false result together
  // with a count of 1 and two messages.
  EXPECT_FALSE(ExtractAll(count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ReadFile(out_ + "docs/a.txt"), "A");
  EXPECT_FALSE(fs::exists(out_ + "abs"));
  EXPECT_FALSE(fs::exists(dir_ + "escape")) << "nothing outside the target";
  ASSERT_EQ(boxes_.Questions().size(), 2u);  // one for each member refused
  EXPECT_EQ(boxes_.Questions()[0].caption, "Error");
  EXPECT_EQ(boxes_.Questions()[1].caption, "Error");

  // A drive prefix is refused the same way.
  manager_.CloseArchive();
  EditDirectory(dir_ + "a.rs", [](TCentralDir& dir) { dir[0].FileName = "C:\\docs\\a.txt"; });
  manager_.OpenArchive(dir_ + "a.rs", false);
  // The target is emptied so that docs/a.txt from the first round cannot be mistaken for a new
  // extraction.
  fs::remove_all(out_);
  ForceDirectories(out_);
  EXPECT_FALSE(ExtractAll(count));
  // The other two members still carry the refused names from the first edit, so nothing at all
  // comes out.
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(fs::exists(out_ + "docs"));

  // Without folders only the name part counts, the one the listing shows:
  // after the last '\' or ':'.
  manager_.CloseArchive();
  EditDirectory(dir_ + "a.rs", [](TCentralDir& dir) { dir[2].FileName = "C:\\docs\\ab:c.txt"; });
  manager_.OpenArchive(dir_ + "a.rs", false);
  ASSERT_EQ((*manager_.CentralDir())[2].Name(), "c.txt");
  manager_.UsePaths = false;
  fs::remove_all(out_);
  ForceDirectories(out_);
  // With folders off, even the names refused before are extracted, each reduced to its last part:
  // the member stored as ..\..\escape\b.txt lands as b.txt.
  EXPECT_TRUE(ExtractAll(count));
  EXPECT_EQ(ReadFile(out_ + "b.txt"), "B");
  EXPECT_EQ(ReadFile(out_ + "c.txt"), "C");
  EXPECT_FALSE(fs::exists(out_ + "ab:c.txt"));
}

// A wrong checksum differs from the damage in the next test: the block still unpacks, so the file
// is written, but the member counts as failed.
TEST_F(ArchiveTest, CrcMismatchIsWrittenButReportedAsFailed) {
  manager_.OpenArchive(dir_ + "a.rs", false);
  Add({Source("bad.txt", RandomText(3000, 4)), Source("good.txt", "good")});
  // The offset is read while the archive is open, since the directory belongs to the manager.
  const uint32_t first = (*manager_.CentralDir())[0].FirstBlockOffset;
  manager_.CloseArchive();
  {
    TFileStream f(dir_ + "a.rs", fmOpenReadWrite);
    f.Seek(first + 4, soFromBeginning);  // the block's CRC field
    const uint32_t wrong = 0x12345678;
    f.WriteBuffer(&wrong, 4);
  }
  manager_.OpenArchive(dir_ + "a.rs", false);
  int count = 0;
  EXPECT_FALSE(ExtractAll(count));
  EXPECT_EQ(count, 1) << "only the sound member counts";
  EXPECT_EQ(ReadFile(out_ + "bad.txt"), RandomText(3000, 4)) << "the bytes are still written";
  // The log numbers blocks from 0, while the message to the user numbers them from 1, so both mean
  // the same block.
  EXPECT_TRUE(Logged("Block 0 Expand Error."));
  ASSERT_EQ(boxes_.Questions().size(), 1u);
  // The member and the archive are named, and the block that failed.
  EXPECT_EQ(boxes_.Questions()[0].text,
            "'bad.txt' in a.rs fails its CRC check (block 1 of 1 is damaged); it is written "
            "as read.");
}

TEST_F(ArchiveTest, DamagedMembersFailAloneWithoutPartialFiles) {
  manager_.OpenArchive(dir_ + "a.rs", false);
  Add({Source("hurt.txt", RandomText(50000, 5)), Source("fine.txt", "fine")});
  TCentralDir& dir = *manager_.CentralDir();
  const uint32_t first = dir[0].FirstBlockOffset;
  manager_.CloseArchive();
  // The offsets follow the block header as these tests use it: the tag at 0, the CRC at 4, the
  // stream's length at 8 and the primary index at 12. Each entry spoils one field and leaves the
  // rest intact.
  const std::vector<std::function<void(TFileStream&)>> damages = {
      [&](TFileStream& f) {  // the stream runs short
        f.Seek(first + 8, soFromBeginning);
        const uint32_t n = 3;
        f.WriteBuffer(&n, 4);
      },
      [&](TFileStream& f) {  // a length past the directory
        f.Seek(first + 8, soFromBeginning);
        const uint32_t n = 0x7FFFFFF0;
        f.WriteBuffer(&n, 4);
      },
      [&](TFileStream& f) {  // the block's tag
        f.Seek(first, soFromBeginning);
        f.WriteBuffer("JUNK", 4);
      },
      [&](TFileStream& f) {  // the primary index
        f.Seek(first + 12, soFromBeginning);
        const uint32_t n = 0xFFFFFF;
        f.WriteBuffer(&n, 4);
      },
  };
  const std::string pristine = ReadFile(dir_ + "a.rs");
  for (size_t i = 0; i < damages.size(); ++i) {
    // Each round starts from the undamaged bytes, so the damages do not add up.
    WriteFile(dir_ + "a.rs", pristine);
    {
      TFileStream f(dir_ + "a.rs", fmOpenReadWrite);
      damages[i](f);
    }
    fs::remove_all(out_);
    ForceDirectories(out_);
    // Clearing the record lets the check below count the messages of this round alone.
    boxes_.Clear();
    manager_.OpenArchive(dir_ + "a.rs", false);
    int count = 0;
    EXPECT_FALSE(ExtractAll(count)) << i;
    // The second member is found by its own offset in the directory, so a wrong length in the
    // first one does not lead the reader astray.
    EXPECT_EQ(count, 1) << i;
    EXPECT_FALSE(FileExists(out_ + "hurt.txt")) << i;
    EXPECT_EQ(ReadFile(out_ + "fine.txt"), "fine") << i;
    ASSERT_EQ(boxes_.Questions().size(), 1u) << i;
    EXPECT_EQ(boxes_.Questions()[0].text.rfind("Cannot extract 'hurt.txt' from a.rs: ", 0), 0u)
        << boxes_.Questions()[0].text;
    manager_.CloseArchive();
  }
}

TEST_F(ArchiveTest, ForgedDirectoryValuesFailTheMember) {
  manager_.OpenArchive(dir_ + "a.rs", false);
  Add({Source("m.txt", RandomText(1000, 6))});
  manager_.CloseArchive();
  // The blocks stay sound and only the directory lies: far too many blocks, a size the single
  // block does not yield, an offset past the end, one inside the signature, and a name with
  // nothing after its folder.
  const std::vector<std::function<void(TCentralFileHeader&)>> forgeries = {
      [](TCentralFileHeader& h) { h.Blocks = 1000000; },
      [](TCentralFileHeader& h) { h.UncompressedSize = 5000; },
      [](TCentralFileHeader& h) { h.FirstBlockOffset = 0xFFFFFFF0; },
      [](TCentralFileHeader& h) { h.FirstBlockOffset = 1; },
      [](TCentralFileHeader& h) { h.FileName = "dir\\"; },
  };
  const std::string pristine = ReadFile(dir_ + "a.rs");
  for (size_t i = 0; i < forgeries.size(); ++i) {
    WriteFile(dir_ + "a.rs", pristine);
    EditDirectory(dir_ + "a.rs", [&](TCentralDir& dir) { forgeries[i](dir[0]); });
    // Opening still succeeds with these values; they are caught only when the member is extracted.
    manager_.OpenArchive(dir_ + "a.rs", false);
    int count = 0;
    EXPECT_FALSE(ExtractAll(count)) << i;
    EXPECT_EQ(count, 0) << i;
    manager_.CloseArchive();
  }
}

TEST_F(ArchiveTest, DamagedArchivesAreRefusedOnOpening) {
  manager_.OpenArchive(dir_ + "a.rs", false);
  Add({Source("m.txt", "member")});
  manager_.CloseArchive();
  const std::string good = ReadFile(dir_ + "a.rs");
  // The archive's last four bytes hold the directory's offset, lowest byte first: 4 is written as
  // 04 00 00 00.
  auto with_offset = [&](uint32_t offset) {
    std::string s = good;
    for (int i = 0; i < 4; ++i) s[s.size() - 4 + i] = static_cast<char>(offset >> (8 * i));
    return s;
  };
  // Cutting 7 bytes leaves the tail out of step with the end record. An offset equal to the file's
  // size leaves no room for a directory, 4 points at the first block, and 2 lies inside the
  // signature.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"wrong signature", "QZBX" + good.substr(4)},
      {"too short", "QZBW"},
      {"truncated", good.substr(0, good.size() - 7)},
      {"offset past the end", with_offset(static_cast<uint32_t>(good.size()))},
      {"offset into the data", with_offset(4)},
      {"offset below the signature", with_offset(2)},
  };
  for (const auto& [what, bytes] : cases) {
    WriteFile(dir_ + "bad.rs", bytes);
    EXPECT_THROW(manager_.OpenArchive(dir_ + "bad.rs", false), ESignatureWrong) << what;
    EXPECT_FALSE(manager_.IsOpen()) << what;
  }
  // A negative offset lists nothing, as the format always read it.
  WriteFile(dir_ + "neg.rs", with_offset(0x80000000u));
  // 0x80000000 has the top bit set, so as a signed 32-bit number it is below zero. This opens as
  // an empty archive, where the other bad offsets throw.
  manager_.OpenArchive(dir_ + "neg.rs", false);
  EXPECT_EQ(manager_.CentralDir()->Count(), 0);
}

TEST_F(ArchiveTest, OffsetsPastTheFormatsRangeAreRefused) {
  TMemoryStream stream;
  // One past 2147483647, the largest signed 32-bit value. The directory is empty, so the position
  // alone breaks the limit.
  stream.Seek(int64_t{0x80000000}, soFromBeginning);
  TCentralDir dir;
  EXPECT_THROW(dir.Store(stream), EFormatLimit);
}

// A source past the 2 GB the format's sizes and offsets can hold is refused
// with a message before any of it is read (a sparse file: no disk is used),
// and the archive keeps what it had.
TEST_F(ArchiveTest, SourcesPastTheFormatsRangeAreRefusedWithAMessage) {
  manager_.OpenArchive(dir_ + "a.rs", false);
  Add({Source("small.txt", "small")});
  const std::string huge = src_ + "huge.bin";
  {
    // The temporary stream closes at the end of this statement, so the one-byte file exists and is
    // complete before it is stretched.
    std::ofstream(huge, std::ios::binary).put('\0');
  }
  fs::resize_file(huge, uint64_t{0x80000000});  // 2 GiB: one byte past the range
  boxes_.Clear();
  EXPECT_EQ(Add({"huge.bin"}), 0);
  ASSERT_EQ(boxes_.Questions().size(), 1u);
  EXPECT_EQ(boxes_.Questions()[0].caption, " Error");
  EXPECT_NE(boxes_.Questions()[0].text.find("huge.bin"), std::string::npos);
  ASSERT_EQ(manager_.CentralDir()->Count(), 1);
  int count = 0;
  EXPECT_TRUE(ExtractAll(count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ReadFile(out_ + "small.txt"), "small");
}

TEST(BlockColumns, TextsAndOrder) {
  TCentralFileHeader a, b;
  a.FileName = "C:\\dir\\alpha.txt";
  a.UncompressedSize = 1000;
  a.PackedSize = 250;
  a.Blocks = 1;
  a.DateTime = 0x5A8C6B20;
  b.FileName = "dir2:beta.txt";
  b.UncompressedSize = 0;
  b.PackedSize = 0;
  // The folder part keeps its final separator, and a colon counts as one just like a backslash.
  EXPECT_EQ(a.Folder(), "C:\\dir\\");
  EXPECT_EQ(b.Folder(), "dir2:");
  const TNameColDataExtr name;
  const TSizeColDataExtr size;
  const TPackedColDataExtr packed;
  const TRatioColDataExtr ratio;
  const TNumBlocksColDataExtr blocks;
  const TTimeColDataExtr time;
  EXPECT_EQ(name.GetText(a), "alpha.txt");
  EXPECT_EQ(name.GetText(b), "beta.txt");
  EXPECT_EQ(size.GetText(a), "1000");
  EXPECT_EQ(packed.GetText(a), "250");
  // (1000 - 250) / 1000 is 75%. The empty member below must give 0% without dividing by its size
  // of zero.
  EXPECT_EQ(ratio.GetText(a), "75%") << "the share saved";
  EXPECT_EQ(ratio.GetText(b), "0%");
  EXPECT_EQ(blocks.GetText(a), "1");
  EXPECT_EQ(time.GetText(a), "4/12/2025 1:25:00 PM");
  EXPECT_EQ(name.Compare(a, b), -1);
  EXPECT_EQ(size.Compare(a, b), 1);
  EXPECT_EQ(size.Compare(a, a), 0);
  EXPECT_EQ(ratio.Compare(b, a), -1);
  EXPECT_EQ(blocks.Compare(a, b), 0);
  EXPECT_EQ(std::vector<std::string>({name.Caption, size.Caption, packed.Caption, ratio.Caption}),
            std::vector<std::string>({"Name", "Size", "Packed", "Ratio"}));
  // Big members do not overflow the ratio.
  a.UncompressedSize = 4000000000u;
  // The size exceeds the signed 32-bit range, and the 3000000000 bytes saved, times 100, would not
  // fit in 32 bits at all.
  a.PackedSize = 1000000000u;
  EXPECT_EQ(ratio.GetText(a), "75%");
}

// The resource passes its manager's events on under its own name: listeners receive the resource
// as sender, not the manager, and the text keeps the manager's prefix.
TEST(BlockResource, PassesOnLogLinesAndDirectoryChanges) {
  ScopedScriptedMessageBox boxes;
  const testing::ScratchFolder scratch("blocksort-res");
  const std::string& dir = scratch.Path();
  TResource resource;
  std::vector<std::string> lines;
  int changes = 0;
  resource.OnAddLog = [&](TResource* sender, const std::string& text) {
    EXPECT_EQ(sender, &resource);
    lines.push_back(text);
  };
  resource.OnCentralDirChange = [&](TResource*) { ++changes; };
  resource.ArchiveManager().OpenArchive(dir + "r", false);
  EXPECT_EQ(changes, 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "ArchiveMan: Archive Opened - " + dir + "r.rs");
}

}  // namespace
}  // namespace quarno
