// Loading and saving the line store: line ends, encodings, 0 bytes, and a save
// that fails leaving the old file whole.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/atomic_file.hpp"
#include "platform/base/exceptions.hpp"
#include "tests/support/scratch_folder.hpp"
#include "viewers/text/text_buffer.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;

// Pairs raw file bytes with the lines and line-end style they should decode to. The first two
// tests call the decoder on bytes in memory; those using the fixture go through real files in a
// scratch folder, loading into a line store, saving and comparing the bytes on disk. Together they
// pin down what a load must remember, namely encoding and line-end style, for a save to give the
// same file back.
struct DecodeCase {
  std::string bytes;
  QStringList lines;
  bool dos;
};

TEST(TextFile, SplitsLinesAtEveryKindOfLineEnd) {
  // A final line end closes its line and adds no empty one, so "a\n\n" is two lines and "\n" is
  // one. A newline followed by a carriage return counts as two ends. Any carriage return turns the
  // DOS flag on.
  const DecodeCase cases[] = {
      {"", {}, false},
      {"abc", {"abc"}, false},
      {"a\r\nb", {"a", "b"}, true},
      {"a\n\n", {"a", ""}, false},
      {"a\rb\r", {"a", "b"}, true},
      {"\n", {""}, false},
      {"x\n\ry", {"x", "", "y"}, true},
      // A 0 byte anywhere is an ordinary character, also near the end.
      {std::string("ab\0cd\nef\0", 9), {QString::fromUtf8("ab\0cd", 5), QString::fromUtf8("ef\0", 3)}, false},
  };
  for (const auto& c : cases) {
    const TTextFileContents got = DecodeTextFile(c.bytes);
    EXPECT_EQ(got.lines, c.lines) << c.bytes;
    EXPECT_EQ(got.dos_line_ends, c.dos) << c.bytes;
  }
}

TEST(TextFile, PicksUtf8OnlyForValidUtf8) {
  // One malformed sequence anywhere moves the whole file to Windows-1252, including a sequence cut
  // off by the end of the file.
  const std::pair<std::string, TTextEncoding> cases[] = {
      {"plain", TTextEncoding::Utf8},
      {"caf\xC3\xA9", TTextEncoding::Utf8},
      {"\xEF\xBB\xBFwith mark", TTextEncoding::Utf8},
      {"caf\xE9", TTextEncoding::Windows1252},
      {"\xC0\xAF", TTextEncoding::Windows1252},          // overlong
      {"\xED\xA0\x80", TTextEncoding::Windows1252},      // surrogate
      {"\xF4\x90\x80\x80", TTextEncoding::Windows1252},  // above U+10FFFF
      {"cut \xE2\x82", TTextEncoding::Windows1252},
  };
  for (const auto& [bytes, encoding] : cases) {
    EXPECT_EQ(DecodeTextFile(bytes).encoding, encoding) << bytes;
  }
  // Byte 80 becomes the euro sign; 9D has no character in Windows-1252 and is kept as the control
  // character U+009D.
  EXPECT_EQ(DecodeTextFile("\x80 \x9D").lines[0], QString::fromUtf8("\xE2\x82\xAC \xC2\x9D"));
}

class TextFileOnDisk : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::string bytes;
    ReadFileIfExists(path, bytes);
    return bytes;
  }
  testing::ScratchFolder scratch_{"text-"};
  // Must be declared after scratch_, since members are initialised in order and this one reads it.
  fs::path dir_ = scratch_.Bare();
};

TEST_F(TextFileOnDisk, RoundTripsBytesExactly) {
  // Files with a final line end, in either encoding, with binary bytes.
  std::string binary;
  for (int b = 0; b < 256; ++b) {
    // Both line-end bytes are left out because a save writes one style throughout, so a mixture
    // would not come back unchanged.
    if (b != '\r' && b != '\n') binary += char(b);
  }
  binary += "\n";
  // Each non-empty case ends with a line end, because saving writes one after the last line; the
  // next test shows "a\rb" gaining it.
  const std::string cases[] = {
      "",
      "one\ntwo\n",
      "dos\r\nlines\r\n",
      "\xEF\xBB\xBF" "marked\n",
      // A mark that starts a later line (files pasted together) stays too.
      "first\n\xEF\xBB\xBF" "second\n\xEF\xBB\xBF\xEF\xBB\xBF" "third\n",
      "caf\xE9 \x80\n",
      binary,
      std::string(100000, 'x') + "\n",
  };
  for (const auto& bytes : cases) {
    const std::string path = Path("round.txt");
    WriteFileAtomically(path, bytes);
    TCodeEditStringList lines;
    lines.LoadFromFile(path);
    lines.SaveToFile(path);
    EXPECT_EQ(Read(path), bytes) << bytes.substr(0, 20);
  }
}

TEST_F(TextFileOnDisk, LoneCarriageReturnsSaveAsDosLineEnds) {
  const std::string path = Path("cr.txt");
  WriteFileAtomically(path, "a\rb");
  TCodeEditStringList lines;
  lines.LoadFromFile(path);
  EXPECT_TRUE(lines.DosFileFormat);
  lines.SaveToFile(path);
  EXPECT_EQ(Read(path), "a\r\nb\r\n");
}

TEST_F(TextFileOnDisk, FailedSaveKeepsTheOldFile) {
  const std::string path = Path("keep.txt");
  WriteFileAtomically(path, "precious\n");
  TCodeEditStringList lines;
  lines.LoadFromFile(path);
  lines.Put(0, "changed");
  // Without write permission on the folder no new file can be made beside the old one, so the save
  // has to fail.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  // Root ignores permission bits, so the save would succeed and the check is left out.
  if (::geteuid() != 0) {
    EXPECT_THROW(lines.SaveToFile(path), Exception);
    EXPECT_EQ(Read(path), "precious\n");
  }
  // Restored so the write below, and the removal of the folder, can work.
  fs::permissions(dir_, fs::perms::owner_all);

  // A character the file's own encoding cannot hold is refused, not replaced.
  WriteFileAtomically(path, "caf\xE9\n");
  lines.LoadFromFile(path);
  ASSERT_EQ(lines.Encoding, TTextEncoding::Windows1252);
  // A check mark, U+2713, which Windows-1252 lacks.
  lines.Put(0, QString::fromUtf8("\xE2\x9C\x93"));
  EXPECT_THROW(lines.SaveToFile(path), EConvertError);
  EXPECT_EQ(Read(path), "caf\xE9\n");
}

TEST_F(TextFileOnDisk, MissingFileRaisesAndLeavesTheStore) {
  TCodeEditStringList lines;
  lines.Add("kept");
  EXPECT_THROW(lines.LoadFromFile(Path("absent.txt")), EFOpenError);
  // The failed open must come before the store is emptied.
  EXPECT_EQ(lines.Count(), 1);
}

}  // namespace
}  // namespace quarno
