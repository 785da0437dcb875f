/*
 * Checks the hex viewer's data store: a loaded file is edited only in a private working copy,
 * edits add records to an undo journal, and undo plays those records back from the newest. The
 * fixture writes input files into a scratch folder and reads the edited bytes back through the
 * store. Record offsets and sizes are spelt out as numbers, so a change to the journal's format
 * has to change them here too.
 */
#include "viewers/hex/hex_data.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/temp_folder.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;

class HexData : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    // Inside this namespace a plain testing means quarno::testing, which is why the gtest base
    // class is spelt with a leading ::. A failed write already fails the test in there, so its
    // result is not looked at here.
    testing::WriteFile(path.string(), bytes);
    return path.string();
  }
  // Goes through ReadByte, so it gives the data with its edits, not the file on disk.
  static std::string Contents(THexData& data) {
    std::string out;
    for (std::int64_t i = 0; i < data.Size(); ++i) out.push_back(static_cast<char>(data.ReadByte(i)));
    return out;
  }
  // Has to stand before dir_, whose initialiser calls it: members are built in the order they are
  // declared.
  testing::ScratchFolder scratch_{"hexdata-"};
  fs::path dir_ = scratch_.Bare();
};

TEST_F(HexData, ShowsACopyAndNeverTouchesTheFile) {
  const std::string file = Write("a.bin", "hello");
  THexData data;
  ASSERT_TRUE(data.LoadFromFile(file));
  EXPECT_EQ(data.FileName(), file);
  EXPECT_FALSE(data.ReadOnly());
  EXPECT_TRUE(data.ChangeByte(0, 'J', {}, false, false));
  EXPECT_EQ(Contents(data), "Jello");
  EXPECT_TRUE(data.Modified());
  // Read straight from disk, since the store itself would answer with the edited bytes.
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hello");

  // A read-only file is shown all the same, flagged read-only.
  const std::string locked = Write("locked.bin", "abc");
  // Replaces the whole mode, leaving 0400 with no write bit for anyone.
  fs::permissions(locked, fs::perms::owner_read);
  // The same object still holds the edit to Jello; the new load must drop its modified flag and
  // its journal record.
  ASSERT_TRUE(data.LoadFromFile(locked));
  EXPECT_TRUE(data.ReadOnly());
  EXPECT_FALSE(data.Modified());
  EXPECT_EQ(Contents(data), "abc");
  EXPECT_EQ(data.JournalCount(), 0);
}

TEST_F(HexData, AFileThatCannotBeShownClearsTheViewAndSaysWhy) {
  THexData data;
  // A good load comes first, so that bytes or a name left over from it would be noticed after the
  // failures.
  ASSERT_TRUE(data.LoadFromFile(Write("shown.bin", "old data")));
  for (const std::string& bad : {(dir_ / "missing.bin").string(), dir_.string()}) {
    EXPECT_FALSE(data.LoadFromFile(bad)) << bad;
    EXPECT_EQ(data.Size(), 0);
    EXPECT_EQ(data.FileName(), "Untitled");
    EXPECT_NE(data.LastError().find(bad), std::string::npos) << data.LastError();
  }
}

TEST_F(HexData, WorkingFilesArePrivateAndNeverShared) {
  THexData a, b;
  EXPECT_NE(a.WorkingFileName(), b.WorkingFileName());
  for (THexData* d : {&a, &b}) {
    // With a start of 0, rfind can match only at the front, so a result of 0 means the name begins
    // with the private temp folder.
    EXPECT_EQ(d->WorkingFileName().rfind(PrivateTempBase(), 0), 0u);
    EXPECT_EQ(d->WorkingFileName().substr(d->WorkingFileName().size() - 5), ".QHXW");
    struct stat st {};
    ASSERT_EQ(stat(d->WorkingFileName().c_str(), &st), 0);
    // The mask drops the file-type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  std::string name;
  {
    THexData c;
    // Copied to the outer string because c is gone by the time the check runs.
    name = c.WorkingFileName();
  }
  EXPECT_FALSE(fs::exists(name)) << "the working file goes with its viewer";
}

TEST_F(HexData, JournalRecordsHaveTheirLayout) {
  THexData data;
  ASSERT_TRUE(data.LoadFromFile(Write("j.bin", "ABCDEFGH")));
  THexCaretState caret{5, 1, false, 2, 4, 2};
  ASSERT_TRUE(data.ChangeByte(5, 'x', caret, false, false));
  // A reference, not a copy: its size is read again after the second edit and must have grown to
  // 79 bytes.
  const std::string& j = data.JournalBytes();
  // The saved data starts at offset 33, followed here by a four-byte length: 33 + 1 + 4 = 38. The
  // caret state passed in lies from offset 3 on, the edit's position at 21 and its byte count at
  // 25.
  ASSERT_EQ(j.size(), 38u);
  EXPECT_EQ(j[0], 0);
  EXPECT_EQ(j[1], 0) << "the byte was not marked before";
  EXPECT_EQ(j[2], 0) << "nor the data modified";
  EXPECT_EQ(j[3], 5);
  EXPECT_EQ(j[7], 1);
  EXPECT_EQ(j[9], 2);
  EXPECT_EQ(j[13], 4);
  EXPECT_EQ(j[17], 2);
  EXPECT_EQ(j[21], 5);
  EXPECT_EQ(j[25], 1);
  EXPECT_EQ(j[33], 'F') << "the old byte";
  EXPECT_EQ(j[34], 38) << "the length field";
  EXPECT_EQ(data.UndoDescription(), "Byte changed");
  EXPECT_TRUE(data.IsChanged(5));

  // The end is exclusive: 1 to 4 takes out B, C and D, so ABCDExGH becomes AExGH. This record has
  // a zero byte between the old bytes and the length: 33 + 3 + 1 + 4 = 41.
  ASSERT_TRUE(data.DeleteRange(1, 4, {}, false));
  ASSERT_EQ(j.size(), 38u + 41u);
  const std::string second = j.substr(38);
  EXPECT_EQ(second[0], 1);
  EXPECT_EQ(second[2], 1) << "modified before this edit";
  EXPECT_EQ(second.substr(33, 3), "BCD");
  EXPECT_EQ(second[36], 0);
  EXPECT_EQ(second[37], 41);
  EXPECT_EQ(data.UndoDescription(), "Byte(s) removed");
  EXPECT_EQ(Contents(data), "AExGH");
}

TEST_F(HexData, TheJournalKeepsTheLastHundredRecords) {
  THexData data;
  ASSERT_TRUE(data.LoadFromFile(Write("h.bin", std::string(200, '\0'))));
  // Each write turns a 0 into a 1; writing the value already there would be refused and leave no
  // record.
  for (int i = 0; i < 101; ++i) ASSERT_TRUE(data.ChangeByte(i, 1, {}, false, false));
  EXPECT_EQ(data.JournalCount(), 100);
  EXPECT_EQ(data.JournalBytes().size(), 100u * 38);
  // Offset 21 holds the position of the edit. The 101st record pushed out the one for byte 0, so
  // the journal now begins with the one for byte 1.
  EXPECT_EQ(data.JournalBytes()[21], 1) << "the first record is the former second";
  THexCaretState caret;
  int undone = 0;
  while (data.Undo(caret)) ++undone;
  EXPECT_EQ(undone, 100);
  EXPECT_EQ(data.ReadByte(0), 1) << "the dropped edit stays";
  EXPECT_EQ(data.ReadByte(1), 0);
  EXPECT_EQ(data.UndoDescription(), "No Undo");
}

TEST_F(HexData, UndoRestoresEveryKindOfEdit) {
  const struct {
    const char* name;
    std::function<bool(THexData&, const THexCaretState&)> edit;
    std::string after;
  } cases[] = {
      {"change", [](THexData& d, const THexCaretState& c) { return d.ChangeByte(2, 'z', c, false, false); }, "01z345"},
      {"delete", [](THexData& d, const THexCaretState& c) { return d.DeleteRange(1, 3, c, false); }, "0345"},
      {"insert", [](THexData& d, const THexCaretState& c) { return d.InsertBuffer(2, "ab", c, false); }, "01ab2345"},
      {"append", [](THexData& d, const THexCaretState& c) { return d.AppendBuffer("ab", c, false); }, "012345ab"},
      {"replace longer", [](THexData& d, const THexCaretState& c) { return d.ReplaceRange(1, 2, "xyz", c, false); },
       "0xyz345"},
      {"replace shorter", [](THexData& d, const THexCaretState& c) { return d.ReplaceRange(0, 5, "q", c, false); },
       "q5"},
  };
  for (const auto& c : cases) {
    THexData data;
    ASSERT_TRUE(data.LoadFromFile(Write("u.bin", "012345")));
    // Undo has to hand back this stored state, not a caret worked out from where the edit took
    // place.
    const THexCaretState before{3, 0, true, 1, 2, 1};
    ASSERT_TRUE(c.edit(data, before)) << c.name;
    EXPECT_EQ(Contents(data), c.after) << c.name;
    THexCaretState restored;
    ASSERT_TRUE(data.Undo(restored)) << c.name;
    EXPECT_EQ(Contents(data), "012345") << c.name;
    EXPECT_FALSE(data.Modified()) << c.name;
    EXPECT_FALSE(data.IsChanged(2)) << c.name;
    EXPECT_EQ(restored.Position, 3);
    EXPECT_TRUE(restored.InCharArea);
    EXPECT_EQ(restored.SelAnchor, 1);
    // One undo must empty the journal, so a replacement that changes the length also counts as a
    // single edit.
    EXPECT_FALSE(data.CanUndo());
  }
}

TEST_F(HexData, RefusedEditsChangeNothingAndWriteNoRecord) {
  THexData data;
  ASSERT_TRUE(data.LoadFromFile(Write("r.bin", "0123")));
  const THexCaretState caret;
  // A last argument of true forbids a change of size: three bytes for two are refused below, while
  // two for two pass.
  EXPECT_FALSE(data.DeleteRange(0, 1, caret, true));
  EXPECT_FALSE(data.InsertBuffer(0, "a", caret, true));
  EXPECT_FALSE(data.AppendBuffer("a", caret, true));
  EXPECT_FALSE(data.ReplaceRange(0, 2, "abc", caret, true));
  EXPECT_FALSE(data.ChangeByte(0, '0', caret, false, false)) << "same value";
  EXPECT_EQ(data.JournalCount(), 0);
  EXPECT_EQ(Contents(data), "0123");
  EXPECT_TRUE(data.ReplaceRange(0, 2, "ab", caret, true)) << "same size passes";

  THexData empty;
  empty.NewData();
  EXPECT_FALSE(empty.ChangeByte(0, 1, caret, false, false));
  EXPECT_FALSE(empty.DeleteRange(0, 1, caret, false));
  EXPECT_TRUE(empty.AppendBuffer("new", caret, false)) << "an empty control takes new bytes";
  EXPECT_EQ(Contents(empty), "new");
}

TEST_F(HexData, TheWindowCacheFollowsWritesAndFarPositions) {
  std::string bytes(300000, '\0');
  // The pattern gives 16 at 70000 and 192 at 200000, and differs between neighbours, so a cache
  // window off by one byte would show.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  THexData data;
  ASSERT_TRUE(data.LoadFromFile(Write("big.bin", bytes)));
  // Jumps far ahead and back, and ends at 200000 so that the write to 200001 lands beside the last
  // position read.
  for (std::int64_t p : {0L, 70000L, 299999L, 100L, 200000L}) EXPECT_EQ(data.CachedByte(p), static_cast<std::uint8_t>(p * 7));
  ASSERT_TRUE(data.ChangeByte(200001, 0xAB, {}, false, false));
  EXPECT_EQ(data.CachedByte(200001), 0xAB) << "a write inside the cache shows at once";
  EXPECT_EQ(data.CachedByte(300000), 0) << "past the end reads as zero";
}

// The peak resident memory of this process in kilobytes; stol skips the blanks and stops before
// the unit. It is 0 when the line is not found.
long PeakMemoryKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

TEST_F(HexData, AGigabyteOpensWithoutBeingHeldInMemory) {
  const fs::path file = dir_ / "gigabyte.bin";
  {
    std::ofstream out(file, std::ios::binary);
    // Seeking past the end and writing four bytes gives exactly 2^30 bytes, with the gap reading
    // as zeros. The enclosing block closes the stream before the load.
    out.seekp((std::int64_t{1} << 30) - 4);
    out << "tail";
  }
  // A peak never falls, so a large buffer already freed by the second reading still counts against
  // the limit.
  const long before = PeakMemoryKb();
  THexData data;
  ASSERT_TRUE(data.LoadFromFile(file.string())) << data.LastError();
  EXPECT_EQ(data.Size(), std::int64_t{1} << 30);
  EXPECT_EQ(data.CachedByte((std::int64_t{1} << 30) - 1), 'l');
  EXPECT_EQ(data.CachedByte(0), 0);
  EXPECT_LT(PeakMemoryKb() - before, 64 * 1024) << "peak memory grew by more than 64 MB";
}

}  // namespace
}  // namespace quarno
